#include "shell/AppDelegate.h"
#include "platform/MainLoop.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ui/UIWords.h"
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <utility>
#include "config/BackgroundView.h"
#include "config/ProjectManager.h"
#include "config/ZDRApplicationConfig.h"
#include "config/ZDRElementCondition.h"
#include "config/ZDRShopConfig.h"
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRFileUtil.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRStringAdditions.h"
#include "foundation/ZDRWriter.h"
#include "model/AggregateObject.h"
#include "model/AggregateServices.h"
#include "model/Basket.h"
#include "model/BasketStoreNotice.h"
#include "model/ContentConfiguration.h"
#include "model/RPage.h"
#include "model/BasketQuantities.h"
#include "model/ContentActionHost.h"
#include "model/FavoriteList.h"
#include "model/MutablePositionList.h"
#include "model/RShop.h"
#include "model/RecordContext.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "model/ResourceIds.h"
#include "model/ResourceManagerBinding.h"
#include "model/StoredDataNotice.h"
#include "model/User.h"
#include "model/RemoteUserHolder.h"
#include "model/UserLists.h"
#include "platform/Bundle.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/Directories.h"
#include "platform/Locale.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "shell/AppContentActionHost.h"
#include "shell/AppViewHost.h"
#include "shell/RShopConfiguration.h"
#include "shell/RememberedLogin.h"
#include "shell/CommonProcessor.h"
#include "shell/CrashReportDelegate.h"
#include "shell/ShopConfigurationModel.h"
#include "shell/ShopNavigator.h"
#include "shell/SyncFlow.h"
#include "shell/TextTemplateEngine.h"
#include "shell/ZDRNavigationBar.h"
#include "shell/ZDRURL.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRTableViewDelegate.h"
#include "toolkit/ZDRViewAdditions.h"
#include "toolkit/ZDRViewControllerAdditions.h"
#include "webservice/AsyncLoaderGlassPane.h"
#include "webservice/LoaderHost.h"

namespace {

std::weak_ptr<AppDelegate>& installed() {
    static std::weak_ptr<AppDelegate> delegate;
    return delegate;
}

ScreenServiceFactories& installedScreenServiceFactories() {
    static ScreenServiceFactories factories;
    return factories;
}

// The paths another program may open: screens that only show content. The start-up, the sync, the account
// and list editors, the language and currency choice, the web and document screens (which load any address
// they are given) and every unmapped path (the web fallback) stay closed to outside.
const char* const kOpenableTabs[] = {"shop", "search", "basket/detail", "favorites", "stores/top", "info/overview"};
constexpr const char* kArticlePrefix = "catalog/article/detail/";

// The article number of a handed-over path: its leading digits, as the article page reads its argument, so a
// link with a tail after the number ("4711?ref=mail") still opens 4711. No leading digit (letters, a
// percent-escape) or a number past the 32 bits of an article id is no number: reading it anyway would open
// another article than the link names.
std::optional<uint32_t> articleIdFromText(const std::string& text) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits == 0) return std::nullopt;
    uint64_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        value = value * 10 + uint64_t(text[i] - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// The article a path handed over from outside names ("catalog/article/detail/<id>"), when it names one.
std::optional<uint32_t> outsideArticleId(const std::string& path) {
    const std::string prefix = kArticlePrefix;
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return articleIdFromText(path.substr(prefix.size()));
}

// Whether a handed-over URL is of this application and asks for an article page (whatever its number).
bool asksForArticle(const std::string& url) {
    const std::string prefix = ZDRURL::URL(kArticlePrefix);
    return url.compare(0, prefix.size(), prefix) == 0;
}

// A refused link is said, not only logged: the application comes forward and the user would otherwise see
// nothing happen. Nothing is opened or closed, so whatever was open (a checkout under way) stays.
void tellOutsideURLRefused(const std::string& url) {
    auto& localization = ZDRLocalization::sharedLocalization();
    const char* message = asksForArticle(url) ? "outside_link_bad_article" : "outside_link_not_openable";
    std::make_shared<platform::UIAlertView>(localization.localizedStringForKey("outside_link_refused"),
                                            localization.localizedStringForKey(message), nullptr,
                                            localization.localizedStringForKey("ok"))
        ->show();
}

// A profile lost while the stores stayed (its file damaged and set aside): the shop in use is the stored shop
// list's shop whose catalogue was synced last, so that the start goes on with it instead of showing no
// catalogue. A fresh installation has no stored list and no synced catalogue, and is left alone. Found on the
// store calls, beside the profile's read; taken over on the main thread with the profile (adoptLastSyncedShop).
struct LastSyncedShop {
    std::shared_ptr<RShopConfigurationList> list;
    std::optional<uint32_t> shopId;
};

LastSyncedShop findLastSyncedShop(ResourceAccess& access, const ShopConfigurationModel& shops) {
    auto manager = access.resourceManager();
    auto sync = manager ? manager->sync() : nullptr;
    auto stored = sync ? access.loadShopConfigurationsSynchronously() : nullptr;
    LastSyncedShop found;
    found.list = stored ? RShopConfigurationList::fromRecord(stored.get()) : nullptr;
    if (!found.list) return found;
    double newest = 0;
    for (const auto& entry : found.list->shopConfigurations()) {
        auto shop = entry->shop();
        if (!shop) continue;
        uint32_t domain = shops.privateSyncDomainIdForShopId(shop->shopId);
        if (sync->lastSuccessfulSyncInfo(domain).state != ZDRSyncInfo::kCommitted) continue;
        double time = sync->lastSuccessfulSyncTime(domain).seconds;
        if (!found.shopId || time > newest) found.shopId = shop->shopId, newest = time;
    }
    return found;
}

void adoptLastSyncedShop(AppDelegate& app, const LastSyncedShop& found) {
    if (!found.shopId) return;
    // The new profile's shop keys, as the list says.
    app.shopConfigurationModel()->updateIfRequiredWithShopConfigurations(found.list.get());
    app.setSelectedShopId(*found.shopId);
    app.updateDomainsWithShopId(*found.shopId);  // registered without a shop at start
    app.readShopAhead();
}

}  // namespace

// The profile's read, shared by the store calls that answer it and the main thread that takes the answer (or,
// asked for the profile before the answer, waits for it).
struct AppDelegate::LUserRead {
    platform::Mutex mutex;
    std::condition_variable_any arrived;
    bool done SC_GUARDED_BY(mutex) = false;
    std::shared_ptr<User> loaded SC_GUARDED_BY(mutex);
    // Only when no profile is stored: the stored shop list and its shop synced last.
    std::shared_ptr<RShopConfigurationList> shopList SC_GUARDED_BY(mutex);
    std::optional<uint32_t> lastSyncedShopId SC_GUARDED_BY(mutex);
    bool taken = false;                               // main thread
    // Main thread: those who asked for the profile while it was read (withLUser), told when it is taken.
    std::vector<std::function<void(const std::shared_ptr<User>&)>> listeners;
};

// One answer of the shop's reads on the store calls: what was found (none for what is not stored).
struct AppDelegate::ShopRead {
    std::shared_ptr<const RShop> shop;
    std::optional<ZDRObjectsByKey> informations;
};

AppDelegate::AppDelegate(platform::URLNavigator* navigator)
    : navigation_(std::make_shared<AppNavigationServices>(navigator ? *navigator : platform::URLNavigator::shared())),
      parts_(std::make_shared<AppScreenPartServices>()),
      storeHost_(std::make_unique<StoreHost>(*this)),
      storePreparation_(std::make_unique<StorePreparation>(*storeHost_)) {}

AppDelegate::~AppDelegate() {
    if (remoteUser_) {
        platform::threadcheck::MainThreadWaitAllowance ending("the application's end: the remote user's load");
        remoteUser_->waitForBackgroundLoad();
    }
    navigation_->cancelRouterOperations();
}

std::shared_ptr<AppDelegate> AppDelegate::shared() { return installed().lock(); }

ScreenServices AppDelegate::screenServices() {
    auto me = self();
    ScreenServices services;
    services.withStore(me)
        .withAccount(accountServices())
        .withNavigation(navigation_)
        .withLists(listServices())
        .withDocuments(documentServices())
        .withParts(parts_)
        .withSettings(settingsServices())
        .withClasses(platform::ClassRegistry::shared());
    return services;
}

platform::Value AppDelegate::valueForKey(std::string_view key) const {
    // Reading an accessor may make its object (as a call would): the delegate's state is not changed otherwise.
    auto& self = const_cast<AppDelegate&>(*this);
    if (key == "loggedIn") return self.loggedIn();
    if (key == "shopId") return int64_t(self.shopId());
    if (key == "language") return self.language();
    if (key == "jumpBarEnabled") return int64_t(jumpBarEnabled_);
    if (key == "syncVersion") return int64_t(self.settings().syncVersion());
    if (key == "isBidiSynchronized") return self.isBidiSynchronized();
    if (key == "showArticleNameItem") return self.settings().showArticleNameItem();
    if (key == "showPriceItem") return self.settings().showPriceItem();
    if (key == "hasPendingOrder") return self.userLists()->pendingOrder() != nullptr;
    return KeyValueObservable::valueForKey(key);
}

// ---- Launch

