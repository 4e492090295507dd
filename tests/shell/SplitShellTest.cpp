#include <gtest/gtest.h>
#include "ShellTestSupport.h"
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "platform/DeviceProfile.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "shell/AggregateRoutes.h"
#include "shell/ShopNavigator.h"
#include "shell/ShopSplitController.h"
#include "shell/ZDRNavigationBar.h"

using namespace platform;
using shelltest::RecordingScreen;
using shelltest::ScopedScreens;

namespace {

// A tablet with the router's map in the application's navigator and screens that note how they were made.
class SplitShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::tablet());
        UIScreen::mainScreen()->reset();
        UIApplication::shared().reset();
        shop->write("test", R"(<string name="toolbar" value="basket,search,shop,info,account,dashboard"/>
            <info><string name="URLscheme" value="shop"/></info>)");
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        auto& navigator = URLNavigator::shared();
        navigator.setWindow(window);
        router->addToURLMap(navigator.urlMap());
    }
    void TearDown() override {
        URLNavigator::shared().removeAllViewControllers();
        URLNavigator::shared().urlMap().removeAll();
        window->setRootViewController(nullptr);
        RunLoop::main()->runPending();
        ZDRNavigationBar::setAnimationEndPointSink(nullptr);
        UIApplication::shared().reset();
        DeviceProfile::resetCurrent();
        UIScreen::mainScreen()->reset();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) RunLoop::main()->runPending();
        UIView::runUpdatePass();
    }
    static std::shared_ptr<AggregateDepartment> department(uint32_t id, std::vector<uint32_t> articles) {
        return AggregateDepartment::makeWithDepartmentId(id, std::make_shared<RDepartment>("Department", std::move(articles)));
    }
    // The split shell with a root department (1) and the news department, both with their records.
    std::shared_ptr<ShopSplitController> makeSplit() {
        auto split = std::make_shared<ShopSplitController>();
        split->initWithNavigatorURL("shop://split", {});
        split->setRootDepartment(department(1, {}));
        split->setNewsDepartment(department(ShopSplitController::kNewsDepartmentId, {7, 8}));
        return split;
    }
    static std::shared_ptr<RecordingScreen> recording(const std::shared_ptr<UIViewController>& c) {
        return std::dynamic_pointer_cast<RecordingScreen>(c);
    }
    static std::string departmentOf(const std::shared_ptr<UIViewController>& c) {
        auto screen = recording(c);
        if (!screen || !screen->query.count("department")) return "none";
        auto routed = std::dynamic_pointer_cast<RoutedDepartment>(AggregateRoutes::routed(screen->query.at("department").object()));
        return routed ? routed->identifier() : "none";
    }

    std::shared_ptr<shelltest::ConfiguredShop> shop = std::make_shared<shelltest::ConfiguredShop>();
    shelltest::ScopedShop services{shop};
    ScopedScreens screens{{"DepartmentTableController", "BasketViewController", "SearchViewController"}};
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ShopNavigator> router = std::make_shared<ShopNavigator>(&URLNavigator::shared());
    ScopedFixedTextMetric metric;
};

