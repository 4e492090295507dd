#include "shell/AppDelegate.h"
#include <cctype>
#include "config/ZDRApplicationConfig.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/DefaultShopDomainModel.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "model/User.h"
#include "platform/ClassRegistry.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "shell/ShopNavigator.h"
#include "shell/ZDRURL.h"
#include "webservice/AsyncLoaderGlassPane.h"

namespace {

std::weak_ptr<AppDelegate>& installed() {
    static std::weak_ptr<AppDelegate> delegate;
    return delegate;
}

// The paths another program may open: screens that only show content. The start-up, the sync, the account
// and list editors, the language and currency choice, the web and document screens (which load any address
// they are given) and every unmapped path (the web fallback) stay closed to outside.
const char* const kOpenableTabs[] = {"shop", "search", "basket/detail", "favorites", "stores/top", "info/overview"};
constexpr const char* kVersionMajorKey = "serializationVersionMajor";
constexpr const char* kVersionMinorKey = "serializationVersionMinor";
constexpr const char* kArticlePrefix = "catalog/article/detail/";

bool isArticleId(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return std::stoull(text) <= 0xFFFFFFFFull;
}

}  // namespace

AppDelegate::AppDelegate(platform::URLNavigator* navigator)
    : navigator_(navigator ? navigator : &platform::URLNavigator::shared()) {}

AppDelegate::~AppDelegate() {
    if (rUserLoad_.valid()) rUserLoad_.wait();
    if (shopNavigator_) shopNavigator_->cancelAsynchronousOperations();
}

std::shared_ptr<AppDelegate> AppDelegate::shared() { return installed().lock(); }

// ---- Launch

bool AppDelegate::applicationDidFinishLaunching() {
    SC_ASSERT_MAIN_THREAD();
    auto self = std::dynamic_pointer_cast<AppDelegate>(shared_from_this());
    installed() = self;
    ModelServices::setShared(self);

    // The first configuration call builds the lower layers: local user, resource access, domains.
    bool tinted = false;
    auto tint = config()->getColor(config::kScopeShop, "navigationBarTint", &tinted);
    step("config");
    if (tinted) {
        // The navigation bars the navigator makes get the shop's tint.
        auto color = platform::UIColor::colorWithRed(tint.red, tint.green, tint.blue, tint.alpha);
        navigator_->setNavigationControllerFactory([color] {
            auto navigation = std::make_shared<platform::UINavigationController>();
            navigation->navigationBar()->setTintColor(color);
            return navigation;
        });
        step("appearance");
    }
    window_ = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
    window_->setBackgroundColor(platform::UIColor::whiteColor());
    step("window");
    navigator_->setWindow(window_);
    navigator_->setRootContainer(self);
    navigator_->setDelegate(self);
    step("navigator");
    backgroundView_ = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 1024, 1024));
    backgroundView_->setBackgroundColor(platform::UIColor::whiteColor());
    step("background");
    navigator_->urlMap().fromPush("*", "WebViewController");
    shopNavigator()->addToURLMap(navigator_->urlMap());
    step("urlMap");
    window_->makeKeyAndVisible();
    step("keyAndVisible");
    loadUI();
    step("loadUI");
    return true;
}

void AppDelegate::applicationWillTerminate() {
    if (rUserLoad_.valid()) rUserLoad_.wait();
    if (shopNavigator_) shopNavigator_->cancelAsynchronousOperations();
    if (ModelServices::shared().get() == static_cast<ModelServices*>(this)) ModelServices::setShared(nullptr);
    if (installed().lock().get() == this) installed().reset();
    std::shared_ptr<ResourceAccess> access;
    {
        std::lock_guard lock(mutex_);
        access = std::move(ra_);
        ra_.reset();
    }
    if (access) access->shutDown();
    User::setEnvironment(nullptr);
}

void AppDelegate::applicationWillResignActive() {
    platform::NotificationCenter::defaultCenter().post("applicationWillResignActive", this);
}

