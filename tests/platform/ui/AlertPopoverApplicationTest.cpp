#include <gtest/gtest.h>
#include "ControllerTestSupport.h"
#include "platform/ClassRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"

using namespace platform;
using Lines = std::vector<std::string>;

namespace {

class AlertPopoverApplicationTest : public uitest::ControllerTest {
protected:
    // A screen filling a tablet's window, shown.
    std::shared_ptr<UIViewController> tabletRoot() {
        useTablet();
        auto root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        settle();
        return root;
    }
};

class AlertLog : public UIAlertViewDelegate, public UIActionSheetDelegate {
public:
    void alertViewClickedButtonAtIndex(UIAlertView&, long i) override { lines.push_back("clicked " + std::to_string(i)); }
    void alertViewWillDismissWithButtonIndex(UIAlertView&, long i) override { lines.push_back("willDismiss " + std::to_string(i)); }
    void alertViewDidDismissWithButtonIndex(UIAlertView&, long i) override { lines.push_back("didDismiss " + std::to_string(i)); }
    void actionSheetClickedButtonAtIndex(UIActionSheet&, long i) override { lines.push_back("sheet clicked " + std::to_string(i)); }
    void actionSheetDidDismissWithButtonIndex(UIActionSheet&, long i) override { lines.push_back("sheet didDismiss " + std::to_string(i)); }
    Lines lines;
};

TEST_F(AlertPopoverApplicationTest, AlertsArePressedByIndexAndReachTheirDelegate) {
    auto delegate = std::make_shared<AlertLog>();
    {
        auto alert = std::make_shared<UIAlertView>("error", "no_network_connection", delegate, "no",
                                                   std::vector<std::string>{"yes"});
        alert->show();
    }  // kept alive while shown
    auto shown = UIAlertBase::shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    auto alert = std::dynamic_pointer_cast<UIAlertView>(shown[0]);
    EXPECT_EQ(alert->title(), "error");
    EXPECT_EQ(alert->message(), "no_network_connection");
    EXPECT_EQ(alert->buttonTitles(), (Lines{"no", "yes"}));
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_FALSE(alert->pressButton(2));
    EXPECT_TRUE(alert->pressButton(1));
    EXPECT_EQ(delegate->lines, (Lines{"clicked 1", "willDismiss 1"}));
    EXPECT_TRUE(UIAlertBase::shownAlerts().empty());
    advance(1);
    EXPECT_EQ(delegate->lines, (Lines{"clicked 1", "willDismiss 1", "didDismiss 1"}));
    EXPECT_FALSE(alert->pressButton(1));  // gone
    ASSERT_EQ(UIAlertBase::history().size(), 1u);
    EXPECT_EQ(UIAlertBase::history()[0].pressedIndex, 1);

    // Dismissing in code tells no click.
    delegate->lines.clear();
    auto second = std::make_shared<UIAlertView>("t", "m", delegate, "ok");
    second->show();
    second->dismissWithClickedButtonIndex(0, false);
    turn();
    EXPECT_EQ(delegate->lines, (Lines{"willDismiss 0", "didDismiss 0"}));
}

TEST_F(AlertPopoverApplicationTest, ActionSheetsOrderDestructiveOthersCancel) {
    auto delegate = std::make_shared<AlertLog>();
    auto sheet = std::make_shared<UIActionSheet>("share", delegate, "cancel", "delete", Lines{"mail", "sms"});
    EXPECT_EQ(sheet->buttonTitles(), (Lines{"delete", "mail", "sms", "cancel"}));
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    sheet->showInView(root->view());
    EXPECT_EQ(UIAlertBase::topAlert(), sheet);
    EXPECT_EQ(sheet->shownFrom(), "view");
    sheet->pressButton(sheet->indexOfButtonWithTitle("sms"));
    turn();
    advance(1);
    EXPECT_EQ(delegate->lines, (Lines{"sheet clicked 2", "sheet didDismiss 2"}));
}

TEST_F(AlertPopoverApplicationTest, PopoverOnTheTabletPointsAtItsAnchor) {
    useTablet();
    auto root = std::make_shared<UIViewController>();
    auto nav = UINavigationController::withRoot(root);
    window->setRootViewController(nav);
    auto log = std::make_shared<Lines>();
    auto content = std::make_shared<uitest::LoggingController>("P", log);
    content->setContentSizeForViewInPopover(CGSizeMake(320, 200));
    auto popoverNav = UINavigationController::withRoot(content);
    auto popover = std::make_shared<UIPopoverController>(popoverNav);
    popover->setPopoverBackgroundViewClass("NoSuchView");
    auto anchor = std::make_shared<UIView>(CGRectMake(100, 100, 40, 40));
    root->view()->addSubview(anchor);
    EXPECT_FALSE(content->isInPopover());
    ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, UIPopoverArrowDirectionAny, true));
    settle();
    EXPECT_EQ(*log, (Lines{"P load", "P willAppear animated", "P didAppear animated"}));
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_TRUE(content->isInPopover());
    EXPECT_FALSE(root->isInPopover());
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp);
    // Below the anchor (window y 20 + 44 + 100 + 40 = 204, plus the arrow), centred on it but kept 10 points
    // inside the window, the navigation bar above the content; the frame's border comes around the content,
    // which gets its whole size.
    EXPECT_EQ(popover->popoverView()->frame(), CGRectMake(10, 217, 328, 252));
    EXPECT_EQ(popoverNav->view()->frame(), CGRectMake(4, 4, 320, 244));
    // Content size changes reach the frame.
    content->setContentSizeForViewInPopover(CGSizeMake(320, 300));
    EXPECT_EQ(popover->popoverView()->frame().size.height, 352);
    EXPECT_EQ(popoverNav->view()->frame().size.height, 344);
    // Touches on passthrough views keep it; elsewhere they dismiss it.
    popover->setPassthroughViews({anchor});
    EXPECT_FALSE(popover->touchOutside(CGPointMake(120, 184)));
    EXPECT_TRUE(popover->touchOutside(CGPointMake(700, 900)));
    settle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(log->back(), "P didDisappear animated");
    // Only up or left allowed, and no room below: the arrow points left.
    auto low = std::make_shared<UIView>(CGRectMake(10, 900, 40, 40));
    root->view()->addSubview(low);
    popover->presentPopoverFromRect(low->bounds(), low, UIPopoverArrowDirectionUp | UIPopoverArrowDirectionLeft, false);
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionLeft);
    popover->dismissPopoverAnimated(false);
}

