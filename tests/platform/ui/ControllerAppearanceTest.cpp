/*
 * Checks which controllers hear load, appearance and rotation calls, and in what order, while
 * stacks, tabs, split views and presented screens change. The controllers made by make() write
 * their calls to one shared log; delegates, observers and completion blocks write to the same log,
 * which shows the order between them. A test brings the controllers into shape, empties the log
 * with take(), acts, and compares what take() then returns. Changes without animation are complete
 * when the call returns, while animated ones end in settle().
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include "ControllerTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISplitViewController.h"
#include "platform/ui/UITabBarController.h"

using namespace platform;
using Lines = std::vector<std::string>;

namespace {

class ControllerAppearanceTest : public uitest::ControllerTest {
protected:
    // Marks the end of the calls made at once, then lets the transitions end.
    void mark() {
        // The mark is written before the wait. Lines in front of it came during the call itself,
        // lines behind it came as the transitions ended.
        log->push_back("|");
        settle();
    }
};

// One change of a stack or of a presented screen, with the exact log it must leave.
struct StackCase {
    const char* name;
    std::function<void()> before;  // brings the stack into shape; its callbacks are not checked
    std::function<void()> action;
    Lines expected;                 // "|" where the transitions have ended
};

TEST_F(ControllerAppearanceTest, NavigationStackCallbacksComeInThePlatformOrder) {
    // Declared outside the table and captured by reference: the table is built once, but each
    // round puts new controllers into these variables, and the functions must see those.
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<uitest::LoggingController> a, b, c, m;
    const StackCase cases[] = {
        {"push animated", [] {}, [&] { nav->pushViewController(b, true); mark(); },
         {"B load", "A willDisappear animated", "B willAppear animated", "|", "A didDisappear animated",
          "B didAppear animated"}},
        {"push without animation", [] {}, [&] { nav->pushViewController(b, false); mark(); },
         {"B load", "A willDisappear", "B willAppear", "A didDisappear", "B didAppear", "|"}},
        {"pop animated", [&] { nav->setViewControllers({a, b, c}); }, [&] { nav->popViewControllerAnimated(true); mark(); },
         {"B load", "C willDisappear animated", "B willAppear animated", "|", "C didDisappear animated",
          "B didAppear animated"}},
        {"pop to root skips the middle", [&] { nav->setViewControllers({a, b, c}); },
         [&] { nav->popToRootViewControllerAnimated(false); mark(); },
         {"C willDisappear", "A willAppear", "C didDisappear", "A didAppear", "|"}},
        {"pop to a controller", [&] { nav->setViewControllers({a, b, c}); },
         [&] { nav->popToViewController(b, true); mark(); },
         {"B load", "C willDisappear animated", "B willAppear animated", "|", "C didDisappear animated",
          "B didAppear animated"}},
        {"set stack to a new top", [] {}, [&] { nav->setViewControllers({a, c}, false); mark(); },
         {"C load", "A willDisappear", "C willAppear", "A didDisappear", "C didAppear", "|"}},
        {"pop of the root does nothing", [] {}, [&] { EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr); mark(); },
         {"|"}},
        {"present full screen and dismiss",
         [] {},
         [&] {
             // The completion blocks log too, which fixes their place: after the last didAppear of
             // the change they belong to.
             nav->presentViewController(m, true, [&] { log->push_back("presented"); });
             mark();
             m->dismissViewController(true, [&] { log->push_back("dismissed"); });
             mark();
         },
         {"M load", "A willDisappear animated", "M willAppear animated", "|", "A didDisappear animated",
          "M didAppear animated", "presented", "M willDisappear animated", "A willAppear animated", "|",
          "M didDisappear animated", "A didAppear animated", "dismissed"}},
        {"dismiss without animation is at once",
         [&] { a->presentViewController(m, false); },
         [&] { a->dismissViewController(false, [&] { log->push_back("dismissed"); }); mark(); },
         {"M willDisappear", "A willAppear", "M didDisappear", "A didAppear", "dismissed", "|"}},
        {"dismissed while it is still being presented",
         [] {},
         [&] {
             // The dismissal comes before the first transition has ended. Both controllers hear
             // two will calls, but one did call each, for the state they end in. A gets no
             // didDisappear and M no didAppear.
             nav->presentViewController(m, true);
             m->dismissViewController(true);
             mark();
         },
         {"M load", "A willDisappear animated", "M willAppear animated", "M willDisappear animated",
          "A willAppear animated", "|", "A didAppear animated", "M didDisappear animated"}},
        {"pop to root animated", [&] { nav->setViewControllers({a, b, c}); },
         [&] { nav->popToRootViewControllerAnimated(true); mark(); },
         {"C willDisappear animated", "A willAppear animated", "|", "C didDisappear animated", "A didAppear animated"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // New controllers in every round, with views not loaded yet. That is why a load line
        // stands in the expected log wherever a controller is shown for the first time.
        a = make("A"), b = make("B"), c = make("C"), m = make("M");
        nav = UINavigationController::withRoot(a);
        window->setRootViewController(nav);
        k.before();
        // Lets the preparation end and throws its log away, so that the expected lines hold the
        // action's calls only.
        settle();
        take();
        k.action();
        EXPECT_EQ(take(), k.expected);
        EXPECT_EQ(nav->topViewController()->isVisible(), true);
        EXPECT_EQ(nav->view()->window(), window);
        // M has to be out of the window after each case, also where it was never presented.
        // isViewLoaded is asked first, so that the check does not ask for a view that was never
        // needed.
        EXPECT_EQ(m->isViewLoaded() ? m->view()->window() : nullptr, nullptr);
    }
}

TEST_F(ControllerAppearanceTest, StackChangesOfAHiddenNavigationControllerSendNoCallbacks) {
    auto a = make("A"), b = make("B");
    auto nav = UINavigationController::withRoot(a);
    // Animated, yet nothing is logged, not even a load: the navigation controller is in no window.
    // Once it is shown, only the top controller B loads and appears, and without animation.
    nav->pushViewController(b, true);
    settle();
    EXPECT_EQ(take(), Lines{});
    window->setRootViewController(nav);
    EXPECT_EQ(take(), (Lines{"B load", "B willAppear", "B didAppear"}));
    EXPECT_EQ(b->navigationController(), nav);
    EXPECT_EQ(nav->navigationBar()->backButtonView()->item()->title(), "Back");
}

// Writes the delegate calls into the controllers' own log, so that a test sees them in order with
// the appearance calls. It serves navigation and tab bar controllers alike.
class DelegateLog : public UINavigationControllerDelegate, public UITabBarControllerDelegate {
public:
    explicit DelegateLog(std::shared_ptr<Lines> l) : log(std::move(l)) {}
    void navigationControllerWillShowViewController(UINavigationController&, const std::shared_ptr<UIViewController>& c,
                                                    bool) override {
        // The cast is not checked, so a navigation controller with this delegate may hold
        // LoggingControllers only.
        log->push_back("willShow " + std::static_pointer_cast<uitest::LoggingController>(c)->name());
    }
    void navigationControllerDidShowViewController(UINavigationController&, const std::shared_ptr<UIViewController>& c,
                                                   bool) override {
        log->push_back("didShow " + std::static_pointer_cast<uitest::LoggingController>(c)->name());
    }
    bool tabBarControllerShouldSelectViewController(UITabBarController&, const std::shared_ptr<UIViewController>& c) override {
        // A tab may hold a container such as a navigation controller, so this cast is checked, and
        // the class name stands in where there is no logged name.
        auto named = std::dynamic_pointer_cast<uitest::LoggingController>(c);
        log->push_back("shouldSelect " + (named ? named->name() : c->className()));
        // The answer is a field, so that a test can refuse a selection half way through by setting
        // it to false.
        return allow;
    }
    void tabBarControllerDidSelectViewController(UITabBarController&, const std::shared_ptr<UIViewController>& c) override {
        auto named = std::dynamic_pointer_cast<uitest::LoggingController>(c);
        log->push_back("didSelect " + (named ? named->name() : c->className()));
    }
    std::shared_ptr<Lines> log;
    bool allow = true;
};

TEST_F(ControllerAppearanceTest, NavigationDelegateAndNotificationFrameTheTransition) {
    auto a = make("A"), b = make("B");
    auto nav = UINavigationController::withRoot(a);
    window->setRootViewController(nav);
    auto delegate = std::make_shared<DelegateLog>(log);
    nav->setDelegate(delegate);
    Value lastInfo;
    // Observes this navigation controller alone. The block keeps the user info for the checks
    // below and logs a line, which shows that the notification follows the delegate's willShow and
    // precedes the first appearance call.
    auto token = NotificationCenter::defaultCenter().addObserver(
        UINavigationControllerWillShowViewControllerNotification, nav.get(),
        [&](const Notification& n) { lastInfo = n.userInfo; log->push_back("notification"); });
    take();
    nav->pushViewController(b, true);
    settle();
    EXPECT_EQ(take(), (Lines{"B load", "willShow B", "notification", "A willDisappear animated", "B willAppear animated",
                             "A didDisappear animated", "B didAppear animated", "didShow B"}));
    EXPECT_EQ(lastInfo[UINavigationControllerNextVisibleViewController].object().get(), b.get());
    EXPECT_TRUE(lastInfo[UINavigationControllerTransitionIsAnimated].toBool());
    // Ends the observation while the locals that the block refers to still exist.
    token.reset();
}

// A stack changed again while an earlier change still moves: the screens end in the states of the last change,
// and did-show (delegate and notification) names only the controller shown at the end, never one a later change
// has replaced already (a tab bar hidden for a pushed screen that was popped again at once stayed hidden).
TEST_F(ControllerAppearanceTest, AChangeDuringATransitionSupersedesItsDidShow) {
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<uitest::LoggingController> a, b, c;
    struct Case {
        const char* name;
        std::function<void()> act;
        Lines shows;  // what the delegate heard, then the did-show notifications
        // Pointers to the variables, not to controllers: when the table is built the variables are
        // still empty, and each round fills them anew.
        std::vector<std::shared_ptr<uitest::LoggingController>*> stack;
    };
    const Case cases[] = {
        {"two pushes in one turn", [&] { nav->pushViewController(b, true); nav->pushViewController(c, true); },
         {"willShow B", "willShow C", "didShow C", "notified C"}, {&a, &b, &c}},
        {"a push popped at once", [&] { nav->pushViewController(b, true); nav->popViewControllerAnimated(true); },
         {"willShow B", "willShow A", "didShow A", "notified A"}, {&a}},
        {"a pop pushed back at once",
         [&] {
             // Pushed without animation, so this change is complete and reports its didShow B at
             // once. The animated pop after it is overtaken by the next push, which is why no
             // didShow A follows.
             nav->pushViewController(b, false);
             nav->popViewControllerAnimated(true);
             nav->pushViewController(b, true);
         },
         {"willShow B", "didShow B", "notified B", "willShow A", "willShow B", "didShow B", "notified B"}, {&a, &b}},
        {"a stack set without animation during a push",
         [&] { nav->pushViewController(b, true); nav->setViewControllers({a, c}, false); },
         {"willShow B", "willShow C", "didShow C", "notified C"}, {&a, &c}},
        {"a pop to a controller no longer on the stack", [&] {
             nav->pushViewController(b, true);
             nav->popViewControllerAnimated(true);
             // B has left the stack already, so the call returns an empty list and changes
             // nothing. The pop still under way must go on to report A.
             EXPECT_TRUE(nav->popToViewController(b, true).empty());
         },
         {"willShow B", "willShow A", "didShow A", "notified A"}, {&a}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        a = make("A"), b = make("B"), c = make("C");
        nav = UINavigationController::withRoot(a);
        window->setRootViewController(nav);
        settle();
        auto delegate = std::make_shared<DelegateLog>(log);
        nav->setDelegate(delegate);
        auto token = NotificationCenter::defaultCenter().addObserver(
            UINavigationControllerDidShowViewControllerNotification, nav.get(), [&](const Notification& n) {
                // The notification carries the controller in its user info, from where its name is
                // logged as a separate kind of line next to the delegate's.
                auto shown = n.userInfo[UINavigationControllerNextVisibleViewController].object();
                log->push_back("notified " + std::static_pointer_cast<uitest::LoggingController>(shown)->name());
            });
        take();
        k.act();
        settle();
        Lines shows;
        // Keeps the lines that begin with one of the three words. Appearance lines begin with a
        // controller's name, as in "B willAppear", and so drop out.
        for (auto& line : take())
            if (line.rfind("willShow", 0) == 0 || line.rfind("didShow", 0) == 0 || line.rfind("notified", 0) == 0)
                shows.push_back(line);
        EXPECT_EQ(shows, k.shows);
        // An ASSERT, because the loop below uses the expected stack's indexes on the real one.
        ASSERT_EQ(nav->viewControllers().size(), k.stack.size());
        for (size_t i = 0; i < k.stack.size(); ++i) EXPECT_EQ(nav->viewControllers()[i], *k.stack[i]);
        // Only the top shows, in the window; what left the stack left the navigation controller too.
        for (auto* each : {&a, &b, &c}) {
            bool top = *each == nav->topViewController();
            EXPECT_EQ((*each)->isVisible(), top) << (*each)->name();
            EXPECT_EQ((*each)->isViewLoaded() && (*each)->view()->window() != nullptr, top) << (*each)->name();
            bool onStack = std::find(nav->viewControllers().begin(), nav->viewControllers().end(), *each) !=
                           nav->viewControllers().end();
            // Being on the stack is enough to have the navigation controller as parent; a
            // controller covered by others keeps it.
            EXPECT_EQ((*each)->parentViewController() == nav, onStack) << (*each)->name();
        }
        token.reset();
        // Takes this round's stack out of the window before the variables get new controllers.
        window->setRootViewController(nullptr);
    }
}

TEST_F(ControllerAppearanceTest, TabSwitchesAskTheDelegateAndMoveAppearance) {
    auto tab = std::make_shared<UITabBarController>();
    std::vector<std::shared_ptr<UIViewController>> tabs;
    for (int i = 1; i <= 3; ++i) {
        auto c = make("T" + std::to_string(i));
        c->tabBarItem()->setTitle("Tab " + std::to_string(i));
        tabs.push_back(c);
    }
    tab->setViewControllers(tabs);
    auto delegate = std::make_shared<DelegateLog>(log);
    tab->setDelegate(delegate);
    window->setRootViewController(tab);
    // Only the selected tab loads its view; the other two wait until they are chosen.
    EXPECT_EQ(take(), (Lines{"T1 load", "T1 willAppear", "T1 didAppear"}));

    // A tap asks the delegate first, then moves the appearance, and reports the selection at the
    // end. Tab switches are not animated, so no settle() is needed before the log is read.
    tab->tapButton(1);
    EXPECT_EQ(take(), (Lines{"shouldSelect T2", "T2 load", "T1 willDisappear", "T2 willAppear", "T1 didDisappear",
                             "T2 didAppear", "didSelect T2"}));
    tab->tapButton(1);  // the selected tab again: asked, nothing moves, reported
    EXPECT_EQ(take(), (Lines{"shouldSelect T2", "didSelect T2"}));
    // A refusal ends the tap after the question: no view loads, nothing is reported as selected,
    // and the index stays at 1.
    delegate->allow = false;
    tab->tapButton(2);
    EXPECT_EQ(take(), (Lines{"shouldSelect T3"}));
    EXPECT_EQ(tab->selectedIndex(), 1);
    delegate->allow = true;
    tab->setSelectedIndex(0);  // in code: no delegate
    EXPECT_EQ(take(), (Lines{"T2 willDisappear", "T1 willAppear", "T2 didDisappear", "T1 didAppear"}));
}

// Seven tabs do not fit. The bar shows the first four and More, and the remaining three, T5 to T7,
// are reached through a list.
TEST_F(ControllerAppearanceTest, MoreThanFiveTabsShowFourButtonsAndMore) {
    auto tab = std::make_shared<UITabBarController>();
    std::vector<std::shared_ptr<UIViewController>> tabs;
    for (int i = 1; i <= 7; ++i) {
        auto c = make("T" + std::to_string(i));
        c->tabBarItem()->setTitle("Tab " + std::to_string(i));
        tabs.push_back(c);
    }
    tab->setViewControllers(tabs);
    window->setRootViewController(tab);
    auto frames = tab->tabBarButtonFrames();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(tab->tabBar()->items().back()->title(), "More");
    // Each button has 320 / 5 = 64 points. The fifth share starts at 256, and the button's frame
    // lies 2 points inside it, at 258.
    EXPECT_DOUBLE_EQ(frames[4].origin.x, 4 * 64 + 2);  // 320 points shared by five buttons
    EXPECT_EQ(tab->contentFrame(), CGRectMake(0, 0, 320, 460 - 49));
    take();

    // More is the fifth button. T1 disappears, but no controller is logged as appearing, because
    // the list shown in its place is not a LoggingController.
    tab->tapButton(4);
    EXPECT_EQ(take(), (Lines{"T1 willDisappear", "T1 didDisappear"}));
    EXPECT_EQ(tab->selectedViewController(), tab->moreNavigationController());
    auto list = std::dynamic_pointer_cast<UIMoreListController>(tab->moreNavigationController()->topViewController());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->controllers().size(), 3u);
    // Row 2 of the list is the third controller after the four with buttons, so it is T7, with
    // index 4 + 2 = 6 among all the tabs.
    list->selectRow(2);
    EXPECT_EQ(take(), (Lines{"T7 load", "T7 willAppear", "T7 didAppear"}));
    EXPECT_EQ(tab->selectedIndex(), 6);
    // T7 has no button of its own, so More stays the selected one while T7 shows.
    EXPECT_EQ(tab->tabBar()->selectedItem()->title(), "More");
    tab->tapButton(0);
    EXPECT_EQ(take(), (Lines{"T7 willDisappear", "T1 willAppear", "T7 didDisappear", "T1 didAppear"}));
}

TEST_F(ControllerAppearanceTest, PushedControllerThatHidesTheBottomBarHidesTheTabBar) {
    auto tab = std::make_shared<UITabBarController>();
    auto a = make("A"), b = make("B");
    b->setHidesBottomBarWhenPushed(true);
    auto nav = UINavigationController::withRoot(a);
    tab->setViewControllers({nav});
    window->setRootViewController(tab);
    // The flag is on B, which is pushed inside the tab's navigation controller, and it is the tab
    // bar controller around them that has to react. Without the bar the content gets the whole 460
    // points below the status bar.
    nav->pushViewController(b, false);
    EXPECT_TRUE(tab->isTabBarHidden());
    EXPECT_EQ(tab->contentFrame().size.height, 460);
    nav->popViewControllerAnimated(false);
    EXPECT_FALSE(tab->isTabBarHidden());
}

namespace {
// A tab controller that sizes its content as it appears, as the application's does: the bar's height off the
// bottom, whatever the bar's state.
class SizingTabController : public UITabBarController {
public:
    void viewWillAppear(bool animated) override {
        // The base class runs first, so the frame set here replaces what it laid out. With 460
        // points of view and a bar of 49 the content is made 411 high, even when the bar is
        // hidden.
        UITabBarController::viewWillAppear(animated);
        CGRect content = transitionView()->frame();
        content.size.height = view()->bounds().size.height - UITabBar::kHeight;
        transitionView()->setFrame(content);
    }
};
}  // namespace

// A list in edit mode hides the bar and shows its own toolbar; when the tabs appear again (the interface shown
// anew after an update), the toolbar stays at the window's bottom instead of where the hidden bar was.
TEST_F(ControllerAppearanceTest, HiddenTabBarKeepsTheWholeHeightWhenTheTabsAppearAgain) {
    auto tab = std::make_shared<SizingTabController>();
    auto a = make("A"), b = make("B"), other = make("Other");
    b->setHidesBottomBarWhenPushed(true);
    auto nav = UINavigationController::withRoot(a);
    tab->setViewControllers({nav});
    window->setRootViewController(tab);
    nav->pushViewController(b, false);
    nav->setToolbarHidden(false, false);
    settle();
    // Replacing the root and putting it back makes the tabs appear a second time, now with the bar
    // already hidden, so the override above shortens the content again.
    window->setRootViewController(other);
    window->setRootViewController(tab);
    settle();
    // The frames are read after layout, which has to give the content its full height back: 460
    // points, not the 411 that were set as it appeared.
    window->layoutIfNeeded();
    ASSERT_TRUE(tab->isTabBarHidden());
    double whole = tab->view()->bounds().size.height;
    EXPECT_EQ(tab->transitionView()->frame().size.height, whole);
    EXPECT_EQ(nav->view()->frame().size.height, whole);
    // Converted to a null view, the rectangle is in window coordinates, so its lower edge can be
    // compared with the window's height.
    CGRect toolbar = nav->toolbar()->convertRectToView(nav->toolbar()->bounds(), nullptr);
    EXPECT_EQ(toolbar.origin.y + toolbar.size.height, window->bounds().size.height);
}

TEST_F(ControllerAppearanceTest, RotationReachesVisibleControllersOnly) {
    auto a = make("A"), b = make("B"), t2 = make("T2");
    auto nav = UINavigationController::withRoot(a);
    // A is covered by B, and T2 is in a tab not selected. Of the three, B alone is visible and
    // hears of the rotation.
    nav->pushViewController(b, false);
    auto tab = std::make_shared<UITabBarController>();
    tab->setViewControllers({nav, t2});
    window->setRootViewController(tab);
    take();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(take(), (Lines{"B willRotate", "B didRotate"}));
    // The interface turns against the device: with the device turned to the left, it is upright in
    // landscape right.
    EXPECT_EQ(UIScreen::mainScreen()->statusBarOrientation(), UIInterfaceOrientation::LandscapeRight);
    // The window turns with the interface: what is laid out landscape is shown whole, not cut at 320 points.
    EXPECT_EQ(window->frame(), CGRectMake(0, 0, 480, 320));
    // The status bar keeps its 20 points at the top, which leaves 320 - 20 = 300 for the tabs.
    EXPECT_EQ(tab->view()->frame(), CGRectMake(0, 20, 480, 300));
    // In window coordinates the tab bar starts at 20 + 300 - 49 = 271 and ends at the lower edge,
    // 320.
    EXPECT_EQ(tab->tabBar()->convertRectToView(tab->tabBar()->bounds(), nullptr), CGRectMake(0, 271, 480, 49));
    // The navigation bar is lower in landscape, 32 points instead of 44, so B gets 300 - 49 - 32 =
    // 219 points of height.
    EXPECT_EQ(nav->navigationBar()->frame(), CGRectMake(0, 0, 480, 32));
    EXPECT_EQ(b->view()->frame(), CGRectMake(0, 32, 480, 300 - 49 - 32));
    // Upside down is refused on a phone: nothing turns, nobody is told.
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::PortraitUpsideDown);
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(UIScreen::mainScreen()->statusBarOrientation(), UIInterfaceOrientation::LandscapeRight);
    EXPECT_EQ(window->frame(), CGRectMake(0, 0, 480, 320));
    // Turning back restores the portrait window and layout.
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    EXPECT_EQ(window->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(tab->view()->frame(), CGRectMake(0, 20, 320, 460));
    EXPECT_EQ(b->view()->frame().size.width, 320);
    // A window of its own size (not the screen's) keeps it.
    UIWindow small(CGRectMake(0, 0, 200, 100));
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(small.frame(), CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(window->frame(), CGRectMake(0, 0, 480, 320));
}

TEST_F(ControllerAppearanceTest, RotationReachesAScreenPresentedOverTheTabs) {
    auto a = make("A"), m = make("M");
    auto tab = std::make_shared<UITabBarController>();
    tab->setViewControllers({UINavigationController::withRoot(a)});
    window->setRootViewController(tab);
    auto shown = UINavigationController::withRoot(m);
    tab->presentViewController(shown, false);
    take();
    // The tabs are covered and hear nothing; the screen presented over them turns and takes the turned width.
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(take(), (Lines{"M willRotate", "M didRotate"}));
    EXPECT_EQ(m->view()->bounds().size.width, 480);
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    EXPECT_EQ(take(), (Lines{"M willRotate", "M didRotate"}));
    // With the presented screen gone the tabs are visible again, so the next turn reaches A.
    shown->dismissViewController(false);
    take();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(take(), (Lines{"A willRotate", "A didRotate"}));
}

TEST_F(ControllerAppearanceTest, ChainsOfPresentedControllers) {
    auto a = make("A"), m1 = make("M1"), m2 = make("M2");
    auto nav = UINavigationController::withRoot(a);
    window->setRootViewController(nav);
    // A lies inside a navigation controller, and the request moves up to it. The links between
    // presenter and presented are therefore kept on the navigation controller, and A's own stay
    // empty.
    a->presentViewController(m1, false);  // the navigation controller presents
    EXPECT_EQ(nav->presentedViewController(), m1);
    EXPECT_EQ(m1->presentingViewController(), nav);
    EXPECT_EQ(a->presentingViewController(), nullptr);
    m1->presentViewController(m2, false);
    // Refused without replacing M1. M2 could be presented because M1 asked for it, and M1 was
    // presenting nothing yet.
    a->presentViewController(make("X"), false);  // refused: the navigation controller presents already
    EXPECT_EQ(nav->presentedViewController(), m1);
    take();
    // Dismissing from the bottom of the chain takes everything above away.
    nav->dismissViewController(false);
    // The chain is taken down from the top. M2 goes first, which makes M1 appear for a moment, and
    // then M1 goes and uncovers A.
    EXPECT_EQ(take(), (Lines{"M2 willDisappear", "M1 willAppear", "M2 didDisappear", "M1 didAppear", "M1 willDisappear",
                             "A willAppear", "M1 didDisappear", "A didAppear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(nav->view()->superview(), window);
}

TEST_F(ControllerAppearanceTest, FormSheetOnTheTabletLeavesThePresenterVisible) {
    // Switched to the tablet before the controllers are made and shown, because a form sheet
    // becomes a sheet there and fills the screen on a phone.
    useTablet();
    auto a = make("A"), sheet = make("S");
    auto nav = UINavigationController::withRoot(a);
    window->setRootViewController(nav);
    auto sheetNav = UINavigationController::withRoot(sheet);
    // The style is set on the navigation controller, as that is what gets presented; on the
    // controller inside it, it would not be on the presented one.
    sheetNav->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    sheetNav->setModalTransitionStyle(UIModalTransitionStyle::CrossDissolve);
    take();
    a->presentViewController(sheetNav, true);
    settle();
    // No line for A: the sheet covers only part of the screen, so its presenter neither disappears
    // here nor appears again later.
    EXPECT_EQ(take(), (Lines{"S load", "S willAppear animated", "S didAppear animated"}));
    // Asked from the controller inside, which finds the container of the sheet that its navigation
    // controller is shown in.
    auto container = sheet->formSheetContainerView();
    ASSERT_TRUE(container);
    // Centred on the 768 by 1024 screen: (768 - 540) / 2 = 114 from the left and (1024 - 620) / 2
    // = 202 from the top.
    EXPECT_EQ(container->frame(), CGRectMake((768 - 540) / 2.0, (1024 - 620) / 2.0, 540, 620));
    EXPECT_EQ(a->formSheetContainerView(), nullptr);
    EXPECT_TRUE(a->isVisible());
    sheet->dismissViewController(false);
    EXPECT_EQ(take(), (Lines{"S willDisappear", "S didDisappear"}));
    // The local pointer keeps the container alive after the dismissal, so that it can be asked
    // whether it has left the view tree.
    EXPECT_EQ(container->superview(), nullptr);
}

TEST_F(ControllerAppearanceTest, FormSheetOnAPhoneIsFullScreen) {
    auto a = make("A"), sheet = make("S");
    window->setRootViewController(a);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    take();
    a->presentViewController(sheet, false);
    // In contrast to the tablet, A disappears: the sheet takes the whole area below the status
    // bar, and no container is made.
    EXPECT_EQ(take(), (Lines{"S load", "A willDisappear", "S willAppear", "A didDisappear", "S didAppear"}));
    EXPECT_EQ(sheet->formSheetContainerView(), nullptr);
    EXPECT_EQ(sheet->view()->frame(), CGRectMake(0, 20, 320, 460));
}

// Logs when the split view hides or shows its master, and keeps the button handed over on hiding,
// which the test compares with the split view's own.
class SplitLog : public UISplitViewControllerDelegate {
public:
    explicit SplitLog(std::shared_ptr<Lines> l) : log(std::move(l)) {}
    void splitViewControllerWillHideViewController(UISplitViewController&, const std::shared_ptr<UIViewController>&,
                                                   const std::shared_ptr<UIBarButtonItem>& button) override {
        log->push_back("hide master");
        this->button = button;
    }
    void splitViewControllerWillShowViewController(UISplitViewController&, const std::shared_ptr<UIViewController>&,
                                                   const std::shared_ptr<UIBarButtonItem>&) override {
        log->push_back("show master");
    }
    std::shared_ptr<Lines> log;
    std::shared_ptr<UIBarButtonItem> button;
};

TEST_F(ControllerAppearanceTest, SplitViewHidesTheMasterInPortrait) {
    useTablet();
    auto master = make("L"), detail = make("R");
    auto split = std::make_shared<UISplitViewController>();
    split->setViewControllers({master, detail});
    auto delegate = std::make_shared<SplitLog>(log);
    split->setDelegate(delegate);
    window->setRootViewController(split);
    // In portrait only the detail is shown. The master is not even loaded: its load line comes
    // with the turn to landscape.
    EXPECT_EQ(take(), (Lines{"R load", "hide master", "R willAppear", "R didAppear"}));
    EXPECT_EQ(delegate->button, split->splitViewButton());
    EXPECT_EQ(detail->view()->frame().origin.x, 0);
    EXPECT_EQ(detail->splitViewController(), split);

    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeRight);
    // The master appears as the split view ends its turn; it was not visible, so it hears of no rotation.
    EXPECT_EQ(take(), (Lines{"show master", "R willRotate", "L load", "L willAppear", "L didAppear", "R didRotate"}));
    // The height is the 768 points of the turned screen less the 20 of the status bar.
    EXPECT_EQ(master->view()->frame(), CGRectMake(0, 0, 320, 748));
    // The detail starts one point to the right of the master's 320, which leaves a line between
    // them.
    EXPECT_EQ(detail->view()->frame().origin.x, 321);
}

TEST_F(ControllerAppearanceTest, MemoryWarningUnloadsOnlyViewsOutsideTheWindow) {
    auto a = make("A"), b = make("B");
    auto nav = UINavigationController::withRoot(a);
    window->setRootViewController(nav);
    nav->pushViewController(b, false);
    take();
    // Both controllers get the warning, but only A, covered by B, may drop its view; B's is in the
    // window. Popping back to A then has to load a view again, as the first line of the next log
    // shows.
    a->didReceiveMemoryWarning();
    b->didReceiveMemoryWarning();
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(b->isViewLoaded());
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(take(), (Lines{"A load", "B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}));

    // The top screen of a tab not shown loses its view, which still lay in its navigation controller's view;
    // back on the tab, the view made anew is the one shown, and the old one is gone.
    auto other = make("O");
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({nav, other});
    window->setRootViewController(tabs);
    // With O selected, the navigation controller's view leaves the window with A's view still
    // inside it.
    tabs->setSelectedIndex(1);
    // Holds the old view beyond the warning, so that the test can check that it was taken out of
    // its superview and not just forgotten by A.
    auto old = a->view();
    take();
    a->didReceiveMemoryWarning();
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_EQ(old->superview(), nullptr);
    tabs->setSelectedIndex(0);
    EXPECT_EQ(take(), (Lines{"O willDisappear", "A load", "A willAppear", "O didDisappear", "A didAppear"}));
    EXPECT_EQ(a->view()->window(), window);
    // The new view must fill the navigation controller's content area, in the place the old one
    // had.
    EXPECT_EQ(a->view()->frame(), nav->contentFrame());
}

}  // namespace
