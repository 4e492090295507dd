// The main tab bar controllers (the platform's and the drawn one) built from the shop's "tabs" and
// "hiddenTabs", their fly-to-tab end points, and the catalogue tab's navigation controller.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "ShellTestSupport.h"
#include "SyncFlowTestSupport.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UITabBarController.h"
#include "shell/SyncViewControllerTabPlaceholder.h"
#include "model/AggregateDepartment.h"
#include "platform/Bundle.h"
#include "platform/ui/UIImage.h"
#include "model/RDepartment.h"
#include "platform/RunLoop.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "shell/CustomizableTabBarController.h"
#include "shell/ShopNavigationController.h"
#include "shell/ShopNavigator.h"
#include "shell/TabBarController.h"
#include "toolkit/ToolkitClasses.h"
#include "toolkit/ZDRColorAdditions.h"

using namespace platform;
using shelltest::RecordingScreen;
using shelltest::ScopedScreens;

namespace {

// Every tab root URL of both controllers, each to a recording screen of its own class.
const std::vector<std::pair<std::string, std::string>> kTabScreens{
    {"shop", "TabsShop"},         {"stores/top", "TabsStores"},   {"search", "TabsSearch"},
    {"favorites", "TabsFavorites"}, {"basket/detail", "TabsBasket"}, {"suppliers", "TabsSuppliers"},
    {"info/overview", "TabsInfo"}, {"gallery", "TabsGallery"},   {"video", "TabsVideo"},
    {"account/overview", "TabsAccount"}, {"sync/tab", "TabsSync"},
};

class TabBarControllersTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(phoneProfile(false));
        UIScreen::mainScreen()->reset();
        registerToolkitClasses();
        window->makeKeyAndVisible();
        navigator.setWindow(window);
        // "dashboard" stays without a screen.
        for (const auto& [path, screen] : kTabScreens) navigator.urlMap().fromShared("shop://" + path, screen);
    }
    void TearDown() override {
        navigator.removeAllViewControllers();
        window->setRootViewController(nullptr);
        RunLoop::main()->runPending();
        DeviceProfile::resetCurrent();
        UIScreen::mainScreen()->reset();
    }
    void configure(const std::string& body) {
        shop->write("tabs" + std::to_string(++configs), "<info><string name=\"URLscheme\" value=\"shop\"/></info>" + body);
    }
    static std::string entry(const char* name, const char* value) {
        return std::string("<string name=\"") + name + "\" value=\"" + value + "\"/>";
    }
    // The URL paths the tabs' screens were made for, in order.
    static std::vector<std::string> screens(const std::vector<std::shared_ptr<UIViewController>>& tabs) {
        std::vector<std::string> out;
        for (auto& tab : tabs) {
            auto shown = tab;
            if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(tab)) shown = navigation->topViewController();
            auto screen = std::dynamic_pointer_cast<RecordingScreen>(shown);
            out.push_back(screen ? screen->madeWith.substr(screen->madeWith.find("//") + 2) : "none");
        }
        return out;
    }
    std::shared_ptr<TabBarController> platformTabs() {
        auto controller = std::make_shared<TabBarController>();
        controller->setNavigator(&navigator);
        window->setRootViewController(controller);
        return controller;
    }
    std::shared_ptr<CustomizableTabBarController> drawnTabs() {
        auto controller = std::make_shared<CustomizableTabBarController>();
        controller->setNavigator(&navigator);
        controller->initWithNavigatorURL("shop://tabBar", {});
        window->setRootViewController(controller);
        return controller;
    }

    ScopedFixedTextMetric metric;
    std::shared_ptr<shelltest::ConfiguredShop> shop = std::make_shared<shelltest::ConfiguredShop>();
    shelltest::ScopedShop services{shop};
    ScopedScreens screenClasses{[] {
        std::vector<std::string> names;
        for (const auto& entry : kTabScreens) names.push_back(entry.second);
        return names;
    }()};
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    URLNavigator navigator;
    int configs = 0;
};

struct TabsCase {
    const char* tabs;  // null: no "tabs" entry
    std::vector<std::string> screens;  // URL paths
    uint32_t basketTab, accountTab;
};

