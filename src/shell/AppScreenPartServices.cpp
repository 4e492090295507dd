/*
 * Makes each shared screen part when it is first asked for, through its entry in
 * screenServiceFactories(), and keeps it for later calls. Where the factory is absent or returns
 * null, the caller gets null and the next call tries again. A finished sync and a memory warning
 * each refresh or drop only some of the parts.
 */
#include "shell/AppScreenPartServices.h"
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "model/User.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "toolkit/services/AccountServices.h"

std::shared_ptr<SharingCenter> AppScreenPartServices::socialSharingCenter() {
    SC_ASSERT_MAIN_THREAD();
    const auto& make = screenServiceFactories().socialSharingCenter;
    if (sharingCenter_ || !make) return sharingCenter_;
    sharingCenter_ = make(services_);
    if (!sharingCenter_) return nullptr;
    auto& registry = platform::ClassRegistry::shared();
    bool named = false;
    std::string composerClass;
    auto store = services_.store();
    if (auto config = store ? store->config() : nullptr)
        composerClass = config->getString(config::kScopeShop, "socialMessageComposerClassName", &named);
    // The default stands in for two cases: the shop configuration has no such entry (or there is
    // no store or configuration to ask), or it names a class that is not registered.
    if (!named || !registry.hasClass(composerClass)) composerClass = "SocialMessageComposerDefault";
    // Runs only in the call that made the centre; later calls return early, so its composer is not
    // chosen again.
    sharingCenter_->setMessageComposer(registry.create(composerClass));
    return sharingCenter_;
}

std::shared_ptr<AnimationHandler> AppScreenPartServices::animationHandler() {
    SC_ASSERT_MAIN_THREAD();
    const auto& make = screenServiceFactories().animationHandler;
    if (!animationHandler_ && make) animationHandler_ = make(services_);
    return animationHandler_;
}

std::shared_ptr<DepartmentIconLookup> AppScreenPartServices::departmentIconOverride() {
    SC_ASSERT_MAIN_THREAD();
    const auto& make = screenServiceFactories().departmentIconOverride;
    if (departmentIcons_ || !make) return departmentIcons_;
    auto account = services_.account();
    // The shop id is taken once, here: the lookup stays tied to it until syncDidFinish() drops it.
    departmentIcons_ = make(account ? account->shopId() : User::kNoShop);
    return departmentIcons_;
}

std::shared_ptr<PhysicalStoreSource> AppScreenPartServices::physicalStoreDatasource() {
    SC_ASSERT_MAIN_THREAD();
    const auto& make = screenServiceFactories().physicalStoreDatasource;
    if (physicalStores_ || !make) return physicalStores_;
    auto store = services_.store();
    physicalStores_ = make(store ? store->ra() : nullptr);
    return physicalStores_;
}

void AppScreenPartServices::setActiveBasketViewController(const std::shared_ptr<ActiveBasketScreen>& screen) {
    SC_ASSERT_MAIN_THREAD();
    activeBasket_ = screen;
}

std::shared_ptr<SocialPublisher> AppScreenPartServices::facebook() {
    SC_ASSERT_MAIN_THREAD();
    const auto& make = screenServiceFactories().facebook;
    if (!facebook_ && make) facebook_ = make();
    return facebook_;
}

void AppScreenPartServices::syncDidFinish() {
    SC_ASSERT_MAIN_THREAD();
    // Goes through the getter, so a source not yet asked for is made here and then reloaded.
    if (auto stores = physicalStoreDatasource()) stores->reload();
    // Dropping is enough: the next request makes a lookup for the shop current by then.
    departmentIcons_.reset();
}

void AppScreenPartServices::didReceiveMemoryWarning() {
    SC_ASSERT_MAIN_THREAD();
    animationHandler_.reset();
}