void AppDelegate::applicationDidEnterBackground() {
    platform::NotificationCenter::defaultCenter().post("applicationDidEnterBackground", this);
}

bool AppDelegate::isOpenableFromOutside(const std::string& url) {
    std::string prefix = ZDRURL::URL("");
    if (url.compare(0, prefix.size(), prefix) != 0) return false;
    std::string path = url.substr(prefix.size());
    for (const char* tab : kOpenableTabs)
        if (path == tab) return true;
    return path.compare(0, std::string(kArticlePrefix).size(), kArticlePrefix) == 0 &&
           isArticleId(path.substr(std::string(kArticlePrefix).size()));
}

bool AppDelegate::applicationHandleOpenURL(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    if (!isOpenableFromOutside(url)) {
        // The URL's text is outside input: only its length goes to the log.
        platform::log::write(platform::LogLevel::Warning,
                             "refused a URL handed over from outside (" + std::to_string(url.size()) +
                                 " characters): not a place that opens from outside");
        return false;
    }
    return navigator_->openURLAction(platform::URLAction(url, true)) != nullptr;
}

// ---- Interface

void AppDelegate::loadUI() {
    if (window_ && backgroundView_) window_->addSubview(backgroundView_);
    navigator_->openURL(ZDRURL::URL("dummyRoot"), false);
}

void AppDelegate::reloadUI() {
    SC_ASSERT_MAIN_THREAD();
    if (shopNavigator_) shopNavigator_->cancelAsynchronousOperations();
    navigator_->removeAllViewControllers();
    if (window_) {
        // A waiting overlay of a running request stays.
        auto subviews = window_->subviews();
        for (auto& view : subviews)
            if (!std::dynamic_pointer_cast<webservice::AsyncLoaderGlassPane>(view)) view->removeFromSuperview();
    }
    loadUI();
}

void AppDelegate::navigatorSetRootViewController(platform::URLNavigator&,
                                                 const std::shared_ptr<platform::UIViewController>& controller) {
    if (window_) window_->setRootViewController(controller);
}

bool AppDelegate::navigatorShouldOpenURL(platform::URLNavigator& navigator, const std::string& url) {
    if (auto missing = ShopNavigator::missingScreen(navigator.urlMap(), url)) {
        SC_LOG_ERR("screen not available: " + *missing + " for " + url);
        return false;
    }
    return true;
}

// ---- Services

std::shared_ptr<config::ZDRApplicationConfig> AppDelegate::applicationConfig() {
    std::lock_guard lock(mutex_);
    if (!applicationConfig_) {
        applicationConfig_ = std::make_shared<config::ZDRApplicationConfig>();
        if (auto error = applicationConfig_->updateLocalConfig())
            SC_LOG_WNG("application configuration: " + error->description());
    }
    return applicationConfig_;
}

void AppDelegate::initResourceAccess() {
    if (ra_) return;
    auto appConfig = applicationConfig();
    auto device = ZDRDevice::device();
    std::string sync = appConfig->syncurl().value_or("");
    for (const auto& [format, value] :
         {std::pair<const char*, std::string>{"manufacturer=", device->manufacturer()}, {"model=", device->model()},
          {"osName=", device->osName()}, {"osVersionNumber=", std::to_string(device->osVersionNumber())},
          {"osVersion=", device->osVersion()}, {"platform=", device->platform()}, {"type=", device->type()}})
        sync += std::string(format) + value + "&";
    sync = ZDRAdditions::stringByAddingPercentEscapesUsingEncoding(sync, "US-ASCII", true).value_or(sync);
    // Without the resource configuration class the sync version is 0 (and nothing is synchronised both ways).
    auto resourceConfig = makeResourceAccessConfig();
    uint32_t version = resourceConfig ? resourceConfig->syncProtocolVersion() : 0;
    sync += "device=" + ZDRDeviceHardware::syncDeviceName() + "&version=" + std::to_string(version);
    std::string resource = appConfig->resourceurl().value_or("");
    auto domains = std::make_shared<DefaultShopDomainModel>(resourceConfig);
    ra_ = ResourceAccess::make(sync, resource + "resourceName=%@&tenantId=%u&domainId=%u&instanceId=%@",
                               resource + "resourceName=%@&tenantId=%u&domainId=%u", version, domains);
    ra_->initializeDomains();
    step("resourceAccess");
}

