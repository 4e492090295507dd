#include "model/FavoriteList.h"
#include <algorithm>
#include "engine/storage/ZDRDomainRepair.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "model/ResourceManagerBinding.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"

FavoriteList::FavoriteList() : MutablePositionList(std::optional<std::string>("favorites")) {}

FavoriteList::FavoriteList(std::shared_ptr<ResourceManagerBinding> binding, AccessProvider access)
    : FavoriteList() {
    binding_ = std::move(binding);
    accessProvider_ = std::move(access);
    if (accessProvider_) {
        std::vector<ZDRDomainRepair::DeviceDataLoss> before;  // of stores not read yet: the load brings what they kept
        watchingLosses_ = ZDRDomainRepair::watchLosses(
            [weak = std::weak_ptr<FavoriteList*>(self_)](const ZDRDomainRepair::DeviceDataLoss& loss) {
                if (loss.resourceId != kResourceFavoriteArticle ||
                    loss.records != ZDRDomainRepair::DeviceDataLoss::Records::Lost)
                    return;
                platform::MainLoop::post(weak, [](FavoriteList*& list) { list->storeLost(); });
            },
            before);
    }
    auto ra = this->access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    if (!ra || !manager) return;
    loading_ = true;
    ra->calls().run(
        [manager](ResourceAccess& store) -> std::optional<std::vector<PositionPtr>> {
            auto stored = store.loadAllFavoriteArticlesSynchronouslyWithResourceManager(manager);
            if (!stored) return std::nullopt;
            return std::vector<PositionPtr>(stored->begin(), stored->end());
        },
        std::weak_ptr<FavoriteList*>(self_),
        [](FavoriteList*& list, std::optional<std::vector<PositionPtr>> stored) { list->storedFavoritesCame(stored); });
}

FavoriteList::FavoriteList(const std::vector<PositionPtr>& positions) : FavoriteList() {
    for (const auto& position : positions)
        if (position && position->positionArticleId()) addArticlePosition(position, true);
}

FavoriteList::~FavoriteList() {
    if (watchingLosses_) ZDRDomainRepair::unwatchLosses(watchingLosses_);
}

void FavoriteList::storeLost() {
    SC_ASSERT_MAIN_THREAD();
    if (loading_ || count() == 0) return;
    SC_LOG_WNG("The favourites' store lost records: the " + std::to_string(count()) +
               " favourites the list holds are stored again");
    for (const auto& favourite : positions()) store(favourite);
}

std::shared_ptr<ResourceAccess> FavoriteList::access() const { return accessProvider_ ? accessProvider_() : nullptr; }

// The stored ones were favourites before anything added while they were read: they go first, in the stores'
// order. What the user changed meanwhile wins over what was stored.
void FavoriteList::storedFavoritesCame(const std::optional<std::vector<PositionPtr>>& stored) {
    SC_ASSERT_MAIN_THREAD();
    loading_ = false;
    auto removed = std::move(removedWhileLoading_);
    removedWhileLoading_.clear();
    if (!stored) {
        SC_LOG_WNG("The stored favourites could not be read");
        return;
    }
    uint32_t at = 0;
    for (const auto& favourite : *stored) {
        auto articleId = favourite ? favourite->positionArticleId() : std::nullopt;
        if (!articleId) continue;
        if (std::find(removed.begin(), removed.end(), *articleId) != removed.end()) {
            deleteStored(favourite);  // removed by the user while it was being read
            continue;
        }
        bool held = false;
        for (uint32_t i = 0; i < count() && !held; ++i) {
            const auto& present = objectInPositionsAtIndex(i);
            if (present->positionArticleId() != articleId) continue;
            held = true;
            // Added again meanwhile under another key: one record per article, the one the list holds.
            if (favourite->ident() && present->ident() && !(*favourite->ident() == *present->ident())) deleteStored(favourite);
        }
        if (held) continue;
        insertObjectInPositionsAtIndex(favourite, at++);
        listeners_.notifyListeners([&](FavoriteListListener& l) { l.changedFavorite(*articleId, true); });
    }
}

// A store or a deletion of the favourite's record, queued on the access's calls (the caller's order is kept);
// what the store refuses is logged and marked.
void FavoriteList::store(const PositionPtr& favourite) { write(favourite, true); }
void FavoriteList::deleteStored(const PositionPtr& favourite) { write(favourite, false); }

