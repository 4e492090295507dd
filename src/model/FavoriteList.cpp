#include "model/FavoriteList.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "model/ResourceManagerBinding.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"

FavoriteList::FavoriteList() : MutablePositionList(std::optional<std::string>("favorites")) {}

FavoriteList::FavoriteList(std::shared_ptr<ResourceManagerBinding> binding, AccessProvider access)
    : FavoriteList() {
    binding_ = std::move(binding);
    accessProvider_ = std::move(access);
    auto ra = this->access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    if (!ra || !manager) return;
    auto stored = ra->loadAllFavoriteArticlesSynchronouslyWithResourceManager(manager);
    if (!stored) return;
    for (const auto& favourite : *stored) addArticlePosition(favourite, true);
}

FavoriteList::FavoriteList(const std::vector<PositionPtr>& positions) : FavoriteList() {
    for (const auto& position : positions)
        if (position && position->positionArticleId()) addArticlePosition(position, true);
}

std::shared_ptr<ResourceAccess> FavoriteList::access() const {
    if (accessProvider_) return accessProvider_();
    auto services = ModelServices::shared();
    return services ? services->ra() : nullptr;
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
    insertObjectInPositionsAtIndex(position, count());
    if (initialising) return true;
    listeners_.notifyListeners([&](FavoriteListListener& l) { l.changedFavorite(*articleId, true); });
    auto ra = access();
    auto manager = binding_ ? binding_->manager() : nullptr;
    bool stored = ra && manager && position->ident() &&
                  ra->storeFavoriteArticleSynchronouslyWithId(position->ident(), *position, manager);
    if (!stored) SC_LOG_WNG("A favourite could not be stored; it is kept until the application ends");
    return stored;
}

bool FavoriteList::removeArticlePosition(const PositionPtr& position) {
    SC_ASSERT_MAIN_THREAD();
    auto articleId = position ? position->positionArticleId() : std::nullopt;
    if (!articleId) return false;
    for (uint32_t i = 0; i < count(); ++i) {
        PositionPtr favourite = objectInPositionsAtIndex(i);
        if (favourite->positionArticleId() != articleId) continue;
        removeObjectFromPositionsAtIndex(i);
        listeners_.notifyListeners([&](FavoriteListListener& l) { l.changedFavorite(*articleId, false); });
        // Deleted under the key the favourite was stored under (its own ident), so that it cannot come back
        // after a restart even when the position given carries another key.
        auto ra = access();
        auto manager = binding_ ? binding_->manager() : nullptr;
        bool deleted = ra && manager && favourite->ident() &&
                       ra->deleteFavoriteArticleSynchronouslyWithId(favourite->ident(), manager);
        if (!deleted) SC_LOG_WNG("A removed favourite could not be deleted from its store");
        return deleted;
    }
    return false;
}
