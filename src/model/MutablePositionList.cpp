/*
 * Changes the lines of a position list and tells listeners about it. The quantity operations find
 * a line by its ident, then either set its number in place or go through the indexed insert and
 * remove, which keep positions_ and the ident lookup in step before they announce anything. A
 * batch starts by copying the whole list into savedList_; ending it drops that copy, cancelling
 * replays it line by line through the same operations. Outside batches no lock is taken by the
 * quantity operations.
 */
#include "model/MutablePositionList.h"
#include <algorithm>
#include "foundation/ZDRLocalization.h"
#include "platform/Exception.h"
#include "platform/Locale.h"
#include "platform/Mutex.h"

namespace {
// Adds in 64 bits so that the overflow can be seen: 4294967295 + 2 gives 4294967297 and is
// returned as 4294967295, where a 32-bit sum would wrap to 1.
uint32_t saturatingSum(uint32_t a, uint32_t b) {
    uint64_t sum = uint64_t(a) + uint64_t(b);
    return sum > UINT32_MAX ? UINT32_MAX : uint32_t(sum);
}
}  // namespace

// The notify methods use both listener lists without a null check, so every constructor has to
// create them, either by delegating to this one or, when reading a record, by itself.
MutablePositionList::MutablePositionList()
    : positionListeners_(std::make_unique<ZDRListeners<PositionListPositionListener>>()),
      listListeners_(std::make_unique<ZDRListeners<PositionListListener>>()) {}

MutablePositionList::MutablePositionList(std::optional<std::string> name) : MutablePositionList() {
    name_ = std::move(name);
}

MutablePositionList::MutablePositionList(std::optional<std::string> name, const PositionList& list)
    : MutablePositionList(std::move(name)) {
    // Fills positions_ directly: lines of quantity 0 are kept and no limit is applied, unlike in
    // the constructor below. A batch snapshot relies on this to match the list exactly.
    for (const auto& position : list.positions())
        if (position) positions_.push_back(position->positionWithNumber(position->number()));
    updateTimestamp();
}

MutablePositionList::MutablePositionList(std::optional<std::string> name, const std::vector<PositionPtr>& positions)
    : MutablePositionList(std::move(name)) {
    // The class is named in the call because an override in a subclass cannot run while its own
    // part is still unbuilt.
    for (const auto& position : positions)
        if (position) MutablePositionList::updatePositionQuantityWithPosition(position);
}

MutablePositionList::MutablePositionList(ZDRReader& reader)
    : PositionList(reader),
      positionListeners_(std::make_unique<ZDRListeners<PositionListPositionListener>>()),
      listListeners_(std::make_unique<ZDRListeners<PositionListListener>>()) {}

MutablePositionList::~MutablePositionList() = default;

std::string MutablePositionList::name() const {
    if (name_ && !name_->empty()) return *name_;
    // The date in the shop's locale, as the title's words are: a German title with an American date otherwise.
    ZDRLocalization& localization = ZDRLocalization::sharedLocalization();
    platform::DateFormatter formatter(platform::DateFormatter::Style::Short, platform::DateFormatter::Style::Short,
                                      localization.locale());
    return localization.localizedFormat("list_with_name", {formatter.format(date())});
}

std::string MutablePositionList::description() const { return PositionList::description() + " name=" + name(); }

// ---- Quantity operations

void MutablePositionList::updatePositionQuantityWithPosition(const PositionPtr& position) {
    if (!position) return;
    // Zero is handled before the limit is applied, because here it means removal and not a
    // quantity to store.
    if (position->number() == 0) {
        deletePositionWithIdent(position->ident());
        return;
    }
    uint32_t n = Position::clampedNumber(position->number());
    if (auto line = positionForIdent(position->ident())) {
        line->setNumber(n);
        notifyUpdatedPosition(line);
        return;
    }
    // The list stores a copy, so later changes to the caller's object do not reach the line.
    insertObjectInPositionsAtIndex(position->positionWithNumber(n), count());
}