// The delegate's record of dismissals a user caused (not those made in code).
class PopoverLog : public UIPopoverControllerDelegate {
public:
    void popoverControllerDidDismissPopover(UIPopoverController&) override { ++dismissed; }
    int dismissed = 0;
};

TEST_F(AlertPopoverApplicationTest, APopoverGoesWithTheScreenThatPresentedIt) {
    useTablet();
    auto list = std::make_shared<UIViewController>();
    auto nav = UINavigationController::withRoot(list);
    window->setRootViewController(nav);
    settle();
    auto presentIn = [&](const std::shared_ptr<UIView>& in) {
        auto anchor = std::make_shared<UIView>(CGRectMake(100, 100, 40, 40));
        in->addSubview(anchor);
        auto popover = std::make_shared<UIPopoverController>(std::make_shared<UIViewController>());
        EXPECT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, UIPopoverArrowDirectionAny, false));
        settle();
        return popover;
    };
    auto present = [&](const std::shared_ptr<UIViewController>& screen) { return presentIn(screen->view()); };
    // A detail pushed over the list presents a popover; back to the list takes it away (its delegate told,
    // as after a touch outside), and nothing of it stays in the window.
    auto detail = std::make_shared<UIViewController>();
    nav->pushViewController(detail, false);
    settle();
    auto log = std::make_shared<PopoverLog>();
    auto stock = present(detail);
    stock->setDelegate(log);
    auto kept = presentIn(window);  // anchored outside the detail: it stays
    ASSERT_TRUE(stock->isPopoverVisible());
    nav->popViewControllerAnimated(true);
    settle();
    EXPECT_FALSE(stock->isPopoverVisible());
    EXPECT_EQ(stock->popoverView()->window(), nullptr);
    EXPECT_EQ(log->dismissed, 1);
    EXPECT_TRUE(kept->isPopoverVisible());
    kept->dismissPopoverAnimated(false);

    // A screen covered by another goes as well: its popover with it. The covering screen's own popover stays
    // while it shows.
    auto again = present(list);
    auto cover = std::make_shared<UIViewController>();
    list->presentViewController(cover, false);
    settle();
    EXPECT_FALSE(again->isPopoverVisible());
    auto onCover = present(cover);
    EXPECT_TRUE(onCover->isPopoverVisible());
    EXPECT_EQ(UIPopoverController::visiblePopovers().size(), 1u);
    list->dismissViewController(false);
    settle();
    EXPECT_FALSE(onCover->isPopoverVisible());
    EXPECT_TRUE(UIPopoverController::visiblePopovers().empty());
}