TEST_F(TabBarControllersTest, PlatformTabsFollowTheConfiguredNames) {
    const std::vector<TabsCase> cases{
        // Settings that give no tab (unreadable, or naming none) get the standard tabs, never an empty screen.
        {nullptr, {"shop", "search", "basket/detail", "favorites", "account/overview"}, 2, 4},
        {"x,,y", {"shop", "search", "basket/detail", "favorites", "account/overview"}, 2, 4},
        {"shop,search,basket,account", {"shop", "search", "basket/detail", "account/overview"}, 2, 3},
        {"shop, search", {"shop"}, 0, 0},
        {"shop,,basket", {"shop", "basket/detail"}, 1, 0},
        // A name given again makes no second tab: both would hold the one basket screen, which the second takes
        // from the first (the first then showing it without its title and checkout button).
        {"basket,shop,basket", {"basket/detail", "shop"}, 0, 0},
        {"shop,account,search,account,basket", {"shop", "account/overview", "search", "basket/detail"}, 3, 1},
        // A recognised name without a screen gives no tab but keeps its counted position.
        {"shop,dashboard,basket", {"shop", "basket/detail"}, 2, 0},
        // "myshop" and "sync" are names of the drawn bar only.
        {"myshop,sync,favorites", {"favorites"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs ? c.tabs : "(absent)");
        configure(c.tabs ? entry("tabs", c.tabs) : "");
        auto controller = platformTabs();
        EXPECT_EQ(screens(controller->viewControllers()), c.screens);
        // Every tab holds its own screen.
        for (const auto& tab : controller->viewControllers()) {
            auto navigation = std::dynamic_pointer_cast<platform::UINavigationController>(tab);
            if (!navigation) continue;
            for (const auto& screen : navigation->viewControllers()) {
                EXPECT_EQ(screen->parentViewController(), tab);
            }
        }
        EXPECT_EQ(controller->basketTab(), c.basketTab);
        EXPECT_EQ(controller->accountTab(), c.accountTab);
        EXPECT_EQ(controller->delegate(), controller);
        navigator.removeAllViewControllers();
    }
}

TEST_F(TabBarControllersTest, PlatformEndPointsAreTheButtonCentres) {
    struct Case {
        const char* tabs;
        CGPoint basket, account;
    };
    // 320 points share the buttons; the bar's centre line lies 24.5 points above the bottom of the 480-point
    // screen.
    const std::vector<Case> cases{
        {"shop,search,basket,account", {200, 455.5}, {280, 455.5}},
        // No basket: the first button.
        {"shop,search,account", {320.0 / 6, 455.5}, {320.0 * 5 / 6, 455.5}},
        // Seven tabs, the basket last: the "More" button.
        {"shop,stores,search,favorites,suppliers,info,basket", {288, 455.5}, {32, 455.5}},
        // No button at all.
        {"dashboard", {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        configure(entry("tabs", c.tabs));
        auto controller = platformTabs();
        auto points = controller->animationEndPoints();
        EXPECT_DOUBLE_EQ(points.first.x, c.basket.x);
        EXPECT_DOUBLE_EQ(points.first.y, c.basket.y);
        EXPECT_DOUBLE_EQ(points.second.x, c.account.x);
        EXPECT_DOUBLE_EQ(points.second.y, c.account.y);
        // Every tab may be chosen again, the selected one too.
        for (auto& tab : controller->viewControllers())
            EXPECT_TRUE(controller->tabBarControllerShouldSelectViewController(*controller, tab));
        navigator.removeAllViewControllers();
    }
}

TEST_F(TabBarControllersTest, EndPointsTurnWithTheInterface) {
    struct Case {
        UIInterfaceOrientation orientation;
        CGPoint point;
    };
    const std::vector<Case> cases{
        {UIInterfaceOrientation::Portrait, {200, 455.5}},          {UIInterfaceOrientation::PortraitUpsideDown, {120, 24.5}},
        {UIInterfaceOrientation::LandscapeRight, {24.5, 200}},     {UIInterfaceOrientation::LandscapeLeft, {295.5, 280}},
        {UIInterfaceOrientation::Unknown, {0, 0}},
    };
    for (const auto& c : cases) {
        CGPoint p = TabBarController::endPointForOrientation(c.orientation, 200, 24.5);
        EXPECT_EQ(p, c.point) << int(c.orientation);
    }
}

struct HiddenCase {
    const char* tabs;
    const char* hidden;  // null: no "hiddenTabs" entry
    std::vector<uint32_t> hiddenIndexes;
    size_t tabCount, visible;
    uint32_t basketTab, accountTab;
};

TEST_F(TabBarControllersTest, DrawnTabsHideConfiguredTabs) {
    const std::vector<HiddenCase> cases{
        {"shop,search,basket,account", "search", {1}, 4, 3, 2, 3},
        {"shop,search,basket,account", nullptr, {CustomizableTabBarController::kNotATab}, 4, 4, 2, 3},
        // A hidden name is found among the bar's tabs: a piece the bar does not know, or a tab whose screen
        // cannot be made ("dashboard"), shifts no position, so neither hides the tab after the one named.
        {"x,shop,basket", "basket", {1}, 2, 1, 1, 0},
        {"x,shop,basket,account", "basket", {1}, 3, 2, 1, 2},
        {"shop,dashboard,basket,account", "basket", {1}, 3, 2, 2, 3},
        {"shop,search,basket,account", "basket,x", {2, CustomizableTabBarController::kNotATab}, 4, 3, 2, 3},
        {"myshop,sync,promotion", nullptr, {CustomizableTabBarController::kNotATab}, 3, 3, 0, 0},
        {"shop,basket", "shop,basket", {0, 1}, 2, 0, 1, 0},
        {"favorites,shop", nullptr, {CustomizableTabBarController::kNotATab}, 1, 1, 0, 0},
        // No tab named: the standard tabs the drawn bar knows (it has no favourites), hidden names applying to them.
        {"x", "search", {1}, 4, 3, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tabs) + " / " + (c.hidden ? c.hidden : "(absent)"));
        configure(entry("tabs", c.tabs) + (c.hidden ? entry("hiddenTabs", c.hidden) : ""));
        auto controller = drawnTabs();
        auto bar = controller->tabBar();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->hiddenTabIndexes(), c.hiddenIndexes);
        EXPECT_EQ(controller->viewControllers().size(), c.tabCount);
        EXPECT_EQ(bar->tabs().size(), c.tabCount);
        EXPECT_EQ(bar->visibleTabCount(), c.visible);
        EXPECT_EQ(controller->basketTab(), c.basketTab);
        EXPECT_EQ(controller->accountTab(), c.accountTab);
        navigator.removeAllViewControllers();
    }
}

TEST_F(TabBarControllersTest, DrawnBarLooksFromTheConfiguration) {
    configure(entry("tabs", "shop,basket") + "<boolean name=\"showTabBarArrow\" value=\"true\"/>" +
              "<color name=\"navigationTint\" red=\"200\" green=\"20\" blue=\"20\"/>");
    auto controller = drawnTabs();
    // The arrow is off whatever the configuration says; the bar is 49 points high.
    EXPECT_FALSE(controller->showArrow());
    EXPECT_DOUBLE_EQ(controller->tabBar()->frame().size.height, 49);
    EXPECT_NEAR(ZDRAdditions::red(*controller->tintColor()), 200 / 255.0, 1e-6);
    // "showTabSelection" absent: the tabs draw their plate.
    for (auto& tab : controller->tabBar()->tabs()) EXPECT_TRUE(tab->showSelected());
    navigator.removeAllViewControllers();

    configure(entry("tabs", "shop,basket") + "<boolean name=\"showTabSelection\" value=\"false\"/>");
    controller = drawnTabs();
    for (auto& tab : controller->tabBar()->tabs()) EXPECT_FALSE(tab->showSelected());
    EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));
}