TEST_F(SplitShellTest, TheRightPaneFollowsTheLeftAndShowsNewsForTheRoot) {
    auto split = makeSplit();
    window->setRootViewController(split);
    settle();
    // Left: the root department; right: the news department (20676) opened as a department of style 1.
    EXPECT_EQ(departmentOf(split->leftTopViewController()), "1");
    EXPECT_EQ(departmentOf(split->rightTopViewController()), "20676");
    EXPECT_EQ(recording(split->rightTopViewController())->query.at("departmentStyle"), Value(1));
    size_t opened = split->rightNavigator().openedURLs().size();

    // A department without article ids leaves the right pane as it was.
    split->loadRight(department(5, {}), true);
    EXPECT_EQ(split->rightNavigator().openedURLs().size(), opened);
    EXPECT_EQ(departmentOf(split->rightTopViewController()), "20676");
    // One with articles opens on the right.
    split->loadRight(department(6, {11, 12}), true);
    settle();
    EXPECT_EQ(departmentOf(split->rightTopViewController()), "6");
    EXPECT_EQ(split->rightNavigator().openedURLs().back().url, "shop://catalog/department/6");
    // The root chosen on the left shows the news again.
    split->loadRight(department(1, {3}), true);
    settle();
    EXPECT_EQ(departmentOf(split->rightTopViewController()), "20676");
    // Home: both panes back to their roots, news on the right.
    split->homeRequest();
    settle();
    EXPECT_EQ(split->leftNavigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(departmentOf(split->rightTopViewController()), "20676");
    // A row selection aimed at something that is not a department table does nothing.
    EXPECT_FALSE(split->rightNavigator().openURL("shop://routeSelection/2/0"));
}

// With picture icons each menu entry is a button of its own, at least 32 points wide, and its touch acts as the
// plain item's press does: the basket entry opens the basket popover, the search entry swaps it for the search's.
TEST_F(SplitShellTest, NavigationBarMenuOfPictureIconsActsAsThePlainOne) {
    shop->write("pictures", R"(<string name="toolbar" value="basket,search,info"/><boolean name="usePictureIcons" value="true"/>
        <info><string name="URLscheme" value="shop"/></info>)");
    auto bar = ZDRNavigationBar::make();
    ASSERT_TRUE(bar->basketViewPopover());
    ASSERT_TRUE(bar->searchViewPopover());
    auto toolbar = std::dynamic_pointer_cast<UIToolbar>(bar->menu()->customView());
    ASSERT_TRUE(toolbar);
    window->addSubview(toolbar);
    window->addSubview(bar->search()->customView());  // the search popover's anchor
    UIView::runUpdatePass();
    const auto& items = toolbar->items();
    ASSERT_EQ(items.size(), 6u);
    auto button = [&](size_t index) {
        auto found = std::dynamic_pointer_cast<UIButton>(items[index]->customView());
        EXPECT_TRUE(found) << index;
        return found;
    };
    for (size_t index : {0u, 2u, 4u}) {
        ASSERT_TRUE(button(index));
        EXPECT_EQ(button(index)->tag(), long(index / 2));
        EXPECT_EQ(button(index)->frame().size.width, 32);
    }
    button(0)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_TRUE(bar->basketViewPopover()->isPopoverVisible());
    button(2)->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(bar->basketViewPopover()->isPopoverVisible());
    EXPECT_TRUE(bar->searchViewPopover()->isPopoverVisible());
    button(4)->sendActionsForControlEvents(UIControlEventTouchUpInside);  // info: closes, opens nothing
    EXPECT_FALSE(bar->searchViewPopover()->isPopoverVisible());
}

TEST_F(SplitShellTest, NavigationBarMenuOpensThePopoversAndSizesItsButtons) {
    auto bar = ZDRNavigationBar::make();
    ASSERT_TRUE(bar->basketViewPopover());
    ASSERT_TRUE(bar->searchViewPopover());
    // Menu: six entries with flexible spaces between them and a fixed space after the last.
    auto menu = bar->menu();
    auto toolbar = std::dynamic_pointer_cast<UIToolbar>(menu->customView());
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->frame().size.width, 172);
    ASSERT_EQ(toolbar->items().size(), 12u);
    EXPECT_EQ(toolbar->items().back()->width(), -10);
    window->addSubview(toolbar);
    auto search = bar->search();
    window->addSubview(search->customView());
    UIView::runUpdatePass();
    const auto& items = toolbar->items();

    items[0]->press();  // basket
    EXPECT_TRUE(bar->basketViewPopover()->isPopoverVisible());
    EXPECT_EQ(bar->basketViewPopover()->popoverContentSize(), CGSizeMake(320, 860));  // portrait
    items[2]->press();  // search: the basket closes
    EXPECT_FALSE(bar->basketViewPopover()->isPopoverVisible());
    EXPECT_TRUE(bar->searchViewPopover()->isPopoverVisible());
    items[2]->press();  // again: closes
    EXPECT_FALSE(bar->searchViewPopover()->isPopoverVisible());
    // The search field opens the search popover instead of editing.
    auto field = std::dynamic_pointer_cast<UISearchBar>(std::dynamic_pointer_cast<UIToolbar>(search->customView())->items()[0]->customView());
    ASSERT_TRUE(field);
    EXPECT_FALSE(bar->searchBarShouldBeginEditing(*field));
    EXPECT_TRUE(bar->searchViewPopover()->isPopoverVisible());
    items[6]->press();  // info: closes the popovers, opens nothing
    EXPECT_FALSE(bar->searchViewPopover()->isPopoverVisible());
    bar->menuAction(99, nullptr);  // outside the list: "shop"
    items[10]->press();  // dashboard: nothing
    EXPECT_FALSE(bar->basketViewPopover()->isPopoverVisible());

    // Button widths: the title's width and one and a half caps, at most 160; icons at least 32 wide.
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(12));
    bar->backButtonWith(nullptr, nullptr, 14);
    bar->setText("Catalog", *button);
    EXPECT_DOUBLE_EQ(button->frame().size.width, 7 * 7.2 + 21);
    EXPECT_EQ(button->currentTitle(), "Catalog");
    bar->setText(std::string(40, 'W'), *button);
    EXPECT_DOUBLE_EQ(button->frame().size.width, 160);
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(20, 20), false, 1);
    auto small = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    bar->setIcon(small, nullptr, *button);
    EXPECT_EQ(button->frame().size.width, 32);
}

TEST_F(SplitShellTest, AnimationEndPointsFollowTheOrientation) {
    using O = UIInterfaceOrientation;
    CGSize screen = CGSizeMake(768, 1024);
    EXPECT_EQ(ZDRNavigationBar::animationEndPoint(screen, O::Portrait), CGPointMake(746, 0));
    EXPECT_EQ(ZDRNavigationBar::animationEndPoint(screen, O::PortraitUpsideDown), CGPointMake(22, 1002));
    EXPECT_EQ(ZDRNavigationBar::animationEndPoint(screen, O::LandscapeRight), CGPointMake(746, 1002));
    EXPECT_EQ(ZDRNavigationBar::animationEndPoint(screen, O::LandscapeLeft), CGPointMake(0, 0));
    CGPoint basket{-1, -1}, account{-1, -1};
    ZDRNavigationBar::setAnimationEndPointSink([&](CGPoint b, CGPoint a) { basket = b, account = a; });
    auto bar = ZDRNavigationBar::make();
    EXPECT_EQ(basket, CGPointMake(746, 0));
    EXPECT_EQ(account, basket);
}

}  // namespace