bool AppDelegate::applicationDidFinishLaunching() {
    SC_ASSERT_MAIN_THREAD();
    auto me = self();
    installed() = me;
    {
        platform::MutexLock lock(mutex_);
        ended_ = false;
    }
    ModelServices::setShared(me);
    platform::UIApplication::shared().setDelegate(me);
    // A screen that allows only some orientations turns the interface to one of them as it appears.
    ScreenViewController::setInterfaceTurner([](platform::UIInterfaceOrientation orientation) {
        return platform::UIApplication::shared().rotateInterface(orientation);
    });
    ZDRAdditions::installConditionalCenterSuppression();
    step("centerSuppression");

    // The stored profile is read on the store calls (which builds the resource access and its domains) and
    // arrives on a later turn; the start-up flow waits for it. Until then the configuration reads the fallback
    // shop configuration, and follows the profile's when it arrives.
    bool reading = false;
    {
        platform::MutexLock lock(mutex_);
        reading = !lUser_ && !lUserRead_;
    }
    if (reading) loadLUser();
    bool tinted = false;
    auto tint = config()->getColor(config::kScopeShop, "navigationBarTint", &tinted);
    step("config");
    installHosts();
    if (tinted) {
        applyAppearance(tint);
        step("appearance");
    }
    auto window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(platform::UIColor::whiteColor());
    navigation_->setWindow(window);
    step("window");
    auto& navigator = navigation_->navigator();
    navigator.setWindow(window);
    navigator.setRootContainer(me);
    navigator.setDelegate(me);
    // Every screen the navigator makes gets the application's services before its initialiser runs.
    parts_->setServices(screenServices());
    navigator.setControllerPreparer([services = screenServices()](platform::UIViewController& controller) {
        if (auto* screen = dynamic_cast<ScreenViewController*>(&controller)) screen->setServices(services);
    });
    if (const auto& handOver = installedScreenServiceFactories().checkoutServices) handOver(screenServices());
    if (const auto& handOver = installedScreenServiceFactories().syncServices) handOver(screenServices());
    step("navigator");
    backgroundView_ = std::make_shared<config::BackgroundView>(window->bounds(), "app");
    backgroundView_->setBackgroundColor(platform::UIColor::colorWithRed(1, 1, 1, 1));
    backgroundView_->setFrame(platform::CGRectMake(0, 0, 1024, 1024));
    step("background");
    navigator.urlMap().fromPush("*", "WebViewController");
    navigation_->shopNavigator()->addToURLMap(navigator.urlMap());
    urlMapSchemes_.insert(ZDRURL::scheme());
    // A row selected in a list opens its element through the router. The map's entries and the screens that
    // look for the tab bar find the router and the tab bar's URL through the delegate.
    ZDRTableViewDelegate::setNavigator(ShopNavigator::tableSelectionNavigator(navigator));
    std::weak_ptr<AppDelegate> weakSelf = me;
    ShopNavigator::setRouterSource([weakSelf]() -> std::shared_ptr<ShopNavigator> {
        auto delegate = weakSelf.lock();
        return delegate ? delegate->navigation().shopNavigator() : nullptr;
    });
    ZDRAdditions::setTabBarURLSource(&ShopNavigator::tabBarURLPath);
    // The local resource server (loopback only), through which the web page screen and the gallery read.
    if (auto access = ra()) access->checkHTTPServing();
    step("urlMap");
    window->makeKeyAndVisible();
    step("keyAndVisible");
    // A configuration that failed before there was a window to say so (at the first load) is said now.
    sayShopConfigFailure(config()->lastError());
    jumpBarEnabled_ = 0;
    // The six listener lists, in the order login, consignments and buildings, shopping lists, pending order,
    // addresses, payment methods (the user-side lists hold them).
    userLists();
    step("listenerLists");
    loadUI();
    step("loadUI");
    crashReportDelegate_ = std::dynamic_pointer_cast<CrashReportDelegate>(
        platform::ClassRegistry::shared().createOverridden("CrashReportDelegate"));
    if (!crashReportDelegate_) crashReportDelegate_ = std::make_shared<CrashReportDelegate>(settings().projectManager());
    step(crashReportDelegate_->started() ? "crashReporting" : "crashReporting off");
    return true;
}

void AppDelegate::applyAppearance(const config::Color& tint) {
    auto color = platform::UIColor::colorWithRed(tint.red, tint.green, tint.blue, tint.alpha);
    // The navigation bars the navigator makes: the shop's colour as bar tint.
    navigation_->navigator().setNavigationControllerFactory([color] {
        auto navigation = std::make_shared<platform::UINavigationController>();
        navigation->navigationBar()->setTintColor(color);
        return navigation;
    });
    appearanceApplied_ = true;
    auto& tabBar = platform::UITabBar::appearance();
    tabBar.barTintColor = platform::UIColor::blackColor();
    tabBar.tintColor = platform::UIColor::colorWithRed(0, 0.643, 0.737, 1.0);
    auto& segmented = platform::UISegmentedControl::appearance();
    segmented.normalTextColor = platform::UIColor::whiteColor();
    segmented.normalFont = platform::UIFont::systemFontOfSize(17);
    segmented.tintColor = color;
}

void AppDelegate::installHosts() {
    auto me = self();
    // The platform's own words (a swipe's delete button, a composer's labels) come from the tables of the shop's
    // language like every other text; a key the tables lack gives the key back, which is no word.
    platform::setUIWordSource([](std::string_view key) -> std::optional<std::string> {
        std::string word = ZDRLocalization::sharedLocalization().localizedStringForKey(key);
        if (word == key) return std::nullopt;
        return word;
    });
    std::weak_ptr<AppDelegate> weakSelf = me;
    viewHost_ = std::make_shared<AppViewHost>(weakSelf);
    config::ViewHost::setCurrent(viewHost_);
    contentActionHost_ = std::make_shared<AppContentActionHost>(navigation_->navigator());
    ContentActionHost::setShared(contentActionHost_);
    // Records read the warehouse choice and the shop on the engine's threads: only what is held is handed
    // out there, nothing is loaded.
    if (makeResourceAccessConfig()) RecordContext::setSyncProtocolVersion(settings().syncVersion());
    RecordContext::setWarehouseChoiceSource([weakSelf] {
        auto delegate = weakSelf.lock();
        auto user = delegate ? delegate->heldRUser() : nullptr;
        return user ? user->warehouseChoice() : RecordContext::WarehouseChoice{};
    });
    RecordContext::setShopSource([weakSelf]() -> std::shared_ptr<const RShop> {
        auto delegate = weakSelf.lock();
        return delegate ? delegate->rshop() : nullptr;
    });
    // What the aggregates count as "in the basket" (the rows' basket buttons show it) is this basket; without a
    // source every article would read as not in the basket.
    BasketQuantities::setSource([weakSelf]() -> std::shared_ptr<const BasketQuantities> {
        auto delegate = weakSelf.lock();
        return delegate ? delegate->basket() : nullptr;
    });
    // The aggregates load through this resource access (asked at each load: a reset replaces it).
    aggregateLoads_ = AggregateLoads::overStore(std::weak_ptr<ModelServices>(me));
    AggregateLoads::setShared(aggregateLoads_);
    // The aggregates, positions and price rules read the shop configuration, the local user, the shop and the
    // locale from these services.
    aggregateContext_ = AggregateContext::overStore(std::weak_ptr<ModelServices>(me));
    AggregateContext::setShared(aggregateContext_);
    // The lists and table screens draw with this shop's configuration (asked at each read).
    ListShopConfig::setApplicationSource([weakSelf]() -> std::shared_ptr<const config::ZDRShopConfig> {
        auto delegate = weakSelf.lock();
        return delegate ? delegate->config() : nullptr;
    });
    // Text cells read from now on follow this shop's "useAttributedStringInTextCell".
    RTextCell::setUseAttributedTextSource(
        [weakSelf]() -> std::optional<bool> { return shopUsesAttributedTextInTextCells(weakSelf.lock()); });
    config::ZDRElementCondition::setApplicationObjectProvider(
        [weakSelf]() -> std::shared_ptr<platform::Object> { return weakSelf.lock(); });
    // The tablet navigation bar's fly-to end points are kept here, as the tab bars' are.
    ZDRNavigationBar::setAnimationEndPointSink(
        [navigation = std::weak_ptr<AppNavigationServices>(navigation_)](platform::CGPoint basket, platform::CGPoint account) {
            if (auto kept = navigation.lock()) {
                kept->setBasketAnimationEndPoint(basket);
                kept->setAccountAnimationEndPoint(account);
            }
        });
    // The remembered login is read now, so that the engine's threads see it from the start.
    loggedIn();
}

void AppDelegate::uninstallHosts() {
    if (viewHost_ && config::ViewHost::current() == viewHost_) config::ViewHost::setCurrent({});
    if (contentActionHost_ && ContentActionHost::shared() == contentActionHost_) ContentActionHost::setShared(nullptr);
    if (viewHost_) {
        RecordContext::setWarehouseChoiceSource(nullptr);
        RecordContext::setShopSource(nullptr);
        RecordContext::setUserFormatSource(nullptr);
        BasketQuantities::setSource(nullptr);
        if (AggregateLoads::shared() == aggregateLoads_) AggregateLoads::setShared(nullptr);
        aggregateLoads_.reset();
        if (AggregateContext::shared() == aggregateContext_) AggregateContext::setShared(nullptr);
        aggregateContext_.reset();
        ListShopConfig::setApplicationSource(nullptr);
        RTextCell::setUseAttributedTextSource(nullptr);
        config::ZDRElementCondition::setApplicationObjectProvider(nullptr);
        ZDRNavigationBar::setAnimationEndPointSink(nullptr);
    }
    viewHost_.reset();
    contentActionHost_.reset();
    // The appearance belongs to the application's run.
    if (appearanceApplied_) {
        platform::UITabBar::resetAppearance();
        platform::UISegmentedControl::resetAppearance();
        appearanceApplied_ = false;
    }
}

