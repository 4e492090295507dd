#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "config/ConfigHost.h"
#include "config/ConfigValues.h"
#include "config/ProjectManager.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/sync/ZDRSync.h"
#include "model/ModelServices.h"
#include "model/Shop.h"
#include "model/UserListServices.h"
#include "platform/KeyValueObserving.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppAccountServices.h"
#include "shell/AppDocumentServices.h"
#include "shell/AppListServices.h"
#include "shell/AppNavigationServices.h"
#include "shell/AppScreenPartServices.h"
#include "shell/AppSettingsServices.h"
#include "shell/DelegateScreenServices.h"
#include "shell/StorePreparation.h"
#include "toolkit/services/ScreenServices.h"
#include "platform/Mutex.h"

namespace platform {
class NumberFormatter;
class UIView;
class UIWindow;
}  // namespace platform
namespace config {
class BackgroundView;
}  // namespace config
class ShopNavigator;
class ShopConfigurationModel;
class AppContentActionHost;
class AppViewHost;
class CrashReportDelegate;
class MutablePositionList;
class TextTemplateEngine;
class ZDRDeviceHardware;
class FavoriteList;
class UserLists;
class ResourceManagerBinding;
class RemoteUserHolder;
class RememberedLogin;
class AggregateContext;
class BasketStoreNotice;
class StoredDataNotice;
class AggregateLoads;

