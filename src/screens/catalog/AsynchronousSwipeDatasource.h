#pragma once
#include <map>
#include <memory>
#include "platform/Mutex.h"
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#include "model/AggregateDepartment.h"
#include "model/AggregateListeners.h"
#include "platform/LruCache.h"
#include "platform/Subscription.h"
#include "toolkit/AsyncImage.h"
#include "toolkit/ZDRAsyncFetchedResultsController.h"

class AsynchronousSwipeDatasource;
class ModelServices;

// What the swipe grid screen hears of its data source; every message optional. The sender is the data source.
class TableModelDelegate {
public:
    virtual ~TableModelDelegate() = default;
    virtual void sectionCreated(const std::set<long>&, AsynchronousSwipeDatasource&) {}
    virtual void sectionRemoved(const std::set<long>&, AsynchronousSwipeDatasource&) {}
    virtual void reloadSections(const std::set<long>&, AsynchronousSwipeDatasource&) {}
    virtual void rowCreated(const platform::NSIndexPath&, AsynchronousSwipeDatasource&) {}
    virtual void rowRemoved(const platform::NSIndexPath&, AsynchronousSwipeDatasource&) {}
    virtual void reloadTableforSender(AsynchronousSwipeDatasource&) {}
    virtual void refresh() {}
};

// The data source of a swipeable two-level department grid: for one department it gathers the sub-departments
// and each one's children (articles or further departments), waits until every name, stock and child list
// needed for display has arrived, and then publishes one section per sub-department (the root department: one
// section "catalog" of its children), whose rows form grid rows of up to six departments or five articles. It
// keeps an icon loader per object, in a bounded cache that a memory warning empties.
//
// A windowed department (AggregateDepartment::isWindowed) is a section like any other, but its own articles are
// never put in: they follow the grid rows of what is put in (its teasers, sub-departments, longtail) as grid rows
// of five made on request from the department's rows (articleAtRow), so only the rows shown or swiped to have an
// aggregate. Such a section with nothing put in comes after the sections put in (numberOfGridSections).
// neighbourOf steps through a section in grid order, across the department's blocks of rows, up to its ends.
// When the department's rows change (an article the catalogue lacks leaves them) the grid is reloaded.
//
// Grid rows are index sets of the section's rows; in a section that mixes departments and articles the rows of
// each kind are counted as rows of the section, so every grid row names the objects it shows. The listener
// callbacks of the aggregates arrive on the main thread; the waiting lists, the grid rows and the icon cache
// are each guarded all the same, since the base controller may be fed from an engine thread. The grid delegate
// is held weakly; the table reload always runs on the main thread.
class AsynchronousSwipeDatasource : public ZDRAsyncFetchedResultsController,
                                    public AsyncImageDelegate,
                                    public ArticleListener,
                                    public DepartmentListener,
                                    public ChildrenListener,
                                    public StockListener {
public:
    static constexpr size_t kMaxDepartmentsPerRow = 6;
    static constexpr size_t kMaxArticlesPerRow = 5;
    // How many icon loaders are kept at most; the least recently asked goes first.
    static constexpr size_t kIconCacheCapacity = 200;
    static constexpr uint32_t kIconResourceId = 18;

    // The plain results controller form (no grid delegate, nothing gathered).
    static std::shared_ptr<AsynchronousSwipeDatasource> make(
        const std::weak_ptr<ZDRAsyncFetchedResultsControllerDelegate>& delegate, bool grouped);
    // Gathers the grid of the department for the grid delegate (the shop's root department, as the store's shop
    // record names it, as the catalogue's one section).
    static std::shared_ptr<AsynchronousSwipeDatasource> make(const std::weak_ptr<TableModelDelegate>& gridDelegate,
                                                             bool grouped,
                                                             const std::shared_ptr<AggregateDepartment>& grandParent,
                                                             std::weak_ptr<ModelServices> store = {});
    ~AsynchronousSwipeDatasource() override;

    void setGridDelegate(const std::weak_ptr<TableModelDelegate>& delegate) { gridDelegate_ = delegate; }

    // The grid rows of a list: departments (exactly AggregateDepartment) in rows of at most six, then the other
    // objects in rows of at most five, each kind in list order; each row holds the list indices of its objects.
    static std::vector<std::vector<long>> indicesInGrid(const std::vector<DatasourceElementPtr>& objects);
    // Splits a list into runs of consecutive objects of equal section name.
    static std::vector<std::vector<DatasourceElementPtr>> objectsPerSection(const std::vector<DatasourceElementPtr>& list);
    // The section name made ASCII (other characters dropped), as the grid rows are keyed.
    static std::optional<std::string> removeSpecialCharacters(const std::optional<std::string>& name);
    // "numberOfDepartmentColumns" for a department aggregate, else "numberOfArticleColumns" (shop scope).
    static int32_t numberOfColumnsForRepresentativeItem(const DatasourceElementPtr& object);

    // The sections of the grid: those put in, then the windowed departments' sections with nothing put in.
    long numberOfGridSections() const;
    long numberOfGridRowsInSection(long section) const;
    // The objects of a grid row (row = grid row); empty beyond the grid.
    std::vector<DatasourceElementPtr> objectsAtIndexPath(const platform::NSIndexPath& path) const;
    DatasourceElementPtr representativeItemAtIndexPath(const platform::NSIndexPath& path) const;
    std::vector<DatasourceElementPtr> objectsWithSectionIndex(long section) const;
    // The objects put in; a windowed department's article rows are not among them (see neighbourOf).
    std::vector<DatasourceElementPtr> neighbourObjects() const { return objects(); }
    // The object `step` places after (before, when negative) the element in its section's grid order, the
    // section's windowed article rows included; none beyond the section's ends or for an element not shown.
    DatasourceElementPtr neighbourOf(const DatasourceElementPtr& element, long step) const;

    // The icon loader of an object: cached, else made (waiting for the icon id when it has not arrived).
    std::shared_ptr<AsyncImage> imageForObject(const std::shared_ptr<AggregateObject>& object);
    void updatedIconId(std::optional<uint32_t> iconId, AggregateObject& aggregate);
    // Empties the icon cache.
    void didReceiveMemoryWarning();
    size_t iconCacheSize() const;

    void updateWithObjectList(const std::vector<DatasourceElementPtr>& list,
                              const std::optional<std::string>& sectionName = std::nullopt);
    void removeObjectList(const std::vector<DatasourceElementPtr>& list);

    // Whether nothing is awaited any more; publishes the sections that are ready first.
    bool isLoadingComplete();
    void reloadTableIfLoadingComplete();
    void reloadTable();

    // ---- Listeners (main thread)
    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override;
    void loadArticleError(const platform::ErrorPtr&, AggregateObject& aggregate) override;
    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;
    void loadDepartmentError(const platform::ErrorPtr&, AggregateObject& aggregate) override;
    void updatedChildren(AggregateObject& aggregate) override;
    void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& aggregate) override;
    void loadStockError(const platform::ErrorPtr&, AggregateObject& aggregate) override;

    std::string className() const override { return "AsynchronousSwipeDatasource"; }