void AppDelegate::applicationWillTerminate() {
    {
        platform::threadcheck::MainThreadWaitAllowance ending("the application's end: the remote user's load");
        waitForRUserLoad();
    }
    writeRefusedChangesAgain();  // queued before the access below is shut down, which writes what is queued
    navigation_->cancelRouterOperations();
    ZDRTableViewDelegate::setNavigator(nullptr);
    navigation_->navigator().setControllerPreparer(nullptr);
    ShopNavigator::setRouterSource(nullptr);
    ZDRAdditions::setTabBarURLSource(nullptr);
    ZDRAdditions::uninstallConditionalCenterSuppression();
    ScreenViewController::setInterfaceTurner(nullptr);
    // The next delegate of this process (a test's) installs its own loss watcher.
    basketStoreNotice_.reset();
    storedDataNotice_.reset();
    uninstallHosts();
    if (ModelServices::shared().get() == static_cast<ModelServices*>(this)) ModelServices::setShared(nullptr);
    if (installed().lock().get() == this) installed().reset();
    if (platform::UIApplication::shared().delegate().get() == static_cast<platform::UIApplicationDelegate*>(this))
        platform::UIApplication::shared().setDelegate(nullptr);
    std::shared_ptr<ResourceAccess> access;
    {
        platform::MutexLock lock(mutex_);
        ended_ = true;
        access = std::move(ra_);
        ra_.reset();
    }
    if (access) {
        // The end waits for what is queued to be written and for the engine's threads to end.
        platform::threadcheck::MainThreadWaitAllowance ending("the application's end: the stores shut down");
        access->shutDown();
    }
    // After the engine's threads have ended, so no store marks anything any more: what is still held in memory
    // only would be lost with the process.
    ZDRDomainRepair::writeHeldMarks();
    if (auto defaults = platform::UserDefaults::standard()) defaults->synchronize();
    User::setEnvironment(nullptr);
    if (exitAlertView_) exitAlertView_->setDelegate(nullptr);
    if (rateQuestionAlertView_) rateQuestionAlertView_->setDelegate(nullptr);
}

void AppDelegate::applicationWillResignActive() {
    writeRefusedChangesAgain();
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
    return outsideArticleId(path).has_value();
}

bool AppDelegate::applicationHandleOpenURL(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    if (!isOpenableFromOutside(url)) {
        // The URL's text is outside input: only its length goes to the log.
        platform::log::write(platform::LogLevel::Warning,
                             "refused a URL handed over from outside (" + std::to_string(url.size()) +
                                 " characters): not a place that opens from outside");
        tellOutsideURLRefused(url);
        return false;
    }
    if (!mainScreensOpen_) {
        platform::log::write(platform::LogLevel::Info,
                             "a URL handed over from outside is held until the main screens are open");
        heldOutsideURL_ = url;
        return true;
    }
    return openOutsideURL(url);
}

void AppDelegate::mainScreensOpened() {
    SC_ASSERT_MAIN_THREAD();
    mainScreensOpen_ = true;
    if (!heldOutsideURL_) return;
    const std::string url = std::move(*heldOutsideURL_);
    heldOutsideURL_.reset();
    openOutsideURL(url);
}

bool AppDelegate::openOutsideURL(const std::string& url) {
    const auto id = outsideArticleId(url.substr(ZDRURL::URL("").size()));
    if (!id) return navigation_->navigator().openURLAction(platform::URLAction(url, true)) != nullptr;
    // An article opens once its record is read, so a number the catalogue lacks shows no empty article page
    // (the page's own rule for a detail it cannot read) but says plainly that the article is not there.
    auto router = navigation_->shopNavigator();
    if (!router) return false;
    router->openArticleDetailForId(*id, "", [] {
        auto& localization = ZDRLocalization::sharedLocalization();
        std::make_shared<platform::UIAlertView>(localization.localizedStringForKey("article_not_in_catalogue"),
                                                localization.localizedStringForKey("article_not_in_catalogue_message"),
                                                nullptr, localization.localizedStringForKey("ok"))
            ->show();
    });
    return true;
}

// ---- Interface

void AppDelegate::loadUI() {
    interfaceBeingBuilt_ = true;
    mainScreensOpen_ = false;
    followURLScheme();
    if (auto window = navigation_->window(); window && backgroundView_) window->addSubview(backgroundView_);
    updateBackground();
    navigation_->navigator().openURL(ZDRURL::URL("dummyRoot"), false);
}

void AppDelegate::updateBackground() {
    if (backgroundView_) backgroundView_->updatePrefix("app");
}

void AppDelegate::reloadUI() {
    SC_ASSERT_MAIN_THREAD();
    navigation_->cancelRouterOperations();
    if (auto basket = parts_->activeBasketViewController()) basket->setActive(false);
    // A request that has not gone out belongs to the screens that go: it would otherwise go out under the new
    // ones once the overlay is ready (a sync screen's sync, the start's shop list).
    webservice::AsyncLoaderGlassPane::withdrawQueuedLoaders("the interface is built again");
    navigation_->navigator().removeAllViewControllers();
    if (auto window = navigation_->window()) {
        // A waiting overlay of a running request stays.
        auto subviews = window->subviews();
        for (auto& view : subviews)
            if (!std::dynamic_pointer_cast<webservice::AsyncLoaderGlassPane>(view)) view->removeFromSuperview();
    }
    loadUI();
}

platform::URLNavigator& AppDelegate::getNavigatorForController(const platform::UIViewController&) const {
    return navigation_->navigator();
}

// ---- What the screens plug in

ScreenServiceFactories& AppDelegate::screenServiceFactories() { return installedScreenServiceFactories(); }
ScreenServiceFactories& screenServiceFactories() { return installedScreenServiceFactories(); }

void AppDelegate::setScreenServiceFactories(ScreenServiceFactories factories) {
    installedScreenServiceFactories() = std::move(factories);
}

void AppDelegate::navigatorSetRootViewController(platform::URLNavigator&,
                                                 const std::shared_ptr<platform::UIViewController>& controller) {
    auto window = navigation_->window();
    if (!window) return;
    window->setRootViewController(controller);
    // The window puts a new root's view below everything it holds; the themed background stays behind it.
    if (backgroundView_ && backgroundView_->superview() == window) window->sendSubviewToBack(backgroundView_);
}

bool AppDelegate::navigatorShouldOpenURL(platform::URLNavigator& navigator, const std::string& url) {
    // Only web links reach the web page screen of the catch-all route; a link of another scheme that no screen
    // takes goes to the system, which opens phone, mail and map links and refuses the rest.
    auto match = navigator.urlMap().match(url);
    if (match.entry && match.entry->pattern == "*" && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        platform::UIApplication::shared().openURL(url);
        return false;
    }
    if (auto missing = ShopNavigator::missingScreen(navigator.urlMap(), url)) {
        SC_LOG_ERR("screen not available: " + *missing + " for " + url);
        return false;
    }
    return true;
}

// ---- Services

std::shared_ptr<config::ZDRApplicationConfig> AppDelegate::applicationConfig() {
    platform::MutexLock lock(mutex_);
    if (!applicationConfig_) {
        applicationConfig_ = std::make_shared<config::ZDRApplicationConfig>();
        if (auto error = applicationConfig_->updateLocalConfig())
            SC_LOG_WNG("application configuration: " + error->description());
    }
    return applicationConfig_;
}

void AppDelegate::initResourceAccess() {
    if (ra_ || ended_) return;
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
    if (!binding_) binding_ = std::make_shared<ResourceManagerBinding>();
    ResourceAccess::Options options;
    options.binding = binding_;
    ra_ = ResourceAccess::make(sync, resource + "resourceName=%@&tenantId=%u&domainId=%u&instanceId=%@",
                               resource + "resourceName=%@&tenantId=%u&domainId=%u", version,
                               shopConfigurationModel(), options);
    ra_->initializeDomains();
    step("resourceAccess");
}

std::shared_ptr<ResourceAccess> AppDelegate::ra() {
    platform::MutexLock lock(mutex_);
    // While the stores are rebuilt nobody gets (or makes) a facade.
    if (!resetting_) initResourceAccess();
    return ra_;
}

std::shared_ptr<User> AppDelegate::lUser() {
    std::shared_ptr<LUserRead> read;
    {
        platform::MutexLock lock(mutex_);
        if (lUser_) return lUser_;
        read = lUserRead_;
    }
    // Other threads never wait for the read nor start one: they get none until it has arrived.
    if (!platform::RunLoop::isMainThread()) return nullptr;
    if (!read) {
        loadLUser();
        platform::MutexLock lock(mutex_);
        if (lUser_) return lUser_;
        read = lUserRead_;
        if (!read) return nullptr;
    }
    // Asked for before the answer arrived: the main thread waits for it rather than hand out a new profile that
    // would later be saved over the stored one. A read that has ended (its answer not yet taken) is taken now.
    {
        platform::MutexLock lock(read->mutex);
        if (!read->done) {
            SC_ASSERT_MAY_WAIT();
            read->arrived.wait(lock, [&]() SC_REQUIRES(read->mutex) { return read->done; });
        }
    }
    takeLUserRead(read, true);
    platform::MutexLock lock(mutex_);
    return lUser_;
}

std::shared_ptr<User> AppDelegate::heldLUser() {
    platform::MutexLock lock(mutex_);
    return lUser_;
}

void AppDelegate::withLUser(std::function<void(const std::shared_ptr<User>&)> then) {
    SC_ASSERT_MAIN_THREAD();
    if (!then) return;
    std::shared_ptr<LUserRead> read;
    {
        platform::MutexLock lock(mutex_);
        read = lUserRead_;
    }
    auto user = heldLUser();
    // Never asked for yet: the read starts now (without stores a new profile is there at once).
    if (!user && !read) {
        loadLUser();
        user = heldLUser();
        platform::MutexLock lock(mutex_);
        read = lUserRead_;
    }
    if (user || !read) {
        then(user);
        return;
    }
    read->listeners.push_back(std::move(then));
}

