#include "custom/CustomSyncProcessor.h"
#include <utility>
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "model/User.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "screens/checkout/CustomLoginViewController.h"
#include "toolkit/ListShopConfig.h"

using platform::UINavigationController;
using platform::UIViewController;

void CustomSyncProcessor::startWithTransitionType(uint32_t type, std::shared_ptr<UINavigationController> navigation) {
    SC_ASSERT_MAIN_THREAD();
    if (state() != kNoState) return;  // a running flow takes the request
    needReloadUI_ = false;
    profileShop_.reset();
    startTransitionType_ = type;
    auto services = SyncFlowServices::shared();
    // Every flow starts on the application's shop: a shop chosen in an earlier flow whose sync failed or was
    // left is not synced by a later update, which would switch shops without the user choosing it again.
    shopId_ = services->shopId();
    switch (type) {
        case kStartSyncAfterStartUp:
            needReloadUI_ = true;
            [[fallthrough]];
        case kStartFirstOther:
        case kStartSync:
            setNavigationController(std::move(navigation));
            startWithState(kStateSync, true);
            break;
        case kStartLogin:
            setNavigationController(std::move(navigation));
            startWithState(kStateLogin, false);
            break;
        case kStartLogout:
            services->didLogout();
            done();
            break;
        case kStartShopChange:
            setNavigationController(std::move(navigation));
            startWithState(kStateShopChoice, false);
            break;
        case kStartFirstStart: {
            needReloadUI_ = true;
            setNavigationController(std::move(navigation));
            uint32_t automatic = services->shopId() == kNoShopId ? services->shopIdFromSelectableShops() : kNoShopId;
            if (automatic != kNoShopId) {
                shopId_ = automatic;
                startWithState(services->loggedIn() ? kStateSync : kStateLogin, true);
            } else {
                startWithState(kStateShopChoice, true);
            }
            break;
        }
        default:
            break;
    }
}

void CustomSyncProcessor::nextWithTransitionType(uint32_t) {
    SC_ASSERT_MAIN_THREAD();
    auto services = SyncFlowServices::shared();
    switch (state()) {
        case kStateShopChoice:
            if (shopId_ == services->shopId()) return done();
            needReloadUI_ = true;
            useLanguageOfChosenShop();
            nextState(services->shopId() != kNoShopId || services->loggedIn() ? kStateSync : kStateLogin);
            break;
        case kStateLogin:
            if (startTransitionType_ == kStartLogin) return done();
            nextState(kStateSync);
            break;
        case kStateSync:
            if (services->updateShopsIfRequired()) return showConfigHasChangedInfo();
            done();
            break;
        case kStateShopChangeAfterConfigChange:
            if (shopId_ == services->shopId()) return done();
            // Another shop: once the sync screen has synced it, the interface is built again for it, or the
            // flow would end on the screens, tabs and configuration of the shop the user left.
            needReloadUI_ = true;
            // As with a shop chosen the usual way: its sync screen, and a failure it tells, speak its language.
            useLanguageOfChosenShop();
            backToState(kStateSync);
            break;
        default:
            break;
    }
}

void CustomSyncProcessor::backWithTransitionType(uint32_t type) {
    SC_ASSERT_MAIN_THREAD();
    restoreProfileShop();
    SyncProcessor::backWithTransitionType(type);
}

void CustomSyncProcessor::abortWithTransitionType(uint32_t type) {
    SC_ASSERT_MAIN_THREAD();
    restoreProfileShop();
    SyncProcessor::abortWithTransitionType(type);
}

void CustomSyncProcessor::useLanguageOfChosenShop() {
    auto store = services_.store();
    auto user = store ? store->lUser() : nullptr;
    if (!profileShop_ && user && user->selectedShopId() != User::kNoShop)
        profileShop_ = ProfileShop{user->language(), user->shopConfig()};
    SyncFlowServices::shared()->setLanguageWithShopId(shopId_);
}

void CustomSyncProcessor::restoreProfileShop() {
    auto kept = std::exchange(profileShop_, std::nullopt);
    auto store = services_.store();
    auto user = store ? store->lUser() : nullptr;
    // Synced, the chosen shop is the profile's own now, with its language and configuration.
    if (!kept || !user || user->selectedShopId() == shopId_) return;
    user->setShop(std::nullopt, kept->language, kept->shopConfig);
}

void CustomSyncProcessor::setServices(ScreenServices services) {
    SC_ASSERT_MAIN_THREAD();
    services_ = std::move(services);
}

std::shared_ptr<UIViewController> CustomSyncProcessor::viewControllerForState(uint32_t state) {
    auto& registry = platform::ClassRegistry::shared();
    switch (state) {
        case kStateShopChoice:
        case kStateShopChangeAfterConfigChange:
            return registry.createAs<UIViewController>("CustomLanguageViewController");
        case kStateLogin: {
            // The customer's login form, the same one the checkout logs in with; this flow is its login model
            // (the shop to log in to) and its processor.
            auto login = registry.createAs<CustomLoginViewController>("CustomLoginViewController");
            if (!login) return nullptr;
            login->setServices(services_);
            auto self = std::dynamic_pointer_cast<SyncProcessor>(shared_from_this());
            login->initWithLoginModel(self, self);
            return login;
        }
        case kStateSync: {
            auto sync = registry.createAs<UIViewController>("CustomSyncViewController");
            if (!sync) return nullptr;
            sync->navigationItem()->setLeftBarButtonItem(nullptr);
            sync->navigationItem()->setHidesBackButton(true);
            return sync;
        }
        default:
            return nullptr;
    }
}

std::shared_ptr<UINavigationController> CustomSyncProcessor::navigationControllerForState(uint32_t state) {
    auto navigation = std::make_shared<ZDRNavigationController>();
    bool flowState = state == kStateShopChoice || state == kStateLogin || state == kStateSync ||
                     state == kStateShopChangeAfterConfigChange;
    if (!flowState) return navigation;
    auto tint = ListShopConfig::getColor(config::kScopeShop, "navigationTint");
    navigation->navigationBar()->setTintColor(tint);
    if (platform::UIScreen::mainScreen()->profile().isTablet()) {
        if (state != kStateSync) navigation->toolbar()->setTintColor(tint);
    } else {
        navigation->navigationItem()->setHidesBackButton(true);
    }
    return navigation;
}
