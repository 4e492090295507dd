#include "model/Basket.h"
#include <algorithm>
#include <unordered_map>
#include <typeinfo>
#include <utility>
#include "engine/storage/ZDRDomainRepair.h"
#include "model/AggregateUtil.h"
#include "model/AggregateServices.h"
#include "model/RUser.h"
#include "model/User.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "model/SyncNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "model/BulkRecordSource.h"
#include "platform/Exception.h"
#include "platform/Locale.h"
#include "platform/Log.h"
#include "webservice/TypesSchema.h"
#include "platform/Mutex.h"

namespace {
constexpr const char* kBasketName = "Basket";

platform::ErrorPtr noResourceAccess() {
    return platform::makeError("ZDRStorageError", 100100, "The basket has no resource access to store through.");
}
platform::ErrorPtr refusedWithoutReason() {
    return platform::makeError("ZDRStorageError", 100101, "The store did not take the basket's change.");
}
platform::ErrorPtr unreadable() {
    return platform::makeError("ZDRStorageError", 100102, "The stored basket could not be read.");
}
constexpr long kUnsavedCode = 100103;

bool containsIdent(const std::vector<ZDRIdentPtr>& idents, const ZDRIdentPtr& ident) {
    return std::any_of(idents.begin(), idents.end(), [&](const ZDRIdentPtr& i) { return ZDRIdentEqual()(i, ident); });
}

platform::Mutex& factoryMutex() {
    static platform::Mutex m;
    return m;
}
Basket::ValueCalculatorFactory& factorySlot() {
    static Basket::ValueCalculatorFactory f;
    return f;
}

// A stored quantity and one added to it, within the article limit and what a line holds, without wrapping.
// (The limit is handed in: the sum is also made on the calls' thread, which does not read the configuration.)
uint32_t addedWithinLimit(uint32_t stored, uint32_t added, std::optional<uint32_t> limit) {
    uint64_t sum = uint64_t(stored) + added;
    if (limit && *limit < sum) sum = *limit;
    return uint32_t(std::min<uint64_t>(sum, Position::kMostALineHolds));
}
}  // namespace

// What the last load found stored, per ident: read on the calls' thread by the load and, for a line added
// while it was out, by that line's writes, which run after it.
struct Basket::StoredQuantities {
    bool read = false;
    std::unordered_map<ZDRIdentPtr, uint32_t, ZDRIdentHash, ZDRIdentEqual> byIdent;

    void take(const std::vector<std::shared_ptr<Position>>& lines) {
        read = true;
        for (const auto& line : lines)
            if (line && line->ident()) byIdent[line->ident()] = line->number();
    }
    // The quantity stored under the ident; read now when the load could not read it.
    uint32_t of(ResourceAccess& ra, const ResourceAccess::ManagerPtr& manager, const ZDRIdentPtr& ident) {
        if (!read)
            if (auto lines = ra.loadAllBasketPositionsSynchronouslyWithResourceManager(manager)) take(*lines);
        auto it = byIdent.find(ident);
        return it == byIdent.end() ? 0 : it->second;
    }
};

std::shared_ptr<Basket> Basket::make(std::shared_ptr<ResourceManagerBinding> binding, AccessSource access) {
    std::shared_ptr<Basket> basket(new Basket(std::move(binding), std::move(access)));
    // Losses noted before are of stores this basket has not read yet: its load brings what they kept.
    std::vector<ZDRDomainRepair::DeviceDataLoss> before;
    basket->watchingLosses_ = ZDRDomainRepair::watchLosses(
        [weak = std::weak_ptr<Basket>(basket)](const ZDRDomainRepair::DeviceDataLoss& loss) {
            using Records = ZDRDomainRepair::DeviceDataLoss::Records;
            // Kept aside, the records come back at a later start and leave what is stored since as it is; brought
            // back, they were read at the store's opening, before a load.
            if (loss.resourceId != kResourceBasketPosition || loss.records != Records::Lost) return;
            platform::MainLoop::post(weak, [](Basket& held) { held.storeLost(); });
        },
        before);
    basket->reload();
    return basket;
}

Basket::Basket(std::shared_ptr<ResourceManagerBinding> binding, AccessSource access)
    : MutablePositionList(std::string(kBasketName)),
      binding_(std::move(binding)),
      access_(std::move(access)),
      basketPositionListeners_(std::make_unique<ZDRListeners<BasketPositionListener>>()),
      valueListeners_(std::make_unique<ZDRListeners<BasketValueListener>>()) {}

Basket::~Basket() {
    ZDRDomainRepair::unwatchLosses(watchingLosses_);
    // A late report of the calculator reaches nobody.
    if (valueCalculator_) valueCalculator_->setDelegate({});
}

void Basket::writeToWriter(ZDRWriter&) const {
    throw platform::Exception(platform::kInvalidArgumentException,
                              "-[Basket writeToWriter:]: unrecognized selector sent to instance");
}

