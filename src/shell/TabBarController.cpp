/*
 * Builds the shop's tabs from a configured list of names and keeps track of where on the screen
 * the basket and account buttons lie. viewDidLoad splits the string, maps the names to URLs
 * together with the two tab positions, and hands the URLs to the platform's tab controller. The
 * stored positions are later matched with the bar's buttons from left to right, and the resulting
 * points go to the application delegate. That computation runs after an appearance and on
 * orientation changes, so it reads the layout as it is at that moment.
 */
#include "shell/TabBarController.h"
#include <algorithm>
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/StartSteps.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/ShopNavigator.h"
#include "toolkit/ZDRViewAdditions.h"

using platform::CGPoint;
using platform::UIInterfaceOrientation;

namespace {

// Holds a function instead of a finished string, so a tab's URL is asked for only when its name is
// accepted.
struct PlatformTabName {
    const char* name;
    std::string (*url)();
};

// The order here has no effect on the bar, which follows the configured names. Lookup compares
// whole names, including case, so "Shop" or " shop" does not match.
const PlatformTabName kPlatformTabNames[] = {
    {"shop", &ShopNavigator::shopTabURLPath},           {"stores", &ShopNavigator::storesTabURLPath},
    {"search", &ShopNavigator::searchTabURLPath},       {"favorites", &ShopNavigator::favoritesTabURLPath},
    {"basket", &ShopNavigator::basketTabURLPath},       {"suppliers", &ShopNavigator::suppliersTabURLPath},
    {"info", &ShopNavigator::infoTabURLPath},           {"gallery", &ShopNavigator::galleryTabURLPath},
    {"video", &ShopNavigator::videoTabURLPath},         {"account", &ShopNavigator::accountTabURLPath},
    {"dashboard", &ShopNavigator::dashboardTabURLPath},
};

}  // namespace

TabBarController::TabBarController() = default;

TabBarController::~TabBarController() {
    // viewDidAppear posts its delayed update with this same pointer, which is the key for dropping
    // an update that is still waiting.
    platform::MainLoop::cancelDelayed(this);
}

std::vector<std::string> TabBarController::splitNames(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        // The piece after the last comma is stored before the loop ends, so "shop,,basket" gives
        // "shop", "" and "basket", and an empty text gives one empty piece.
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

// A name given again makes no second tab: the tabs of one name would share one screen (the basket, the search and the
// favourites are one screen each for the whole application), which a second tab takes from the first, so the first
// would show it without its title and its buttons (the basket without the way to the checkout). The first place
// of the name is the tab's, and the one the basket and account fly to. A piece that names no tab (a misspelt name,
// a blank after a comma) is left out as well; both are named in the log.
TabBarController::Tabs TabBarController::tabURLsWithTabs(const std::vector<std::string>& names) {
    Tabs tabs;
    std::vector<std::string> taken;
    // Counts accepted names only. For "shop,foo,basket,shop,account" the unknown "foo" and the
    // second "shop" take no position, so basket is 1 and account is 2.
    uint32_t position = 0;
    for (const auto& name : names) {
        auto it = std::find_if(std::begin(kPlatformTabNames), std::end(kPlatformTabNames), [&](const PlatformTabName& t) { return name == t.name; });
        if (it == std::end(kPlatformTabNames)) {
            if (!name.empty()) SC_LOG_WNG("tabs: \"" + name + "\" names no tab; left out");
            continue;
        }
        if (std::find(taken.begin(), taken.end(), name) != taken.end()) {
            SC_LOG_WNG("tabs: \"" + name + "\" given again; the tab stays at its first place");
            continue;
        }
        taken.push_back(name);
        if (name == "basket") tabs.basketTab = position;
        if (name == "account") tabs.accountTab = position;
        tabs.urls.push_back(it->url());
        ++position;
    }
    return tabs;
}

void TabBarController::noteStandardTabs(const std::string& text) {
    SC_LOG_WNG("tabs: \"" + text + "\" gives no tab; the standard tabs are shown");
}

platform::URLNavigator& TabBarController::applicationNavigator() {
    // The delegate's navigator comes first; the shared one serves as long as there is no delegate.
    if (auto delegate = AppDelegate::shared()) return delegate->navigator();
    return platform::URLNavigator::shared();
}

void TabBarController::storeAnimationEndPoints(CGPoint basket, CGPoint account) {
    auto delegate = AppDelegate::shared();
    if (!delegate) return;
    delegate->navigation().setBasketAnimationEndPoint(basket);
    delegate->navigation().setAccountAnimationEndPoint(account);
}

// Turns a point on the bar into a point of the unrotated screen. With bounds of 320 by 480, x =
// 100 and h = 24 the result is (100, 456) in portrait, (220, 24) upside down, (24, 100) in
// landscape right and (296, 380) in landscape left. An orientation outside these four gives the
// origin.
CGPoint TabBarController::endPointForOrientation(UIInterfaceOrientation orientation, double x, double h) {
    platform::CGRect screen = platform::UIScreen::mainScreen()->bounds();
    double W = screen.size.width, H = screen.size.height;
    switch (orientation) {
        case UIInterfaceOrientation::Portrait: return {x, H - h};
        case UIInterfaceOrientation::PortraitUpsideDown: return {W - x, h};
        case UIInterfaceOrientation::LandscapeRight: return {h, x};
        case UIInterfaceOrientation::LandscapeLeft: return {W - h, H - x};
        default: return {0, 0};
    }
}

void TabBarController::viewDidLoad() {
    SC_ASSERT_MAIN_THREAD();
    UITabBarController::viewDidLoad();
    // The callback holds a bare this, so it must not run after the controller is gone; the
    // subscription is therefore tied to the controller as a member.
    orientationObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::UIDeviceOrientationDidChangeNotification, nullptr,
        [this](const platform::Notification&) { updateBasketAnimationEndPoint(); });
    setDelegate(std::dynamic_pointer_cast<TabBarController>(selfPtr()));
    auto services = ModelServices::shared();
    auto config = services ? services->config() : nullptr;
    std::string names = config ? config->getString(config::kScopeShop, "tabs") : config::ZDRShopConfig::kDefaultString;
    Tabs tabs = tabURLsWithTabs(splitNames(names));
    // Tested after parsing, not on the raw string, so a text such as "foo,," also leads to the
    // standard tabs.
    if (tabs.urls.empty()) {
        noteStandardTabs(names);
        tabs = tabURLsWithTabs(splitNames(kStandardTabs));
    }
    // Both positions come from the same parse as the URLs and must change along with them. For the
    // standard tabs basket is 2 and account is 4.
    basketTab_ = tabs.basketTab;
    accountTab_ = tabs.accountTab;
    // A navigator set through setNavigator counts only if it was set before the view loads, as it
    // is read here.
    setTabURLs(tabs.urls, navigator_ ? navigator_ : &applicationNavigator());
    view()->setBackgroundColor(platform::UIColor::whiteColor());
    platform::noteStartStep("tabs built");
}