void MutablePositionList::increasePositionQuantityWithPosition(const PositionPtr& position) {
    if (!position) return;
    if (auto line = positionForIdent(position->ident())) {
        // The sum is capped first and limited second; a wrapped sum would be small and slip under
        // the shop's limit.
        line->setNumber(Position::clampedNumber(saturatingSum(line->number(), position->number())));
        notifyUpdatedPosition(line);
        return;
    }
    insertObjectInPositionsAtIndex(position->positionWithNumber(Position::clampedNumber(position->number())), count());
}

void MutablePositionList::updateWithPositions(const std::vector<PositionPtr>& positions) {
    for (const auto& position : positions) increasePositionQuantityWithPosition(position);
}

void MutablePositionList::deletePositionWithIdent(const ZDRIdentPtr& ident) {
    // An index at or past count() stands for an ident without a line, and the call then does
    // nothing.
    uint32_t index = indexForIdent(ident);
    if (index < count()) removeObjectFromPositionsAtIndex(index);
}

void MutablePositionList::deletePositionWithArticleId(uint32_t articleId) {
    for (const auto& position : positions_) {
        if (position && position->positionArticleId() == articleId) {
            deletePositionWithIdent(position->ident());
            // Has to leave at once: the removal erased from positions_, so the loop's iterators
            // and the position reference are no longer valid.
            return;
        }
    }
}

void MutablePositionList::emptyList() {
    positions_.clear();
    // The lookup still refers to the lines just cleared, so it is marked for rebuilding before
    // listeners can search the list.
    setRebuildIndexForIdLookup();
    notifyListListeners(true);
}

// ---- Indexed access

const PositionPtr& MutablePositionList::objectInPositionsAtIndex(uint32_t index) const {
    if (index >= count()) throw platform::Exception(platform::kRangeException, "position index beyond bounds");
    return positions_[index];
}

void MutablePositionList::insertObjectInPositionsAtIndex(const PositionPtr& position, uint32_t index) {
    if (!position) throw platform::Exception(platform::kInvalidArgumentException, "no position to insert");
    if (index > count()) throw platform::Exception(platform::kRangeException, "position index beyond bounds");
    // Keeps the very object it is given, not a copy; a caller that goes on using its position has
    // to pass a copy, as the quantity operations do.
    positions_.insert(positions_.begin() + index, position);
    // An append moves no other line, so one new entry is enough. With 3 lines, inserting at 3
    // gives 3 + 1 == 4 and extends the lookup; inserting at 1 shifts two lines, whose stored
    // indexes would be wrong, so it is rebuilt.
    if (index + 1 == count() && hasIndexForIdLookup()) extendIndexForIdLookup(position, index);
    else setRebuildIndexForIdLookup();
    // Announced last, when the line and the lookup already agree, so a listener may query the list
    // from its callback.
    if (announcesSingleChanges()) notifyAddedPosition(position);
}

void MutablePositionList::removeObjectFromPositionsAtIndex(uint32_t index) {
    if (index >= count()) throw platform::Exception(platform::kRangeException, "position index beyond bounds");
    PositionPtr removed = positions_[index];  // alive until announced
    positions_.erase(positions_.begin() + index);
    setRebuildIndexForIdLookup();
    // Tells cancelMutating that the batch has something to restore.
    changed_ = true;
    if (announcesSingleChanges()) notifyRemovedPosition(removed);
}

void MutablePositionList::notifyAddedPosition(const PositionPtr& position) {
    positionListeners_->notifyListeners([&](PositionListPositionListener& l) { l.addedPosition(position, *this); });
}

void MutablePositionList::notifyRemovedPosition(const PositionPtr& position) {
    positionListeners_->notifyListeners([&](PositionListPositionListener& l) { l.removedPosition(position, *this); });
}