std::shared_ptr<ResourceAccess> Basket::access() const { return access_ ? access_() : nullptr; }

// ---- Loading

void Basket::reloadWithNotification(bool notify) {
    SC_ASSERT_MAIN_THREAD();
    (void)notify;  // both forms do the same
    // Letting the lines go now would empty the basket under the edit: its rows would lose their lines and
    // quantities, and the edit could act on nothing until it ended.
    if (isMutating()) {
        reloadAfterBatch_ = true;
        return;
    }
    // What the store refused is written again before the load. Should it be refused once more, the load would
    // not bring it: those lines stay in memory and win over what the load brings (a refused removal keeps the
    // stored line away, a refused emptying every stored line).
    writeUnsavedAgain();
    std::vector<ZDRIdentPtr> kept, removed;
    for (const auto& line : marks_.marked()) {
        if (line.deletion) removed.push_back(line.key);
        // (A line added during a load still out holds only what was added: its retry adds the stored quantity,
        // and the next load brings the sum.)
        else if (positionForIdent(line.key) && isWholeInMemory(line.key)) kept.push_back(line.key);
    }
    if (unsavedEmptying_)
        for (const auto& line : positions_) kept.push_back(line->ident());
    // Every other change so far is queued before the load, so the load reads it: those lines can go.
    // A reload while a load is out adds to what that load let go (the later copy of a line winning): a loss heard
    // meanwhile concerns them all.
    if (!loading_) {
        letGo_.clear();
        lostWhileLoading_ = false;
    }
    for (auto& line : letLinesGo(kept)) {
        std::erase_if(letGo_, [&](const PositionPtr& earlier) { return ZDRIdentEqual()(earlier->ident(), line->ident()); });
        letGo_.push_back(std::move(line));
    }
    loading_ = true;
    const uint64_t load = ++load_;
    storedQuantities_ = std::make_shared<StoredQuantities>();
    emptiedWhileLoading_ = unsavedEmptying_;
    removedWhileLoading_ = std::move(removed);
    keptWhileLoading_ = std::move(kept);
    heldStoredLines_.reset();
    auto ra = access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    if (!ra || !manager) {
        platform::MainLoop::post(weak_from_this(), [load](Basket& basket) { basket.storedLinesCame(load, std::nullopt); });
        return;
    }
    ra->calls().run(
        [manager, stored = storedQuantities_](ResourceAccess& store) -> std::optional<std::vector<PositionPtr>> {
            auto lines = store.loadAllBasketPositionsSynchronouslyWithResourceManager(manager);
            if (!lines) return std::nullopt;
            stored->take(*lines);
            // The basket stores no line of quantity 0 (that quantity removes a line): one found stored (another
            // version's, or damaged) would be a row of nothing, sent with an order as a position of 0.
            std::vector<PositionPtr> kept;
            for (auto& line : *lines)
                if (line && line->ident() && line->number() > 0) kept.push_back(std::move(line));
            return kept;
        },
        weak_from_this(), [load](Basket& basket, std::optional<std::vector<PositionPtr>> stored) {
            basket.storedLinesCame(load, std::move(stored));
        });
}

// Every line but the kept ones is announced with quantity 0 and let go, with its article quantity and a
// batch's records. A copy of each, as it was, is kept for a loss heard while the load is out (the line itself
// is set to 0 for its listeners); at 500 lines the copies are within the noise of a reload (bench/model_basket).
std::vector<PositionPtr> Basket::letLinesGo(const std::vector<ZDRIdentPtr>& kept) {
    auto former = std::exchange(positions_, {});
    std::vector<PositionPtr> gone, copies;
    for (auto& line : former) {
        if (containsIdent(kept, line->ident())) {
            positions_.push_back(std::move(line));
        } else {
            copies.push_back(line->positionWithNumber(line->number()));
            gone.push_back(std::move(line));
        }
    }
    initArticleQuantities();
    setRebuildIndexForIdLookup();
    for (const auto& line : gone) {
        line->setNumber(0);
        notifyUpdated(line);
    }
    clearChangedPositions();
    return copies;
}

void Basket::whenLoaded(std::function<void()> then) {
    if (!then) return;
    if (loading_) afterLoad_.push_back(std::move(then));
    else platform::MainLoop::post(std::move(then));
}

void Basket::storedLinesCame(uint64_t load, std::optional<std::vector<PositionPtr>> stored) {
    SC_ASSERT_MAIN_THREAD();
    if (load != load_ || !loading_) return;  // a later reload's answer counts
    if (!stored) {
        // Only the lines changed since are known; they stay, and their writes read what is stored themselves.
        loading_ = false;
        storedQuantities_.reset();
        storeFailed(unreadable());
        mergeStoredLines({});
        return;
    }
    if (isMutating()) {
        heldStoredLines_ = std::move(stored);
        return;
    }
    loading_ = false;
    mergeStoredLines(std::move(*stored));
}

