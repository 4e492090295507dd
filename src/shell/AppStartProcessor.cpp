#include "shell/AppStartProcessor.h"
#include "config/ProjectManager.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "engine/ZDRResourceManager.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRIdent.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "model/UserLists.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/AppStartModel.h"
#include "shell/AppStartPreparationViewController.h"
#include "shell/RShopConfiguration.h"
#include "shell/ShopConfigurationModel.h"
#include "shell/ShopConfigurationsRequestLoader.h"
#include "shell/ShopNavigator.h"
#include "shell/ZDRNavigationController.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRImageAdditions.h"

AppStartProcessor::AppStartProcessor() {
    model_ = std::dynamic_pointer_cast<AppStartModel>(platform::ClassRegistry::shared().createOverridden("AppStartModel"));
    if (!model_) model_ = std::make_shared<AppStartModel>();
}

AppStartProcessor::~AppStartProcessor() = default;

std::shared_ptr<AppStartProcessor> AppStartProcessor::instance() {
    return std::dynamic_pointer_cast<AppStartProcessor>(CommonProcessor::instanceNamed("AppStartProcessor"));
}

namespace {
AppStartProcessor::StartHold& startHold() {
    static AppStartProcessor::StartHold hold;
    return hold;
}
}  // namespace

void AppStartProcessor::setStartHold(StartHold hold) { startHold() = std::move(hold); }

void AppStartProcessor::startWithTransitionType(uint32_t type, std::shared_ptr<platform::UINavigationController> navigationController) {
    if (const auto& hold = startHold()) {
        hold([weak = weak_from_this(), type, navigationController] {
            if (auto self = std::dynamic_pointer_cast<AppStartProcessor>(weak.lock())) self->startNow(type, navigationController);
        });
        return;
    }
    startNow(type, std::move(navigationController));
}

void AppStartProcessor::startNow(uint32_t type, std::shared_ptr<platform::UINavigationController> navigationController) {
    if (state() != kNoState) processorStack().popAll();  // the undo instructions are dropped: only the stack empties
    ++start_;  // what an earlier start still waits for does not go on
    if (state() == kNoState && type == kStoresUsable) {
        setNavigationController(std::move(navigationController));
        startWithState(kPreparationState, true);
    }
}

void AppStartProcessor::nextWithTransitionType(uint32_t type) {
    if (state() == kWaitingForShopsState) {
        afterShopRead(appStartPreparationTransitionType_);
        return;
    }
    if (state() != kPreparationState) return;
    auto delegate = AppDelegate::shared();
    if (delegate && delegate->shopConfigurationModel()->needUpdate()) {
        appStartPreparationTransitionType_ = type;
        processorStack().pushState(kWaitingForShopsState, nullptr);
        auto handler = std::dynamic_pointer_cast<webservice::ResponseHandler>(shared_from_this());
        loader_ = ShopConfigurationsRequestLoader::wrappedLoaderWithResponseHandler(handler);
        loader_->setSuppressCancelButton(true);
        loader_->setSuppressAlertDialog(true);
        loader_->execute();
        return;
    }
    afterShopRead(type);
}

void AppStartProcessor::afterShopRead(uint32_t type) {
    auto delegate = AppDelegate::shared();
    if (!delegate) return;
    // The main screens ask for the shop record as they appear: it is read now (the shop's domains are registered
    // by here, when there is a shop) and they come when it is held. Nothing to read goes on at once.
    delegate->readShopAhead();
    delegate->whenStartReadsIn([weak = weak_from_this(), type, start = start_] {
        auto self = std::dynamic_pointer_cast<AppStartProcessor>(weak.lock());
        if (self && self->start_ == start) self->nextWithAppStartPreparationTransitionType(type);
    });
}

void AppStartProcessor::nextWithAppStartPreparationTransitionType(uint32_t type) {
    auto delegate = AppDelegate::shared();
    if (!delegate) return;
    // The main screens are opened, or the sync flow takes over (its own state says it runs), below: from then on
    // the interface is no longer being built.
    delegate->interfaceStartEnded();
    // The stores are prepared: what they found lost, and any write they refuse from now on, is told whichever
    // screens come next (before the first of them opens, so that none misses it).
    delegate->watchStoredData();
    uint32_t shopId = delegate->shopId();
    if (type == kSyncNeeded && shopId == User::kNoShop) {
        delegate->setLanguageWithShopId(shopId);  // does nothing for no shop
        type = kFirstStart;
    }
    switch (type) {
        case kStoresUsable: {
            delegate->setLanguageWithShopId(shopId);
            bool navBar = platform::DeviceProfile::current().isTablet() &&
                          delegate->config()->getBoolean(config::kScopeShop, "navBarMode");
            delegate->navigator().openURL(navBar ? ShopNavigator::navBarURLPath() : ShopNavigator::tabBarURLPath(), false);
            delegate->mainScreensOpened();
            // The main screens have made their first pictures: what was read ahead for them and not taken goes.
            ZDRAdditions::releaseRenderedPDFsReadAhead();
            break;
        }
        case kSyncNeeded:
            delegate->setLanguageWithShopId(shopId);
            startSyncFlow(7);
            break;
        case kFirstStart:
            ZDRLocalization::sharedLocalization().setLocaleIdentifier(delegate->settings().projectManager()->fallbackLanguage());
            startSyncFlow(9);
            break;
        default:
            break;
    }
}