void MutablePositionList::notifyUpdatedPosition(const PositionPtr& position) {
    positionListeners_->notifyListeners([&](PositionListPositionListener& l) { l.updatedPosition(position, *this); });
}

void MutablePositionList::notifyListListeners(bool cleared) {
    listListeners_->notifyListeners([&](PositionListListener& l) {
        if (cleared) l.clearedPositionList(*this);
        else l.changedPositionList(*this);
    });
}

void MutablePositionList::notifyPositionListenersChanged() {
    positionListeners_->notifyListeners([&](PositionListPositionListener& l) { l.changedPositionList(*this); });
}

// ---- Listeners

platform::Subscription MutablePositionList::addPositionListPositionListener(const std::shared_ptr<PositionListPositionListener>& listener) {
    return positionListeners_->addListener(listener);
}
platform::Subscription MutablePositionList::addPositionListListener(const std::shared_ptr<PositionListListener>& listener) {
    return listListeners_->addListener(listener);
}

// ---- Batches

void MutablePositionList::beginMutatingWithNotificationsStrategy(int strategy) {
    platform::MutexLock lock(batchMutex_);
    mutating_ = true;
    strategy_ = strategy;
    changed_ = false;
    // The snapshot has its own position objects, so setNumber on a live line does not alter it. It
    // starts without listeners, so changes to it reach nobody.
    savedList_ = std::make_unique<MutablePositionList>(name_, *this);
}

void MutablePositionList::endMutating() {
    // Listeners run while this lock is held; it is recursive, so they can call isMutating and the
    // other batch methods from the same thread.
    platform::MutexLock lock(batchMutex_);
    if (mutating_ && strategy_ == 1) notifyListListeners(false);
    mutating_ = false;
    savedList_.reset();
}

void MutablePositionList::cancelMutating() {
    platform::MutexLock lock(batchMutex_);
    // Cleared before the restore, so that lines put back are announced one by one under every
    // strategy.
    mutating_ = false;
    if (changed_ && savedList_) {
        // Going upwards puts each line back at its old place. Take a snapshot of A=2, B=3 and a
        // batch that removed A and set B to 5: A is missing and inserted at 0, then B is found and
        // set back to 3.
        for (uint32_t i = 0; i < savedList_->count(); ++i) {
            const PositionPtr& saved = savedList_->positions()[i];
            if (positionForIdent(saved->ident())) {
                updatePositionQuantityWithPosition(saved);
            } else {
                // A saved line of quantity 0 that was restored by removal above can leave fewer lines than i.
                insertObjectInPositionsAtIndex(saved->positionWithNumber(Position::clampedNumber(saved->number())),
                                               std::min(i, count()));
            }
        }
        changed_ = false;
        if (strategy_ == 0) notifyListListeners(false);
    }
    savedList_.reset();
}

bool MutablePositionList::increaseSnapshotQuantityWithPosition(const PositionPtr& position) {
    platform::MutexLock lock(batchMutex_);
    if (!mutating_ || !savedList_ || !position || position->number() == 0) return false;
    // If the snapshot has 2, the batch set the line to 5 and another screen adds 1, the snapshot
    // goes to 3, which is what a restoring cancel brings back.
    savedList_->MutablePositionList::increasePositionQuantityWithPosition(position);
    return true;
}

void MutablePositionList::writeStoredPositions(ZDRWriter& writer) const {
    platform::MutexLock lock(batchMutex_);
    // Calls the base class's writer by name: an override of writeToWriter that uses this method
    // would otherwise be called again without end.
    if (mutating_ && savedList_) savedList_->PositionList::writeToWriter(writer);
    else PositionList::writeToWriter(writer);
}

bool MutablePositionList::isMutating() const {
    platform::MutexLock lock(batchMutex_);
    return mutating_;
}

void MutablePositionList::changedPosition(const PositionPtr& position) {
    (void)position;
    // Only the mark is set; the old quantity is already in the snapshot, so the position itself is
    // not needed.
    changed_ = true;
}
