#pragma once
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "config/ConfigHost.h"
#include "model/ModelServices.h"
#include "model/Shop.h"
#include "platform/Object.h"
#include "platform/ui/URLNavigator.h"

namespace platform {
class UIView;
class UIWindow;
}  // namespace platform
class ShopNavigator;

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
// Services that later subsystems provide (the basket, the selectable shops, the remote user's record class)
// answer null until they exist; the model treats that as "nothing there".
//
// Main thread, except the ModelServices calls (any thread: the objects they answer are made under a lock) and
// the remote user's background load.
class AppDelegate : public platform::Object,
                    public ModelServices,
                    public config::ConfigHost,
                    public platform::URLNavigatorRootContainer,
                    public platform::URLNavigatorDelegate {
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
    // Fly-to-tab end points: screen points where the add-to-basket and save-to-account animations end; the
    // tab bars keep them current.
    platform::CGPoint basketAnimationEndPoint() const { return basketAnimationEndPoint_; }
    void setBasketAnimationEndPoint(platform::CGPoint point) { basketAnimationEndPoint_ = point; }
    platform::CGPoint accountAnimationEndPoint() const { return accountAnimationEndPoint_; }
    void setAccountAnimationEndPoint(platform::CGPoint point) { accountAnimationEndPoint_ = point; }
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
    // Loads the remote user on the calling thread and keeps it.
    void loadRUser();
    // Releases the router (made again on next use).
    void didReceiveMemoryWarning();

    // ---- Shop and language
    // The selectable shops (the shop configurations model sets the source; none until it does).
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
    // Records a logout in the local user (the stored credentials and the lists are not part of this class
    // yet).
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

private:
    void initResourceAccess();
    void step(std::string name) { launchSteps_.push_back(std::move(name)); }

    platform::URLNavigator* navigator_;
    std::vector<std::string> launchSteps_;
    platform::CGPoint basketAnimationEndPoint_;
    platform::CGPoint accountAnimationEndPoint_;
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

    std::shared_ptr<ShopNavigator> shopNavigator_;
};