TEST_F(TabBarControllersTest, DrawnEndPoints) {
    struct Case {
        const char* tabs;
        const char* hidden;
        CGPoint basket, account;
    };
    const double third = 320.0 / 3;
    const std::vector<Case> cases{
        // Three visible tabs: the basket flies to its own slot, the second, not to the account tab after it.
        {"shop,search,basket,account", "search", {third * 1.5, 458}, {third * 2.5, 458}},
        {"x,shop,dashboard,search,account,basket", "search", {third * 2.5, 458}, {third * 1.5, 458}},
        {"shop,basket,account", "", {third * 1.5, 458}, {third * 2.5, 458}},
        // Seven shown tabs share the bar (the drawn bar has no "more" tab): the basket is the third of seven.
        {"shop,search,basket,info,gallery,video,account", "", {320.0 / 7 * 2.5, 458}, {320.0 / 7 * 6.5, 458}},
        // A position beyond the visible tabs ends on the last one.
        {"shop,search,info,basket", "search,info", {240, 458}, {80, 458}},
        // No visible tab: nothing to divide by.
        {"shop,basket", "shop,basket", {0, 0}, {0, 0}},
        {"dashboard", "", {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tabs) + " / " + c.hidden);
        configure(entry("tabs", c.tabs) + entry("hiddenTabs", c.hidden));
        auto controller = drawnTabs();
        auto points = controller->animationEndPoints();
        EXPECT_NEAR(points.first.x, c.basket.x, 1e-9);
        EXPECT_NEAR(points.first.y, c.basket.y, 1e-9);
        EXPECT_NEAR(points.second.x, c.account.x, 1e-9);
        EXPECT_NEAR(points.second.y, c.account.y, 1e-9);
        navigator.removeAllViewControllers();
    }
}