std::shared_ptr<User> AppDelegate::heldOrAskedLUser() {
    std::shared_ptr<User> user;
    bool reading = false;
    {
        platform::MutexLock lock(mutex_);
        user = lUser_;
        reading = lUserRead_ != nullptr;
    }
    if (user || reading || !platform::RunLoop::isMainThread()) return user;
    withLUser([](const std::shared_ptr<User>&) {});
    return heldLUser();
}

bool AppDelegate::startWaitsForReads() {
    SC_ASSERT_MAIN_THREAD();
    return startReadsOut_ > 0 || !startReadWaiters_.empty() || startReadWaitersPosted_ > 0;
}

void AppDelegate::whenStartReadsIn(std::function<void()> then) {
    SC_ASSERT_MAIN_THREAD();
    if (!then) return;
    if (startReadsOut_ == 0) {
        then();
        return;
    }
    startReadWaiters_.push_back(std::move(then));
}

void AppDelegate::startReadArrived(bool runWaitersLater) {
    if (startReadsOut_ > 0) --startReadsOut_;
    if (startReadsOut_ > 0 || startReadWaiters_.empty()) return;
    auto waiters = std::move(startReadWaiters_);
    startReadWaiters_.clear();
    auto run = [waiters = std::move(waiters)] {
        for (const auto& waiter : waiters) waiter();
    };
    // Inside a caller that waited for the profile, the waiters run on a later turn, not in the middle of it.
    if (runWaitersLater) {
        ++startReadWaitersPosted_;
        platform::MainLoop::post([weakSelf = weak_from_this(), run = std::move(run)] {
            if (auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock())) --self->startReadWaitersPosted_;
            run();
        });
    } else {
        run();
    }
}

void AppDelegate::loadLUser() {
    SC_ASSERT_MAIN_THREAD();
    auto access = ra();
    auto environment = std::make_shared<UserEnvironment>();
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // Saved through the facade of the moment (a reset replaces it), on its store calls: the profile as it is
    // now is written after every save asked for before, and the main thread does not wait for it. A write the
    // store refuses is reported to the profile held then.
    environment->save = [weakSelf](const User& user) {
        auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
        auto a = self ? self->ra() : nullptr;
        if (!a) return false;
        a->calls().run([copy = user.storedCopy(), weakSelf](ResourceAccess& store) {
            if (store.saveUser(*copy)) return;
            platform::MainLoop::post([weakSelf] {
                auto owner = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
                if (!owner) return;
                if (auto held = owner->heldLUser()) held->saveWasRefused();
                owner->deviceDataNotKept();
            });
        });
        return true;
    };
    environment->catalogBoolean = [weakSelf](const std::string& name) {
        auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
        if (!self) return false;
        platform::MutexLock guard(self->mutex_);
        return self->config_ && self->config_->getBoolean(config::kScopeCatalog, name);
    };
    // The profile may ask on the engine's threads (price visibility): there the state last known on the
    // main thread answers.
    environment->loggedIn = [weakSelf] {
        auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
        if (!self) return false;
        return platform::RunLoop::isMainThread() ? self->loggedIn() : self->account().loggedInState();
    };
    environment->pricePermissionLevel = [weakSelf] {
        auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
        auto user = self ? self->heldRUser() : nullptr;
        return user ? int(user->pricePermissionLevel()) : 0;
    };
    environment->storedFormatVersion = [] { return StorePreparation::storedSerializationVersion(); };
    environment->currencyCodeAt = [weakSelf](uint32_t index) {
        auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
        auto shop = self ? self->heldRShop() : nullptr;
        const auto* list = shop && shop->currencies() ? &*shop->currencies() : nullptr;
        return list && index < list->size() ? (*list)[index].iso() : std::string();
    };
    environment->fallbackShopConfig = applicationConfig()->fallbackShopConfig().value_or("");
    User::setEnvironment(environment);
    auto read = std::make_shared<LUserRead>();
    {
        platform::MutexLock lock(mutex_);
        lUser_.reset();
        // Whoever waits for a read this one replaces (a rebuild of the stores drops its answer) hears of this one.
        if (lUserRead_) read->listeners = std::move(lUserRead_->listeners);
        lUserRead_ = read;
    }
    ++startReadsOut_;
    if (!access) {
        // Nothing to read from: a new profile at once.
        {
            platform::MutexLock lock(read->mutex);
            read->done = true;
        }
        takeLUserRead(read, false);
        return;
    }
    // Nothing stored gives a new profile. The stored format version is left to the store preparation, which
    // tells a fresh installation (no version) from one of the current format.
    access->calls().run(
        [read, shops = shopConfigurationModel()](ResourceAccess& store) {
            auto loaded = store.loadUser();
            LastSyncedShop lastSynced;
            if (!loaded && shops) lastSynced = findLastSyncedShop(store, *shops);
            {
                platform::MutexLock lock(read->mutex);
                read->loaded = std::move(loaded);
                read->shopList = std::move(lastSynced.list);
                read->lastSyncedShopId = lastSynced.shopId;
                read->done = true;
            }
            read->arrived.notify_all();
        },
        std::weak_ptr<AppDelegate>(self()), [read](AppDelegate& app) { app.takeLUserRead(read, false); });
}

void AppDelegate::takeLUserRead(const std::shared_ptr<LUserRead>& read, bool runWaitersLater) {
    SC_ASSERT_MAIN_THREAD();
    if (read->taken) return;
    read->taken = true;
    std::shared_ptr<User> loaded;
    LastSyncedShop lastSynced;
    {
        platform::MutexLock lock(read->mutex);
        loaded = read->loaded;
        lastSynced = LastSyncedShop{read->shopList, read->lastSyncedShopId};
    }
    bool adopted = false;
    auto listeners = std::move(read->listeners);
    read->listeners.clear();
    std::shared_ptr<User> held;
    {
        platform::MutexLock lock(mutex_);
        // A later read (after a rebuild of the stores) or a profile set meanwhile takes precedence.
        if (lUserRead_ == read) {
            lUserRead_.reset();
            if (!lUser_) {
                lUser_ = loaded ? loaded : std::make_shared<User>();
                adopted = true;
            }
        } else if (lUserRead_ && !lUser_) {
            // The later read answers those who asked of this one.
            for (auto& listener : listeners) lUserRead_->listeners.push_back(std::move(listener));
            listeners.clear();
        }
        held = lUser_;
    }
    if (adopted) {
        step(loaded ? "localUser stored" : "localUser new");
        if (!loaded) adoptLastSyncedShop(*this, lastSynced);
        followProfileShopConfig();
    }
    // Before the start's waiters: a login or logout asked during the read reaches the profile first.
    for (const auto& listener : listeners) listener(held);
    startReadArrived(runWaitersLater);
}

// The configuration was read before the profile arrived (with the fallback shop configuration): it follows the
// profile's now, and so do the bar tint and the background when that is another one.
void AppDelegate::followProfileShopConfig() {
    std::shared_ptr<config::ZDRShopConfig> shopConfig;
    {
        platform::MutexLock lock(mutex_);
        shopConfig = config_;
    }
    if (!shopConfig) return;
    auto before = shopConfig->shopConfig();
    sayShopConfigFailure(shopConfig->updateConfig());
    // The profile is in and still nothing is loaded: no configuration is named at all (a fresh profile and an
    // application configuration without its start configuration). Every look and text would be a default, the
    // shop list unreadable, with nothing said; it is said as a configuration that could not be read.
    if (!shopConfig->shopConfig() && !localUserShopConfig()) {
        if (!noShopConfigNamed_) {
            SC_LOG_ERR("no shop configuration is named: the profile names none, and the application configuration "
                       "has no start configuration (\"shopConfig\")");
            noShopConfigNamed_ = platform::makeError(config::kShopConfigErrorDomain, config::kShopConfigNoneNamed,
                                                     "no shop configuration is named");
        }
        sayShopConfigFailure(noShopConfigNamed_);
    }
    followURLScheme();
    if (shopConfig->shopConfig() == before || !navigation_->window()) return;
    bool tinted = false;
    auto tint = shopConfig->getColor(config::kScopeShop, "navigationBarTint", &tinted);
    if (tinted) applyAppearance(tint);
    updateBackground();
}

void AppDelegate::followURLScheme() {
    SC_ASSERT_MAIN_THREAD();
    // Before launch has filled the map there is nothing to follow: launch fills it under the scheme of then.
    if (urlMapSchemes_.empty()) return;
    if (!urlMapSchemes_.insert(ZDRURL::scheme()).second) return;
    // The earlier schemes' entries stay: a URL made before the change still opens its screen.
    navigation_->shopNavigator()->addToURLMap(navigation_->navigator().urlMap());
}

// The configuration logs why it failed; the user is told plainly that the shop may not look and work as it should,
// once per failure (the configuration answers an unchanged failure again at every turn).
void AppDelegate::sayShopConfigFailure(const platform::ErrorPtr& error) {
    SC_ASSERT_MAIN_THREAD();
    if (!error || error == shopConfigFailureSaid_ || !navigation_->window()) return;
    if (shopConfigAlertView_ && shopConfigAlertView_->isVisible()) return;
    shopConfigFailureSaid_ = error;
    auto& localization = ZDRLocalization::sharedLocalization();
    shopConfigAlertView_ = std::make_shared<platform::UIAlertView>(
        localization.localizedStringForKey("error"), localization.localizedStringForKey("shop_config_unreadable"),
        nullptr, localization.localizedStringForKey("ok"));
    shopConfigAlertView_->show();
}