// The stored lines in the store's order, then those added meanwhile. A line of both becomes one, its quantity
// the sum (as its queued write stores it); lines removed meanwhile, or all when the basket was emptied, stay
// away (their deletion is queued after the load).
void Basket::mergeStoredLines(std::vector<PositionPtr> stored) {
    loading_ = false;
    storedQuantities_.reset();
    heldStoredLines_.reset();
    const bool lost = std::exchange(lostWhileLoading_, false);
    auto letGo = std::exchange(letGo_, {});
    if (lost) {
        // What the basket held before the load stands for what the store lost of it, in the order it was shown.
        std::vector<PositionPtr> whole;
        std::vector<bool> used(stored.size(), false);
        for (auto& line : letGo) {
            bool found = false;
            for (size_t i = 0; i < stored.size() && !found; ++i)
                if (!used[i] && ZDRIdentEqual()(stored[i]->ident(), line->ident())) {
                    used[i] = found = true;
                    whole.push_back(std::move(stored[i]));
                }
            if (!found) whole.push_back(std::move(line));
        }
        for (size_t i = 0; i < stored.size(); ++i)
            if (!used[i]) whole.push_back(std::move(stored[i]));
        stored = std::move(whole);
    }
    const auto limit = Position::maxNumberPerArticle();
    auto removed = std::exchange(removedWhileLoading_, {});
    auto kept = std::exchange(keptWhileLoading_, {});
    const bool emptied = std::exchange(emptiedWhileLoading_, false);
    auto isRemoved = [&](const ZDRIdentPtr& ident) {
        return std::any_of(removed.begin(), removed.end(), [&](const ZDRIdentPtr& r) { return ZDRIdentEqual()(r, ident); });
    };
    auto meanwhile = std::exchange(positions_, {});
    std::vector<bool> taken(meanwhile.size(), false);
    std::vector<PositionPtr> merged;
    for (auto& line : stored) {
        if (emptied || isRemoved(line->ident())) continue;
        bool joined = false;
        for (size_t i = 0; i < meanwhile.size() && !joined; ++i) {
            if (taken[i] || !ZDRIdentEqual()(meanwhile[i]->ident(), line->ident())) continue;
            taken[i] = joined = true;
            // A line kept through the load is the whole line already (the store did not take it).
            if (!containsIdent(kept, line->ident()))
                meanwhile[i]->setNumber(addedWithinLimit(line->number(), meanwhile[i]->number(), limit));
            merged.push_back(meanwhile[i]);
        }
        if (!joined) merged.push_back(std::move(line));
    }
    for (size_t i = 0; i < meanwhile.size(); ++i)
        if (!taken[i]) merged.push_back(meanwhile[i]);
    positions_ = std::move(merged);
    initArticleQuantities();
    setRebuildIndexForIdLookup();
    for (const auto& line : positions_) notifyUpdated(line);
    notifyPositionListenersChanged();
    computeTotal();
    if (lost) storeLost();
    auto waiting = std::exchange(afterLoad_, {});
    for (auto& then : waiting) platform::MainLoop::post(std::move(then));
}

void Basket::emptyList() {
    SC_ASSERT_MAIN_THREAD();
    letLinesGo();
    if (loading_) {
        emptiedWhileLoading_ = true;
        removedWhileLoading_.clear();
        keptWhileLoading_.clear();
    }
    queueEmptying(false);
    notifyPositionListenersChanged();
    notifyListListeners(true);
    computeTotal();
}

// As emptyList, told as an emptying, but each line held is deleted under its own key: a stored line the basket
// could not read (of a kind this version does not know) was carried by no order and stays stored.
void Basket::emptyHeldLines() {
    SC_ASSERT_MAIN_THREAD();
    std::vector<LineWrite> deletions;
    for (const auto& line : positions_)
        if (line && line->ident()) deletions.push_back(deletionOf(line->ident(), line->positionArticleId().value_or(0)));
    letLinesGo();
    queueWrites(std::move(deletions));
    notifyPositionListenersChanged();
    notifyListListeners(true);
    computeTotal();
}

// The deletion of every stored line. It stands for every change asked before it: their answers no longer
// count, and what was marked is covered by it.
void Basket::queueEmptying(bool retry) {
    const uint64_t call = emptyingOut_ = marks_.nextCall();
    marks_.clear();
    auto ra = access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    if (!ra || !manager) {
        platform::MainLoop::post(weak_from_this(), [call, retry](Basket& basket) {
            basket.emptyingAnswered(call, noResourceAccess(), retry);
        });
        return;
    }
    ra->calls().run(
        [manager](ResourceAccess& store) {
            platform::ErrorPtr error;
            if (store.deleteAllBasketPositionsSynchronouslyWithResourceManager(manager, &error)) return platform::ErrorPtr();
            return error ? error : refusedWithoutReason();
        },
        weak_from_this(), [call, retry](Basket& basket, platform::ErrorPtr error) { basket.emptyingAnswered(call, error, retry); });
}

