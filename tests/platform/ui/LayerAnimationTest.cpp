// Layer animations: where a layer is at a moment of the main loop's clock (paced paths, values, sizes,
// groups), what stays after the end (fill forwards, removal on completion), how the delegate hears the stop,
// and a picture taken halfway.
#include <gtest/gtest.h>
#include "UiTestSupport.h"
#include "platform/ui/CAAnimation.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"

using namespace platform;

namespace {

class LayerAnimationTest : public uitest::UiTest {
protected:
    // The model values the tests compare against: 60 by 60 at the origin. A presentation that
    // shows them again has no animation acting on it.
    std::shared_ptr<CALayer> square() {
        auto layer = CALayer::layer();
        layer->setBounds(CGRectMake(0, 0, 60, 60));
        layer->setPosition({0, 0});
        return layer;
    }
};

// Keeps each stop in the order heard, so a test can tell both which animation ended and whether it
// ran to its end. The animation has to be given a "name" value before it is added.
struct Stops : CAAnimationDelegate {
    std::vector<std::pair<std::string, bool>> heard;  // the stored "name" value and finished
    void animationDidStop(CAAnimation& animation, bool finished) override {
        heard.emplace_back(animation.valueForKey("name").toString(), finished);
    }
};

void expectPoint(CGPoint p, double x, double y) {
    EXPECT_NEAR(p.x, x, 0.5);
    EXPECT_NEAR(p.y, y, 0.5);
}

TEST_F(LayerAnimationTest, KeyframesWalkPathsAndValuesAtTheirPace) {
    CGPath corner;  // 100 along, then 100 down
    corner.moveTo(0, 0);
    corner.lineTo(100, 0);
    corner.lineTo(100, 100);
    CGPath arch;  // a quadratic arch whose apex is halfway along
    arch.moveTo(0, 100);
    CGPathAddQuadCurveToPoint(arch, {0, 100}, {50, 0}, {100, 100});
    // A case gives either a path or values, the other being empty. The duration is 1 second, so
    // fraction is also the time to advance.
    struct Case {
        const char* name;
        std::optional<CGPath> path;
        std::vector<CAValue> values;
        CACalculationMode mode;
        double fraction, x, y;
    };
    // Paced spreads time over length, linear gives each segment an equal share. For the three
    // values the lengths are 100 and 10: paced at 0.75 is 0.75 * 110 = 82.5 along the first
    // segment, while linear is halfway through the second, at 100,5. The arch's apex is at y 0.25
    // * 100 + 0.5 * 0 + 0.25 * 100 = 50.
    const std::vector<Case> cases = {
        {"path quarter", corner, {}, CACalculationMode::Paced, 0.25, 50, 0},
        {"path three quarters", corner, {}, CACalculationMode::Paced, 0.75, 100, 50},
        {"arch apex", arch, {}, CACalculationMode::Paced, 0.5, 50, 50},
        {"values linear", std::nullopt, {CGPoint{0, 0}, CGPoint{100, 0}, CGPoint{100, 10}}, CACalculationMode::Linear, 0.75, 100, 5},
        {"values paced", std::nullopt, {CGPoint{0, 0}, CGPoint{100, 0}, CGPoint{100, 10}}, CACalculationMode::Paced, 0.75, 82.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = square();
        auto move = CAKeyframeAnimation::animationWithKeyPath("position");
        move->setPath(c.path);
        move->setValues(c.values);
        move->setCalculationMode(c.mode);
        move->setDuration(1);
        CALayerAnimations::add(layer, move, "move");
        advance(c.fraction);
        expectPoint(CALayerAnimations::presentation(*layer).position, c.x, c.y);
        expectPoint(layer->position(), 0, 0);  // the model stays
        // Runs past the end, so no animation is left under way when the next case begins.
        advance(1);
    }
}

TEST_F(LayerAnimationTest, AGroupHoldsItsEndWhileItStaysAndTellsItsDelegateOnce) {
    auto layer = square();
    CGPath line;
    line.moveTo(0, 0);
    line.lineTo(200, 0);
    // Neither child is given a duration; the checks expect both to run over the group's 0.4
    // seconds.
    auto move = CAKeyframeAnimation::animationWithKeyPath("position");
    move->setPath(line);
    move->setFillMode(CAFillMode::Forwards);
    auto shrink = CABasicAnimation::animationWithKeyPath("bounds.size");
    // With no from value the animation starts at the layer's own size, so halfway is (60 + 15) / 2
    // = 37.5.
    shrink->setToValue(CGSize{15, 15});
    shrink->setFillMode(CAFillMode::Forwards);
    auto group = CAAnimationGroup::animation();
    group->setAnimations({move, shrink});
    group->setDuration(0.4);
    group->setFillMode(CAFillMode::Forwards);
    group->setRemovedOnCompletion(false);
    auto stops = std::make_shared<Stops>();
    group->setDelegate(stops);
    group->setValue(Value(std::string("flight")), "name");
    CALayerAnimations::add(layer, group, "flight");

    advance(0.2);
    auto half = CALayerAnimations::presentation(*layer);
    expectPoint(half.position, 100, 0);
    EXPECT_NEAR(half.boundsSize.width, 37.5, 0.01);
    EXPECT_TRUE(stops->heard.empty());
    // The clock is now at 0.5, past the 0.4 of the group, so what shows is the fill and no longer
    // the movement.
    advance(0.3);
    auto end = CALayerAnimations::presentation(*layer);
    expectPoint(end.position, 200, 0);
    EXPECT_EQ(end.boundsSize.width, 15);
    EXPECT_EQ(stops->heard, (std::vector<std::pair<std::string, bool>>{{"flight", true}}));
    EXPECT_EQ(CALayerAnimations::forKey(*layer, "flight"), group);  // kept: not removed on completion
    // Removing the group ends its fill as well, and the size falls back to the model's 60.
    CALayerAnimations::removeAll(*layer);
    EXPECT_EQ(stops->heard.size(), 1u);  // a stopped animation is not told again
    EXPECT_EQ(CALayerAnimations::presentation(*layer).boundsSize.width, 60);
}

TEST_F(LayerAnimationTest, RemovedOrReplacedBeforeTheEndStopsUnfinished) {
    auto layer = square();
    auto stops = std::make_shared<Stops>();
    // All the fades share one delegate, and the name tells their stops apart. Each runs from 1 to
    // 0 in a second, so opacity is 1 minus the time since it was added.
    auto make = [&](const char* name) {
        auto fade = CABasicAnimation::animationWithKeyPath("opacity");
        fade->setFromValue(1.0);
        fade->setToValue(0.0);
        fade->setDuration(1);
        fade->setDelegate(stops);
        fade->setValue(Value(std::string(name)), "name");
        return fade;
    };
    CALayerAnimations::add(layer, make("first"), "fade");
    advance(0.5);
    EXPECT_NEAR(CALayerAnimations::presentation(*layer).opacity, 0.5, 0.01);
    CALayerAnimations::add(layer, make("second"), "fade");  // the same key replaces
    EXPECT_EQ(stops->heard, (std::vector<std::pair<std::string, bool>>{{"first", false}}));
    // Counted from the replacement, 1.5 seconds is well past the second fade's end.
    advance(1.5);
    // Removed on completion without a fill: the model value shows again.
    EXPECT_EQ(stops->heard.back(), (std::pair<std::string, bool>{"second", true}));
    EXPECT_TRUE(CALayerAnimations::keys(*layer).empty());
    EXPECT_EQ(CALayerAnimations::presentation(*layer).opacity, 1);

    CALayerAnimations::add(layer, make("third"), "");
    // The test holds the last strong pointer, so this destroys the layer. That works only as long
    // as a running animation does not own its layer.
    layer.reset();  // the layer goes away: its animation with it
    EXPECT_EQ(CALayerAnimations::layerCount(), 0u);
    EXPECT_EQ(stops->heard.back(), (std::pair<std::string, bool>{"third", false}));
}

TEST_F(LayerAnimationTest, APictureHalfwayShowsTheLayerOnItsWay) {
    auto root = CALayer::layer();
    root->setBounds(CGRectMake(0, 0, 100, 20));
    root->setBackgroundColor(UIColor::whiteColor());
    auto dot = CALayer::layer();
    dot->setBounds(CGRectMake(0, 0, 10, 10));
    // The position is the layer's centre, so the dot covers x 0 to 10 now, and 45 to 55 halfway to
    // 95.
    dot->setPosition({5, 10});
    dot->setBackgroundColor(UIColor::redColor());
    root->addSublayer(dot);
    auto move = CABasicAnimation::animationWithKeyPath("position");
    move->setToValue(CGPoint{95, 10});
    move->setDuration(1);
    CALayerAnimations::add(dot, move, "move");
    // Renders the root anew at each call, so the answer is for the clock's present moment. White
    // also has a high red value; the low green is what tells the dot from the ground.
    auto red = [&](int x) {
        auto picture = root->renderImage(1);
        return picture->bitmap().rgbaAt(x, 10).r > 200 && picture->bitmap().rgbaAt(x, 10).g < 50;
    };
    EXPECT_TRUE(red(5));
    EXPECT_FALSE(red(50));
    advance(0.5);
    EXPECT_FALSE(red(5));
    EXPECT_TRUE(red(50));
    advance(1);
    EXPECT_TRUE(red(5));  // removed on completion: back at its model place
}

}  // namespace