// The failure is said as the profile arrives, before the start puts the shop's language in force: an alert still
// up speaks the language of the screens it stands over. The same alert takes the new words; one whose button
// reads otherwise in the new language is shown again in its place.
void AppDelegate::sayShopConfigFailureAgain() {
    SC_ASSERT_MAIN_THREAD();
    auto alert = shopConfigAlertView_;
    if (!alert || !alert->isVisible()) return;
    auto& localization = ZDRLocalization::sharedLocalization();
    std::string title = localization.localizedStringForKey("error");
    std::string message = localization.localizedStringForKey("shop_config_unreadable");
    std::string ok = localization.localizedStringForKey("ok");
    if (alert->buttonTitleAtIndex(0) == ok) {
        alert->setTitle(std::move(title));
        alert->setMessage(std::move(message));
        return;
    }
    alert->dismissWithClickedButtonIndex(0, false);
    shopConfigAlertView_ = std::make_shared<platform::UIAlertView>(std::move(title), std::move(message), nullptr, ok);
    shopConfigAlertView_->show();
}

std::shared_ptr<config::ZDRShopConfig> AppDelegate::config() {
    platform::MutexLock lock(mutex_);
    if (!config_) {
        auto self = std::dynamic_pointer_cast<config::ConfigHost>(std::dynamic_pointer_cast<AppDelegate>(shared_from_this()));
        config_ = std::make_shared<config::ZDRShopConfig>(self);
        step("shopConfig");
    }
    return config_;
}

std::optional<std::string> AppDelegate::localUserShopConfig() {
    // While the profile is read the fallback stands in (the configuration follows the profile when it arrives).
    auto user = heldOrAskedLUser();
    if (!user || user->shopConfig().empty()) return applicationConfig()->fallbackShopConfig();
    return user->shopConfig();
}

std::string AppDelegate::syncMessageFromError(const platform::Error*) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey("sync_failed");
}

std::shared_ptr<RemoteUserHolder> AppDelegate::remoteUserHolder() {
    platform::MutexLock lock(valuesMutex_);
    if (!remoteUser_) {
        std::weak_ptr<platform::Object> weakSelf = weak_from_this();
        // The load uses the resource access as it is now: it never makes one (off the main thread, or while
        // the stores are rebuilt).
        auto loader = [weakSelf](platform::ErrorPtr* error) -> std::shared_ptr<RUser> {
            std::shared_ptr<ResourceAccess> access;
            if (auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock())) {
                platform::MutexLock lock(self->mutex_);
                access = self->ra_;
            }
            return access ? RemoteUserHolder::loadBehindWrites(*access, error) : nullptr;
        };
        // Called on the loading thread; the listener lists may be told from any thread.
        auto loaded = [weakSelf] {
            if (auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock()))
                self->userLists()->notifyConsignmentsAndBuildingsDidChange();
        };
        // A stored user is read in the format of this installation's defaults and local user: the profile held
        // now. A user is decoded on the store calls and on the main thread too (a change copied for its write,
        // perhaps while the stores' rebuild reads the profile again): neither starts the profile's read nor
        // waits for one, the main thread least of all.
        RecordContext::setUserFormatSource([weakSelf] {
            RecordContext::UserFormat format;
            if (auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock())) {
                format.serializationVersion = self->serializationVersion();
                if (auto local = self->heldLUser())
                    format.localMigrationVersion = {local->migrationVersionMajor(), local->migrationVersionMinor()};
            }
            return format;
        });
        std::weak_ptr<ModelServices> store = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock());
        remoteUser_ = RemoteUserHolder::make(loader, loaded, store);
    }
    return remoteUser_;
}

std::shared_ptr<RUser> AppDelegate::rUser() { return remoteUserHolder()->rUser(); }

std::shared_ptr<RUser> AppDelegate::heldRUser() { return remoteUserHolder()->heldRUser(); }

void AppDelegate::waitForRUserLoad() { remoteUserHolder()->waitForBackgroundLoad(); }

void AppDelegate::withRUser(std::function<void(const std::shared_ptr<RUser>&)> then) {
    remoteUserHolder()->withUser(std::move(then));
}

std::shared_ptr<RUser> AppDelegate::loadedRUser() {
    waitForRUserLoad();
    if (auto user = heldRUser()) return user;
    return remoteUserHolder()->loadRUser();
}

// A held remote user stays the same object, so references to it stay valid.
void AppDelegate::loadRUser() { remoteUserHolder()->loadRUser(); }

// Read on the store calls (behind the writes queued before); the held user takes it over on a later turn of the
// main loop, so its listeners hear of it there.
void AppDelegate::reloadRUserLater() {
    auto access = ra();
    if (!access) return;
    // A login or logout made before the answer is taken is newer than what the read finds.
    auto holder = remoteUserHolder();
    // A read that failed (the store busy, a read error) keeps the held user: only "not found" gives a new one.
    using Read = std::pair<std::shared_ptr<RUser>, platform::ErrorPtr>;
    access->calls().run(
        [](ResourceAccess& store) {
            platform::ErrorPtr error;
            auto user = store.loadUserSynchronously(&error);
            return Read{std::move(user), std::move(error)};
        },
        std::weak_ptr<RemoteUserHolder>(holder),
        [since = holder->localChanges()](RemoteUserHolder& holder, Read read) {
            holder.takeLoadedUnlessChanged(std::move(read.first), since, std::move(read.second));
        });
}

void AppDelegate::resetRUser() {
    SC_ASSERT_MAIN_THREAD();
    platform::threadcheck::MainThreadWaitAllowance resetting("resetRUser: the remote user's synchronous reset");
    waitForRUserLoad();
    if (auto access = ra()) {
        access->deleteUserSynchronously();
        access->storeUserSynchronously(RUser());
    }
    loadRUser();
}

std::shared_ptr<const RShop> AppDelegate::rshop() {
    {
        platform::MutexLock lock(valuesMutex_);
        if (rshop_) return rshop_;
    }
    // Nobody waits for the engine here: the engine's threads ask while they deliver records, and the main thread
    // draws. The start reads the record before the main screens appear (readShopAhead); a screen asking before
    // that (a picker left from an earlier start) gets none, and the registered shop's record is asked for once
    // when nobody has yet (domains registered by a path that did not read it).
    if (!platform::RunLoop::isMainThread()) return nullptr;
    auto domain = shopConfigurationModel()->privateSyncDomainId();
    bool asked = false;
    {
        platform::MutexLock lock(valuesMutex_);
        asked = rshopAskedDomain_ == domain;
    }
    if (!asked) queueShopRead(false);
    return nullptr;
}

void AppDelegate::updateDomainsWithShopId(uint32_t shopId) {
    SC_ASSERT_MAIN_THREAD();
    auto access = ra();
    if (!access) return;
    platform::threadcheck::MainThreadWaitAllowance repairing(
        "the shop's domains registered: a commit cut off by a kill is undone before anything reads the domain");
    access->updateDomainsWithShopId(shopId);
}

void AppDelegate::readShopAhead() {
    SC_ASSERT_MAIN_THREAD();
    queueShopRead(true);
}

bool AppDelegate::queueShopRead(bool countsForStart) {
    // Before a shop's domains are registered no shop record can be found: nothing is read. (A read then would
    // ask the engine for a record of no domain.)
    auto domain = shopConfigurationModel()->privateSyncDomainId();
    if (domain == kNoDomainId) return false;
    auto access = ra();
    if (!access) return false;
    {
        platform::MutexLock lock(valuesMutex_);
        rshopAskedDomain_ = domain;
    }
    if (countsForStart) ++startReadsOut_;
    // The calls run in order: a read asked for after a sync's records are in answers after every earlier one,
    // so the newest record is the last taken.
    access->calls().run(
        [](ResourceAccess& store) {
            ShopRead read;
            read.shop = store.loadShop();
            read.informations = store.loadAllInformationsSynchronous();
            return read;
        },
        std::weak_ptr<AppDelegate>(self()), [countsForStart](AppDelegate& app, ShopRead read) {
            app.takeShopRead(std::move(read));
            if (countsForStart) app.startReadArrived(false);
        });
    return true;
}

void AppDelegate::takeShopRead(ShopRead read) {
    if (read.shop) {
        std::shared_ptr<const RShop> before;
        {
            platform::MutexLock lock(valuesMutex_);
            before = std::exchange(rshop_, read.shop);
        }
        // Also the first record of a start: the profile's place may be in a list that was replaced while the
        // application was not running to follow it (a sync or a shop switch that ended just before it did).
        if (before != read.shop) followChosenCurrency(std::move(before), std::move(read.shop));
    }
    // An empty answer (a shop without information records) is an answer too; a failed read keeps what is held.
    if (read.informations) documentServices()->takeInformations(std::move(*read.informations));
}

// The profile keeps its currency as a position in the shop record's list, and the record just taken may list
// other currencies or the same ones in another order (a sync of another shop, or of this one). The user keeps
// the currency chosen wherever the new list has it; where it has not, prices go to the shop's main currency and
// the user is told which currency went, so no price is shown in a currency nobody chose without a word. The
// profile saves the chosen currency's code with its place, so the currency is found again also when there is
// no record before this one to compare with (the first of a start); a profile of an earlier version has no code
// and follows the record held before, and is given the code of its currency in the new list. Its place past the
// end of every list held names no currency: it goes to the main currency, said as well.
void AppDelegate::followChosenCurrency(std::shared_ptr<const RShop> before, std::shared_ptr<const RShop> after) {
    SC_ASSERT_MAIN_THREAD();
    withLUser([weak = std::weak_ptr<AppDelegate>(self()), before = std::move(before),
               after = std::move(after)](const std::shared_ptr<User>& user) {
        auto app = weak.lock();
        if (!app || !user || !after->currencies()) return;
        const auto& now = *after->currencies();
        const uint32_t index = user->currencyIndex();
        const std::string code = user->currencyCode();
        const auto* old = before ? &before->currencies() : nullptr;
        const bool oldHolds = old && *old && index < (*old)->size();
        std::optional<CurrencyFollow> follow;
        std::string gone;
        if (!code.empty()) {
            follow = followCurrencyCode(*after, code);
            gone = oldHolds && (**old)[index].iso() == code ? (**old)[index].string() : code;
        } else if (oldHolds) {
            follow = followCurrency(*before, *after, index);
            gone = (**old)[index].string();
        } else if (index < now.size()) {
            follow = CurrencyFollow{index, false};
        } else if (!now.empty()) {
            // A place past the list's end names no currency: the prices go to the main currency, and the user
            // is told, though the currency that went can no longer be named.
            follow = CurrencyFollow{uint32_t(after->mainCurrencyIndex()), true};
        }
        if (!follow) return;
        // Set (and announced) also when the main currency now sits at the place of the one that went: the
        // number is the same, what it names is not, and whoever shows prices in it must hear of it.
        if (follow->index != index || follow->changed) {
            user->setCurrency(follow->index, now[follow->index].iso());
            if (auto b = app->basket()) b->updateTimestamp();
        } else if (code != now[index].iso()) {
            user->setCurrency(index, now[index].iso());
        }
        if (follow->changed) app->sayCurrencyChanged(gone, now[follow->index].string());
    });
}