void Basket::emptyingAnswered(uint64_t call, const platform::ErrorPtr& error, bool retry) {
    if (call == emptyingOut_) {
        emptyingOut_ = 0;
        unsavedEmptying_ = bool(error);
    }
    if (error) {
        storeFailed(error);
        return;
    }
    storeTook(retry);
}

void Basket::storeFailed(const platform::ErrorPtr& error) {
    lastStoreError_ = hasUnsavedChanges() ? unsavedError(error) : error;
    SC_LOG_WNG("The basket could not store a change; the basket in memory keeps it: " +
               (lastStoreError_ ? lastStoreError_->description() : std::string("no error")));
    basketPositionListeners_->notifyListeners([&](BasketPositionListener& l) { l.basketStoreFailed(lastStoreError_, *this); });
}

// "Not stored yet: the line of article 3, the removal of a line, the emptying of the basket. They stay in
// the basket and are written again later. <the store's reason>"
platform::ErrorPtr Basket::unsavedError(const platform::ErrorPtr& reason) const {
    std::string named;
    auto add = [&](const std::string& what) { named += (named.empty() ? "" : ", ") + what; };
    if (unsavedEmptying_) add("the emptying of the basket");
    for (const auto& line : marks_.marked()) {
        std::string which = line.articleId ? "the line of article " + std::to_string(line.articleId) : "a line";
        add(line.deletion ? "the removal of " + which : which);
    }
    std::string message = "Not stored yet: " + named + ". They stay in the basket and are written again later.";
    if (reason && !reason->description().empty()) message += " " + reason->description();
    return platform::makeError("ZDRStorageError", kUnsavedCode, message);
}

// A call the store took: an occasion to write the marked changes again (unless it was such a retry), and
// when nothing is left unsaved the error clears and the listeners hear it.
void Basket::storeTook(bool retry) {
    if (!retry) writeUnsavedAgain();
    if (!hasUnsavedChanges() && lastStoreError_) {
        lastStoreError_.reset();
        basketPositionListeners_->notifyListeners([&](BasketPositionListener& l) { l.basketChangesStored(*this); });
    }
}

// False for a line added while a load is out: it holds what was added, the load brings the rest.
bool Basket::isWholeInMemory(const ZDRIdentPtr& ident) const {
    return !loading_ || emptiedWhileLoading_ || containsIdent(removedWhileLoading_, ident) ||
           containsIdent(keptWhileLoading_, ident);
}

void Basket::writeUnsavedAgain() {
    SC_ASSERT_MAIN_THREAD();
    // A batch's changes are written at its end, which is such an occasion too.
    if (isMutating() || !hasUnsavedChanges()) return;
    if (unsavedEmptying_) {
        if (emptyingOut_) return;  // its answer decides
        // Everything again: no stored line, then every line in memory.
        queueEmptying(true);
        std::vector<LineWrite> writes;
        for (const auto& line : positions_) writes.push_back(writeOf(line));
        queueWrites(std::move(writes), true);
        return;
    }
    std::vector<LineWrite> writes;
    for (const auto& line : marks_.marked()) {
        if (marks_.isOut(line.key)) continue;  // a later call of the line is out: its answer decides
        if (line.deletion) writes.push_back(LineWrite{line.key, nullptr, false, line.articleId});
        else if (auto present = positionForIdent(line.key)) writes.push_back(writeOf(present));
    }
    // Deletions first, as a batch's end does; the marks stay until the answer.
    std::stable_partition(writes.begin(), writes.end(), [](const LineWrite& w) { return !w.record; });
    queueWrites(std::move(writes), true);
}

// ---- Writing

Basket::LineWrite Basket::writeOf(const PositionPtr& line) const {
    LineWrite write;
    write.ident = line->ident();
    // Written as it is now, while the line in memory may change before the write runs.
    if (auto ra = access()) write.record = ResourceAccessCalls::copyOf(*ra, kResourceBasketPosition, *line);
    if (!write.record) write.record = line->positionWithNumber(line->number());
    write.addStored = !isWholeInMemory(write.ident);
    write.articleId = line->positionArticleId().value_or(0);
    return write;
}

Basket::LineWrite Basket::deletionOf(const ZDRIdentPtr& ident, uint32_t articleId) {
    // A line removed while the stored ones are read must not come back with them, nor take their quantity
    // when it is added again.
    if (loading_ && !containsIdent(removedWhileLoading_, ident)) removedWhileLoading_.push_back(ident);
    std::erase_if(keptWhileLoading_, [&](const ZDRIdentPtr& k) { return ZDRIdentEqual()(k, ident); });
    return LineWrite{ident, nullptr, false, articleId};
}