// ---- The catalogue tab

TEST_F(TabBarControllersTest, ShopTabPushesTheRootDepartmentOnce) {
    configure("<catalog><string name=\"tabTitle\" value=\"Catalogue\"/></catalog>");
    ScopedScreens department({"DepartmentTableController"});
    auto router = std::make_shared<ShopNavigator>(&navigator);
    auto shopTab = std::make_shared<ShopNavigationController>();
    shopTab->initWithNavigatorURL("shop://shop", {});
    shopTab->setRouter(router);
    ASSERT_TRUE(shopTab->zdrTabBarItem());
    EXPECT_EQ(shopTab->zdrTabBarItem()->title(), "Catalogue");
    EXPECT_EQ(shopTab->tabBarItem()->title(), "Catalogue");

    // Without a root department record nothing is pushed.
    window->setRootViewController(shopTab);
    EXPECT_TRUE(shopTab->viewControllers().empty());

    // The record arrives: the router's screen for its style is pushed, once.
    auto root = AggregateDepartment::makeWithDepartmentId(1, std::make_shared<RDepartment>("Root", std::vector<uint32_t>{}));
    shopTab->setRootDepartment(root);
    shopTab->updatedDepartment(root->department(), *root);
    RunLoop::main()->runPending();
    ASSERT_EQ(shopTab->viewControllers().size(), 1u);
    auto screen = std::dynamic_pointer_cast<RecordingScreen>(shopTab->viewControllers()[0]);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->madeWith, "initWithDepartment:query:");
    ASSERT_TRUE(screen->query["department"].isObject());
    shopTab->pushRootDepartmentIfNeccessary();
    EXPECT_EQ(shopTab->viewControllers().size(), 1u);
    // An update of another aggregate is not ours.
    auto other = AggregateDepartment::makeWithDepartmentId(2, std::make_shared<RDepartment>("Other", std::vector<uint32_t>{}));
    shopTab->updatedDepartment(other->department(), *other);
    RunLoop::main()->runPending();
    EXPECT_EQ(shopTab->viewControllers().size(), 1u);

    // A screen opened on the tab before the record came (an article from outside as the main screens opened)
    // stays on top, the catalogue goes beneath it: it was left as the tab's root, with no way to the catalogue.
    auto early = std::make_shared<ShopNavigationController>();
    early->initWithNavigatorURL("shop://shop", {});
    early->setRouter(router);
    window->setRootViewController(early);
    auto article = std::make_shared<UIViewController>();
    early->pushViewController(article, false);
    early->setRootDepartment(root);
    early->updatedDepartment(root->department(), *root);
    RunLoop::main()->runPending();
    ASSERT_EQ(early->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<RecordingScreen>(early->viewControllers()[0]));
    EXPECT_EQ(early->viewControllers()[1], article);
    early->pushRootDepartmentIfNeccessary();
    EXPECT_EQ(early->viewControllers().size(), 2u);
}

}  // namespace