void AppDelegate::sayCurrencyChanged(const std::string& gone, const std::string& now) {
    SC_ASSERT_MAIN_THREAD();
    auto& localization = ZDRLocalization::sharedLocalization();
    currencyChangedAlertView_ = std::make_shared<platform::UIAlertView>(
        localization.localizedStringForKey("currency_selection"),
        gone.empty() ? localization.localizedFormat("chosen_currency_not_offered", {now})
                     : localization.localizedFormat("currency_not_offered", {gone, now}),
        nullptr,
        localization.localizedStringForKey("ok"));
    currencyChangedAlertView_->show();
}

std::shared_ptr<const RShop> AppDelegate::heldRShop() {
    platform::MutexLock lock(valuesMutex_);
    return rshop_;
}

std::pair<int64_t, int64_t> AppDelegate::serializationVersion() { return StorePreparation::storedSerializationVersion(); }

bool AppDelegate::isBidiSynchronized() {
    auto resourceConfig = makeResourceAccessConfig();
    return resourceConfig && resourceConfig->isBidiSynchronized();
}

std::string AppDelegate::language() {
    auto user = heldOrAskedLUser();
    return user ? user->language() : std::string();
}

platform::Locale AppDelegate::locale() { return ZDRLocalization::sharedLocalization().locale(); }

uint32_t AppDelegate::shopId() {
    auto user = heldOrAskedLUser();
    return user ? user->selectedShopId() : User::kNoShop;
}

std::optional<std::string> AppDelegate::checkoutURL() { return applicationConfig()->checkouturl(); }

std::optional<std::string> AppDelegate::addressURL() { return applicationConfig()->addressurl(); }

bool AppDelegate::hasExtraDeliveryAddress() { return userLists()->hasExtraDeliveryAddress(); }

void AppDelegate::didReceiveMemoryWarning() {
    SC_ASSERT_MAIN_THREAD();
    templateEngine_.reset();
    navigation_->releaseShopNavigator();
    numberFormatter_.reset();
    parts_->didReceiveMemoryWarning();
}

std::shared_ptr<platform::NumberFormatter> AppDelegate::numberFormatter() {
    SC_ASSERT_MAIN_THREAD();
    if (!numberFormatter_) {
        numberFormatter_ = std::make_shared<platform::NumberFormatter>(platform::NumberFormatter::Style::Decimal);
        numberFormatter_->setMinimumFractionDigits(2);
        numberFormatter_->setMaximumFractionDigits(2);
    }
    return numberFormatter_;
}

std::shared_ptr<platform::NumberFormatter> AppDelegate::formatter() {
    SC_ASSERT_MAIN_THREAD();
    if (!formatter_) {
        formatter_ = std::make_shared<platform::NumberFormatter>(platform::NumberFormatter::Style::Currency);
        formatter_->setUsesGroupingSeparator(false);
        formatter_->setCurrencySymbol("");
    }
    return formatter_;
}

std::shared_ptr<TextTemplateEngine> AppDelegate::templateEngine() {
    if (!templateEngine_) templateEngine_ = std::make_shared<TextTemplateEngine>();
    return templateEngine_;
}

std::shared_ptr<ZDRDeviceHardware> AppDelegate::deviceHardware() {
    platform::MutexLock lock(mutex_);
    if (!deviceHardware_) deviceHardware_ = std::make_shared<ZDRDeviceHardware>();
    return deviceHardware_;
}

std::shared_ptr<config::ControllerFactory> AppDelegate::controllerFactory() {
    platform::MutexLock lock(mutex_);
    if (!controllerFactory_)
        controllerFactory_ = config::ControllerFactory::make(std::dynamic_pointer_cast<config::ControllerFactoryDelegate>(self()));
    return controllerFactory_;
}

uint32_t AppDelegate::rootDepartmentIdForControllerFactory(config::ControllerFactory&) {
    auto shop = rshop();
    return shop ? shop->rootDepartment().value_or(0) : 0;
}

void AppDelegate::displayRateQuestion() {
    SC_ASSERT_MAIN_THREAD();
    auto defaults = platform::UserDefaults::standard();
    if (defaults->boolForKey("rateQuestionDisplayed")) return;
    defaults->setBool(true, "rateQuestionDisplayed");
    rateQuestionAlertView_ = std::make_shared<platform::UIAlertView>(
        "Test", "Rate?", std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(self()), "No",
        std::vector<std::string>{"Yes"});
    rateQuestionAlertView_->show();
}

// ---- Shop and language

std::string AppDelegate::localeIdentifierForShop(const Shop& shop) {
    std::string language = shop.language, country = shop.country;
    for (auto& c : language) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : country) c = char(std::toupper(static_cast<unsigned char>(c)));
    return country.empty() ? language : language + "_" + country;
}

// The selected shop's locale, kept across starts in the defaults ("shopLocale": its id, as text, to its
// "language_COUNTRY"), so that a shop the list stops offering keeps the country the profile cannot hold. One
// entry: a new selected shop replaces the last.
void AppDelegate::keepShopLocale(uint32_t shopId, const std::string& identifier) {
    auto defaults = platform::UserDefaults::standard();
    if (!defaults || identifier.empty()) return;
    const std::string key = std::to_string(shopId);
    auto kept = defaults->dictionaryForKey(kShopLocaleKey);
    if (kept && kept->size() == 1 && kept->begin()->first == key && kept->begin()->second.isString() &&
        kept->begin()->second.string() == identifier)
        return;
    defaults->setObject(platform::Value(platform::Value::Dictionary{{key, platform::Value(identifier)}}), kShopLocaleKey);
}

// Taken only for that shop and only while it speaks the profile's language: an entry of another shop, one
// damaged, or one whose language the profile no longer holds is no locale of this shop's.
std::optional<std::string> AppDelegate::keptShopLocale(uint32_t shopId, const std::string& language) {
    auto defaults = platform::UserDefaults::standard();
    auto kept = defaults ? defaults->dictionaryForKey(kShopLocaleKey) : std::nullopt;
    if (!kept || language.empty()) return std::nullopt;
    auto entry = kept->find(std::to_string(shopId));
    if (entry == kept->end() || !entry->second.isString()) return std::nullopt;
    const std::string& identifier = entry->second.string();
    // A shop of no country kept its bare language, formatted as that language's fallback locale while offered.
    if (identifier == language) return identifier;
    if (identifier.size() != language.size() + 3 || identifier.compare(0, language.size(), language) != 0 ||
        identifier[language.size()] != '_')
        return std::nullopt;
    for (size_t i = language.size() + 1; i < identifier.size(); ++i)
        if (!std::isupper(static_cast<unsigned char>(identifier[i]))) return std::nullopt;
    return identifier;
}

std::optional<Shop> AppDelegate::selectableShop(uint32_t shopId) {
    if (selectableShops_) return selectableShops_(shopId);
    return shopConfigurationModel()->selectableShopForId(shopId);
}

// A choice made while the profile is read reaches it when it arrives (the main thread does not wait for it).
// Both the language switch and the shop switch give the localisation the shop's "language_COUNTRY": the
// shop's prices, numbers and dates are formatted in its own locale whichever way it was reached (the first
// start, a later start, a choice in the flow, a sync of another shop), not in one locale after a sync and in
// another after the next start; its string tables are the language's (the bundle falls back from "de_DE" to
// "de").
//
// The profile's own shop that the shop list no longer offers (the server dropped it, the user kept it) speaks the
// language and takes the configuration the profile kept for it, as its catalogue does, not the device's.
void AppDelegate::applyShopToProfile(uint32_t shopId, bool select) {
    auto shop = selectableShop(shopId);
    if (!shop) {
        withLUser([weak = std::weak_ptr<AppDelegate>(self()), shopId](const std::shared_ptr<User>& user) {
            auto app = weak.lock();
            if (!app || !user || user->selectedShopId() != shopId || user->language().empty()) return;
            // The locale kept for the selected shop when it was last offered ("de_AT" stays Austrian); without one
            // (kept by an earlier version), the language as at home ("de" as in Germany, 89,99), not as the bare
            // code's fallback locale writes it.
            if (auto kept = keptShopLocale(shopId, user->language())) {
                ZDRLocalization::sharedLocalization().setLocaleIdentifier(*kept);
            } else {
                auto home = platform::Locale::withMainCountry(user->language());
                ZDRLocalization::sharedLocalization().setLocaleIdentifier(home ? home->identifier() : user->language());
            }
            app->sayShopConfigFailureAgain();
            app->sayShopConfigFailure(app->config()->updateConfig());
        });
        return;
    }
    withLUser([weak = std::weak_ptr<AppDelegate>(self()), shopId, select, shop = *shop](const std::shared_ptr<User>& user) {
        auto app = weak.lock();
        if (!app || !user) return;
        user->setShop(select ? std::optional<uint32_t>(shopId) : std::nullopt, shop.language, shop.shopConfig);
        const std::string identifier = localeIdentifierForShop(shop);
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(identifier);
        // Kept for the profile's own shop only: a shop merely tried in the start flow leaves nothing behind.
        if (user->selectedShopId() == shopId) keepShopLocale(shopId, identifier);
        app->sayShopConfigFailureAgain();
        app->sayShopConfigFailure(app->config()->updateConfig());
        app->followURLScheme();
    });
}

