#pragma once
#include <memory>
#include "platform/Mutex.h"
#include "toolkit/services/ListServices.h"

class ModelServices;
class ResourceManagerBinding;

// The user's favourites. The list is made on first use over the engine binding it is given (which follows the
// engine across resets of the stores) and asks `store` for the resource access of the moment at each use; the
// first use makes the store access too, as the list queues the read of the stored favourites on it. The
// application delegate owns it and hands it to screens as their ListServices. Any thread (made under a lock).
class AppListServices : public ListServices {
public:
    AppListServices(std::shared_ptr<ResourceManagerBinding> binding, std::weak_ptr<ModelServices> store);

    std::shared_ptr<FavoriteList> favoriteList() override;
    // The list made so far, without making one.
    std::shared_ptr<FavoriteList> heldFavoriteList() const;

private:
    const std::shared_ptr<ResourceManagerBinding> binding_;
    const std::weak_ptr<ModelServices> store_;
    mutable platform::Mutex mutex_;
    std::shared_ptr<FavoriteList> favoriteList_ SC_GUARDED_BY(mutex_);
};