namespace {

TEST_F(TabBarControllersTest, ShopTabIconsFromTheConfiguration) {
    Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    configure("");
    EXPECT_EQ(ShopNavigationController::iconImageName(), "tabbar_shop.pdf");
    // A PDF is drawn at 35 by 35 points.
    configure(entry("catalogTabIcon", "icon_basket.pdf"));
    auto icon = ShopNavigationController::tabIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), (CGSize{35, 35}));
    // Without the state strings the selected and normal icons are the icon itself.
    ASSERT_TRUE(ShopNavigationController::tabIconOn());
    EXPECT_EQ(ShopNavigationController::tabIconOn()->size(), icon->size());
    // With the state strings the icon name is a format: "shop%@" with ".png" names "shop.png".
    configure(entry("catalogTabIcon", "shop%@") + entry("controlStateNormal", ".png") +
              entry("controlStateSelected", "-missing.png"));
    EXPECT_FALSE(ShopNavigationController::tabIcon());
    auto normal = ShopNavigationController::tabIconOff();
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->size(), UIImage::imageNamed("shop.png")->size());
    EXPECT_FALSE(ShopNavigationController::tabIconOn());
    // A name set empty is a name, as for the department screens: no icon, not the default one.
    configure(entry("catalogTabIcon", ""));
    EXPECT_EQ(ShopNavigationController::iconImageName(), "");
    EXPECT_FALSE(ShopNavigationController::tabIcon());
    Bundle::setMainBundlePath("");
}

// The sync tab: choosing it switches back to the first tab and then starts the sync flow (type 6), in the
// drawn tab bar (where the tab is built now) and in the platform's.
TEST_F(TabBarControllersTest, TheSyncTabSwitchesToTheFirstTabAndStartsASync) {
    synctest::ScopedFlow flow;
    flow.flow->state_ = kNoShopId;  // no flow runs
    ClassRegistry::shared().add<SyncViewControllerTabPlaceholder>("SyncViewControllerTabPlaceholder", "UIViewController");
    navigator.urlMap().removeURL("shop://sync/tab");
    navigator.urlMap().fromShared("shop://sync/tab", "SyncViewControllerTabPlaceholder");

    configure(entry("tabs", "shop,sync"));
    auto drawn = drawnTabs();
    RunLoop::main()->runPending();
    ASSERT_EQ(drawn->viewControllers().size(), 2u);
    ASSERT_EQ(drawn->tabBar()->tabs().size(), 2u);
    EXPECT_EQ(drawn->tabBar()->tabs()[1]->title(), ZDRLocalizedString("sync"));
    auto placeholder = std::dynamic_pointer_cast<SyncViewControllerTabPlaceholder>(
        std::dynamic_pointer_cast<UINavigationController>(drawn->viewControllers()[1])->topViewController());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(drawn->selectedIndex(), 0u);
    drawn->tabBarDidSelectTabAtIndex(*drawn->tabBar(), 1);
    RunLoop::main()->runPending();
    EXPECT_EQ(drawn->selectedIndex(), 0u);
    EXPECT_FALSE(placeholder->readyForSync());
    EXPECT_EQ(flow.flow->moves, (std::vector<std::string>{"start 6"}));
    navigator.removeAllViewControllers();
    window->setRootViewController(nullptr);

    // With the first tab hidden, the start and the sync tab both choose the first tab the bar shows.
    flow.flow->state_ = kNoShopId;
    flow.flow->moves.clear();
    configure(entry("tabs", "shop,search,sync") + entry("hiddenTabs", "shop"));
    drawn = drawnTabs();
    RunLoop::main()->runPending();
    EXPECT_EQ(drawn->selectedIndex(), 1u);
    drawn->tabBarDidSelectTabAtIndex(*drawn->tabBar(), 2);
    RunLoop::main()->runPending();
    EXPECT_EQ(drawn->selectedIndex(), 1u);
    EXPECT_EQ(drawn->tabBar()->selectedTab(), drawn->tabBar()->tabs()[1]);
    EXPECT_EQ(flow.flow->moves, (std::vector<std::string>{"start 6"}));
    navigator.removeAllViewControllers();
    window->setRootViewController(nullptr);

    flow.flow->state_ = kNoShopId;
    flow.flow->moves.clear();
    auto platformTabs = std::make_shared<UITabBarController>();
    auto first = std::make_shared<UIViewController>();
    auto sync = std::make_shared<SyncViewControllerTabPlaceholder>();
    sync->initWithNavigatorURL("shop://sync/tab", {});
    platformTabs->setViewControllers({first, UINavigationController::withRoot(sync)});
    window->setRootViewController(platformTabs);
    RunLoop::main()->runPending();
    platformTabs->setSelectedIndex(1);
    RunLoop::main()->runPending();
    EXPECT_EQ(platformTabs->selectedIndex(), 0);
    EXPECT_EQ(flow.flow->moves, (std::vector<std::string>{"start 6"}));
    window->setRootViewController(nullptr);
    ClassRegistry::shared().unregisterClass("SyncViewControllerTabPlaceholder");
}

}  // namespace
