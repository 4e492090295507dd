#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "foundation/ZDRThrottlingInvocation.h"
#include "platform/Object.h"
#include "platform/ui/UITableView.h"
#include "model/AsynchronousDatasourceElement.h"
#include "toolkit/Section.h"
#include "platform/Mutex.h"

class ZDRAsyncFetchedResultsController;
using platform::NSIndexPath;

// Kinds of change: the controller reports inserts and deletes; a move is a delete of the old path and an
// insert of the new one.
enum ZDRFetchedResultsChangeType : int { kFetchedResultsChangeInsert = 1, kFetchedResultsChangeDelete = 2, kFetchedResultsChangeMove = 3 };

// The receiver of a controller's changes, bracketed in batches. Every message is optional.
class ZDRAsyncFetchedResultsControllerDelegate {
public:
    virtual ~ZDRAsyncFetchedResultsControllerDelegate() = default;
    virtual void controllerWillChangeContent(ZDRAsyncFetchedResultsController&) {}
    // The section, its index, 1 insert or 2 delete.
    virtual void controllerDidChangeSection(ZDRAsyncFetchedResultsController&, const std::shared_ptr<Section>&, long,
                                            int) {}
    // The element; its old path (none for an insert); 1 or 2; its new path (none for a delete). Paths count in
    // the controller's state at the moment of the message, one change after the other.
    virtual void controllerDidChangeObject(ZDRAsyncFetchedResultsController&, const DatasourceElementPtr&,
                                           const std::optional<NSIndexPath>&, int, const std::optional<NSIndexPath>&) {}
    // A batch ends: 1 after adds, 2 after removals.
    virtual void controllerDidChangeContent(ZDRAsyncFetchedResultsController&, int) {}
    // The index title of a section name; none: the delegate leaves it to the controller.
    virtual std::optional<std::string> sectionIndexTitleForSectionName(ZDRAsyncFetchedResultsController&,
                                                                      const std::string&) {
        return std::nullopt;
    }
};

// The in-memory model behind a list: elements are pushed in (one by one or in lists, from any thread), filed
// into named sections in arrival order, and every inserted or deleted section and row is told to the delegate
// between a batch begin and a batch end, so that a table applies them as one update. Nothing is fetched.
//
// Grouped: one section per section name (new sections placed by sectionSortOrder: 0 append, 1 ascending, 2
// descending by their sortable names); ungrouped: one section, "no_section".
//
// Rows are counted per element: an element added twice has two rows, and its key stays held until both are
// removed again.
//
// Threads: adds and removals may come from any thread. One re-entrant lock guards the sections; the delegate is
// called while it is held, on the caller's thread (the end of a list added off the main thread comes later on
// the main thread). The reads take the lock too, so a table on the main thread may read while an engine thread
// feeds. The delegate (a screen) is held only for the length of each message; when that hold was taken off the
// main thread it is let go on the main loop, so a screen is never destroyed on an engine thread. Renaming
// batches run on the main thread, throttled to one per 0.5 s.
class ZDRAsyncFetchedResultsController : public platform::Object, public AsynchronousDatasourceElementDelegate {
public:
    // Plain initialisation: grouped only when the shop configuration holds "suppressSectionHeadersGlobal" as NO.
    static std::shared_ptr<ZDRAsyncFetchedResultsController> make();
    static std::shared_ptr<ZDRAsyncFetchedResultsController> make(
        const std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>& delegate, bool grouped);
    ~ZDRAsyncFetchedResultsController() override;

    void addObject(const DatasourceElementPtr& element) { addObject(element, false); }
    void addObjectList(const std::vector<DatasourceElementPtr>& list);
    void removeObject(const DatasourceElementPtr& element) { removeObject(element, false); }
    void removeObjectList(const std::vector<DatasourceElementPtr>& list);
    void removeAllObjects();
    // With removeMissing: first removes everything (a batch), then adds the list (a second batch).
    void updateWithObjectList(const std::vector<DatasourceElementPtr>& list, bool removeMissing);
    // The single steps; inBatch: the caller sends the bracket.
    void addObject(const DatasourceElementPtr& element, bool inBatch);
    void removeObject(const DatasourceElementPtr& element, bool inBatch);