std::shared_ptr<ResourceAccess> AppDelegate::ra() {
    std::lock_guard lock(mutex_);
    initResourceAccess();
    return ra_;
}

std::shared_ptr<User> AppDelegate::lUser() {
    std::lock_guard lock(mutex_);
    if (lUser_) return lUser_;
    auto access = ra();
    auto environment = std::make_shared<UserEnvironment>();
    std::weak_ptr<ResourceAccess> weakAccess = access;
    environment->save = [weakAccess](const User& user) {
        auto a = weakAccess.lock();
        return a && a->saveUser(user);
    };
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    environment->catalogBoolean = [weakSelf](const std::string& name) {
        auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
        if (!self) return false;
        std::lock_guard guard(self->mutex_);
        return self->config_ && self->config_->getBoolean(config::kScopeCatalog, name);
    };
    environment->loggedIn = [] { return false; };
    environment->pricePermissionLevel = [] { return 0; };
    environment->storedFormatVersion = [] { return storedSerializationVersion(); };
    environment->fallbackShopConfig = applicationConfig()->fallbackShopConfig().value_or("");
    User::setEnvironment(environment);
    lUser_ = access->loadUser();
    step(lUser_ ? "localUser stored" : "localUser new");
    if (!lUser_) {
        // Nothing stored yet: what is stored from now on is in the current format. (A profile of an older
        // version, stored before the version was kept, has no version and is read in its old format.)
        auto defaults = platform::UserDefaults::standard();
        if (defaults->objectForKey(kVersionMajorKey).isNone()) {
            defaults->setInteger(User::kFormatMajor, kVersionMajorKey);
            defaults->setInteger(User::kFormatMinor, kVersionMinorKey);
        }
        lUser_ = std::make_shared<User>();
    }
    return lUser_;
}

std::shared_ptr<config::ZDRShopConfig> AppDelegate::config() {
    std::lock_guard lock(mutex_);
    if (!config_) {
        auto self = std::dynamic_pointer_cast<config::ConfigHost>(std::dynamic_pointer_cast<AppDelegate>(shared_from_this()));
        config_ = std::make_shared<config::ZDRShopConfig>(self);
        step("shopConfig");
    }
    return config_;
}

std::optional<std::string> AppDelegate::localUserShopConfig() {
    auto user = lUser();
    if (!user || user->shopConfig().empty()) return applicationConfig()->fallbackShopConfig();
    return user->shopConfig();
}

std::string AppDelegate::syncMessageFromError(const platform::Error*) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey("sync_failed");
}

