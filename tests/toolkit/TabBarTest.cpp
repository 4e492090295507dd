/*
 * Checks the tab bar from the inside out: first a bare bar and single tabs, whose frames, colours,
 * pixels and fitted titles are compared with worked numbers, then a controller in a window that
 * swaps screens. There a tap on the window reaches a tab, the bar passes its index on, and the
 * controller shows the matching screen and moves the selection. Tab frames are settled by a layout
 * pass, so the tests call layoutIfNeeded after changing the tabs or the hidden indexes and before
 * reading places. The animation log is shared by all views, so it is cleared before the action
 * whose animation is measured.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "ToolkitTestSupport.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ZDRColorAdditions.h"
#include "toolkit/ZDRTab.h"
#include "toolkit/ZDRTabBar.h"
#include "toolkit/ZDRTabBarController.h"
#include "toolkit/ZDRTabBarView.h"
#include "toolkit/ZDRViewAdditions.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIViewController;

namespace {

// The tabs have distinct titles but no image, so a layout test depends on no picture file. The
// caller keeps its own pointers and can still inspect a tab after the bar has dropped it from its
// views.
std::vector<std::shared_ptr<ZDRTab>> makeTabs(size_t count) {
    std::vector<std::shared_ptr<ZDRTab>> tabs;
    for (size_t i = 0; i < count; ++i) tabs.push_back(std::make_shared<ZDRTab>("Tab " + std::to_string(i), nullptr));
    return tabs;
}

// A tab root screen with a drawn tab of its own.
class TabScreen : public UIViewController, public ZDRTabBarProtocol {
public:
    // The tab is made with the screen and held by it, so a test can compare pointers to prove that
    // the bar shows this very tab and not a copy.
    explicit TabScreen(const std::string& title) : tab_(std::make_shared<ZDRTab>(title, nullptr)) {}
    std::shared_ptr<ZDRTab> zdrTabBarItem() override { return tab_; }
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { tab_ = std::move(tab); }

private:
    std::shared_ptr<ZDRTab> tab_;
};

// Gives each test a fresh key window and an empty animation log. The controller tests build on it,
// because taps and appearance changes need a window.
class TabBarTest : public toolkittest::ToolkitTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since the window below is sized from the main screen and
        // made on top of whatever that fixture prepares.
        ToolkitTest::SetUp();
        platform::UIView::clearAnimationLog();
        window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // The root controller is let go while the window still exists, and the base fixture is
        // torn down last, in the reverse of the order in SetUp.
        window->setRootViewController(nullptr);
        window.reset();
        ToolkitTest::TearDown();
    }
    void advance(double seconds) { platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(seconds)); }
    std::shared_ptr<platform::UIWindow> window;
};

// One row of the layout table. The hidden indexes count through the full list of tabs, and frames
// has an entry for every tab, hidden ones included, so both lists keep the same numbering.
struct LayoutCase {
    const char* name;
    double width;
    size_t tabs;
    std::vector<uint32_t> hidden;
    // Per tab: x and width of its frame, or x = -1 for a tab that is not in the bar.
    std::vector<std::pair<double, double>> frames;
};

// The bar's layout, with worked numbers and the edge cases: every tab hidden, no
// tab at all, and a bar without width.
TEST_F(TabBarTest, TabLayoutsWithHiddenTabs) {
    // There are gaps of 2 points before, between and after the tabs, so n visible tabs share the
    // width less 2 * (n + 1). Three tabs get (320 - 8) / 3 = 104 and start at 2, 108 and 214. Five
    // get 308 / 5 = 61.6: the first keeps the fraction, the second would span 65.6 to 127.2 and is
    // widened to whole points, 65 to 128, and that width of 63 carries on to 130, 195 and 260. A
    // bar without width gives tabs of width 0, not negative ones, still 2 points apart.
    const double w3 = (320.0 - 8) / 3;  // 104
    const std::vector<LayoutCase> cases{
        {"five tabs", 320, 5, {}, {{2, 61.6}, {65, 63}, {130, 63}, {195, 63}, {260, 63}}},
        {"second of four hidden", 320, 4, {1}, {{2, w3}, {-1, 0}, {108, 104}, {214, 104}}},
        {"indexes naming no tab", 320, 3, {7, 2147483647u}, {{2, w3}, {108, 104}, {214, 104}}},
        {"first and last hidden", 320, 4, {0, 3}, {{-1, 0}, {2, 157}, {161, 157}, {-1, 0}}},
        {"all hidden", 320, 3, {0, 1, 2}, {{-1, 0}, {-1, 0}, {-1, 0}}},
        {"no tabs", 320, 0, {}, {}},
        {"no width", 0, 3, {}, {{2, 0}, {4, 0}, {6, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = std::make_shared<ZDRTabBar>(CGRectMake(0, 431, c.width, 49));
        auto tabs = makeTabs(c.tabs);
        bar->setTabs(tabs);
        // Hidden indexes are set after the tabs, and indexes beyond the list must be ignored: 7
        // and 2147483647 leave all three tabs in place.
        bar->setHiddenTabIndexes(c.hidden);
        bar->layoutIfNeeded();
        // Stops the case here if a row has the wrong number of frames, because the loop below
        // indexes both lists with the same i.
        ASSERT_EQ(tabs.size(), c.frames.size());
        for (size_t i = 0; i < tabs.size(); ++i) {
            SCOPED_TRACE("tab " + std::to_string(i));
            if (c.frames[i].first < 0) {
                // Hiding takes the tab out of the view tree instead of only making it invisible.
                // The remaining tabs close up, so with index 1 of four hidden the third tab starts
                // at 108.
                EXPECT_EQ(tabs[i]->superview(), nullptr);
                continue;
            }
            EXPECT_EQ(tabs[i]->superview(), bar);
            // The tolerance is there for widths such as 61.6, which have no exact binary form.
            EXPECT_NEAR(tabs[i]->frame().origin.x, c.frames[i].first, 1e-9);
            EXPECT_NEAR(tabs[i]->frame().size.width, c.frames[i].second, 1e-9);
            EXPECT_DOUBLE_EQ(tabs[i]->frame().size.height, 49);
        }
    }
    // Five tabs end three points beyond a 320-point bar.
    auto bar = std::make_shared<ZDRTabBar>(CGRectMake(0, 0, 320, 49));
    auto tabs = makeTabs(5);
    bar->setTabs(tabs);
    bar->layoutIfNeeded();
    // The last tab starts at 260 and is 63 wide, which gives 323.
    EXPECT_NEAR(platform::CGRectGetMaxX(tabs[4]->frame()), 323, 1e-9);
    // A tab hidden after it was placed leaves the bar.
    bar->setHiddenTabIndexes({4});
    bar->layoutIfNeeded();
    EXPECT_EQ(tabs[4]->superview(), nullptr);
    // The four tabs left share 320 - 10 = 310 points, so the first grows from 61.6 to 77.5. This
    // shows that the widths are worked out anew and not kept from the first layout.
    EXPECT_DOUBLE_EQ(tabs[0]->frame().size.width, (320.0 - 10) / 4);
}

// The gradient layer is built with the bar and recoloured in place when the tint changes. Its
// fourth colour is the tint itself, and the others are shades around it.
TEST_F(TabBarTest, GradientBorderAndTint) {
    auto bar = std::make_shared<ZDRTabBar>(CGRectMake(0, 0, 320, 49));
    ASSERT_TRUE(bar->gradientLayer());
    const auto& colors = bar->gradientLayer()->colors();
    ASSERT_EQ(colors.size(), 6u);
    // One location belongs to each of the six colours. 0.49 stands twice, so the third colour
    // meets the fourth in a hard edge near the middle instead of blending into it.
    EXPECT_EQ(bar->gradientLayer()->locations(), (std::vector<double>{0, 0.02, 0.49, 0.49, 0.98, 1}));
    EXPECT_EQ(colors[3], bar->tintColor());
    // Grey 0.18 lightened at the top, darkened at the bottom.
    EXPECT_GT(ZDRAdditions::red(*colors[0]), ZDRAdditions::red(*colors[3]));
    EXPECT_LT(ZDRAdditions::red(*colors[5]), ZDRAdditions::red(*colors[4]));
    // The first sublayer is drawn first, so the gradient lies behind the tabs. Anywhere else in
    // the list it could cover them.
    EXPECT_EQ(bar->layer()->sublayers().front(), bar->gradientLayer());
    // The line sits at y = -1, just above the bar's own bounds, so it would vanish if the bar
    // clipped its subviews.
    EXPECT_EQ(bar->borderLine()->frame(), CGRectMake(0, -1, 320, 1));

    auto gradient = bar->gradientLayer();
    auto red = platform::UIColor::colorWithRed(0.8, 0.1, 0.1);
    bar->setTintColor(red);
    EXPECT_EQ(bar->gradientLayer(), gradient);  // made once
    EXPECT_EQ(bar->gradientLayer()->colors()[3], red);
    // Recolouring must not move the layer to the front of the drawing order.
    EXPECT_EQ(bar->layer()->sublayers().front(), gradient);
}

TEST_F(TabBarTest, ArrowFollowsTheSelectedTabAndHidesWithIt) {
    auto bar = std::make_shared<ZDRTabBar>(CGRectMake(0, 0, 320, 44));
    auto tabs = makeTabs(4);
    bar->setTabs(tabs);
    bar->setShowArrow(true);
    ASSERT_TRUE(bar->arrow());
    ASSERT_TRUE(bar->arrow()->image());
    // The arrow's lower edge reaches 2 points into the bar and the rest stands above it, whatever
    // the height of its image.
    EXPECT_DOUBLE_EQ(bar->arrow()->frame().origin.y, 2 - bar->arrow()->frame().size.height);
    // The arrow is centred on a tab's frame, so the tabs need their places before one is selected.
    bar->layoutIfNeeded();
    platform::UIView::clearAnimationLog();
    bar->setSelectedTab(tabs[2], true);
    EXPECT_TRUE(tabs[2]->isSelected());
    EXPECT_FALSE(tabs[0]->isSelected());
    EXPECT_FALSE(bar->arrow()->isHidden());
    // The arrow's frame already holds its final place right after the call, although the move is
    // animated, so no time has to pass here.
    EXPECT_DOUBLE_EQ(platform::CGRectGetMidX(bar->arrow()->frame()), platform::CGRectGetMidX(tabs[2]->frame()));
    ASSERT_FALSE(platform::UIView::animationLog().empty());
    EXPECT_DOUBLE_EQ(platform::UIView::animationLog().back().duration, 0.2);

    // The third tab is still the selected one. With its tab out of the bar the arrow has nothing
    // to point at, so it hides.
    bar->setHiddenTabIndexes({2});
    bar->layoutIfNeeded();
    EXPECT_TRUE(bar->arrow()->isHidden());
    // Each call replaces the hidden set as a whole, and the arrow must also cope with a bar in
    // which no tab is left.
    bar->setHiddenTabIndexes({0, 1, 2, 3});
    bar->layoutIfNeeded();
    EXPECT_TRUE(bar->arrow()->isHidden());
    bar->setShowArrow(false);
    EXPECT_FALSE(bar->arrow());
}

// Two switches guard the plate: the tab must be selected and showSelected must be on. The steps
// below turn them on one after the other, then selection off again.
TEST_F(TabBarTest, TabDrawsItsPlateOnlyWhenSelectedAndAsked) {
    auto tab = std::make_shared<ZDRTab>("", nullptr);
    tab->setFrame(CGRectMake(0, 0, 64, 49));
    // The plate leaves 2 points free on the left and right and takes the full height: 64 - 4 = 60.
    EXPECT_EQ(ZDRTab::plateRect(tab->bounds()), CGRectMake(2, 0, 60, 49));
    auto plateAlpha = [&] {
        auto picture = tab->snapshotImage(1);
        // The point (32, 10) is inside the plate, and the tab has neither title nor image, so any
        // alpha found there comes from the plate.
        return picture->bitmap().rgbaAt(32, 10).a;
    };
    tab->setSelected(true);
    EXPECT_EQ(plateAlpha(), 0);  // showSelected is off
    tab->setShowSelected(true);
    // 38 of 255 is about 15 percent, a faint plate. The margin of 2 allows for rounding in the
    // drawing.
    EXPECT_NEAR(plateAlpha(), 38, 2);
    tab->setSelected(false);
    EXPECT_EQ(plateAlpha(), 0);
    // Never highlighted.
    tab->setHighlighted(true);
    EXPECT_FALSE(tab->isHighlighted());
}

TEST_F(TabBarTest, TabTitleSitsAboveTheBottomEdgeAndImageIsCentred) {
    auto image = platform::UIImage::imageNamed("shop.png");
    ASSERT_TRUE(image);
    auto tab = std::make_shared<ZDRTab>("Shop", image);
    tab->setFrame(CGRectMake(0, 0, 64, 49));
    tab->layoutIfNeeded();
    // Fixed metric: bold 10 is 6 points a character, a line 12.5 high.
    double h = ZDRAdditions::ZDRLineHeight(*tab->font());
    // Four characters make 24 points, so x is (64 - 24) / 2 = 20, and y is 49 - 12.5 - 3 = 33.5.
    // Widening to whole points gives y = 33 and a height of 13, from 33 to 46.
    EXPECT_EQ(tab->titleLabel()->frame(), platform::CGRectIntegral(CGRectMake((64 - 24) / 2.0, 49 - h - 3, 24, h)));
    platform::CGSize size = image->size();
    // The image keeps its own size and is centred on (32, 24.5). Only its origin is rounded down,
    // so that it starts on a whole point.
    EXPECT_EQ(tab->imageView()->frame(),
              CGRectMake(std::floor(32 - size.width / 2), std::floor(24.5 - size.height / 2), size.width, size.height));
    // An empty content rectangle gives an empty title rectangle, not one with a negative origin
    // from the subtraction above.
    EXPECT_EQ(tab->titleRectForContentRect(platform::CGRectZero), platform::CGRectZero);
}

// Fitting tries smaller type before it drops words. Eleven characters need 66 points at size 10
// but 59.4 at 9. The amount has thirteen: 62.4 at size 8 is too wide, 58.5 at 7.5 fits. The title
// without an amount stops at 8, where its nineteen characters need 91.2 and even "Konto ist hier"
// needs 67.2, so words go from the front until "ist hier" fits with 38.4.
TEST_F(TabBarTest, ALongTabTitleIsFittedToItsTab) {
    // Bold 10 is 6 points a character: a tab of 64 has 60 points for its title.
    const struct {
        const char* title;
        const char* shown;
        double pointSize;
    } cases[] = {
        {"Shop", "Shop", 10},                // fits as it is
        {"Mein Konto", "Mein Konto", 10},    // 60 points: just fits
        {"Mein Konto!", "Mein Konto!", 9},   // a point smaller
        {"Euro 1,234.00", "Euro 1,234.00", 7.5},  // too wide at 8 points: smaller, the amount written whole
        {"Mein Konto ist hier", "ist hier", 8},  // no amount: leading words dropped
    };
    for (const auto& c : cases) {
        auto tab = std::make_shared<ZDRTab>(c.title, nullptr);
        tab->setFrame(CGRectMake(0, 0, 64, 49));
        tab->layoutIfNeeded();
        EXPECT_EQ(tab->titleLabel()->text(), c.shown) << c.title;
        EXPECT_EQ(tab->titleLabel()->font()->pointSize(), c.pointSize) << c.title;
        EXPECT_LE(tab->titleLabel()->frame().size.width, 60) << c.title;
        EXPECT_GE(tab->titleLabel()->frame().origin.x, 2) << c.title;
        // Selecting the tab keeps the fitted title.
        tab->setSelected(true);
        // The second layout starts from a title that was already fitted, and must neither shrink
        // it again nor drop further words.
        tab->layoutIfNeeded();
        EXPECT_EQ(tab->titleLabel()->text(), c.shown) << c.title;
    }
}

// ---- The controller

class TabController : public TabBarTest {
protected:
    // The query carries the options for the arrow and the selection plate and is handed over
    // before any screens are set. Left empty, it gives the plain bar.
    std::shared_ptr<ZDRTabBarController> make(const platform::NavigatorQuery& query = {}) {
        auto controller = std::make_shared<ZDRTabBarController>();
        controller->initWithNavigatorURL("shop://tabBar", query);
        return controller;
    }
};

// A screen that supplies its own tab has it used as it is, a navigation controller is asked
// through its root screen, and any other screen gets a new tab with an empty title.
TEST_F(TabController, BuildsTabsFromTheScreens) {
    auto controller = make({{"showTabSelection", platform::Value(true)}});
    window->setRootViewController(controller);
    auto own = std::make_shared<TabScreen>("Own");
    auto inNavigation = std::make_shared<TabScreen>("Nav");
    auto navigation = platform::UINavigationController::withRoot(inNavigation);
    auto plain = std::make_shared<UIViewController>();
    controller->setViewControllers({own, navigation, plain});
    auto bar = controller->tabBar();
    ASSERT_EQ(bar->tabs().size(), 3u);
    EXPECT_EQ(bar->tabs()[0], own->zdrTabBarItem());
    EXPECT_EQ(bar->tabs()[1], inNavigation->zdrTabBarItem());
    EXPECT_EQ(bar->tabs()[2]->title(), "");
    for (auto& tab : bar->tabs()) EXPECT_TRUE(tab->showSelected());
    // As delegate, the controller hears of pushes and pops inside the tab, which it needs to hide
    // or show the bar.
    EXPECT_EQ(navigation->delegate(), controller);
    // Setting the list selects the first screen without a further call.
    EXPECT_EQ(controller->selectedViewController(), own);
    EXPECT_EQ(bar->selectedTab(), own->zdrTabBarItem());

    // Geometry: the bar at the bottom of the application frame, 49 high; the content above it.
    CGRect root = controller->view()->bounds();
    EXPECT_EQ(bar->frame(), CGRectMake(0, root.size.height - 49, root.size.width, 49));
    EXPECT_EQ(own->view()->frame(), CGRectMake(0, 0, root.size.width, root.size.height - 49));
    EXPECT_EQ(own->appearanceState(), platform::UIAppearanceState::Appeared);

    // Index equal to the count: nothing changes, not even the remembered index.
    controller->setSelectedIndex(1);
    EXPECT_EQ(controller->selectedViewController(), navigation);
    EXPECT_EQ(own->appearanceState(), platform::UIAppearanceState::Disappeared);
    // The remembered index is the one last set through setSelectedIndex, so it equals the current
    // one here. A touch leaves it alone.
    EXPECT_EQ(controller->previousSelectedIndex(), 1u);
    controller->setSelectedIndex(3);
    EXPECT_EQ(controller->selectedViewController(), navigation);
    EXPECT_EQ(controller->previousSelectedIndex(), 1u);
    // A controller that is no tab is not selected.
    controller->setSelectedViewController(std::make_shared<UIViewController>());
    EXPECT_EQ(controller->selectedViewController(), navigation);
}

TEST_F(TabController, TouchesOnTabs) {
    auto controller = make({{"showTabBarArrow", platform::Value(true)}});
    window->setRootViewController(controller);
    auto first = std::make_shared<TabScreen>("First");
    auto navigation = platform::UINavigationController::withRoot(std::make_shared<TabScreen>("Second"));
    controller->setViewControllers({first, navigation});
    // With the arrow switched on the bar is 44 points high instead of 49.
    EXPECT_DOUBLE_EQ(controller->tabBar()->frame().size.height, 44);
    auto bar = controller->tabBar();
    bar->layoutIfNeeded();

    // Touching another tab selects it and moves the arrow with animation; the remembered index stays.
    platform::UIView::clearAnimationLog();
    auto second = bar->tabs()[1];
    // The window takes taps in its own coordinates, and converting to a null view gives these.
    window->tap(second->convertPointToView(platform::CGPointMake(20, 20), nullptr));
    EXPECT_EQ(controller->selectedViewController(), navigation);
    EXPECT_EQ(controller->previousSelectedIndex(), 0u);
    EXPECT_EQ(bar->selectedTab(), second);
    ASSERT_FALSE(platform::UIView::animationLog().empty());
    EXPECT_DOUBLE_EQ(platform::CGRectGetMidX(bar->arrow()->frame()), platform::CGRectGetMidX(second->frame()));

    // Touching the selected navigation tab goes back to its root without animation.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    window->tap(second->convertPointToView(platform::CGPointMake(20, 20), nullptr));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // Indexes outside the bar do nothing.
    controller->tabBarDidSelectTabAtIndex(*bar, -1);
    controller->tabBarDidSelectTabAtIndex(*bar, 2);
    EXPECT_EQ(controller->selectedViewController(), navigation);
}

TEST_F(TabController, BarHidesForScreensThatAskAndSlidesBy49) {
    auto controller = make({{"showTabBarArrow", platform::Value(true)}});
    window->setRootViewController(controller);
    auto root = std::make_shared<TabScreen>("Root");
    auto navigation = platform::UINavigationController::withRoot(root);
    auto other = std::make_shared<TabScreen>("Other");
    controller->setViewControllers({navigation, other});
    auto view = controller->tabBarView();
    double H = view->frame().size.height;

    auto pushed = std::make_shared<UIViewController>();
    pushed->setHidesBottomBarWhenPushed(true);
    // Pushing without animation settles the new state at once, so the bar can be checked on the
    // next line.
    navigation->pushViewController(pushed, false);
    EXPECT_TRUE(view->tabBarHidden());
    // The hidden bar keeps its size and stands with its top at the lower edge of the view, just
    // out of sight.
    EXPECT_DOUBLE_EQ(controller->tabBar()->frame().origin.y, H);
    navigation->popViewControllerAnimated(false);
    EXPECT_FALSE(view->tabBarHidden());
    // Shown again by the slide of 49 points, also for the 44-point bar with the arrow.
    EXPECT_DOUBLE_EQ(controller->tabBar()->frame().origin.y, H - 49);

    // A tab whose screen asks for full screen hides the bar when it is selected.
    other->setWantsFullScreenLayout(true);
    controller->setSelectedIndex(1);
    EXPECT_TRUE(view->tabBarHidden());
    // The flag changes on selection, but the screen gets its new height only in a layout pass. It
    // then takes the full H, including the strip that the bar had.
    view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(other->view()->frame().size.height, H);
}

// Hiding a tab only takes it off the bar. The selection and the screen on view belong to the
// controller and stay, even when no tab is left to show them.
TEST_F(TabController, EveryTabHiddenKeepsTheSelectedScreen) {
    auto controller = make();
    window->setRootViewController(controller);
    auto a = std::make_shared<TabScreen>("A");
    auto b = std::make_shared<TabScreen>("B");
    controller->setViewControllers({a, b});
    controller->setHiddenIndex({0, 1});
    controller->tabBar()->layoutIfNeeded();
    EXPECT_EQ(controller->tabBar()->visibleTabCount(), 0u);
    EXPECT_EQ(a->zdrTabBarItem()->superview(), nullptr);
    EXPECT_EQ(controller->selectedViewController(), a);
    EXPECT_EQ(a->view()->superview(), controller->tabBarView());
    // A new list without the selected screen drops it.
    auto c = std::make_shared<TabScreen>("C");
    // The old screen's view must leave the tree as the first screen of the new list takes over, or
    // both would be stacked in the same place.
    controller->setViewControllers({c});
    EXPECT_EQ(controller->selectedViewController(), c);
    EXPECT_EQ(a->view()->superview(), nullptr);
    controller->setViewControllers({});
    EXPECT_EQ(controller->selectedViewController(), nullptr);
    // An empty list also reports index 0, so the index alone does not tell whether a screen is
    // selected. The null controller does.
    EXPECT_EQ(controller->selectedIndex(), 0u);
    EXPECT_TRUE(controller->tabBar()->tabs().empty());
}

}  // namespace