// The one object that lives as long as the process. It launches the interface (window, navigator, URL map,
// start screen), creates the long-lived services on first use and hands them out (it is the model's
// ModelServices and the configuration's ConfigHost), and carries the whole-application events: a change of
// shop or language, URLs handed over by other programs, the return to the foreground, and the rebuild of the
// interface.
//
// What screens are handed are small objects it composes, one per interface, each holding only what it needs:
// AppAccountServices (the remembered login, the shops), AppNavigationServices (navigator, window, router),
// AppListServices (the favourites), AppDocumentServices, AppScreenPartServices and AppSettingsServices
// (screenServices() bundles them with this delegate as the store access).
//
// Launch builds the resource access (whose creation reads the application configuration and registers the
// domains) and queues the local user's read on its store calls; the configuration reads the fallback shop
// configuration until the profile arrives on a later turn, and follows the profile's then. Once the shop's
// domains are registered, the shop record and the information records are read on the store calls too
// (readShopAhead). The start-up flow waits for these reads (whenStartReadsIn) before it goes on, so the main
// screens find them held. Every step of launch() is noted in launchSteps() in order.
//
// Its StorePreparation prepares the stores at every start of the interface; the delegate stops and starts the
// engine for it and reloads what hangs on the engine. It keeps the remembered login (RememberedLogin, in the key
// chain) and owns the shop configuration model, the basket, the favourites and the user-side lists with their
// six listener lists (a UserLists it makes at launch and hands out as the model's UserListServices).
//
// Launch also installs what the lower libraries read of the application: the looks' ViewHost, the content
// actions' host, the records' warehouse choice and shop (RecordContext), the local user's environment and the
// object that configured conditions read with useAppDelegate (this delegate, by key: "loggedIn", "shopId",
// ...). Termination takes them back.
//
// "loggedIn" is observable (key-value observing on the main thread): it changes with the remembered login,
// and a login or logout tells the login listeners, the local user and the remote user (whose login-state
// listeners, the configured bar among them, hear it).
//
// Main thread, except the ModelServices calls (any thread: the objects they answer are made under a lock, and
// off the main thread nothing is loaded synchronously) and the remote user's background load.
class AppDelegate : public platform::KeyValueObservable,
                    public ModelServices,
                    public config::ConfigHost,
                    public config::ControllerFactoryDelegate,
                    public platform::URLNavigatorRootContainer,
                    public platform::URLNavigatorDelegate,
                    public platform::UIAlertViewDelegate,
                    public platform::UIApplicationDelegate {
public:
    // Opens on `navigator` (the application's navigator by default).
    explicit AppDelegate(platform::URLNavigator* navigator = nullptr);
    ~AppDelegate() override;

    // The delegate installed for the process (null before launch).
    static std::shared_ptr<AppDelegate> shared();
    // The screens' services: this delegate as the store access and its service objects, handed to every screen
    // the navigator makes (launch installs it as the navigator's controller preparer).
    ScreenServices screenServices();
    std::string className() const override { return "AppDelegate"; }
    // The accessors that configured conditions read by name: "loggedIn", "shopId", "language",
    // "jumpBarEnabled", "syncVersion", "isBidiSynchronized", "showArticleNameItem", "showPriceItem",
    // "hasPendingOrder"; other keys are unknown.
    platform::Value valueForKey(std::string_view key) const override;

    // ---- Life cycle
    // The launch sequence; installs this delegate as the model's services. Returns true.
    bool applicationDidFinishLaunching();
    // The end of the process: the router's loads cancelled, the model's services removed, the resource access
    // shut down (its files may be removed or opened again after).
    void applicationWillTerminate();
    // The application object's changes of state reach these from launch to termination (launch makes this
    // delegate the application object's).
    void applicationWillResignActive() override;    // posts "applicationWillResignActive"
    void applicationDidEnterBackground() override;  // posts "applicationDidEnterBackground"
    // A URL handed over by another program. Only the places meant to be opened from outside are opened (an
    // article by its number, the tab roots that show content); everything else is refused with a log line and an
    // alert that names the refusal ("outside_link_refused"), opening and closing nothing. An article's number is
    // the path's leading digits; none (letters, a percent-escape) or one past 32 bits is refused.
    // True when the URL was opened, for an article when its opening began: its screen comes once the record is
    // read, and a number the catalogue lacks opens nothing and says so in an alert ("article_not_in_catalogue").
    // A URL that comes before the main screens are open (a launch by a link, while the start-up prepares the
    // stores, or during the first start's shop choice, login or sync) is held and opened once they are: opened
    // over the start screen or the flow, it took their place and the start never went on. A later one takes the
    // place of one held; refused ones are never held. A held URL answers true.
    bool applicationHandleOpenURL(const std::string& url);
    // Whether a URL from outside may be opened (see applicationHandleOpenURL).
    static bool isOpenableFromOutside(const std::string& url);
    // The start-up flow has opened the main screens (the tab bar or the tablet's configured bar): a URL from
    // outside held until now opens. Every rebuild of the interface (loadUI) closes them again. Main thread.
    void mainScreensOpened();

    const std::vector<std::string>& launchSteps() const { return launchSteps_; }

    // ---- Interface
    // The navigator, the window, the router and the fly-to-tab end points (the screens' NavigationServices).
    AppNavigationServices& navigation() const { return *navigation_; }
    std::shared_ptr<platform::UIWindow> window() const { return navigation_->window(); }
    platform::URLNavigator& navigator() const { return navigation_->navigator(); }
    platform::CGPoint basketAnimationEndPoint() const { return navigation_->basketAnimationEndPoint(); }
    // Set to 0 at launch; nothing else reads or writes it.
    int32_t jumpBarEnabled() const { return jumpBarEnabled_; }
    void setJumpBarEnabled(int32_t enabled) { jumpBarEnabled_ = enabled; }
    // The target list of a save-to-list action (set by the screens that offer one).
    std::shared_ptr<MutablePositionList> saveList() const { return saveList_; }
    void setSaveList(std::shared_ptr<MutablePositionList> list) { saveList_ = std::move(list); }
    // The shared fly-to-target animation handler (parts()).
    std::shared_ptr<AnimationHandler> animationHandler() { return parts_->animationHandler(); }
    // The crash-report starter, made last at launch.
    std::shared_ptr<CrashReportDelegate> crashReportDelegate() const { return crashReportDelegate_; }
    // A usage checkpoint; any text is accepted and nothing is kept.
    void passCheckpoint(const std::string& text) { (void)text; }
    // Puts the background into the window and opens the start URL "dummyRoot"; the interface is being built from
    // here on (interfaceIsBeingBuilt).
    void loadUI();
    // Whether the interface is being built: from loadUI, which opens the start screen, until the start-up flow
    // has opened the main screens, handed over to the sync flow or found nowhere to go (interfaceStartEnded).
    // Between, the start screen shows alone for some turns (its flow starts after it appeared, then prepares
    // the stores): after a sync the interface is built again this way, and whoever waits for the application to
    // settle must not take those turns for settled. Main thread.
    bool interfaceIsBeingBuilt() const { return interfaceBeingBuilt_; }
    void interfaceStartEnded() { interfaceBeingBuilt_ = false; }
    // Builds the themed application background again (key prefix "app"): after a sync or a change of shop the
    // configuration may name another one.
    void updateBackground();
    // Cancels the router's loads, switches the basket screen off, withdraws the request loaders queued behind
    // the waiting overlay (their requests not sent), forgets every controller, keeps request overlays (a
    // running request ends under them), and loads the UI again.
    void reloadUI();
    // The navigator that opens the screens of any controller: the application's.
    platform::URLNavigator& getNavigatorForController(const platform::UIViewController& controller) const;

    // ---- What the screens plug in (DelegateScreenServices.h)
    // The factories of the screens' services, for every delegate of the process: the screens library fills in
    // its fields as it registers its classes.
    static ScreenServiceFactories& screenServiceFactories();
    static void setScreenServiceFactories(ScreenServiceFactories factories);
    // The parts screens share, made by those factories: the sharing centre, the animation handler, the
    // department icons, the physical stores, the basket screen showing now (the screens' ScreenPartServices).
    AppScreenPartServices& parts() const { return *parts_; }
    // The document manager and the shop's information records (the screens' DocumentServices).
    AppDocumentServices& documents();

    // ---- Services (created on first use)
    std::shared_ptr<ResourceAccess> ra() override;
    std::shared_ptr<config::ZDRShopConfig> config() override;
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override;
    // The local profile. Launch queues its read on the store calls and it arrives on a later turn; until then the
    // main thread that asks waits for that read (the start-up flow does not ask before, see whenStartReadsIn),
    // and other threads get none. Never a new profile while a stored one is still being read.
    std::shared_ptr<User> lUser() override;
    std::shared_ptr<RUser> rUser() override;
    // The shop record held now; it is never loaded here, so nobody waits. It is read on the store calls once the
    // shop's domains are registered (readShopAhead: the start waits for that answer) and again after each
    // successful sync (updateRShop). Before the first answer there is none; a main-thread call then asks for the
    // read when nobody has for the registered shop yet.
    std::shared_ptr<const RShop> rshop() override;
    // The shop record held now, without asking for a read.
    std::shared_ptr<const RShop> heldRShop();
    std::pair<int64_t, int64_t> serializationVersion() override;
    bool isBidiSynchronized() override;
    std::string language() override;
    platform::Locale locale() override;
    // The selected shop's id; User::kNoShop when none.
    uint32_t shopId();
    // The catalogue's detail flags, the sync protocol version and the project hooks (the screens'
    // SettingsServices).
    AppSettingsServices& settings();
    // The application configuration's "checkouturl" and "addressurl" of the current environment.
    std::optional<std::string> checkoutURL();
    std::optional<std::string> addressURL();
    // Whether the user has a delivery address apart from the invoice address (the user lists' answer).
    bool hasExtraDeliveryAddress();
    // Loads the remote user on the calling thread and keeps it (a new one when none is stored; a held one is
    // updated in place), then tells the consignments-and-buildings listeners, on the calling thread.
    void loadRUser();
    // Reads the stored remote user again without waiting; the held user takes it over on a later turn.
    void reloadRUserLater();
    // The remote user for those who cannot do with none: a load in flight is waited for, and with none held it
    // is loaded here, so that nothing is lost on a user that was still loading. A wait: never on the main thread
    // (SC_ASSERT_MAY_WAIT), which uses withRUser.
    std::shared_ptr<RUser> loadedRUser();
    // Main thread: `then` gets the remote user at once when one is held, else on a later turn once the load
    // has stored it (a login or logout, a listener registering): nothing is lost on a user still loading, and
    // the main thread never waits for it. Calls come in the order they were asked for.
    void withRUser(std::function<void(const std::shared_ptr<RUser>&)> then);
    // Main thread: `then` gets the local profile at once when one is held, else on the turn its read arrives (a
    // login, a logout, a shop chosen while the stores are read again): nothing is lost on a profile still being
    // read, and the main thread never waits for it. Calls come in the order they were asked for.
    void withLUser(std::function<void(const std::shared_ptr<User>&)> then);
    void setLUser(std::shared_ptr<User> user);
    // Runs `then` on the main thread once the start's reads are in (the profile's, at launch and again after a
    // rebuild of the stores; the shop record's, see readShopAhead): at once when none is out, else on the turn
    // the last arrives. The start-up flow waits here before and after the store preparation, and before it
    // hands over to the main screens.
    void whenStartReadsIn(std::function<void()> then);
    // Whether something waits for those reads still: a read is out, or what waited for them has not run yet (it
    // may run a turn later). Whoever asks whether the start-up has settled asks this too. Main thread.
    bool startWaitsForReads();
    // Queues the read of the shop record and of the information records on the store calls, counted among the
    // start's reads; nothing while no shop's domains are registered. What is read replaces what is held; a
    // read that finds nothing (no record stored) keeps it. Main thread.
    void readShopAhead();
    // Registers the shop's domains with the engine. Main thread; it waits on the stores when a domain's last
    // commit was cut off (the process was killed while a sync committed): the engine empties that catalogue
    // before anything may read it, and nothing else of the start goes on meanwhile.
    void updateDomainsWithShopId(uint32_t shopId);
    void setRUser(std::shared_ptr<RUser> user);
    // Deletes the stored remote user, stores a new empty one and loads it again (synchronously).
    void resetRUser();
    // Releases the text-template engine, the router and the decimal formatter (made again on next use). The
    // URL map keeps no router: its entries ask shopNavigator() for the one of the moment.
    void didReceiveMemoryWarning();

    // Decimal style with exactly two fraction digits; made on first use. Main thread.
    std::shared_ptr<platform::NumberFormatter> numberFormatter();
    // Currency style without grouping and without currency text; made on first use. Main thread.
    std::shared_ptr<platform::NumberFormatter> formatter();
    std::shared_ptr<TextTemplateEngine> templateEngine();
    std::shared_ptr<ZDRDeviceHardware> deviceHardware();
    // "CustomControllerFactory" when registered, else the generic factory, with this delegate as its delegate.
    std::shared_ptr<config::ControllerFactory> controllerFactory();
    uint32_t rootDepartmentIdForControllerFactory(config::ControllerFactory& factory) override;
    // Once per installation (the user-defaults flag "rateQuestionDisplayed", set before showing): the rating
    // question; its second button opens the application's page (the Info.plist address
    // "ApplicationStorePageURL"; without one nothing opens).
    void displayRateQuestion();
    const std::shared_ptr<platform::UIAlertView>& rateQuestionAlertView() const { return rateQuestionAlertView_; }

    // The selectable shops and the data domains (made on first use through the class registry, so a customer
    // class may take its place).
    std::shared_ptr<ShopConfigurationModel> shopConfigurationModel() { return account().shopConfigurationModel(); }
    std::shared_ptr<Basket> basket() override;
    // The favourites (the screens' ListServices).
    AppListServices& lists();
    std::shared_ptr<FavoriteList> favoriteList() { return lists().favoriteList(); }
    // The shopping lists, orders, addresses and payment methods, with the six listener lists (made at launch,
    // or on first use before). Screens and the checkout reach them through their services (ScreenServices::userLists).
    std::shared_ptr<UserLists> userLists();
    std::shared_ptr<UserListServices> userListServices() override;

    // ---- Store preparation, reset and credentials
    // Prepares the stores for the start of the interface (StorePreparation::prepare, with the sync cancelled in
    // this run) and forgets the cancelled sync. Main thread, once per start of the interface.
    StorePreparation::Result prepareResourceAccess();
    // Wipes and rebuilds the stores (StorePreparation::reset): the engine is shut down completely first, and
    // the new one is made over the same binding, so the basket and the favourites write to the new engine; the
    // current shop's domains are registered again, and the users and lists reloaded. Main thread.
    void resetResourceAccess(bool alsoDocumentResources);
    // From the first start of the interface on, for the rest of the run: tells the user by an alert of a change
    // of the basket, the favourites or the lists the store refused, and of their data (and the orders and the
    // payment methods) the stores found lost, whichever screens the shop opens (the basket's may never be
    // opened). Made once, after the stores were first prepared: losses noted before are told on a later turn, the
    // kept login found unreadable among them, once the shop's language is set. One watcher only, so that nothing
    // is told twice. Main thread.
    void watchStoredData();
    // The stores refused to keep the profile (a full or unwritable documents folder): the user is told once a
    // run that nothing of theirs is kept past it unless room comes back before the end; told as the first screens
    // open (watchStoredData), or at once when they are open already. Main thread.
    void deviceDataNotKept();
    // After a successful sync: the expiry date from the shop's "secondsUntilSyncExpires".
    void updateSyncExpirationDate();
    // The shop's "secondsUntilSyncExpires", none when the shop sets none: the span the expiry date is written
    // with and checked against (StorePreparation::isSyncExpired).
    std::optional<int32_t> syncExpirySpan();
    // The sync flow ended without rebuilding the interface: the sync that just finished (an update by hand)
    // has no start of the interface to take its mark, so a later one checks the catalogue's expiry again.
    void forgetFinishedSync() { syncJustFinished_ = false; }
    bool cancelSynchronization() const { return cancelSynchronization_; }
    void setCancelSynchronization(bool cancelled) { cancelSynchronization_ = cancelled; }
    // A reset request made outside shows the reset alert; otherwise an expired catalogue starts the sync flow,
    // unless the interface is being built (its start-up flow syncs an expired catalogue itself).
    void applicationWillEnterForeground() override;
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    // After the reset alert: the interface is started again, and its start-up finds "reset" and wipes the stores
    // (the process goes on; nothing is thrown).
    void resetOnStart();
    const std::shared_ptr<platform::UIAlertView>& exitAlertView() const { return exitAlertView_; }
    // The alert that said the shop's configuration could not be read; null until one was shown.
    const std::shared_ptr<platform::UIAlertView>& shopConfigAlertView() const { return shopConfigAlertView_; }
    // The alert that said the chosen currency is not offered by the shop now held; null until one was shown.
    const std::shared_ptr<platform::UIAlertView>& currencyChangedAlertView() const { return currencyChangedAlertView_; }

    // The remembered login (user name, password, remember flag, last typed user name, in the key chain), the
    // selectable shops and the selected shop (the screens' AccountServices).
    AppAccountServices& account();
    // The remembered login holds a user name and a password, neither empty. A change is reported to the
    // observers of "loggedIn". Main thread; other threads ask account().loggedInState().
    bool loggedIn() { return account().loggedIn(); }
    // Records a login: the remember flag, then the user name and the password (so that the password is kept
    // in the key chain only when asked); the local user hears the account type and the remote user the
    // warehouse (its login-state listeners hear YES); then the login listeners hear didLogin.
    void didLoginAccountType(int32_t accountType, const std::optional<std::string>& username,
                             const std::optional<std::string>& password, bool rememberPassword,
                             const std::optional<ZDRData>& warehouseId);
    // The same with account type 0, remember-password on and the remote user's default warehouse.
    void didLoginUsername(const std::optional<std::string>& username, const std::optional<std::string>& password);

    // ---- Shop and language
    // Replaces the selectable shops of the shop configuration model (tests).
    void setSelectableShops(std::function<std::optional<Shop>(uint32_t shopId)> source) { selectableShops_ = std::move(source); }
    // Language switch: a selectable shop's language and configuration (the selected shop stays); nothing for an
    // unknown shop. The localisation's identifier is the shop's "language_COUNTRY", as for the shop switch.
    void setLanguageWithShopId(uint32_t shopId);
    // Shop switch: language, configuration and selected shop; the locale identifier "language_COUNTRY".
    void setSelectedShopId(uint32_t shopId);
    // After a successful sync of `shopId`: a sync of another shop than the selected one logs the user out
    // (unless the shop flag "doNotLogoutAfterShopIdChange" is set; never when no shop was selected), the
    // synced shop becomes the selected one, and the shop record is loaded again.
    void syncDidFinishSuccessfullyWithShopId(uint32_t shopId);
    // Reads the shop record and the information records again on the store calls (not counted among the
    // start's reads); what is held stays when the read gives nothing. Main thread.
    void updateRShop();
    // Records a logout: the remembered login is cleared, the local and the remote user are told (its
    // login-state listeners hear NO); when user data sync both ways the user domain is deleted and the lists
    // and the basket read again, else the lists are cleared and the basket emptied; then the login listeners
    // hear didLogout.
    void didLogout();
    // "de" and "ch" give "de_CH"; without a country the language alone.
    static std::string localeIdentifierForShop(const Shop& shop);
    // The defaults key of the selected shop's locale, kept across starts.
    static constexpr const char* kShopLocaleKey = "shopLocale";
    // Keeps the locale of the profile's selected shop; answers the one kept for this shop in this language.
    static void keepShopLocale(uint32_t shopId, const std::string& identifier);
    static std::optional<std::string> keptShopLocale(uint32_t shopId, const std::string& language);

    // ---- ConfigHost
    std::optional<std::string> localUserShopConfig() override;
    std::string syncMessageFromError(const platform::Error* error) override;

    // ---- Navigator
    void navigatorSetRootViewController(platform::URLNavigator& navigator,
                                        const std::shared_ptr<platform::UIViewController>& controller) override;
    // Refuses URLs whose screen class is not there, with an error line naming it.
    bool navigatorShouldOpenURL(platform::URLNavigator& navigator, const std::string& url) override;

protected:
    // The sync state of the current shop's private domain (all zero without a resource access).
    virtual ZDRSyncInfo lastSyncInfo();

private:
    // Opens an accepted URL from outside now: a tab root through the navigator, an article once its record is read.
    bool openOutsideURL(const std::string& url);
    // The language switch (`select` false) and the shop switch (true) in one: what differs is only whether the
    // shop becomes the selected one.
    void applyShopToProfile(uint32_t shopId, bool select);
    // What the store preparation asks of this delegate (the engine, the users, the remembered login).
    class StoreHost;

    // The remote user held now, without starting a load (any thread).
    std::shared_ptr<RUser> heldRUser();
    // The local profile held now, without starting a read (any thread).
    std::shared_ptr<User> heldLUser();
    // The profile held now; none while it is read. On the main thread, when nobody asked for it yet, its read
    // starts (without stores a new profile is there at once).
    std::shared_ptr<User> heldOrAskedLUser();
    // A login's remembered name and password and the local user's account type; the remote user hears of it
    // through tellRemote (withRUser), then the login listeners.
    void recordLogin(int32_t accountType, const std::optional<std::string>& username,
                     const std::optional<std::string>& password, bool rememberPassword,
                     std::function<void(RUser&)> tellRemote);
    void waitForRUserLoad();
    // The basket's, the favourites', the lists' and the profile's changes the store refused, queued once more
    // (at resign and end).
    void writeRefusedChangesAgain();
    std::shared_ptr<RemoteUserHolder> remoteUserHolder();
    // The service objects made on first use (they need this delegate's weak pointer).
    std::shared_ptr<AppListServices> listServices();
    std::shared_ptr<AppDocumentServices> documentServices();
    std::shared_ptr<AppAccountServices> accountServices();
    std::shared_ptr<AppSettingsServices> settingsServices();
    // Launch step 3: the bar, tab bar and segmented-control appearance, only with the shop's colour.
    void applyAppearance(const config::Color& tint);
    // What the lower libraries read of the application (see the class comment), and their removal.
    void installHosts();
    void uninstallHosts();
    void initResourceAccess() SC_REQUIRES(mutex_);
    // The shop record's and the information records' read on the store calls (readShopAhead, updateRShop, and
    // the first main-thread rshop() of a registered shop); false when no shop's domains are registered.
    bool queueShopRead(bool countsForStart);
    struct ShopRead;
    void takeShopRead(ShopRead read);
    // The user's currency follows a shop record taken (by its code, else the main currency).
    void followChosenCurrency(std::shared_ptr<const RShop> before, std::shared_ptr<const RShop> after);
    void sayCurrencyChanged(const std::string& gone, const std::string& now);
    // Queues the read of the stored profile on the store calls (the profile held until now is dropped): the
    // stored one, else a new one, is kept when the answer arrives (takeLUserRead).
    void loadLUser();
    struct LUserRead;
    void takeLUserRead(const std::shared_ptr<LUserRead>& read, bool runWaitersLater);
    // One of the start's reads arrived: the waiters run when none is left.
    void startReadArrived(bool runWaitersLater);
    void followProfileShopConfig();
    // Tells the user, once a window is up, that the shop's configuration could not be read (the error an update
    // of the configuration answered; null does nothing), once per failure.
    void sayShopConfigFailure(const platform::ErrorPtr& error);
    // The settings' failure still shown is said again in the language now in force.
    void sayShopConfigFailureAgain();
    // The URL map's entries carry the scheme ("URLscheme") of the shop configuration in force when they were
    // made. A configuration with a scheme the map has no entries for (another shop's, or the first one read
    // after a start with none) gets the router's entries under it as well: otherwise every screen's URL, the
    // start screen's first, would match nothing and the window stay blank.
    void followURLScheme();
    // After the stores were rebuilt: the current shop's domains registered again, the users, the lists and the
    // basket read again.
    void reloadAfterReset();
    std::optional<Shop> selectableShop(uint32_t shopId);
    void step(std::string name) { launchSteps_.push_back(std::move(name)); }
    std::shared_ptr<AppDelegate> self() { return std::dynamic_pointer_cast<AppDelegate>(shared_from_this()); }

    std::shared_ptr<AppNavigationServices> navigation_;
    std::shared_ptr<AppScreenPartServices> parts_;
    std::vector<std::string> launchSteps_;
    std::shared_ptr<config::BackgroundView> backgroundView_;
    std::function<std::optional<Shop>(uint32_t)> selectableShops_;

    // Guarded by mutex_ (ModelServices answers from any thread).
    platform::RecursiveMutex mutex_;
    std::shared_ptr<ResourceAccess> ra_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<config::ZDRShopConfig> config_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<User> lUser_ SC_GUARDED_BY(mutex_);
    // The profile's read on the store calls while it is out (none once its answer was taken).
    std::shared_ptr<LUserRead> lUserRead_ SC_GUARDED_BY(mutex_);
    bool resetting_ SC_GUARDED_BY(mutex_) = false;  // the stores are being rebuilt
    // applicationWillTerminate has shut the stores down: nobody makes a facade any more (a search answered on its
    // thread meanwhile, a screen let go of at the end), whose engine would open the files a second time, beside
    // the one shutting down, and never be shut down itself. A launch clears it.
    bool ended_ SC_GUARDED_BY(mutex_) = false;
    std::shared_ptr<AppAccountServices> account_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<AppSettingsServices> settings_ SC_GUARDED_BY(mutex_);
    // Follows the engine across resets; the basket and the favourites hold it.
    std::shared_ptr<ResourceManagerBinding> binding_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<Basket> basket_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<AppListServices> lists_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<AppDocumentServices> documents_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<UserLists> userLists_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<config::ControllerFactory> controllerFactory_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<ZDRDeviceHardware> deviceHardware_ SC_GUARDED_BY(mutex_);

    // Guarded by valuesMutex_, which is never held while anything loads or runs: the engine's threads read
    // these through the records' warehouse choice and shop.
    platform::Mutex valuesMutex_;
    std::shared_ptr<const RShop> rshop_ SC_GUARDED_BY(valuesMutex_);
    // The private domain whose shop record was last asked for (none yet: kNoDomainId).
    uint32_t rshopAskedDomain_ SC_GUARDED_BY(valuesMutex_) = UINT32_MAX;
    // The remote user and its one background load; made on first use (it needs this delegate's weak pointer).
    std::shared_ptr<RemoteUserHolder> remoteUser_ SC_GUARDED_BY(valuesMutex_);

    // Main thread only.
    std::unique_ptr<StoreHost> storeHost_;
    std::unique_ptr<StorePreparation> storePreparation_;
    std::shared_ptr<BasketStoreNotice> basketStoreNotice_;
    std::shared_ptr<StoredDataNotice> storedDataNotice_;
    // deviceDataNotKept: a refusal heard, and whether the user was told of it (once a run).
    bool deviceDataRefused_ = false, deviceDataNotKeptTold_ = false;
    // The kept login was found unreadable before the first screens: told with them (watchStoredData).
    bool savedLoginUnreadable_ = false;
    bool cancelSynchronization_ = false;
    std::shared_ptr<platform::UIAlertView> exitAlertView_;
    std::shared_ptr<platform::UIAlertView> rateQuestionAlertView_;
    std::shared_ptr<platform::UIAlertView> shopConfigAlertView_;
    std::shared_ptr<platform::UIAlertView> currencyChangedAlertView_;
    // The failure of the shop configuration the user was told of: a failure whose files have not changed is
    // answered again as the same error, and said once.
    platform::ErrorPtr shopConfigFailureSaid_;
    // No shop configuration named anywhere once the profile is in: one failure, logged and said once.
    platform::ErrorPtr noShopConfigNamed_;
    // The schemes the URL map has the router's entries for (followURLScheme).
    std::set<std::string> urlMapSchemes_;
    // A sync has just finished: the start that follows it (the interface built again) takes the catalogue as it
    // is, even when the configuration sets no expiry, which would otherwise send it into the next sync at once.
    // Taken by that start, or forgotten when the sync flow ends without one (forgetFinishedSync).
    bool syncJustFinished_ = false;
    int32_t jumpBarEnabled_ = 0;
    bool appearanceApplied_ = false;
    bool interfaceBeingBuilt_ = false;
    bool mainScreensOpen_ = false;
    std::optional<std::string> heldOutsideURL_;
    // The start's reads still out (the profile's, the shop record's) and who waits for them.
    int startReadsOut_ = 0;
    std::vector<std::function<void()>> startReadWaiters_;
    int startReadWaitersPosted_ = 0;
    std::shared_ptr<MutablePositionList> saveList_;
    std::shared_ptr<platform::NumberFormatter> numberFormatter_, formatter_;
    std::shared_ptr<TextTemplateEngine> templateEngine_;
    std::shared_ptr<AppViewHost> viewHost_;
    std::shared_ptr<AppContentActionHost> contentActionHost_;
    std::shared_ptr<AggregateLoads> aggregateLoads_;  // installed by installHosts
    std::shared_ptr<AggregateContext> aggregateContext_;  // installed by installHosts
    std::shared_ptr<CrashReportDelegate> crashReportDelegate_;

};