void TabBarController::viewWillAppear(bool animated) {
    UITabBarController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, false);
    auto root = view();
    auto bar = tabBar();
    auto content = transitionView();
    ZDRAdditions::setBottom(*bar, ZDRAdditions::height(*root));
    // The content gets what the bar leaves: a root 480 high with a bar of 49 leaves 431.
    ZDRAdditions::setHeight(*content, ZDRAdditions::height(*root) - ZDRAdditions::height(*bar));
}

void TabBarController::viewDidAppear(bool animated) {
    UITabBarController::viewDidAppear(animated);
    // The waiting task refers to the controller weakly, so the delay does not keep a closed
    // controller alive.
    std::weak_ptr<TabBarController> weakSelf = std::dynamic_pointer_cast<TabBarController>(selfPtr());
    platform::MainLoop::postDelayed(weakSelf, [](TabBarController& self) { self.updateBasketAnimationEndPoint(); },
                                    platform::Clock::fromSeconds(kEndPointDelay), this);
}

std::pair<CGPoint, CGPoint> TabBarController::animationEndPoints() {
    SC_ASSERT_MAIN_THREAD();
    auto bar = tabBar();
    // The count ends as the smallest of the tab items, kMaxButtons and the buttons really present,
    // which keeps the indexes below inside the vector.
    size_t count = std::min<size_t>(static_cast<uint8_t>(bar->items().size()), kMaxButtons);
    std::vector<std::shared_ptr<platform::UIView>> buttons(bar->buttons().begin(), bar->buttons().end());
    count = std::min(count, buttons.size());
    // No button to fly to: the end points rest at the origin.
    if (count == 0) return {CGPoint{0, 0}, CGPoint{0, 0}};
    // Sorted by left edge because a tab position means a place on the bar, and the order of the
    // button list need not be the order on the screen. The vector is a copy, so the bar's own list
    // stays untouched.
    std::sort(buttons.begin(), buttons.end(),
              [](const auto& a, const auto& b) { return ZDRAdditions::left(*a) < ZDRAdditions::left(*b); });
    // With five buttons a basket at position 6 becomes index 4, the last button. The zero check
    // above must come first, as count - 1 would wrap around.
    size_t basket = std::min<size_t>(basketTab_, count - 1);
    size_t account = std::min<size_t>(accountTab_, count - 1);
    // Half the bar's height is the distance of a button's centre from the bottom edge, taking the
    // buttons as centred in a bar that sits on that edge.
    double h = ZDRAdditions::height(*bar) / 2;
    UIInterfaceOrientation orientation = interfaceOrientation();
    return {endPointForOrientation(orientation, ZDRAdditions::centerX(*buttons[basket]), h),
            endPointForOrientation(orientation, ZDRAdditions::centerX(*buttons[account]), h)};
}

void TabBarController::updateBasketAnimationEndPoint() {
    SC_ASSERT_MAIN_THREAD();
    auto points = animationEndPoints();
    storeAnimationEndPoints(points.first, points.second);
}
