/*
 * Drives gesture recognisers with simulated fingers: a test sends touches to the window in window
 * coordinates, and the window passes them to the hit view and to the recognisers attached to it.
 * Each test collects what the view or a recogniser's handler was told and compares the sequence.
 * Time passes through advance(), so a wait for a second tap or a long press is spelled out between
 * touches. The order of touch, advance and expectation is therefore part of what is tested, and
 * several tests clear their log before the next gesture so that earlier entries don't count.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// Logs the name of each touch callback in the order it arrives, so a test can compare a whole
// sequence, including whether a touch finished as "ended" or "cancelled".
class TouchLog : public UIView {
public:
    using UIView::UIView;
    std::vector<std::string> seen;
    void touchesBegan(const UITouchSet&, const UIEvent*) override { seen.push_back("began"); }
    void touchesMoved(const UITouchSet&, const UIEvent*) override { seen.push_back("moved"); }
    void touchesEnded(const UITouchSet&, const UIEvent*) override { seen.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, const UIEvent*) override { seen.push_back("cancelled"); }
};

class GestureTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        // The view starts at (100, 100) in the window, so the tests' usual window point (150, 150)
        // is its centre, (50, 50) in its own coordinates.
        view = std::make_shared<TouchLog>(CGRectMake(100, 100, 100, 100));
        window->addSubview(view);
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<TouchLog> view;
};

TEST_F(GestureTest, TouchesReachTheHitViewWithLocationsInItsCoordinates) {
    // Window point (110, 120) less the view's origin (100, 100) gives (10, 20) in the view.
    auto touch = window->touchDown({110, 120});
    EXPECT_EQ(touch->view(), view);
    EXPECT_EQ(touch->locationInView(view.get()), CGPointMake(10, 20));
    window->touchMove(touch, {150, 150});
    // After one move the previous location is still where the finger went down.
    EXPECT_EQ(touch->previousLocationInView(view.get()), CGPointMake(10, 20));
    window->touchUp(touch);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
    std::vector<std::string> fired;
    auto single = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer&) { fired.push_back("single"); });
    auto twice = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer&) { fired.push_back("double"); });
    twice->setNumberOfTapsRequired(2);
    // Makes the single tap hold back its handler until the double tap has failed; without this
    // link the first tap of a double tap would report "single" as well.
    single->requireGestureRecognizerToFail(twice);
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);

    window->tap({150, 150});
    EXPECT_TRUE(fired.empty());  // could still become a double tap
    // No second tap has come within the interval, so the double tap fails and releases the waiting
    // single tap.
    advance(UIWindow::kMultiTapInterval);
    EXPECT_EQ(fired, (std::vector<std::string>{"single"}));

    fired.clear();
    window->tap({150, 150});
    advance(0.1);
    // The second tap lands 0.1 s later and slightly off, by 2 points across and 1 down, and still
    // counts as part of the double tap.
    window->tap({152, 151});
    EXPECT_EQ(fired, (std::vector<std::string>{"double"}));
    advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"double"}));  // the single tap failed

    // Both recognisers are ready again.
    fired.clear();
    window->tap({150, 150});
    advance(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"single"}));
}

TEST_F(GestureTest, RecognisedTapCancelsTheViewsTouchUnlessToldNot) {
    int taps = 0;
    auto tap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer& r) {
        ++taps;
        EXPECT_EQ(r.locationInView(view.get()), CGPointMake(50, 50));
    });
    view->addGestureRecognizer(tap);
    window->tap({150, 150});
    EXPECT_EQ(taps, 1);
    // The view hears of the touch when it begins, before the tap is recognised; recognition then
    // takes the touch away, so "cancelled" comes in place of "ended".
    EXPECT_EQ(view->seen, (std::vector<std::string>{"began", "cancelled"}));

    view->seen.clear();
    tap->setCancelsTouchesInView(false);
    window->tap({150, 150});
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(view->seen, (std::vector<std::string>{"began", "ended"}));

    // A finger that wanders is no tap.
    auto touch = window->touchDown({150, 150});
    // The finger travels 25 points before lifting, which is too far for a tap, so the count stays
    // at 2.
    window->touchMove(touch, {175, 150});
    window->touchUp(touch);
    EXPECT_EQ(taps, 2);
    // A disabled recogniser sees nothing.
    tap->setEnabled(false);
    window->tap({150, 150});
    EXPECT_EQ(taps, 2);
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDuration) {
    std::vector<UIGestureRecognizerState> states;
    auto press = std::make_shared<UILongPressGestureRecognizer>(
        [&](UIGestureRecognizer& r) { states.push_back(r.state()); });
    view->addGestureRecognizer(press);

    auto touch = window->touchDown({150, 150});
    // The two steps add up to 0.5 s, the press duration in force when none is set: nothing may be
    // reported at 0.49 s, and Began comes with the last hundredth, while the finger rests.
    advance(0.49);
    EXPECT_TRUE(states.empty());
    advance(0.01);
    EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Began}));
    // Once the press has begun, movement no longer makes it fail but is reported as Changed.
    window->touchMove(touch, {160, 150});
    window->touchUp(touch);
    EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Began,
                                                              UIGestureRecognizerState::Changed,
                                                              UIGestureRecognizerState::Ended}));
    // Lifted early, or moved too far before the time, it fails.
    states.clear();
    window->tap({150, 150});
    advance(1);
    // Moving 20 points before the time is up fails the press for good: holding on for another
    // second doesn't bring it back, and lifting reports nothing.
    touch = window->touchDown({150, 150});
    window->touchMove(touch, {150, 170});
    advance(1);
    window->touchUp(touch);
    EXPECT_TRUE(states.empty());
}

TEST_F(GestureTest, PanReportsTranslationAndVelocity) {
    std::vector<CGPoint> translations;
    CGPoint velocity;
    auto pan = std::make_shared<UIPanGestureRecognizer>([&](UIGestureRecognizer& r) {
        // The handler receives the base type; the cast holds because this closure is given to a
        // pan recogniser only.
        auto& p = static_cast<UIPanGestureRecognizer&>(r);
        translations.push_back(p.translationInView(view.get()));
        velocity = p.velocityInView(view.get());
    });
    view->addGestureRecognizer(pan);
    auto touch = window->touchDown({120, 120});
    window->touchMove(touch, {125, 120});  // within the hysteresis
    EXPECT_TRUE(translations.empty());
    advance(0.1);
    window->touchMove(touch, {145, 120});
    ASSERT_EQ(translations.size(), 1u);
    // Translation counts from the touch-down point, 145 - 120 = 25, so the 5 points moved within
    // the hysteresis are included. Velocity covers just the latest step, from 125 to 145.
    EXPECT_EQ(translations[0], CGPointMake(25, 0));
    EXPECT_NEAR(velocity.x, 200, 0.01);  // 20 points in 0.1 s
    // Restarts the translation at zero from the finger's present place, so the next move reports
    // (0, 10) and not (25, 10). Velocity is unaffected by it: 10 points in 0.05 s is again 200.
    pan->setTranslation({0, 0}, view.get());
    advance(0.05);
    window->touchMove(touch, {145, 130});
    EXPECT_EQ(translations.back(), CGPointMake(0, 10));
    EXPECT_NEAR(velocity.y, 200, 0.01);
    window->touchUp(touch);
    EXPECT_EQ(pan->state(), UIGestureRecognizerState::Possible);  // reset for the next gesture
    EXPECT_EQ(translations.size(), 3u);                           // began, changed, ended

    // In a scaled view the translation is in the view's points.
    view->setTransform(CGAffineTransformMakeScale(2, 2));
    translations.clear();
    touch = window->touchDown({150, 150});
    // One move of 40 window points passes the hysteresis at once; at scale 2 that is 40 / 2 = 20
    // of the view's own points.
    window->touchMove(touch, {190, 150});
    ASSERT_EQ(translations.size(), 1u);
    EXPECT_EQ(translations[0], CGPointMake(20, 0));
    window->touchUp(touch);
}

TEST_F(GestureTest, ShakeGoesToTheFirstResponder) {
    struct Shaken : UIView {
        int shakes = 0;
        // Needed for becomeFirstResponder() below to succeed, which in turn is what brings the
        // shake to this view.
        bool canBecomeFirstResponder() const override { return true; }
        void motionEnded(UIEventSubtype motion, const UIEvent*) override {
            if (motion == UIEventSubtype::MotionShake) ++shakes;
        }
    };
    auto shaken = std::make_shared<Shaken>();
    window->addSubview(shaken);
    ASSERT_TRUE(shaken->becomeFirstResponder());
    window->shake();
    EXPECT_EQ(shaken->shakes, 1);
    shaken->resignFirstResponder();
}

}  // namespace