void AppDelegate::setLanguageWithShopId(uint32_t shopId) { applyShopToProfile(shopId, false); }

void AppDelegate::setSelectedShopId(uint32_t shopId) { applyShopToProfile(shopId, true); }

void AppDelegate::syncDidFinishSuccessfullyWithShopId(uint32_t syncedShopId) {
    SC_ASSERT_MAIN_THREAD();
    uint32_t selected = shopId();
    if (!config()->getBoolean(config::kScopeShop, "doNotLogoutAfterShopIdChange") && selected != User::kNoShop &&
        selected != syncedShopId) {
        didLogout();
    } else if (isBidiSynchronized()) {
        auto lists = userLists();
        lists->loadAddresses();
        reloadRUserLater();
        lists->loadShoppingLists();
        lists->loadOrders();
        lists->loadPaymentMethods();
    }
    if (syncedShopId != shopId()) setSelectedShopId(syncedShopId);
    parts_->syncDidFinish();
    updateBackground();
    updateRShop();
    if (auto b = basket()) b->reload();
    if (auto user = heldRUser()) user->invalidatePreferredWarehouseIndex();
    updateSyncExpirationDate();
    syncJustFinished_ = true;
}

// Read on the store calls after the sync's records are in; the shop held until then stays (records asking
// on the engine's threads get the held one as before).
void AppDelegate::updateRShop() {
    SC_ASSERT_MAIN_THREAD();
    queueShopRead(false);
}

void AppDelegate::didLogout() {
    SC_ASSERT_MAIN_THREAD();
    account().login().setUsername(std::nullopt);
    account().login().setPassword(std::nullopt);
    // The shop's session of the login goes too: a checkout step still open must not order with it.
    webservice::LoaderHost::shared()->setSessionId(std::nullopt);
    withLUser([](const std::shared_ptr<User>& user) {
        if (!user) return;
        user->didLogout();
        // A shop may hide prices from guests: the screens that draw prices hear that the login went.
        user->notifyUserListeners();
    });
    // Tells the remote user's login-state listeners NO (once it has loaded, when it is still loading).
    withRUser([holder = std::weak_ptr<RemoteUserHolder>(remoteUserHolder())](const std::shared_ptr<RUser>& remote) {
        if (auto held = holder.lock()) held->noteLocalChange();
        if (remote) remote->didLogout();
    });
    auto lists = userLists();
    if (isBidiSynchronized()) {
        if (auto access = ra()) access->deleteUserDomain();
        lists->forgetOrderShops();
        lists->loadShoppingLists();
        lists->loadOrders();
        lists->loadAddresses();
        lists->loadPaymentMethods();
        if (auto b = basket()) b->reload();
    } else {
        lists->clearShoppingLists();
        lists->clearOrders();
        lists->clearAddresses();
        lists->clearPaymentMethods();
        // The basket stays: it holds what the user collected, not what the account brought, and a logout (or a
        // re-login the shop refused during a checkout) must not silently throw it away.
    }
    lists->notifyDidLogout();
}

void AppDelegate::didLoginAccountType(int32_t accountType, const std::optional<std::string>& username,
                                      const std::optional<std::string>& password, bool remember,
                                      const std::optional<ZDRData>& warehouseId) {
    recordLogin(accountType, username, password, remember,
                [warehouseId](RUser& remote) { remote.didLoginWarehouseId(warehouseId); });
}

void AppDelegate::didLoginUsername(const std::optional<std::string>& username, const std::optional<std::string>& password) {
    recordLogin(0, username, password, true, [](RUser& remote) { remote.didLoginWarehouseId(remote.defaultWarehouseId()); });
}

void AppDelegate::recordLogin(int32_t accountType, const std::optional<std::string>& username,
                              const std::optional<std::string>& password, bool remember,
                              std::function<void(RUser&)> tellRemote) {
    SC_ASSERT_MAIN_THREAD();
    // What the device holds of the account remembered before goes when another one logs in.
    userLists()->didLoginAs(account().login().username(), username);
    // The remember flag first, so the password goes into the key chain only when asked.
    account().login().setRememberPassword(remember);
    account().login().setUsername(username);
    account().login().setPassword(password);
    withLUser([accountType](const std::shared_ptr<User>& user) {
        if (!user) return;
        user->didLoginAccountType(accountType);
        user->notifyUserListeners();  // prices hidden from guests come back
    });
    // Tells the remote user's login-state listeners YES (once it has loaded, when it is still loading).
    withRUser([tellRemote = std::move(tellRemote),
               holder = std::weak_ptr<RemoteUserHolder>(remoteUserHolder())](const std::shared_ptr<RUser>& remote) {
        if (auto held = holder.lock()) held->noteLocalChange();
        if (remote) tellRemote(*remote);
    });
    userLists()->notifyDidLogin();
}

// ---- Services of the shell

AppAccountServices& AppDelegate::account() { return *accountServices(); }

std::shared_ptr<AppAccountServices> AppDelegate::accountServices() {
    platform::MutexLock lock(mutex_);
    if (!account_) {
        std::weak_ptr<AppDelegate> weak = self();
        account_ = std::make_shared<AppAccountServices>(
            std::weak_ptr<ModelServices>(weak.lock()),
            [weak] {
                if (auto delegate = weak.lock()) delegate->didChangeValueForKeyPath("loggedIn");
            },
            [weak](int32_t accountType, const std::optional<std::string>& username,
                   const std::optional<std::string>& password, bool remember, const std::optional<ZDRData>& warehouseId) {
                if (auto delegate = weak.lock()) delegate->didLoginAccountType(accountType, username, password, remember, warehouseId);
            });
        // A kept login found unreadable is stored data lost, found as the start reads it: told with the other
        // such notices, in the shop's language, not at once in the device's before the shop's is set.
        account_->login().setTell([weak](RememberedLogin::Trouble trouble) {
            auto delegate = weak.lock();
            if (delegate && trouble == RememberedLogin::Trouble::LoginNotRead && !delegate->storedDataNotice_) {
                delegate->savedLoginUnreadable_ = true;
                return;
            }
            RememberedLogin::troubleAlert()(trouble);
        });
    }
    return account_;
}

AppSettingsServices& AppDelegate::settings() { return *settingsServices(); }

std::shared_ptr<AppSettingsServices> AppDelegate::settingsServices() {
    platform::MutexLock lock(mutex_);
    if (!settings_) {
        auto me = self();
        settings_ = std::make_shared<AppSettingsServices>(std::weak_ptr<ModelServices>(me),
                                                          std::weak_ptr<config::ConfigHost>(me));
    }
    return settings_;
}

std::shared_ptr<Basket> AppDelegate::basket() {
    platform::MutexLock lock(mutex_);
    if (!basket_) {
        ra();
        if (!binding_) return nullptr;
        // The basket asks for the facade at each use: after a reset of the stores it is the new one.
        std::weak_ptr<AppDelegate> weakSelf = std::dynamic_pointer_cast<AppDelegate>(shared_from_this());
        basket_ = Basket::make(binding_, [weakSelf]() -> std::shared_ptr<ResourceAccess> {
            auto self = weakSelf.lock();
            return self ? self->ra() : nullptr;
        });
    }
    return basket_;
}

void AppDelegate::writeRefusedChangesAgain() {
    std::shared_ptr<Basket> kept;
    std::shared_ptr<FavoriteList> favourites;
    std::shared_ptr<UserLists> lists;
    {
        platform::MutexLock lock(mutex_);
        kept = basket_;
        favourites = lists_ ? lists_->heldFavoriteList() : nullptr;
        lists = userLists_;
    }
    if (kept) kept->writeUnsavedAgain();
    if (favourites) favourites->writeUnsavedAgain();
    if (lists) lists->writeUnsavedAgain();
    // The profile refused at the first start (the shop chosen) and never changed after: without this the next
    // start would be a first start again although room came back in time.
    if (auto profile = heldLUser()) profile->saveAgainIfRefused();
    // The remote user refused (a logout, a login, the warehouse chosen): the next start would read it as before.
    if (auto remote = heldRUser()) remote->saveAgainIfRefused();
}

AppListServices& AppDelegate::lists() { return *listServices(); }

std::shared_ptr<AppListServices> AppDelegate::listServices() {
    platform::MutexLock lock(mutex_);
    if (!lists_) {
        // The binding the resource access is made with: the favourites follow the engine across resets with it.
        if (!binding_) binding_ = std::make_shared<ResourceManagerBinding>();
        lists_ = std::make_shared<AppListServices>(binding_, std::weak_ptr<ModelServices>(self()));
    }
    return lists_;
}

AppDocumentServices& AppDelegate::documents() { return *documentServices(); }

std::shared_ptr<AppDocumentServices> AppDelegate::documentServices() {
    platform::MutexLock lock(mutex_);
    if (!documents_) documents_ = std::make_shared<AppDocumentServices>(std::weak_ptr<ModelServices>(self()));
    return documents_;
}

std::shared_ptr<UserLists> AppDelegate::userLists() {
    platform::MutexLock lock(mutex_);
    if (!userLists_) userLists_ = std::make_shared<UserLists>(UserLists::Environment::of(self()));
    return userLists_;
}

std::shared_ptr<UserListServices> AppDelegate::userListServices() { return userLists(); }

// ---- Store preparation