// Deletions one by one, then the stores in one command; the first refusal stops the rest and is reported.
void Basket::queueWrites(std::vector<LineWrite> writes, bool retry) {
    if (writes.empty()) return;
    const uint64_t call = marks_.nextCall();
    std::vector<UnsavedLine> sent;
    for (const auto& write : writes) {
        marks_.sent(write.ident, call);
        sent.push_back(UnsavedLine{write.ident, !write.record, write.articleId});
    }
    auto ra = access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    if (!ra || !manager) {
        platform::MainLoop::post(weak_from_this(), [call, sent = std::move(sent), retry](Basket& basket) {
            basket.writesAnswered(call, sent, noResourceAccess(), retry);
        });
        return;
    }
    const auto limit = Position::maxNumberPerArticle();
    std::shared_ptr<StoredQuantities> stored;
    for (const auto& write : writes)
        if (write.addStored) stored = storedQuantities_;
    ra->calls().run(
        [writes = std::move(writes), manager, limit, stored](ResourceAccess& store) {
            platform::ErrorPtr error;
            std::vector<std::pair<ZDRIdentPtr, std::shared_ptr<Position>>> records;
            for (const auto& write : writes) {
                if (!write.record) {
                    if (!store.deleteBasketPositionSynchronouslyWithId(write.ident, manager, &error))
                        return error ? error : refusedWithoutReason();
                    continue;
                }
                if (write.addStored && stored)
                    write.record->setNumber(addedWithinLimit(stored->of(store, manager, write.ident), write.record->number(), limit));
                records.emplace_back(write.ident, write.record);
            }
            bool done = records.empty() ||
                        (records.size() == 1
                             ? store.storeBasketPositionSynchronouslyWithId(records[0].first, *records[0].second, manager, &error)
                             : store.storeBasketPositionsSynchronously(records, manager, &error));
            if (done) return platform::ErrorPtr();
            return error ? error : refusedWithoutReason();
        },
        weak_from_this(), [call, sent = std::move(sent), retry](Basket& basket, platform::ErrorPtr error) {
            basket.writesAnswered(call, sent, error, retry);
        });
}

// A refusal marks each line of the call (the first refusal stops the rest, so none is known written) unless a
// later call of the line is out, whose answer decides. A success unmarks them, and is an occasion to write
// the marked ones again (unless it was such a retry itself).
void Basket::writesAnswered(uint64_t call, const std::vector<UnsavedLine>& sent, const platform::ErrorPtr& error,
                            bool retry) {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& line : sent) {
        // A write whose line is gone from memory without a later call (a reload let it go before the answer)
        // has nothing left to write again.
        const bool gone = error && !line.deletion && !positionForIdent(line.key);
        if (marks_.answered(call, line.key, error && !gone ? std::optional<UnsavedLine>(line) : std::nullopt) && gone)
            SC_LOG_WNG("A refused basket line was let go by a reload before its answer came");
    }
    if (error) {
        storeFailed(error);
        return;
    }
    storeTook(retry);
}

// ---- Changes

void Basket::adjustArticleQuantity(const PositionPtr& line, uint32_t before, uint32_t after) {
    auto articleId = line ? line->positionArticleId() : std::nullopt;
    if (!articleId) return;
    if (after > before) increaseArticleQuantity(*articleId, after - before);
    else if (before > after) decreaseArticleQuantity(*articleId, before - after);
}

void Basket::increasePositionQuantityWithPosition(const PositionPtr& position) {
    if (!position || position->number() == 0) return;
    uint32_t before = quantityForIdent(position->ident());
    MutablePositionList::increasePositionQuantityWithPosition(position);
    auto line = positionForIdent(position->ident());
    // What the line really gained after its limit, not what was asked for.
    adjustArticleQuantity(line ? line : position, before, line ? line->number() : before);
    if (line) savePosition(line);
}

void Basket::updatePositionQuantityWithPosition(const PositionPtr& position) {
    if (!position) return;
    if (position->number() == 0) {
        // The removal takes the line's quantity from the article quantities and deletes the stored line.
        MutablePositionList::updatePositionQuantityWithPosition(position);
        return;
    }
    uint32_t before = quantityForIdent(position->ident());
    MutablePositionList::updatePositionQuantityWithPosition(position);
    auto line = positionForIdent(position->ident());
    if (!line) return;
    adjustArticleQuantity(line, before, line->number());
    savePosition(line);
}

void Basket::removeObjectFromPositionsAtIndex(uint32_t index) {
    const PositionPtr line = objectInPositionsAtIndex(index);
    adjustArticleQuantity(line, line->number(), 0);
    MutablePositionList::removeObjectFromPositionsAtIndex(index);
    deletePosition(line);
}

bool Basket::savePosition(const PositionPtr& position) {
    if (!position || !position->ident()) return false;
    if (isMutating()) {
        changedPositions_.setObject(position->number(), position->ident());
        return true;
    }
    auto line = positionForIdent(position->ident());
    if (!line) return false;
    queueWrites({writeOf(line)});
    computeTotal();
    return true;
}

bool Basket::deletePosition(const PositionPtr& position) {
    if (!position || !position->ident()) return false;
    if (isMutating()) {
        changedPositions_.setObject(0, position->ident());
        return true;
    }
    queueWrites({deletionOf(position->ident(), position->positionArticleId().value_or(0))});
    computeTotal();
    return true;
}

