#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "model/PositionList.h"
#include "platform/Subscription.h"
#include "platform/Mutex.h"

class MutablePositionList;

// Told about single lines: added, removed, quantity changed.
class PositionListPositionListener {
public:
    virtual ~PositionListPositionListener() = default;
    virtual void addedPosition(const PositionPtr& position, MutablePositionList& list) = 0;
    virtual void removedPosition(const PositionPtr& position, MutablePositionList& list) = 0;
    virtual void updatedPosition(const PositionPtr& position, MutablePositionList& list) = 0;
    // The basket also tells its position listeners this after a reload.
    virtual void changedPositionList(MutablePositionList& list) { (void)list; }
};

// Told about the list as a whole: emptied, or changed in a way announced once (a batch).
class PositionListListener {
public:
    virtual ~PositionListListener() = default;
    virtual void clearedPositionList(MutablePositionList& list) = 0;
    virtual void changedPositionList(MutablePositionList& list) = 0;
};

// The named, changeable position list behind the basket, the shopping lists and the favourites: quantity
// operations for the screens, two listener lists, and mutation batches.
//
// A batch (an edit mode) is opened with a notification strategy and a snapshot of the list; it is ended
// (changes kept) or cancelled (quantities and lines of the snapshot restored). Strategy 0 announces every
// insertion and removal as it happens; any other strategy announces only quantity updates during the batch,
// and strategy 1 announces one changedPositionList at the end.
//
// Quantities are limited by the shop's "maxNumberPerArticle" (Position::clampedNumber). A sum that would pass
// 2^32 - 1 stops there instead of wrapping to a small number.
//
// Threads: the quantity operations and indexed access are used from one thread (the main thread); only the
// three batch operations take the list's own lock. Announcements run synchronously on the changing thread.
class MutablePositionList : public PositionList {
public:
    MutablePositionList();
    explicit MutablePositionList(std::optional<std::string> name);
    // A copy: a new position of the same kind and ident per position (positionWithNumber), sharing no position
    // objects with the given list; the timestamp is now.
    MutablePositionList(std::optional<std::string> name, const PositionList& list);
    // Each position through updatePositionQuantityWithPosition: zero quantities left out, quantities limited,
    // the later of two positions with one ident wins.
    MutablePositionList(std::optional<std::string> name, const std::vector<PositionPtr>& positions);
    explicit MutablePositionList(ZDRReader& reader);
    ~MutablePositionList() override;

    // The stored name when not empty, else "list_with_name" (localised) with the list's date in short date
    // and time style.
    virtual std::string name() const;
    const std::optional<std::string>& storedName() const { return name_; }
    void setName(std::optional<std::string> name) { name_ = std::move(name); }
    std::string description() const override;

    // ---- Quantity operations
    // Sets the quantity of the line with the position's ident: 0 removes it, a new ident appends a line.
    virtual void updatePositionQuantityWithPosition(const PositionPtr& position);
    // Adds the position's quantity to its line, or appends a new line (also with quantity 0).
    virtual void increasePositionQuantityWithPosition(const PositionPtr& position);
    void updateWithPositions(const std::vector<PositionPtr>& positions);
    void updateWithPositionList(const PositionList& list) { updateWithPositions(list.positions()); }
    void deletePositionWithIdent(const ZDRIdentPtr& ident);
    // The first article position of that article, in list order.
    void deletePositionWithArticleId(uint32_t articleId);
    // Every line removed (no removal announced one by one), then clearedPositionList.
    virtual void emptyList();

    // ---- Indexed access: every change above goes through these.
    const PositionPtr& objectInPositionsAtIndex(uint32_t index) const;
    // platform::Exception (NSRangeException) for an index beyond the count.
    virtual void insertObjectInPositionsAtIndex(const PositionPtr& position, uint32_t index);
    virtual void removeObjectFromPositionsAtIndex(uint32_t index);
    virtual void notifyAddedPosition(const PositionPtr& position);
    virtual void notifyRemovedPosition(const PositionPtr& position);
    virtual void notifyUpdatedPosition(const PositionPtr& position);

    // ---- Listeners
    [[nodiscard]] platform::Subscription addPositionListPositionListener(const std::shared_ptr<PositionListPositionListener>& listener);
    [[nodiscard]] platform::Subscription addPositionListListener(const std::shared_ptr<PositionListListener>& listener);

    // ---- Batches
    virtual void beginMutatingWithNotificationsStrategy(int strategy);
    virtual void endMutating();
    virtual void cancelMutating();
    bool isMutating() const;
    // A change the list cannot see itself (a quantity a screen set on a line during the batch).
    void changedPosition(const PositionPtr& position);

protected:
    void notifyListListeners(bool cleared);
    void notifyPositionListenersChanged();
    // Whether insertions and removals are announced one by one now.
    bool announcesSingleChanges() const { return !mutating_ || strategy_ == 0; }
    // While a batch is open, adds the position's quantity to the batch's snapshot as well (to the snapshot's
    // line of that ident, or as a new line), so that a cancel keeps this addition and undoes only the batch's
    // own changes. A quantity of 0 is left out of the snapshot (such a line stays after a cancel anyway).
    // True when a batch was open and the snapshot took the addition.
    bool increaseSnapshotQuantityWithPosition(const PositionPtr& position);
    // The positions as a store should keep them: while a batch is open, those it started from with what was added
    // meanwhile (its snapshot), so that a write in the middle of a batch (another screen adding to the list) never
    // stores the batch's unsaved edits; otherwise the positions as they are.
    void writeStoredPositions(ZDRWriter& writer) const;

    mutable platform::RecursiveMutex batchMutex_;

private:
    std::optional<std::string> name_;
    bool mutating_ = false;
    int strategy_ = 0;
    bool changed_ = false;
    std::unique_ptr<MutablePositionList> savedList_ SC_GUARDED_BY(batchMutex_);
    std::unique_ptr<ZDRListeners<PositionListPositionListener>> positionListeners_;
    std::unique_ptr<ZDRListeners<PositionListListener>> listListeners_;
};

using MutablePositionListPtr = std::shared_ptr<MutablePositionList>;