std::shared_ptr<RUser> AppDelegate::rUser() {
    std::lock_guard lock(mutex_);
    if (!rUser_ && (!rUserLoad_.valid() ||
                    rUserLoad_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
        // One load at a time; callers get null until it has finished. The delegate waits for the load before
        // it goes away, so the load may use it.
        rUserLoad_ = std::async(std::launch::async, [this] { loadRUser(); });
    }
    return rUser_;
}

void AppDelegate::loadRUser() {
    auto access = ra();
    auto loaded = access ? access->loadUserSynchronously() : nullptr;
    std::lock_guard lock(mutex_);
    // The remote user's record class reads nothing yet: a stored record is kept as it is.
    if (loaded) rUser_ = loaded;
}

std::shared_ptr<const RShop> AppDelegate::rshop() {
    std::lock_guard lock(mutex_);
    if (!rshop_) {
        auto access = ra();
        if (access) rshop_ = access->loadShop();
    }
    return rshop_;
}

std::pair<int64_t, int64_t> AppDelegate::serializationVersion() { return storedSerializationVersion(); }

std::pair<int64_t, int64_t> AppDelegate::storedSerializationVersion() {
    auto defaults = platform::UserDefaults::standard();
    auto major = defaults->objectForKey(kVersionMajorKey), minor = defaults->objectForKey(kVersionMinorKey);
    return {major.isNone() ? -1 : major.toInt(-1), minor.isNone() ? -1 : minor.toInt(-1)};
}

bool AppDelegate::isBidiSynchronized() {
    auto resourceConfig = makeResourceAccessConfig();
    return resourceConfig && resourceConfig->isBidiSynchronized();
}

std::string AppDelegate::language() {
    auto user = lUser();
    return user ? user->language() : std::string();
}

platform::Locale AppDelegate::locale() { return ZDRLocalization::sharedLocalization().locale(); }

std::shared_ptr<ShopNavigator> AppDelegate::shopNavigator() {
    if (!shopNavigator_) {
        auto& registry = platform::ClassRegistry::shared();
        if (registry.hasClass("CustomShopNavigator"))
            shopNavigator_ = registry.createAs<ShopNavigator>("CustomShopNavigator");
        if (!shopNavigator_) shopNavigator_ = std::make_shared<ShopNavigator>(navigator_);
    }
    return shopNavigator_;
}

uint32_t AppDelegate::shopId() {
    auto user = lUser();
    return user ? user->selectedShopId() : User::kNoShop;
}

void AppDelegate::didReceiveMemoryWarning() {
    if (shopNavigator_) shopNavigator_->cancelAsynchronousOperations();
    shopNavigator_.reset();
}

// ---- Shop and language

std::string AppDelegate::localeIdentifierForShop(const Shop& shop) {
    std::string language = shop.language, country = shop.country;
    for (auto& c : language) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : country) c = char(std::toupper(static_cast<unsigned char>(c)));
    return country.empty() ? language : language + "_" + country;
}

void AppDelegate::setLanguageWithShopId(uint32_t shopId) {
    auto shop = selectableShops_ ? selectableShops_(shopId) : std::nullopt;
    if (!shop) return;
    auto user = lUser();
    user->setLanguage(shop->language);
    user->setShopConfig(shop->shopConfig);
    ZDRLocalization::sharedLocalization().setLocaleIdentifier(shop->language);
    if (auto error = config()->updateConfig()) SC_LOG_WNG("shop configuration: " + error->description());
}

void AppDelegate::setSelectedShopId(uint32_t shopId) {
    auto shop = selectableShops_ ? selectableShops_(shopId) : std::nullopt;
    if (!shop) return;
    auto user = lUser();
    user->setSelectedShopId(shopId);
    user->setLanguage(shop->language);
    user->setShopConfig(shop->shopConfig);
    ZDRLocalization::sharedLocalization().setLocaleIdentifier(localeIdentifierForShop(*shop));
    if (auto error = config()->updateConfig()) SC_LOG_WNG("shop configuration: " + error->description());
}

void AppDelegate::syncDidFinishSuccessfullyWithShopId(uint32_t syncedShopId) {
    SC_ASSERT_MAIN_THREAD();
    uint32_t selected = shopId();
    if (!config()->getBoolean(config::kScopeShop, "doNotLogoutAfterShopIdChange") && selected != User::kNoShop &&
        selected != syncedShopId)
        didLogout();
    if (syncedShopId != shopId()) setSelectedShopId(syncedShopId);
    updateRShop();
}

void AppDelegate::updateRShop() {
    auto access = ra();
    auto loaded = access ? access->loadShop() : nullptr;
    std::lock_guard lock(mutex_);
    if (loaded) rshop_ = loaded;
}

void AppDelegate::didLogout() {
    if (auto user = lUser()) user->didLogout();
}