void Basket::endMutating() {
    MutablePositionList::endMutating();
    std::vector<LineWrite> deletions, stores;
    auto changed = std::exchange(changedPositions_, ChangedPositions());
    changed.forEach([&](const ZDRIdentPtr& ident, uint32_t quantity) {
        if (quantity == 0) {
            deletions.push_back(deletionOf(ident));
        } else if (auto line = positionForIdent(ident)) {
            stores.push_back(writeOf(line));
        }
    });
    deletions.insert(deletions.end(), std::make_move_iterator(stores.begin()), std::make_move_iterator(stores.end()));
    queueWrites(std::move(deletions));
    if (heldStoredLines_) mergeStoredLines(std::move(*heldStoredLines_));
    else computeTotal();
    writeBackAfterBatchIfAsked();
    reloadAfterBatchIfAsked();
}

void Basket::cancelMutating() {
    // The list puts back the lines of the snapshot (through updatePositionQuantityWithPosition, which writes
    // at once, the batch being closed by then). Lines changed in the batch that the snapshot does not bring
    // back stay as they are in memory: they are written now, so that memory and store agree.
    MutablePositionList::cancelMutating();
    refreshArticleQuantitiess();
    auto changed = std::exchange(changedPositions_, ChangedPositions());
    std::vector<LineWrite> stores;
    changed.forEach([&](const ZDRIdentPtr& ident, uint32_t) {
        if (auto line = positionForIdent(ident)) stores.push_back(writeOf(line));
    });
    queueWrites(std::move(stores));
    if (heldStoredLines_) mergeStoredLines(std::move(*heldStoredLines_));
    else computeTotal();
    writeBackAfterBatchIfAsked();
    reloadAfterBatchIfAsked();
}

void Basket::reloadAfterBatchIfAsked() {
    if (!std::exchange(reloadAfterBatch_, false)) return;
    reload();
}

void Basket::storeLost() {
    SC_ASSERT_MAIN_THREAD();
    // While a load is out the lines in memory are those changed since (their writes are queued already): the
    // load's answer puts back what it let go and the store lost.
    if (loading_) {
        lostWhileLoading_ = true;
        return;
    }
    if (isMutating()) {
        writeBackAfterBatch_ = true;
        return;
    }
    if (positions_.empty()) return;
    SC_LOG_WNG("The basket's store lost records: the " + std::to_string(positions_.size()) +
               " lines the basket holds are written again");
    std::vector<LineWrite> writes;
    for (const auto& line : positions_) writes.push_back(writeOf(line));
    queueWrites(std::move(writes));
}

void Basket::writeBackAfterBatchIfAsked() {
    if (std::exchange(writeBackAfterBatch_, false)) storeLost();
}

// ---- Quantities per article

void Basket::increaseArticleQuantity(uint32_t articleId, uint32_t quantity) {
    uint32_t& entry = articleQuantities_[articleId];
    entry = uint64_t(entry) + quantity > UINT32_MAX ? UINT32_MAX : entry + quantity;
}

void Basket::decreaseArticleQuantity(uint32_t articleId, uint32_t quantity) {
    auto it = articleQuantities_.find(articleId);
    if (it == articleQuantities_.end()) return;
    if (quantity >= it->second) articleQuantities_.erase(it);
    else it->second -= quantity;
}

void Basket::initArticleQuantities() {
    articleQuantities_.clear();
    for (const auto& line : positions_)
        if (auto id = line->positionArticleId()) increaseArticleQuantity(*id, line->number());
}

uint32_t Basket::quantityForArticleId(uint32_t articleId) const {
    auto it = articleQuantities_.find(articleId);
    return it == articleQuantities_.end() ? 0 : it->second;
}

uint32_t Basket::quantityForIdent(const ZDRIdent& ident) const {
    return PositionList::quantityForIdent(ident.shared_from_this());
}

uint32_t Basket::quantityForPosition(const Position& position) const {
    auto id = position.positionArticleId();
    return id ? quantityForArticleId(*id) : 0;
}

uint32_t Basket::articleIdForPositionIdent(const ZDRIdentPtr& ident) const {
    auto line = positionForIdent(ident);
    return line ? line->positionArticleId().value_or(0) : 0;
}

// ---- Total

void Basket::setValue(std::optional<Decimal> value) {
    bool announce = std::exchange(announceNextValue_, false);
    if (!announce && value.has_value() == value_.has_value() && (!value || *value == *value_)) return;
    value_ = value;
    valueListeners_->notifyListeners([&](BasketValueListener& l) { l.updatedBasketValue(value, *this); });
}

void Basket::valueDidChange(const BasketValue& value) {
    // A value that became complete or incomplete is news even when its amount is the same (a line whose price
    // could not be read counts 0): whoever shows the total decides again.
    const bool wasComplete = valueIsComplete_;
    valueIsComplete_ = value.isComplete();
    if (wasComplete != valueIsComplete_) announceNextValue_ = true;
    // Older calculations never deliver, so the value is in the currency of the latest one.
    if (valueCurrency_ != calculatingCurrency_) announceNextValue_ = true;
    valueCurrency_ = calculatingCurrency_;
    lineValues_ = value.lines;
    setValue(value.total);
}

