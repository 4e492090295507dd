#include "shell/AppListServices.h"
#include "model/FavoriteList.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "model/ResourceManagerBinding.h"

AppListServices::AppListServices(std::shared_ptr<ResourceManagerBinding> binding, std::weak_ptr<ModelServices> store)
    : binding_(std::move(binding)), store_(std::move(store)) {}

std::shared_ptr<FavoriteList> AppListServices::favoriteList() {
    {
        platform::MutexLock lock(mutex_);
        if (favoriteList_) return favoriteList_;
    }
    auto store = store_.lock();
    if (!store || !binding_) return nullptr;
    store->ra();
    // Made without the lock: the list asks for the resource access when it queues the read of the stored
    // favourites, which come in on a later turn.
    auto made = std::make_shared<FavoriteList>(binding_, [weak = store_]() -> std::shared_ptr<ResourceAccess> {
        auto services = weak.lock();
        return services ? services->ra() : nullptr;
    });
    platform::MutexLock lock(mutex_);
    if (!favoriteList_) favoriteList_ = std::move(made);
    return favoriteList_;
}

std::shared_ptr<FavoriteList> AppListServices::heldFavoriteList() const {
    platform::MutexLock lock(mutex_);
    return favoriteList_;
}