void FavoriteList::write(const PositionPtr& favourite, bool storing, bool retry) {
    // A list made to store nothing has nothing to mark.
    if (!accessProvider_ || !favourite->ident()) {
        SC_LOG_WNG(storing ? "A favourite could not be stored: the list has no store"
                           : "A removed favourite could not be deleted: the list has no store");
        return;
    }
    UnsavedFavorite sent{favourite->ident(), favourite->positionArticleId().value_or(0), !storing, favourite};
    const uint64_t call = marks_.send(sent.key);
    auto ra = access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    if (!ra || !manager) {
        writeAnswered(call, sent, false, retry);
        return;
    }
    // Stored as it is now, while the position in the list may change before the write runs.
    PositionPtr record;
    if (storing) record = ResourceAccessCalls::copyOf(*ra, kResourceFavoriteArticle, *favourite);
    if (storing && !record) record = favourite;
    ra->calls().run(
        [key = sent.key, record, manager](ResourceAccess& stores) {
            return record ? stores.storeFavoriteArticleSynchronouslyWithId(key, *record, manager)
                          : stores.deleteFavoriteArticleSynchronouslyWithId(key, manager);
        },
        std::weak_ptr<FavoriteList*>(self_),
        [call, sent, retry](FavoriteList*& list, bool done) { list->writeAnswered(call, sent, done, retry); });
}

void FavoriteList::writeAnswered(uint64_t call, const UnsavedFavorite& sent, bool done, bool retry) {
    SC_ASSERT_MAIN_THREAD();
    const bool latest = marks_.answered(call, sent.key, done ? std::nullopt : std::optional<UnsavedFavorite>(sent));
    if (!done) {
        SC_LOG_WNG(sent.deletion ? "A removed favourite could not be deleted from its store; it is deleted again later"
                                 : "A favourite could not be stored; it is kept and stored again later");
        unsavedChanged();
        return;
    }
    if (!retry) writeUnsavedAgain();
    if (latest) unsavedChanged();
}

// Only the latest state of each marked favourite is written: the list's own favourite under the key when it
// holds it, a deletion when the mark was one; a store whose favourite the list no longer holds under that key
// has been followed by its deletion, whose answer decides.
void FavoriteList::writeUnsavedAgain() {
    SC_ASSERT_MAIN_THREAD();
    auto marked = marks_.marked();
    for (const auto& u : marked) {
        if (marks_.isOut(u.key)) continue;
        if (u.deletion) {
            write(u.favourite, false, true);
            continue;
        }
        for (const auto& favourite : positions())
            if (favourite->ident() && ZDRIdentEqual()(favourite->ident(), u.key)) write(favourite, true, true);
    }
}

void FavoriteList::unsavedChanged() {
    platform::ErrorPtr now;
    if (!marks_.empty()) {
        std::string named;
        for (const auto& u : marks_.marked())
            named += (named.empty() ? "" : ", ") + std::string(u.deletion ? "the removal of article " : "article ") +
                     std::to_string(u.articleId);
        now = platform::makeError("ZDRStorageError", 100110,
                                  "Favourites not stored yet: " + named + ". They are written again later.");
    }
    if (!unsavedErrorChanged(lastStoreError_, std::move(now))) return;
    listeners_.notifyListeners([&](FavoriteListListener& l) { l.favoritesStoreChanged(lastStoreError_); });
}

bool FavoriteList::hasArticlePositionWithId(uint32_t articleId) const {
    for (const auto& position : positions())
        if (position->positionArticleId() == articleId) return true;
    return false;
}

bool FavoriteList::addArticlePosition(const PositionPtr& position, bool initialising) {
    SC_ASSERT_MAIN_THREAD();
    auto articleId = position ? position->positionArticleId() : std::nullopt;
    if (!articleId || hasArticlePositionWithId(*articleId)) return false;
    std::erase(removedWhileLoading_, *articleId);
    insertObjectInPositionsAtIndex(position, count());
    if (initialising) return true;
    listeners_.notifyListeners([&](FavoriteListListener& l) { l.changedFavorite(*articleId, true); });
    store(position);
    return true;
}

bool FavoriteList::removeArticlePosition(const PositionPtr& position) {
    SC_ASSERT_MAIN_THREAD();
    auto articleId = position ? position->positionArticleId() : std::nullopt;
    if (!articleId) return false;
    // While the stored favourites are read, one of them may be this article's: it must not come back.
    if (loading_ && std::find(removedWhileLoading_.begin(), removedWhileLoading_.end(), *articleId) == removedWhileLoading_.end())
        removedWhileLoading_.push_back(*articleId);
    for (uint32_t i = 0; i < count(); ++i) {
        PositionPtr favourite = objectInPositionsAtIndex(i);
        if (favourite->positionArticleId() != articleId) continue;
        removeObjectFromPositionsAtIndex(i);
        listeners_.notifyListeners([&](FavoriteListListener& l) { l.changedFavorite(*articleId, false); });
        // Deleted under the key the favourite was stored under (its own ident), so that it cannot come back
        // after a restart even when the position given carries another key.
        deleteStored(favourite);
        return true;
    }
    return false;
}