// A ground drawing the frame and arrow itself, with a rim of its own on each side.
class RimmedGround : public UIPopoverBackgroundView {
public:
    double arrowOffset() const override { return offset; }
    void setArrowOffset(double o) override { offset = o; }
    unsigned arrowDirection() const override { return direction; }
    void setArrowDirection(unsigned d) override { direction = d; }
    double arrowBase() const override { return 30; }
    double arrowHeight() const override { return 15; }
    UIEdgeInsets contentViewInsets() const override { return UIEdgeInsetsMake(6, 7, 8, 9); }
    double offset = 0;
    unsigned direction = 0;
};

// A popover whose background view class draws the frame is told where the arrow points, the frame takes in the
// arrow, whose tip touches the anchor, and the content sits inside the ground's insets, off the arrow's side.
TEST_F(AlertPopoverApplicationTest, APopoverTellsItsGroundWhereTheArrowPoints) {
    ClassRegistry::shared().add<RimmedGround>("RimmedGround");
    auto root = tabletRoot();
    auto content = std::make_shared<UIViewController>();
    content->setContentSizeForViewInPopover(CGSizeMake(320, 200));
    auto popover = std::make_shared<UIPopoverController>(content);
    popover->setPopoverBackgroundViewClass("RimmedGround");
    struct Case {
        CGRect anchor;  // in the window, whose first 20 points the status bar takes
        UIPopoverArrowDirection arrow;
        CGRect frame, content;
        double offset;
    };
    const Case cases[] = {
        // Below, kept 10 points inside the window's left side: the arrow moves left of the middle.
        {CGRectMake(100, 100, 40, 40), UIPopoverArrowDirectionUp, CGRectMake(10, 140, 336, 229),
         CGRectMake(7, 21, 320, 200), 120 - (10 + 168)},
        {CGRectMake(400, 900, 40, 40), UIPopoverArrowDirectionDown, CGRectMake(252, 671, 336, 229),
         CGRectMake(7, 6, 320, 200), 0},
    };
    for (const auto& c : cases) {
        auto anchor = std::make_shared<UIView>(CGRectMake(c.anchor.origin.x, c.anchor.origin.y - 20, 40, 40));
        root->view()->addSubview(anchor);
        ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, UIPopoverArrowDirectionUp |
                                                    UIPopoverArrowDirectionDown, false));
        auto ground = std::dynamic_pointer_cast<RimmedGround>(popover->backgroundView());
        ASSERT_TRUE(ground);
        EXPECT_EQ(popover->popoverArrowDirection(), c.arrow);
        EXPECT_EQ(ground->direction, static_cast<unsigned>(c.arrow));
        EXPECT_DOUBLE_EQ(ground->offset, c.offset);
        EXPECT_EQ(popover->popoverView()->frame(), c.frame);
        EXPECT_EQ(ground->frame(), CGRectMake(0, 0, 336, 229));
        EXPECT_EQ(content->view()->frame(), c.content);
        // No dark rim of the plain frame around the ground's arrow.
        EXPECT_EQ(popover->popoverView()->backgroundColor()->alpha(), 0);
        popover->dismissPopoverAnimated(false);
        anchor->removeFromSuperview();
        settle();
    }
    ClassRegistry::shared().unregisterClass("RimmedGround");
}

