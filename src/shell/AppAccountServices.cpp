#include "shell/AppAccountServices.h"
#include "model/ModelServices.h"
#include "model/User.h"
#include "platform/ClassRegistry.h"
#include "shell/AppDelegate.h"
#include "shell/ShopConfigurationModel.h"

AppAccountServices::AppAccountServices(std::weak_ptr<ModelServices> store, std::function<void()> loggedInChanged,
                                       LoginRecorder recordLogin)
    : store_(std::move(store)), recordLogin_(std::move(recordLogin)), login_(std::move(loggedInChanged)) {}

uint32_t AppAccountServices::shopId() {
    auto store = store_.lock();
    // The application's profile may still be read (at launch, after a rebuild of the stores): its shop is the
    // one held, none until the profile is in, and the main thread never waits for the read here.
    if (auto app = std::dynamic_pointer_cast<AppDelegate>(store)) return app->shopId();
    auto user = store ? store->lUser() : nullptr;
    return user ? user->selectedShopId() : User::kNoShop;
}

void AppAccountServices::didLoginAccountType(int32_t accountType, const std::optional<std::string>& username,
                                             const std::optional<std::string>& password, bool rememberPassword,
                                             const std::optional<ZDRData>& warehouseId) {
    if (recordLogin_) recordLogin_(accountType, username, password, rememberPassword, warehouseId);
}

std::shared_ptr<ShopConfigurationModel> AppAccountServices::shopConfigurationModel() {
    platform::MutexLock lock(mutex_);
    if (!shopConfigurationModel_) {
        shopConfigurationModel_ = std::dynamic_pointer_cast<ShopConfigurationModel>(
            platform::ClassRegistry::shared().createOverridden("ShopConfigurationModel"));
        if (!shopConfigurationModel_) shopConfigurationModel_ = std::make_shared<ShopConfigurationModel>();
    }
    return shopConfigurationModel_;
}