    virtual DatasourceElementPtr objectAtIndexPath(const NSIndexPath& path) const;
    virtual std::optional<NSIndexPath> indexPathForObject(const DatasourceElementPtr& element) const;
    // True for a row whose element is an article made only when the row is shown (a large department's
    // rows): its height is an article row's, so laying the table out makes no element for it.
    virtual bool isArticleRowMadeOnRequest(const NSIndexPath&) const { return false; }
    // Index below numberOfSections.
    std::string sectionNameForIndex(long section) const;
    virtual long numberOfSections() const;
    virtual long numberOfRowsInSection(long section) const;
    // The row count of every section, taken at one moment.
    virtual std::vector<long> rowCounts() const;
    // The section name the controller files the element under; none: not filed.
    std::optional<std::string> objectSectionName(const DatasourceElementPtr& element);
    std::string sectionIndexTitleForSectionName(const std::string& name);

    std::shared_ptr<ZDRAsyncFetchedResultsControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::vector<std::shared_ptr<Section>>& sections() const { return sections_; }
    // Exactly the sections of sections(), by name.
    const std::map<std::string, std::shared_ptr<Section>>& sectionIndexTitles() const { return sectionIndexTitles_; }
    bool isGrouped() const { return grouped_; }
    int32_t sectionSortOrder() const { return sectionSortOrder_; }
    void setSectionSortOrder(int32_t order) { sectionSortOrder_ = order; }
    // Every row, section by section, taken under the lock.
    std::vector<DatasourceElementPtr> objects() const;
    // The element last added under each key that is still held.
    size_t heldObjectCount() const;

    // An element's section name changed: it is filed anew (one removal and one insertion batch) on the main
    // thread, at most once per 0.5 s for everything reported meanwhile.
    void sectionNameDidChange(const std::optional<std::string>& newName, const std::optional<std::string>& oldName,
                              const DatasourceElementPtr& element) override;
    // The throttled run (main thread).
    void sectionNameDidChangeBatch();

    std::string description() const;

protected:
    ZDRAsyncFetchedResultsController();
    // The reports; subclasses may override. Each forwards to the delegate when there is one.
    virtual void willChangeContent();
    virtual void didChangeSection(const std::shared_ptr<Section>& section, long index, int type);
    virtual void didChangeObject(const DatasourceElementPtr& element, const std::optional<NSIndexPath>& oldPath, int type,
                                 const std::optional<NSIndexPath>& newPath);
    virtual void didChangeContent(int type);
    // For a subclass's own make function: the throttled renaming, and the grouping.
    void setUpInvocation();
    void setGrouped(bool grouped) { grouped_ = grouped; }

private:
    // Calls the delegate when there is one (see the class comment for where it is let go).
    template <class Call>
    void tellDelegate(Call&& call);
    void sectionNameDidChangeOnMain(const DatasourceElementPtr& element, bool hasOldName);
    // Drops the waiting renames of an element the controller no longer holds.
    void forgetPendingRenames(const ZDRIdentPtr& key) SC_REQUIRES(lock_);
    long indexOfSection(const Section* section) const SC_REQUIRES(lock_);

    mutable platform::RecursiveMutex lock_;
    std::vector<std::shared_ptr<Section>> sections_ SC_GUARDED_BY(lock_);
    struct Held {
        DatasourceElementPtr element;  // the one added last under the key
        long rows = 0;                 // rows of the key in the sections
    };
    std::unordered_map<ZDRIdentPtr, Held, ZDRIdentHash, ZDRIdentEqual> objects_ SC_GUARDED_BY(lock_);
    // Main thread only, as are the settings below.
    std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate> delegate_;
    bool grouped_ = false;
    std::map<std::string, std::shared_ptr<Section>> sectionIndexTitles_ SC_GUARDED_BY(lock_);
    std::unordered_map<ZDRIdentPtr, std::weak_ptr<Section>, ZDRIdentHash, ZDRIdentEqual> objectSection_ SC_GUARDED_BY(lock_);
    int32_t sectionSortOrder_ = 0;
    std::vector<DatasourceElementPtr> pendingAdd_ SC_GUARDED_BY(lock_);
    std::vector<DatasourceElementPtr> pendingDelete_ SC_GUARDED_BY(lock_);
    std::shared_ptr<ZDRThrottlingInvocation> invocation_;
};