// The device turns while a popover shows: it points again at its anchor where the turned layout put it, whole
// inside the turned window; one whose anchor the turn took out of the window goes, its delegate told.
TEST_F(AlertPopoverApplicationTest, APopoverFollowsItsAnchorWhenTheDeviceTurns) {
    useTablet();
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    settle();
    // A button in the lower right corner, kept there by its margins.
    auto anchor = std::make_shared<UIView>(CGRectMake(668, 900, 80, 40));
    anchor->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleTopMargin);
    root->view()->addSubview(anchor);
    auto content = std::make_shared<UIViewController>();
    content->setContentSizeForViewInPopover(CGSizeMake(320, 400));
    auto popover = std::make_shared<UIPopoverController>(content);
    ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, UIPopoverArrowDirectionAny, false));
    auto pointsAtAnchor = [&] {
        CGRect at = anchor->convertRectToView(anchor->bounds(), nullptr);
        CGRect frame = popover->popoverView()->frame();
        EXPECT_EQ(CGRectIntersection(window->bounds(), frame), frame) << "inside " << window->bounds();
        EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionDown);
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(frame) + UIPopoverController::kArrowHeight, CGRectGetMinY(at));
        EXPECT_LE(CGRectGetMinX(frame), CGRectGetMidX(at));
        EXPECT_GE(CGRectGetMaxX(frame), CGRectGetMidX(at));
    };
    pointsAtAnchor();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeRight);
    settle();
    ASSERT_EQ(window->bounds().size.height, 768);
    EXPECT_TRUE(popover->isPopoverVisible());
    pointsAtAnchor();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
    pointsAtAnchor();

    // A turn that takes the anchor's screen away takes the popover with it.
    popover->dismissPopoverAnimated(false);
    struct LeavesOnTurn : UIViewController {
        std::shared_ptr<UIView> leaving;
        void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation, double) override {
            leaving->removeFromSuperview();
        }
    };
    auto turning = std::make_shared<LeavesOnTurn>();
    turning->leaving = anchor;
    window->setRootViewController(turning);
    turning->view()->addSubview(anchor);
    ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, UIPopoverArrowDirectionAny, false));
    auto log = std::make_shared<PopoverLog>();
    popover->setDelegate(log);
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::LandscapeRight);
    settle();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverView()->window(), nullptr);
    EXPECT_EQ(log->dismissed, 1);
}

// A delegate that may refuse a touch outside, and counts what it was asked and told.
class RefusingPopoverLog : public PopoverLog {
public:
    bool popoverControllerShouldDismissPopover(UIPopoverController&) override {
        ++asked;
        return !refuse;
    }
    bool refuse = false;
    int asked = 0;
};

// A button at the frame in the view that notes its name in `pressed` when pressed.
std::shared_ptr<UIButton> pressedButton(const std::shared_ptr<Lines>& pressed, const std::string& name, CGRect frame,
                                        UIView& in) {
    auto b = UIButton::buttonWithType(UIButtonType::Custom);
    b->setFrame(frame);
    b->addTarget(nullptr, [pressed, name](UIControl&, const UIEvent*) { pressed->push_back(name); },
                 UIControlEventTouchUpInside);
    in.addSubview(b);
    return b;
}
// The middle of the view in window points.
CGPoint centreOf(const std::shared_ptr<UIButton>& b) {
    return b->convertPointToView(CGPointMake(b->bounds().size.width / 2, b->bounds().size.height / 2), nullptr);
}