namespace {
// Forwards the local user's changes that change what its prices are to the basket (held weakly): the currency,
// and the account type of a login or logout, which decides whether VAT is added to them.
class BasketCurrencyFollower : public UserListener {
public:
    explicit BasketCurrencyFollower(std::weak_ptr<Basket> basket) : basket_(std::move(basket)) {}
    void updatedPriceVisibility(bool) override {}
    void userDidChange(const std::string& key) override {
        if (key != "currencyIndex" && key != "accountType") return;
        if (auto basket = basket_.lock()) basket->currencyDidChange();
    }

private:
    std::weak_ptr<Basket> basket_;
};
}  // namespace

uint32_t Basket::currentCurrencyIndex() const {
    auto user = aggregates::localUser();
    return user ? user->currencyIndex() : 0;
}

void Basket::followUser() {
    auto user = aggregates::localUser();
    if (!user) return;
    if (followedUser_.lock() == user) return;
    followedUser_ = user;
    auto self = std::static_pointer_cast<Basket>(shared_from_this());
    auto follower = std::make_shared<BasketCurrencyFollower>(self);
    auto registration = std::make_shared<platform::Subscription>(user->addUserListener(follower));
    // The user's list holds its listeners weakly: the handle keeps this one alive until it ends.
    userSubscription_ = platform::Subscription([registration, follower] { registration->reset(); });
}

void Basket::followSyncs() {
    if (syncSubscription_) return;
    // Told on the sync's threads; the basket lives on the main thread.
    std::weak_ptr<Basket> weak = std::static_pointer_cast<Basket>(shared_from_this());
    syncSubscription_ = platform::NotificationCenter::defaultCenter().addObserver(
        SyncNotification::kSyncFinished, nullptr, [weak](const platform::Notification&) {
            platform::MainLoop::post(weak, [weak](Basket& basket) {
                basket.computeTotal();
                // The sync's shop record, with its currencies' exchange rates, is read on the store calls after
                // the sync's end is told and held a turn after that read: a total computed now may use the rate
                // of before, while the rows show the new one. One turn later that read has been asked for, and a
                // call queued behind it answers once the new record is held: the total is computed again then.
                platform::MainLoop::post(weak, [weak](Basket& again) {
                    if (auto ra = again.access())
                        ra->calls().run([](ResourceAccess&) {}, weak, [](Basket& held) { held.computeTotal(); });
                });
            });
        });
    // The rows show the prices of the user's default warehouse as it is now: the total follows it too.
    warehouseSubscription_ = platform::NotificationCenter::defaultCenter().addObserver(
        RUser::kDefaultWarehouseChangedNotification, nullptr, [weak](const platform::Notification&) {
            platform::MainLoop::post(weak, [](Basket& basket) { basket.computeTotal(); });
        });
}

void Basket::currencyDidChange() {
    announceNextValue_ = true;
    computeTotal();
}

void Basket::setValueCalculatorFactory(ValueCalculatorFactory factory) {
    platform::MutexLock lock(factoryMutex());
    factorySlot() = std::move(factory);
}

std::shared_ptr<BasketValueCalculator> Basket::valueCalculator() {
    if (!valueCalculator_) {
        ValueCalculatorFactory factory;
        {
            platform::MutexLock lock(factoryMutex());
            factory = factorySlot();
        }
        std::weak_ptr<BasketValueDelegate> self = std::static_pointer_cast<BasketValueDelegate>(shared_from_this());
        if (factory) {
            valueCalculator_ = factory(self);
        } else if (auto ra = access()) {
            valueCalculator_ = BasketValueCalculator::make(self, BulkRecordSource::over(ra), {});
        }
    }
    return valueCalculator_;
}

void Basket::setValueCalculator(std::shared_ptr<BasketValueCalculator> calculator) {
    if (valueCalculator_) valueCalculator_->setDelegate({});
    valueCalculator_ = std::move(calculator);
    if (valueCalculator_)
        valueCalculator_->setDelegate(std::static_pointer_cast<BasketValueDelegate>(shared_from_this()));
}

std::vector<BasketLine> Basket::valueLines() const {
    std::vector<BasketLine> lines;
    for (const auto& line : positions_)
        if (auto id = line->positionArticleId()) lines.push_back(BasketLine{*id, line->number()});
    return lines;
}

void Basket::computeTotal() {
    // While stored lines are read the lines in memory are not the basket: its total waits for them.
    if (loading_) return;
    followUser();
    followSyncs();
    calculatingCurrency_ = currentCurrencyIndex();
    if (auto calculator = valueCalculator()) calculator->valueForLines(valueLines());
}