protected:
    AsynchronousSwipeDatasource() = default;
    void willChangeContent() override {}
    void didChangeSection(const std::shared_ptr<Section>& section, long index, int type) override;
    void didChangeObject(const DatasourceElementPtr& element, const std::optional<platform::NSIndexPath>& oldPath,
                         int type, const std::optional<platform::NSIndexPath>& newPath) override;

private:
    using AggregatePtr = std::shared_ptr<AggregateObject>;
    void start(const std::shared_ptr<AggregateDepartment>& grandParent);
    void addChildren(const AggregateDepartment::Children& children, const AggregatePtr& object);
    void addGrandChildren(const AggregatePtr& object);
    // Shows the windowed department's article rows under the section name (once per name).
    void publishWindow(const std::shared_ptr<AggregateDepartment>& department, const std::string& sectionName,
                       bool nothingPutIn);
    void rowCreated(const platform::NSIndexPath& path);
    void rowRemoved(const platform::NSIndexPath& path, const DatasourceElementPtr& element);
    // The grid rows of a section computed from its rows now.
    void storeGridRows(long section, const std::string& key);
    std::shared_ptr<TableModelDelegate> gridDelegate() const { return gridDelegate_.lock(); }
    // Whether the department has something to show: children put in or article rows.
    static bool hasShownChildren(AggregateDepartment& department);
    // The key of a grid section (numberOfGridSections); empty beyond them.
    std::string gridSectionKey(long section) const;
    // The list indices of a section's grid rows one after the other, as objectsWithSectionIndex orders them.
    std::vector<long> gridOrder(const std::string& key) const;
    // The windowed department shown under the key; none when the key's section has no article rows.
    std::shared_ptr<AggregateDepartment> windowedDepartment(const std::string& key) const;
    std::shared_ptr<AsynchronousSwipeDatasource> self();
    static bool isExactDepartment(const AggregateObject& object);
    static bool isExactArticle(const AggregateObject& object);
    // The registrations with the aggregates, by kind and aggregate, each kept until its wait ends.
    enum class Listening { kArticle, kDepartment, kChildren, kStock };
    void keepListening(Listening kind, const AggregateObject& aggregate, platform::Subscription subscription);
    // Ends every registration of the kind with the aggregate.
    void stopListening(Listening kind, const AggregateObject& aggregate);

    std::weak_ptr<TableModelDelegate> gridDelegate_;
    std::weak_ptr<ModelServices> store_;
    mutable platform::RecursiveMutex waitingMutex_;
    std::vector<AggregatePtr> waitingForDepartmentNameToLoad_ SC_GUARDED_BY(waitingMutex_);
    std::vector<AggregatePtr> waitingForObjectNameToLoad_ SC_GUARDED_BY(waitingMutex_);
    std::vector<AggregatePtr> waitingForImageToLoad_ SC_GUARDED_BY(waitingMutex_);
    std::vector<AggregatePtr> waitingForChildrenToLoad_ SC_GUARDED_BY(waitingMutex_);
    std::vector<AggregatePtr> waitingForStockToLoad_ SC_GUARDED_BY(waitingMutex_);
    std::vector<AggregatePtr> waitingForGrandChildrenToLoad_ SC_GUARDED_BY(waitingMutex_);
    std::vector<AggregatePtr> grandChildren_ SC_GUARDED_BY(waitingMutex_);
    mutable platform::Mutex gridMutex_;
    std::unordered_map<std::string, std::vector<std::vector<long>>> gridIndices_ SC_GUARDED_BY(gridMutex_);
    // The windowed departments published, by section key, and the keys of those with nothing put in, in order.
    std::unordered_map<std::string, std::shared_ptr<AggregateDepartment>> windowed_ SC_GUARDED_BY(gridMutex_);
    std::vector<std::string> windowOnlyKeys_ SC_GUARDED_BY(gridMutex_);
    mutable platform::Mutex imageMutex_;
    platform::LruCache<std::shared_ptr<AsyncImage>> imageCache_ SC_GUARDED_BY(imageMutex_){kIconCacheCapacity};
    platform::Mutex listeningMutex_;
    std::map<std::pair<Listening, const AggregateObject*>, std::vector<platform::Subscription>> listening_ SC_GUARDED_BY(listeningMutex_);
    // The registrations with the windowed departments published, kept while the source lives.
    std::vector<platform::Subscription> windowWatches_ SC_GUARDED_BY(listeningMutex_);
};