// A tap while a popover shows: inside it or on a passthrough view it presses its button as usual; anywhere else
// it only closes the popover (unless the delegate refuses), and the button beneath is not pressed.
TEST_F(AlertPopoverApplicationTest, ATapOutsideAPopoverClosesItAndPressesNothingBeneath) {
    auto root = tabletRoot();
    auto pressed = std::make_shared<Lines>();
    auto button = [&](const std::string& name, CGRect frame, UIView& in) { return pressedButton(pressed, name, frame, in); };
    auto anchor = std::make_shared<UIView>(CGRectMake(100, 100, 40, 40));
    root->view()->addSubview(anchor);
    auto beneath = button("beneath", CGRectMake(500, 800, 100, 60), *root->view());
    auto passthrough = button("passthrough", CGRectMake(500, 100, 100, 60), *root->view());
    // A passthrough view that is hidden lets nothing through: the button under it is beneath the popover.
    auto hiddenPassthrough = std::make_shared<UIView>(CGRectMake(500, 600, 100, 60));
    auto underHidden = button("under hidden", CGRectMake(500, 600, 100, 60), *root->view());
    root->view()->addSubview(hiddenPassthrough);
    hiddenPassthrough->setHidden(true);
    auto content = std::make_shared<UIViewController>();
    content->setContentSizeForViewInPopover(CGSizeMake(320, 200));
    auto inside = button("inside", CGRectMake(10, 10, 100, 40), *content->view());
    auto popover = std::make_shared<UIPopoverController>(content);
    auto log = std::make_shared<RefusingPopoverLog>();
    popover->setDelegate(log);

    struct Case {
        const char* where;
        std::shared_ptr<UIButton> target;
        bool refuse;
        Lines pressed;
        bool stays;
        int told;
    };
    const Case cases[] = {
        {"inside the popover", inside, false, {"inside"}, true, 0},
        {"on a passthrough view", passthrough, false, {"passthrough"}, true, 0},
        {"on a button beneath", beneath, false, {}, false, 1},
        {"on a hidden passthrough view", underHidden, false, {}, false, 1},
        {"outside, the delegate refusing", beneath, true, {}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        if (!popover->isPopoverVisible()) {
            ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, UIPopoverArrowDirectionAny, false));
        }
        popover->setPassthroughViews({passthrough, hiddenPassthrough});
        settle();
        *pressed = {};
        *log = RefusingPopoverLog();
        log->refuse = c.refuse;
        window->tap(centreOf(c.target));
        settle();
        EXPECT_EQ(*pressed, c.pressed);
        EXPECT_EQ(popover->isPopoverVisible(), c.stays);
        EXPECT_EQ(log->dismissed, c.told);
        EXPECT_EQ(log->asked, c.pressed.empty() ? 1 : 0);
    }
    // A stroke that begins outside reaches nothing either, however it moves and ends.
    auto stroke = window->touchDown(centreOf(beneath));
    window->touchMove(stroke, centreOf(beneath));
    window->touchUp(stroke);
    EXPECT_EQ(stroke->view(), nullptr);
    EXPECT_TRUE(pressed->empty());
    popover->dismissPopoverAnimated(false);
    settle();
    // With the popover gone, the button beneath takes taps again.
    window->tap(centreOf(beneath));
    EXPECT_EQ(*pressed, (Lines{"beneath"}));
}