// The engine, the users and the login as the store preparation needs them.
class AppDelegate::StoreHost : public StorePreparation::Host {
public:
    explicit StoreHost(AppDelegate& app) : app_(app) {}

    void stopEngine(bool forReset) override {
        // The reset waits: for a remote-user load in flight (it reads the stores about to be deleted) and for
        // the old engine's queued writes and threads.
        platform::threadcheck::MainThreadWaitAllowance resetting("the stores' reset: the old engine ends");
        if (forReset) app_.waitForRUserLoad();
        std::shared_ptr<ResourceAccess> old;
        {
            platform::MutexLock lock(app_.mutex_);
            app_.resetting_ = true;
            old = std::move(app_.ra_);
            app_.ra_.reset();
        }
        if (old) old->shutDown();  // returns when every store thread has ended; unbinds the binding
    }
    void startEngine() override {
        // A new facade over the stores, bound through the same binding: the basket and the favourites write to
        // the new engine from now on.
        platform::MutexLock lock(app_.mutex_);
        app_.resetting_ = false;
        app_.initResourceAccess();
    }
    void reloadAfterReset() override { app_.reloadAfterReset(); }
    ZDRSyncInfo lastSyncInfo() override { return app_.lastSyncInfo(); }
    std::optional<int32_t> syncExpirySpan() override { return app_.syncExpirySpan(); }
    uint32_t syncProtocolVersion() override {
        auto resourceConfig = makeResourceAccessConfig();
        return resourceConfig ? resourceConfig->syncProtocolVersion() : 0;
    }
    std::optional<uint32_t> localDomainId() override {
        auto resourceConfig = makeResourceAccessConfig();
        return resourceConfig ? std::optional<uint32_t>(resourceConfig->localDomainId()) : std::nullopt;
    }
    std::shared_ptr<User> localUser() override {
        app_.ra();
        return app_.lUser();
    }
    std::shared_ptr<RUser> loadRemoteUser() override {
        app_.loadRUser();
        return app_.heldRUser();
    }
    // After a rebuild of the stores the profile is read again on the store calls: the login carried over and the
    // logout reach the profile read there when it arrives, queued with (and so in the order of) whatever the user
    // does meanwhile. Not after every read of the start: a login the user made after the rebuild would reach the
    // profile first and be undone.
    // The key chain alone, as a login with remember-password on stores it: the profile is about to be deleted.
    void keepLogin(const std::string& username, const std::string& password) override {
        auto& login = app_.account().login();
        login.setRememberPassword(true);
        login.setUsername(username);
        login.setPassword(password);
    }
    void logIn(const std::string& username, const std::string& password) override {
        app_.didLoginUsername(username, password);
    }
    void logOutLocalUser() override {
        app_.withLUser([](const std::shared_ptr<User>& user) {
            if (user) user->didLogout();
        });
    }
    void forgetLogin() override {
        app_.account().login().setUsername(std::nullopt);
        app_.account().login().setPassword(std::nullopt);
    }

private:
    AppDelegate& app_;
};

ZDRSyncInfo AppDelegate::lastSyncInfo() {
    auto access = ra();
    return access ? access->lastSyncInfo() : ZDRSyncInfo{0, 0, 0};
}

void AppDelegate::setLUser(std::shared_ptr<User> user) {
    platform::MutexLock lock(mutex_);
    lUser_ = std::move(user);
}

void AppDelegate::setRUser(std::shared_ptr<RUser> user) {
    remoteUserHolder()->setRUser(std::move(user));
}

StorePreparation::Result AppDelegate::prepareResourceAccess() {
    SC_ASSERT_MAIN_THREAD();
    auto result = storePreparation_->prepare(cancelSynchronization_ || syncJustFinished_);
    cancelSynchronization_ = false;
    syncJustFinished_ = false;
    return result;
}

void AppDelegate::resetResourceAccess(bool alsoDocumentResources) { storePreparation_->reset(alsoDocumentResources); }

void AppDelegate::watchStoredData() {
    SC_ASSERT_MAIN_THREAD();
    // The basket, the favourites and the lists are this delegate's for the whole run (a reset of the stores
    // keeps them), so the watches made once follow them through every rebuild of the interface.
    if (!basketStoreNotice_) {
        if (auto kept = basket())
            basketStoreNotice_ = BasketStoreNotice::watch(*kept, [](const platform::ErrorPtr&) {
                auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("quantity_not_saved"),
                                                                     ZDRLocalizedString("quantity_not_saved_store"),
                                                                     nullptr, ZDRLocalizedString("ok"));
                alert->show();
            });
    }
    if (!storedDataNotice_) {
        storedDataNotice_ = StoredDataNotice::watch(lists().favoriteList(), userLists(), [](StoredDataNotice::Kind kind) {
            auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString(StoredDataNotice::titleKey(kind)),
                                                                 ZDRLocalizedString(StoredDataNotice::messageKey(kind)),
                                                                 nullptr, ZDRLocalizedString("ok"));
            alert->show();
        });
    }
    if (deviceDataRefused_) deviceDataNotKept();
    if (savedLoginUnreadable_) {
        savedLoginUnreadable_ = false;
        // On a later turn: the shop's language is set in this one, after the stores were watched.
        platform::MainLoop::post([] { RememberedLogin::troubleAlert()(RememberedLogin::Trouble::LoginNotRead); });
    }
}

void AppDelegate::deviceDataNotKept() {
    SC_ASSERT_MAIN_THREAD();
    deviceDataRefused_ = true;
    // Before the stores were prepared the start is still being built: told with the first screens instead.
    if (deviceDataNotKeptTold_ || !storedDataNotice_) return;
    deviceDataNotKeptTold_ = true;
    SC_LOG_ERR("The documents folder takes nothing (full or not writable): the user is told that the basket, the "
               "lists and the profile are kept in memory only");
    // On a later turn, so that the screens opened in this one are there beneath it.
    platform::MainLoop::post([] {
        auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("device_data_not_kept"),
                                                             ZDRLocalizedString("device_data_not_kept_message"),
                                                             nullptr, ZDRLocalizedString("ok"));
        alert->show();
    });
}

void AppDelegate::reloadAfterReset() {
    SC_ASSERT_MAIN_THREAD();
    std::shared_ptr<ResourceAccess> access;
    {
        platform::MutexLock lock(mutex_);
        access = ra_;
    }
    // The shop made current before keeps its domains in the new engine.
    auto model = shopConfigurationModel();
    if (access && model->privateSyncDomainId() != kNoDomainId) updateDomainsWithShopId(model->privateSyncDomainId());

    loadLUser();
    readShopAhead();
    reloadRUserLater();
    std::shared_ptr<UserLists> lists;
    std::shared_ptr<Basket> currentBasket;
    {
        platform::MutexLock lock(mutex_);
        lists = userLists_;
        currentBasket = basket_;
    }
    // The lists are read again only when somebody has them (the listener lists live with them).
    if (lists) {
        lists->loadShoppingLists();
        lists->loadOrders();
        lists->loadAddresses();
        lists->loadPaymentMethods();
    }
    if (currentBasket) currentBasket->reload();
}

std::optional<int32_t> AppDelegate::syncExpirySpan() {
    bool configured = false;
    int32_t seconds = config()->getInteger(config::kScopeShop, "secondsUntilSyncExpires", &configured);
    return configured ? std::optional<int32_t>(seconds) : std::nullopt;
}

void AppDelegate::updateSyncExpirationDate() { StorePreparation::updateSyncExpirationDate(syncExpirySpan()); }

void AppDelegate::applicationWillEnterForeground() {
    SC_ASSERT_MAIN_THREAD();
    auto defaults = platform::UserDefaults::standard();
    defaults->synchronize();
    if (StorePreparation::isResetRequested()) {
        // One question: a second return while it is still up asks nothing more (a second alert would restart the
        // interface once more, or be answered in vain).
        if (exitAlertView_) return;
        auto& localization = ZDRLocalization::sharedLocalization();
        exitAlertView_ = std::make_shared<platform::UIAlertView>(
            localization.localizedStringForKey("info"), localization.localizedStringForKey("restart_after_reset_on_startup"),
            std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()),
            localization.localizedStringForKey("ok"));
        exitAlertView_->show();
        return;
    }
    if (StorePreparation::isSyncExpired(syncExpirySpan())) {
        // While the interface is being built its start-up flow checks the catalogue itself and starts the sync
        // that rebuilds the interface; a sync started here would take that one's place (one flow at a time) and
        // end without a rebuild, leaving the start screen alone. A catalogue that expires after the start-up's
        // check is synced on a later return.
        if (interfaceBeingBuilt_) return;
        if (auto sync = CommonProcessor::instanceNamed("SyncProcessor"))
            sync->startWithTransitionType(SyncFlow::kStartSync, nullptr);
        else
            SC_LOG_WNG("catalogue expired, but there is no sync flow to start");
    }
}

void AppDelegate::alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) {
    if (rateQuestionAlertView_.get() == &alert) {
        rateQuestionAlertView_.reset();
        if (index != 1) return;
        auto bundle = platform::Bundle::main();
        auto page = bundle ? bundle->objectForInfoDictionaryKey("ApplicationStorePageURL").toString() : std::string();
        if (page.empty())
            platform::log::write(platform::LogLevel::Info, "rating: no application page configured");
        else
            platform::UIApplication::shared().openURL(page);
        return;
    }
    if (exitAlertView_.get() != &alert) return;
    exitAlertView_.reset();
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    platform::MainLoop::post([weakSelf] {
        if (auto self = std::dynamic_pointer_cast<AppDelegate>(weakSelf.lock())) self->resetOnStart();
    });
}

void AppDelegate::resetOnStart() {
    // The interface starts again; its store preparation finds "reset" still set and wipes the stores.
    SC_LOG_WNG("reset requested: the interface restarts and the stores are wiped");
    reloadUI();
}
