// The fly-to-target animation: the tile that flies, its curve by orientation, its time by device, where it
// ends and that it leaves nothing behind.
#include "screens/ScreensTestSupport.h"
#include "screens/ReadablePicture.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/UIImageView.h"
#include "screens/common/AnimationHandler.h"
#include <cmath>

using namespace screenstest;
using namespace platform;

namespace {

// Sets up a handler whose window and end points come from the fixture, so each test knows the
// target in numbers. Flights run on the test clock: nothing moves until a test calls advance(),
// and the picture of a moment is read from the layer's presentation, not from the view's own
// bounds.
class AnimationHandlerTest : public ScreensTest {
protected:
    // The window has to exist before a flight starts. The host's window closure captures this and
    // reads the member at the time of the call, so the handler must not outlive the fixture.
    void SetUp() override {
        ScreensTest::SetUp();
        useDemoConfig();
        makeWindow();
        AnimationHandler::Host host;
        host.window = [this] { return window; };
        host.basketEndPoint = [] { return CGPoint{280, 460}; };
        host.accountEndPoint = [] { return CGPoint{40, 460}; };
        handler = AnimationHandler::make(host);
    }
    // Draws a filled square at scale 2, so side counts points and not pixels. The image has to be
    // taken before the context ends, and each begin needs its end.
    static UIImagePtr square(double side) {
        UIGraphicsBeginImageContextWithOptions({side, side}, false, 2);
        UIGraphicsGetCurrentContext()->setFillColor(UIColor::orangeColor());
        UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, side, side));
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return image;
    }
    std::shared_ptr<AnimationHandler> handler;
};

// Follows one phone flight of 0.4 s through its start, its half, just before its end and just
// after it.
TEST_F(AnimationHandlerTest, APictureFliesAsItsTileAndEndsAQuarterAtTheTarget) {
    useFontMetrics();
    // The rectangle's centre is where the flight starts: 70 + 30 = 100 and 270 + 30 = 300.
    handler->animateAddToBasketWithImage(square(60), CGRectMake(70, 270, 60, 60));
    ASSERT_EQ(window->subviews().size(), 1u);
    auto tile = window->subviews().front();
    EXPECT_EQ(tile->bounds().size.width, 60);
    EXPECT_EQ(tile->layer()->cornerRadius(), 8);
    auto start = CALayerAnimations::presentation(*tile->layer());
    EXPECT_EQ(start.position.x, 100);
    EXPECT_EQ(start.position.y, 300);
    advance(0.2);
    // Halfway, pictured at the clock: the tile high on its curve, shrunk by half of the quarter.
    auto half = CALayerAnimations::presentation(*tile->layer());
    EXPECT_LT(half.position.y, 300 + (half.position.x - 100) * 160 / 180 - 40);  // well above the straight line
    EXPECT_NEAR(half.boundsSize.width, 37.5, 0.01);
    window->setBackgroundColor(UIColor::whiteColor());
    ASSERT_TRUE(window->snapshotImage()->writePNG(pictureDir() + "/fly-halfway.png"));
    expectReadable(*window, "fly-halfway.png");
    advance(0.19);
    // 0.39 s of 0.4 s have passed, so 0.025 of the flight remains and the width is 15 + 1.125 =
    // 16.125.
    auto almost = CALayerAnimations::presentation(*tile->layer());
    EXPECT_NEAR(almost.position.x, 280, 8);
    EXPECT_NEAR(almost.boundsSize.width, 15 + 45 * 0.025, 0.01);  // 60 shrinking to 15
    EXPECT_EQ(tile->superview(), window);
    advance(0.02);  // 0.4 s on the phone
    EXPECT_EQ(tile->superview(), nullptr);
    EXPECT_TRUE(window->subviews().empty());
    // Removing the view is not enough: an animation entry left for its layer would still be
    // counted here.
    EXPECT_EQ(CALayerAnimations::layerCount(), 0u);
}

TEST_F(AnimationHandlerTest, WithoutAPictureThePlaceholderTileShrinksToNothing) {
    auto view = handler->animateToTargetWithImage(nullptr, {100, 300}, {280, 460}, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->bounds().size.width, 100);  // 50 points at scale 2
    handler->animateAddToBasketWithImage(nullptr, CGPoint{100, 300});
    // The first flight's tile may still be in the window, so the newest view is taken from the
    // back.
    auto shrinking = window->subviews().back();
    advance(0.3);
    // Three quarters through, a 100 point tile shrinking evenly to nothing is 25 wide; one ending
    // at a quarter would still be 43.75.
    EXPECT_LT(CALayerAnimations::presentation(*shrinking->layer()).boundsSize.width, 30);
    advance(0.2);
    EXPECT_TRUE(window->subviews().empty());
}

TEST_F(AnimationHandlerTest, TheCurveBulgesTowardsTheTopBarsByOrientation) {
    const CGSize screen{320, 480};
    const CGPoint s{100, 300}, t{280, 460};
    struct Case {
        int orientation;
        double cx, cy, rotation;
    };
    // Orientations 1 and 2 keep the control at the middle in x, (100 + 280) / 2 = 190; 3 and 4
    // keep it at the middle in y, (300 + 460) / 2 = 380. The other coordinate carries the bulge,
    // and the rotation is in radians.
    for (const auto& c : std::vector<Case>{{1, 190, 172, 0}, {2, 190, 368, M_PI}, {3, 193.5, 380, M_PI / 2},
                                           {4, 72, 380, 3 * M_PI / 2}}) {
        auto curve = AnimationHandler::curveFor(c.orientation, s, t, screen);
        EXPECT_DOUBLE_EQ(curve.control.x, c.cx) << c.orientation;
        EXPECT_DOUBLE_EQ(curve.control.y, c.cy) << c.orientation;
        EXPECT_DOUBLE_EQ(curve.rotation, c.rotation) << c.orientation;
    }
    // Start and target on one line in portrait: the flight still rises towards the top bar.
    auto view = handler->animateToTargetWithImage(square(40), {60, 300}, {260, 300}, nullptr);
    advance(0.2);
    // A straight flight would stay at y 300, so being above 260 at half time proves the bulge.
    EXPECT_LT(CALayerAnimations::presentation(*view->layer()).position.y, 260);
    advance(0.3);
}

// The flights overlap: the first runs from 0 to 0.4 s, the second from 0.2 to 0.6 s. At 0.45 s
// only the second may be left, so the end of one flight must not clear the other's view.
TEST_F(AnimationHandlerTest, TwoFlightsAtOnceEachTakeOnlyTheirOwnView) {
    handler->animateAddToBasketWithImage(square(40), CGPoint{100, 300});
    advance(0.2);
    handler->animateAddToBasketWithImage(square(40), CGPoint{200, 300});
    ASSERT_EQ(window->subviews().size(), 2u);
    auto second = window->subviews().back();
    advance(0.25);  // the first has landed
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews().front(), second);
    advance(0.2);
    EXPECT_TRUE(window->subviews().empty());
}

// The duration is asked for again after the device changes, so a value kept from the first call
// would fail here.
TEST_F(AnimationHandlerTest, TheTabletFliesLonger) {
    EXPECT_EQ(AnimationHandler::flightDuration(), 0.4);
    useTablet();
    EXPECT_EQ(AnimationHandler::flightDuration(), 0.6);
}

}  // namespace