// Two popovers shown at once: a tap outside the top one closes it only, presses nothing, and leaves the one
// beneath up (a second tap closes that too); a tap the top one lets through to a view of its own is still a tap
// outside the one beneath, which closes it and reaches nothing beneath both.
TEST_F(AlertPopoverApplicationTest, ATapOutsideTwoPopoversClosesTheTopOneAndPressesNothingBeneath) {
    auto root = tabletRoot();
    auto pressed = std::make_shared<Lines>();
    auto button = [&](const std::string& name, CGRect frame, UIView& in) { return pressedButton(pressed, name, frame, in); };
    auto beneath = button("beneath", CGRectMake(500, 900, 100, 60), *root->view());
    auto passthrough = button("passthrough", CGRectMake(600, 40, 100, 60), *root->view());
    auto popoverWith = [&](const std::string& name) {
        auto content = std::make_shared<UIViewController>();
        content->setContentSizeForViewInPopover(CGSizeMake(300, 200));
        auto inside = button(name, CGRectMake(10, 10, 100, 40), *content->view());
        return std::make_pair(std::make_shared<UIPopoverController>(content), inside);
    };
    auto [lower, inLower] = popoverWith("in lower");
    auto [upper, inUpper] = popoverWith("in upper");
    auto showBoth = [&] {
        if (!lower->isPopoverVisible()) {
            ASSERT_TRUE(lower->presentPopoverFromRect(CGRectMake(100, 100, 40, 40), root->view(), UIPopoverArrowDirectionUp, false));
        }
        if (!upper->isPopoverVisible()) {
            ASSERT_TRUE(upper->presentPopoverFromRect(CGRectMake(100, 500, 40, 40), root->view(), UIPopoverArrowDirectionUp, false));
        }
        upper->setPassthroughViews({passthrough});
        settle();
        ASSERT_EQ(UIPopoverController::topPopoverIn(*window), upper);
        ASSERT_FALSE(CGRectIntersectsRect(lower->popoverView()->frame(), upper->popoverView()->frame()));
    };
    struct Case {
        const char* where;
        std::shared_ptr<UIButton> target;
        Lines pressed;
        bool lowerStays, upperStays;
    };
    const Case cases[] = {
        {"inside the top one", inUpper, {"in upper"}, true, true},
        {"on a button beneath both", beneath, {}, true, false},
        {"inside the one beneath", inLower, {}, true, false},
        {"on the top one's passthrough view", passthrough, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        showBoth();
        *pressed = {};
        window->tap(centreOf(c.target));
        settle();
        EXPECT_EQ(*pressed, c.pressed);
        EXPECT_EQ(lower->isPopoverVisible(), c.lowerStays);
        EXPECT_EQ(upper->isPopoverVisible(), c.upperStays);
    }
    // With the one beneath closed, the top one's passthrough view takes its tap.
    *pressed = {};
    window->tap(centreOf(passthrough));
    EXPECT_EQ(*pressed, (Lines{"passthrough"}));
    // The last one up closes with the next tap outside it; then the screen takes taps again.
    window->tap(centreOf(beneath));
    EXPECT_FALSE(upper->isPopoverVisible());
    EXPECT_TRUE(pressed->size() == 1);
    window->tap(centreOf(beneath));
    EXPECT_EQ(*pressed, (Lines{"passthrough", "beneath"}));
}

// A popover presented from a bar button item lets the bar holding the item work while it shows, so another
// item of that bar is pressed with one tap; a tap off the bar still closes it.
TEST_F(AlertPopoverApplicationTest, ABarButtonItemsPopoverLetsItsBarThrough) {
    useTablet();
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    settle();
    Lines pressed;
    auto item = [&](const std::string& title) {
        return std::make_shared<UIBarButtonItem>(title, UIBarButtonItemStyle::Bordered,
                                                 [&pressed, title](UIBarButtonItem&) { pressed.push_back(title); });
    };
    auto basket = item("basket");
    auto search = item("search");
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 768, 44));
    toolbar->setItems({basket, std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace), search});
    root->view()->addSubview(toolbar);
    settle();
    auto content = std::make_shared<UIViewController>();
    content->setContentSizeForViewInPopover(CGSizeMake(320, 200));
    auto popover = std::make_shared<UIPopoverController>(content);
    ASSERT_TRUE(popover->presentPopoverFromBarButtonItem(basket, UIPopoverArrowDirectionAny, false));
    auto searchView = search->view();
    ASSERT_NE(searchView, nullptr);
    window->tap(searchView->convertPointToView(CGPointMake(searchView->bounds().size.width / 2, 22), nullptr));
    EXPECT_EQ(pressed, (Lines{"search"}));
    EXPECT_TRUE(popover->isPopoverVisible());
    window->tap(CGPointMake(700, 900));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(pressed, (Lines{"search"}));
    // Presented again from a rectangle, the bar is no longer let through.
    ASSERT_TRUE(popover->presentPopoverFromRect(CGRectMake(300, 300, 40, 40), root->view(), UIPopoverArrowDirectionAny, false));
    window->tap(searchView->convertPointToView(CGPointMake(searchView->bounds().size.width / 2, 22), nullptr));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(pressed, (Lines{"search"}));
}

