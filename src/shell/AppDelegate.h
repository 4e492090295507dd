#pragma once
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "config/ConfigHost.h"
#include "engine/sync/ZDRSync.h"
#include "model/ModelServices.h"
#include "model/Shop.h"
#include "platform/Object.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/URLNavigator.h"

namespace platform {
class UIView;
class UIWindow;
}  // namespace platform
class ShopNavigator;
namespace config {
class ProjectManager;
}
class ShopConfigurationModel;
class FavoriteList;
class UserLists;
class ResourceManagerBinding;

// The one object that lives as long as the process. It launches the interface (window, navigator, URL map,
// start screen), creates the long-lived services on first use and hands them out (it is the model's
// ModelServices and the configuration's ConfigHost), and carries the whole-application events: a change of
// shop or language, URLs handed over by other programs, the return to the foreground, and the rebuild of the
// interface.
//
// Launch builds the lower layers on the main thread through the first call of config(): the configuration
// asks for the local user, the local user for the resource access, whose creation reads the application
// configuration and registers the domains. Every step of launch() is noted in launchSteps() in order.
//
// It also prepares the stores at every start of the interface (format check, reset, seeding, credentials carried
// over), keeps the remembered login in the key chain, and owns the shop configuration model, the basket, the
// favourites and the user-side lists.
//
// Main thread, except the ModelServices calls (any thread: the objects they answer are made under a lock) and
// the remote user's background load.
class AppDelegate : public platform::Object,
                    public ModelServices,
                    public config::ConfigHost,
                    public platform::URLNavigatorRootContainer,
                    public platform::URLNavigatorDelegate,
                    public platform::UIAlertViewDelegate {
public:
    // Opens on `navigator` (the application's navigator by default).
    explicit AppDelegate(platform::URLNavigator* navigator = nullptr);
    ~AppDelegate() override;

    // The delegate installed for the process (null before launch).
    static std::shared_ptr<AppDelegate> shared();

    // ---- Life cycle
    // The launch sequence; installs this delegate as the model's services. Returns true.
    bool applicationDidFinishLaunching();
    // The end of the process: the router's loads cancelled, the model's services removed, the resource access
    // shut down (its files may be removed or opened again after).
    void applicationWillTerminate();
    void applicationWillResignActive();    // posts "applicationWillResignActive"
    void applicationDidEnterBackground();  // posts "applicationDidEnterBackground"
    // A URL handed over by another program. Only the places meant to be opened from outside are opened (an
    // article by its number, the tab roots that show content); everything else is refused with a log line.
    // True when the URL was opened.
    bool applicationHandleOpenURL(const std::string& url);
    // Whether a URL from outside may be opened (see applicationHandleOpenURL).
    static bool isOpenableFromOutside(const std::string& url);

    const std::vector<std::string>& launchSteps() const { return launchSteps_; }

    // ---- Interface
    std::shared_ptr<platform::UIWindow> window() const { return window_; }
    platform::URLNavigator& navigator() const { return *navigator_; }
    // Puts the background into the window and opens the start URL "dummyRoot".
    void loadUI();
    // Cancels the router's loads, forgets every controller, keeps request overlays, and loads the UI again.
    void reloadUI();

    // ---- Services (created on first use)
    std::shared_ptr<ResourceAccess> ra() override;
    std::shared_ptr<config::ZDRShopConfig> config() override;
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override;
    std::shared_ptr<User> lUser() override;
    std::shared_ptr<RUser> rUser() override;
    std::shared_ptr<const RShop> rshop() override;
    std::pair<int64_t, int64_t> serializationVersion() override;
    // "serializationVersionMajor" and "serializationVersionMinor" of the user defaults, -1 when absent.
    static std::pair<int64_t, int64_t> storedSerializationVersion();
    bool isBidiSynchronized() override;
    std::string language() override;
    platform::Locale locale() override;
    std::shared_ptr<ShopNavigator> shopNavigator();
    // The selected shop's id; User::kNoShop when none.
    uint32_t shopId();
    // Loads the remote user on the calling thread and keeps it (a new one when none is stored).
    void loadRUser();
    void setLUser(std::shared_ptr<User> user);
    void setRUser(std::shared_ptr<RUser> user);
    // Releases the router (made again on next use).
    void didReceiveMemoryWarning();

    // The selectable shops and the data domains (made on first use through the class registry, so a customer
    // class may take its place).
    std::shared_ptr<ShopConfigurationModel> shopConfigurationModel();
    // The project hooks ("ProjectManagerImpl" when registered).
    std::shared_ptr<config::ProjectManager> projectManager();
    std::shared_ptr<Basket> basket() override;
    std::shared_ptr<FavoriteList> favoriteList();
    // The shopping lists, orders, addresses and payment methods.
    std::shared_ptr<UserLists> userLists();

    // ---- Store preparation, reset and credentials
    // Where the start-up goes after the stores were prepared.
    enum PrepareResult : int { kStoresUsable = 1, kSyncNeeded = 2, kFirstStart = 3 };
    static constexpr uint32_t kSerializationVersionMajor = 2;
    static constexpr uint32_t kSerializationVersionMinor = 170;
    // Moves stores left in the documents directory, honours a reset request, checks the stored format and sync
    // protocol, carries remembered credentials over from older user records when the stores are rebuilt, and
    // answers where the start-up goes next (see the decision table in the implementation). Main thread, once
    // per start of the interface.
    int prepareResourceAccess();
    // Wipes and rebuilds the stores: the engine is shut down completely first (its threads joined, its files
    // closed), then the store directories are deleted (the documents directory's "resources" only with the
    // flag), "reset" and the expiry dates cleared, the pre-seeded data copied, a new resource access made over
    // the same binding (so the basket and the favourites write to the new engine), the current shop's domains
    // registered again, and the users and lists reloaded.
    void resetResourceAccess(bool alsoDocumentResources);
    void migrateStorageFromDocumentsToCachesDirectory();
    // Creates the destination's parent directories, then moves; errors are ignored.
    static void createPathAndMoveDirTo(const std::string& destination, const std::string& source);
    // Copies "AppData.bundle" of the bundle into the caches directory when its "idx", "resources" and "sync"
    // are each missing or empty.
    void copyAppDataBundle();
    // True when nothing is at the path, or an empty directory that lists without error.
    static bool isDirectoryMissingOrEmptyAtPath(const std::string& path);
    // The stored versions, 0xFFFFFFFF when absent.
    static uint32_t serializationVersionMajor();
    static uint32_t serializationVersionMinor();
    static void updateSerializationVersion();
    // The catalogue has expired: the shop configures "secondsUntilSyncExpires" and "syncExpirationDate" is
    // absent or past. Without that setting the catalogue never expires.
    bool isSyncExpired();
    // After a successful sync: now plus "secondsUntilSyncExpires" as "syncExpirationDate"; without the setting
    // the key is removed (no expiry).
    void updateSyncExpirationDate();
    bool cancelSynchronization() const { return cancelSynchronization_; }
    void setCancelSynchronization(bool cancelled) { cancelSynchronization_ = cancelled; }
    // A reset request made outside shows the reset alert; otherwise an expired catalogue starts the sync flow.
    void applicationWillEnterForeground();
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    // After the reset alert: the interface is started again, and its start-up finds "reset" and wipes the stores
    // (the process goes on; nothing is thrown).
    void resetOnStart();
    const std::shared_ptr<platform::UIAlertView>& exitAlertView() const { return exitAlertView_; }

    // The remembered login, kept as the key-chain items "username" and "password" (the password only while
    // remember-password is on).
    std::optional<std::string> username();
    void setUsername(std::optional<std::string> username);
    std::optional<std::string> password();
    void setPassword(std::optional<std::string> password);
    bool rememberPassword();
    void setRememberPassword(bool remember);
    // A user name and a password are held and neither is empty.
    bool loggedIn();
    // The user name last typed at login, for 300 seconds.
    void setLastUsername(std::optional<std::string> username);
    std::optional<std::string> lastUsername() const;
    // Records a login with remember-password on.
    void didLoginUsername(const std::optional<std::string>& username, const std::optional<std::string>& password);

    // ---- Shop and language
    // Replaces the selectable shops of the shop configuration model (tests).
    void setSelectableShops(std::function<std::optional<Shop>(uint32_t shopId)> source) { selectableShops_ = std::move(source); }
    // Language of a selectable shop (the selected shop stays); nothing for an unknown shop.
    void setLanguageWithShopId(uint32_t shopId);
    // Shop switch: language, configuration and selected shop; the locale identifier "language_COUNTRY".
    void setSelectedShopId(uint32_t shopId);
    // After a successful sync of `shopId`: a sync of another shop than the selected one logs the user out
    // (unless the shop flag "doNotLogoutAfterShopIdChange" is set; never when no shop was selected), the
    // synced shop becomes the selected one, and the shop record is loaded again.
    void syncDidFinishSuccessfullyWithShopId(uint32_t shopId);
    // Loads the shop record again; the old one stays when the load gives nothing.
    void updateRShop();
    // Records a logout: the remembered login is cleared, the local and the remote user are told, the lists
    // are cleared and the basket emptied.
    void didLogout();
    // "de" and "ch" give "de_CH"; without a country the language alone.
    static std::string localeIdentifierForShop(const Shop& shop);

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
    void initResourceAccess();
    // The stored user from the resource access, else a new one; kept.
    void loadLUser();
    std::optional<Shop> selectableShop(uint32_t shopId);
    void updateLoggedIn();
    void step(std::string name) { launchSteps_.push_back(std::move(name)); }

    platform::URLNavigator* navigator_;
    std::vector<std::string> launchSteps_;
    std::shared_ptr<platform::UIWindow> window_;
    std::shared_ptr<platform::UIView> backgroundView_;
    std::function<std::optional<Shop>(uint32_t)> selectableShops_;

    // Guarded by mutex_ (ModelServices answers from any thread).
    std::recursive_mutex mutex_;
    std::shared_ptr<ResourceAccess> ra_;
    std::shared_ptr<config::ZDRShopConfig> config_;
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig_;
    std::shared_ptr<User> lUser_;
    std::shared_ptr<RUser> rUser_;
    std::shared_ptr<const RShop> rshop_;
    std::future<void> rUserLoad_;  // the one remote-user load in flight
    bool resetting_ = false;  // the stores are being rebuilt
    std::shared_ptr<ShopConfigurationModel> shopConfigurationModel_;
    std::shared_ptr<config::ProjectManager> projectManager_;
    // Follows the engine across resets; the basket and the favourites hold it.
    std::shared_ptr<ResourceManagerBinding> binding_;
    std::shared_ptr<Basket> basket_;
    std::shared_ptr<FavoriteList> favoriteList_;
    std::shared_ptr<UserLists> userLists_;

    // Main thread only.
    std::optional<std::string> username_, password_;
    bool rememberPassword_ = false;
    bool loggedIn_ = false;
    bool rememberPasswordRead_ = false;
    bool loggedInRead_ = false;
    bool cancelSynchronization_ = false;
    std::optional<std::string> lastUsername_;
    double lastUsernameTime_ = 0;
    std::shared_ptr<platform::UIAlertView> exitAlertView_;

    std::shared_ptr<ShopNavigator> shopNavigator_;
};