bool AppStartProcessor::startSyncFlow(uint32_t type) {
    auto sync = CommonProcessor::instanceNamed("SyncProcessor");
    if (!sync) {
        SC_LOG_WNG("the sync flow is not available: start type " + std::to_string(type) + " not run");
        return false;
    }
    sync->startWithTransitionType(type, nullptr, std::dynamic_pointer_cast<CommonProcessor>(shared_from_this()));
    return true;
}

std::shared_ptr<platform::UIViewController> AppStartProcessor::viewControllerForState(uint32_t state) {
    if (state != kPreparationState) return nullptr;
    return std::make_shared<AppStartPreparationViewController>(
        std::weak_ptr<AppStartPreparationModel>(model_), std::dynamic_pointer_cast<CommonProcessor>(shared_from_this()));
}

std::shared_ptr<platform::UINavigationController> AppStartProcessor::navigationControllerForState(uint32_t) {
    auto navigation = std::make_shared<ZDRNavigationController>();
    navigation->setNavigationBarHidden(false);
    return navigation;
}

void AppStartProcessor::onRequestCompleted(const std::shared_ptr<platform::Object>& result) {
    auto record = std::dynamic_pointer_cast<RShopConfigurationList>(result);
    if (!record) {
        SC_LOG_WNG("the shops loader gave no shop configurations record");
        displayNetworkError();
        return;
    }
    auto delegate = AppDelegate::shared();
    if (!delegate) return;
    // The list may come before the profile's read (a rebuild of the stores reads it again): the shop keys go to
    // the profile when it is in, and the start goes on from there, never waiting for the read here.
    delegate->withLUser([weak = weak_from_this(), start = start_, record](const std::shared_ptr<User>& user) {
        auto self = std::dynamic_pointer_cast<AppStartProcessor>(weak.lock());
        auto app = AppDelegate::shared();
        if (!self || self->start_ != start || !app) return;
        app->shopConfigurationModel()->updateIfRequiredWithShopConfigurations(record.get(), user);
        app->updateDomainsWithShopId(app->shopId());
        app->userLists()->shoppingLists();
        self->nextWithTransitionType(kStoresUsable);
    });
}

void AppStartProcessor::onRequestFailed(const platform::ErrorPtr& error) {
    SC_LOG_WNG("the shop list could not be loaded: " + (error ? error->description() : std::string("no error given")));
    if (ShopConfigurationsRequestLoader::isUnreadableListError(error)) setUnreadableListAside();
    displayNetworkError(error);
}

void AppStartProcessor::setUnreadableListAside() {
    // The server's answer was kept as it came; read again, it would fail the retry the same way.
    auto delegate = AppDelegate::shared();
    auto access = delegate ? delegate->ra() : nullptr;
    auto manager = access ? access->resourceManager() : nullptr;
    auto storage = manager ? manager->storageFacade() : nullptr;
    if (!storage) return;
    storage->deleteInstance(kResourceShopConfigurations, delegate->shopConfigurationModel()->configurationDomainId(),
                            ZDRIdent32::make(0), nullptr, nullptr);
}

namespace {

// What the shop list's alert says of a failed load. The server that answered without the list, or with one that
// cannot be read, is no missing network; a failure of the connection is named as the loaders name it.
std::string shopListFailureText(const platform::ErrorPtr& error) {
    auto& localization = ZDRLocalization::sharedLocalization();
    if (ShopConfigurationsRequestLoader::isUnreadableListError(error)) return localization.localizedStringForKey("shop_list_unreadable");
    if (isStorageNotFound(error)) return localization.localizedStringForKey("shop_list_not_found");
    for (const platform::Error* e = error.get(); e; e = e->underlying().get())
        if (e->domain() == platform::kHttpErrorDomain) return webservice::asyncLoaderErrorMessage(*e);
    return localization.localizedStringForKey("no_network_connection");
}

}  // namespace

void AppStartProcessor::displayNetworkError(const platform::ErrorPtr& error) {
    auto& localization = ZDRLocalization::sharedLocalization();
    auto alert = std::make_shared<platform::UIAlertView>(
        localization.localizedStringForKey("error"), shopListFailureText(error),
        std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), localization.localizedStringForKey("ok"));
    networkErrorAlertView_ = alert;
    alert->show();
}

void AppStartProcessor::alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long) {
    if (networkErrorAlertView_.lock().get() != &alert) return;
    networkErrorAlertView_.reset();
    if (loader_) loader_->execute();
}