TEST_F(AlertPopoverApplicationTest, PopoversAreRefusedOnAPhone) {
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    auto popover = std::make_shared<UIPopoverController>(std::make_shared<UIViewController>());
    EXPECT_FALSE(popover->presentPopoverFromRect(CGRectMake(0, 0, 10, 10), root->view(), UIPopoverArrowDirectionAny, false));
    EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(AlertPopoverApplicationTest, OpenURLRecordsWhatWouldLeaveTheProgram) {
    auto& app = UIApplication::shared();
    const std::pair<const char*, bool> cases[] = {
        {"tel:+49301234", true}, {"mailto:info@example.com", true}, {"http://example.com/app", true},
        {"https://maps.example.com/?q=Berlin", true}, {"sms:123", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"no scheme", false},
    };
    for (auto& [url, ok] : cases) EXPECT_EQ(app.openURL(url), ok) << url;
    EXPECT_EQ(app.openedURLs().size(), 5u);
    EXPECT_EQ(UIApplication::kindOfURL("https://maps.example.com/?q=Berlin"), UIApplication::URLKind::Map);
    EXPECT_EQ(UIApplication::kindOfURL("TEL:1"), UIApplication::URLKind::Phone);
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isIdleTimerDisabled());
}

TEST_F(AlertPopoverApplicationTest, StateChangesPostTheirNotificationsInOrder) {
    Lines seen;
    std::vector<Subscription> tokens;
    for (auto name : {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
                      UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification})
        tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, nullptr,
                                                                         [&](const Notification& n) { seen.push_back(n.name); }));
    auto& app = UIApplication::shared();
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), UIApplicationState::Background);
    app.enterBackground();  // no second time
    app.enterForeground();
    EXPECT_EQ(seen, (Lines{UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification,
                           UIApplicationWillEnterForegroundNotification, UIApplicationDidBecomeActiveNotification}));
    tokens.clear();
}

class TypingView : public UIView {
public:
    using UIView::UIView;
    bool canBecomeFirstResponder() const override { return true; }
    bool wantsKeyboard() const override { return true; }
};

TEST_F(AlertPopoverApplicationTest, KeyboardFollowsTheFirstResponder) {
    UIApplication::shared();
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    auto a = std::make_shared<TypingView>(CGRectMake(0, 0, 100, 30));
    auto b = std::make_shared<TypingView>(CGRectMake(0, 40, 100, 30));
    root->view()->addSubview(a);
    root->view()->addSubview(b);
    Lines seen;
    Value endFrame;
    std::vector<Subscription> tokens;
    for (auto name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, UIKeyboardWillHideNotification,
                      UIKeyboardDidHideNotification})
        tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, nullptr, [&](const Notification& n) {
            seen.push_back(n.name);
            endFrame = n.userInfo[UIKeyboardFrameEndUserInfoKey];
        }));
    a->becomeFirstResponder();
    EXPECT_EQ(seen, (Lines{UIKeyboardWillShowNotification}));
    advance(1);
    b->becomeFirstResponder();  // moving between fields keeps the keyboard
    root->view()->endEditing(true);
    advance(1);
    EXPECT_EQ(seen, (Lines{UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, UIKeyboardWillHideNotification,
                           UIKeyboardDidHideNotification}));
    EXPECT_EQ(endFrame["y"].toDouble(), 480);
    EXPECT_EQ(endFrame["height"].toDouble(), 216);
    tokens.clear();
}

}  // namespace