std::string Basket::basketTotal() const {
    if (!value_) return {};
    // Rounded as the lines are (halves away from zero), so a one-line basket shows its line's amount; the
    // formatter's own rounding (halves to even) never gets a third digit.
    return AggregateUtil::formattedAmount(*value_);
}

std::string Basket::basketTotalWithCurrency(const std::string& currency) const {
    if (!value_) return {};
    return AggregateUtil::formattedMoney(currency, *value_);
}

// ---- Listeners

void Basket::notifyUpdated(const PositionPtr& position) {
    basketPositionListeners_->notifyListeners([&](BasketPositionListener& l) { l.updatedBasketPosition(position, *this); });
}

void Basket::notifyAddedPosition(const PositionPtr& position) {
    MutablePositionList::notifyAddedPosition(position);
    notifyUpdated(position);
}

void Basket::notifyRemovedPosition(const PositionPtr& position) {
    MutablePositionList::notifyRemovedPosition(position);
    notifyUpdated(position);
}

void Basket::notifyUpdatedPosition(const PositionPtr& position) {
    MutablePositionList::notifyUpdatedPosition(position);
    notifyUpdated(position);
}

// ---- Checkout

namespace {
bool carriedByAnOrder(const PositionPtr& line) {
    if (!line) return false;
    try {
        line->soapPosition();
        return true;
    } catch (const platform::Exception&) {
        return false;  // list positions have no SOAP form
    }
}
}  // namespace

void Basket::emptyOrderedLines() {
    SC_ASSERT_MAIN_THREAD();
    if (loading_ || isMutating()) {
        emptyList();
        return;
    }
    if (std::all_of(positions_.begin(), positions_.end(), carriedByAnOrder)) {
        emptyHeldLines();
        return;
    }
    // From the last line up, so that a removal moves none of the lines still to be looked at.
    for (uint32_t index = count(); index-- > 0;)
        if (carriedByAnOrder(positions_[index])) removeObjectFromPositionsAtIndex(index);
    notifyPositionListenersChanged();
    notifyListListeners(false);
}

namespace {
// Whether two order positions stand for the same basket line: an article's by its article, another kind's by
// its kind and id.
bool sameOrderedLine(const webservice::types_Position& a, const webservice::types_Position& b) {
    const auto* articleA = dynamic_cast<const webservice::types_ArticlePosition*>(&a);
    const auto* articleB = dynamic_cast<const webservice::types_ArticlePosition*>(&b);
    if (articleA || articleB) return articleA && articleB && articleA->articleId() == articleB->articleId();
    return typeid(a) == typeid(b) && a.id_() == b.id_();
}
}  // namespace

void Basket::emptyOrderedLines(const webservice::types_Order& sent) {
    SC_ASSERT_MAIN_THREAD();
    if (loading_ || isMutating()) {
        emptyOrderedLines();
        return;
    }
    struct Carried {
        const webservice::types_Position* position;
        int64_t left;
    };
    std::vector<Carried> carried;
    for (const auto& position : sent.position())
        if (position) carried.push_back({position.get(), std::max<int64_t>(0, position->quantity().value_or(0))});
    // What stays of each line once the order's quantities are taken from the lines they were made from.
    std::vector<uint32_t> staying(count());
    for (uint32_t index = 0; index < count(); ++index) {
        const PositionPtr& line = positions_[index];
        uint32_t rest = line ? line->number() : 0;
        std::shared_ptr<webservice::types_Position> soap;
        try {
            soap = line ? line->soapPosition() : nullptr;
        } catch (const platform::Exception&) {
            soap = nullptr;  // list positions have no SOAP form: not ordered
        }
        if (soap)
            for (auto& entry : carried) {
                if (rest == 0 || entry.left == 0 || !sameOrderedLine(*soap, *entry.position)) continue;
                const auto taken = uint32_t(std::min<int64_t>(rest, entry.left));
                rest -= taken;
                entry.left -= taken;
            }
        staying[index] = rest;
    }
    if (std::all_of(staying.begin(), staying.end(), [](uint32_t rest) { return rest == 0; })) {
        emptyHeldLines();
        return;
    }
    // From the last line up, so that a removal moves none of the lines still to be looked at.
    for (uint32_t index = count(); index-- > 0;) {
        const PositionPtr line = positions_[index];
        if (staying[index] == 0) removeObjectFromPositionsAtIndex(index);
        else if (staying[index] != line->number()) updatePositionQuantityWithPosition(line->positionWithNumber(staying[index]));
    }
    notifyPositionListenersChanged();
    notifyListListeners(false);
}

std::shared_ptr<webservice::types_Order> Basket::soapOrder() const {
    auto order = std::make_shared<webservice::types_Order>();
    for (const auto& line : positions_) {
        std::shared_ptr<webservice::types_Position> soap;
        try {
            soap = line->soapPosition();
        } catch (const platform::Exception&) {
            continue;  // list positions have no SOAP form
        }
        order->addPosition(std::move(soap));
    }
    return order;
}
