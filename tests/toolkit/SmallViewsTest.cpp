#include <gtest/gtest.h>
#include "ListScreenSupport.h"
#include "platform/ui/ControllerTestSupport.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ShadowedTableView.h"
#include "toolkit/ZDRShakeView.h"
#include "toolkit/ZDRToolsToolbar.h"

using namespace listtest;
using Acceleration = platform::Accelerometer::Acceleration;

namespace {

class ShakeCounter : public ZDRShakeViewProtocol {
public:
    void didShake() override { ++shakes; }
    int shakes = 0;
};

class SmallViewsTest : public uitest::ControllerTest {};

TEST_F(SmallViewsTest, AVigorousMovementShakesOnceUntilTheDeviceCalms) {
    auto view = std::make_shared<ZDRShakeView>(platform::CGRectMake(0, 0, 10, 10));
    auto counter = std::make_shared<ShakeCounter>();
    view->setDelegate(counter);
    auto& accelerometer = platform::Accelerometer::shared();
    struct Step {
        Acceleration sample;
        int shakes;  // after the sample
    };
    const Step steps[] = {
        {{0, 0, 0}, 0},        {{0.8, 0.8, 0}, 1},   // x and y beyond 0.7: a shake
        {{0, 0, 0}, 1},        {{0.5, 0.5, 0}, 1},   // still moving by more than 0.2 on two axes
        {{0.55, 0.5, 0}, 1},                         // calm: below 0.2
        {{0.55, 1.5, 0}, 1},                         // one axis only is no shake
        {{1.4, 0.6, 0.8}, 2},                        // a new strong movement reports again
    };
    for (const auto& step : steps) {
        accelerometer.feed(step.sample);
        EXPECT_EQ(counter->shakes, step.shakes) << step.sample.x << "," << step.sample.y << "," << step.sample.z;
    }
    ASSERT_TRUE(view->lastAcceleration());
    EXPECT_DOUBLE_EQ(view->lastAcceleration()->x, 1.4);
    // A shake motion reports too.
    platform::UIEvent event;
    event.type = platform::UIEventType::Motion;
    event.subtype = platform::UIEventSubtype::MotionShake;
    view->motionEnded(platform::UIEventSubtype::MotionShake, &event);
    EXPECT_EQ(counter->shakes, 3);
    EXPECT_TRUE(view->canBecomeFirstResponder());
    // The view made last listens; once it is gone nothing is called.
    auto second = std::make_shared<ZDRShakeView>();
    second->setDelegate(counter);
    view.reset();
    accelerometer.feed({0, 0, 0});
    accelerometer.feed({5, 5, 5});
    EXPECT_EQ(counter->shakes, 4);
    second.reset();
    EXPECT_FALSE(accelerometer.onAcceleration);
    accelerometer.feed({0, 0, 0});
}

TEST_F(SmallViewsTest, TheToolsToolbarDrawsNoBackground) {
    auto toolbar = std::make_shared<ZDRToolsToolbar>(platform::CGRectMake(0, 0, 100, 44));
    EXPECT_DOUBLE_EQ(toolbar->backgroundColor()->alpha(), 0);
    EXPECT_FALSE(toolbar->isOpaque());
    // A tint colours its items, not its ground: a tinted toolbar on a coloured bar shows the bar.
    toolbar->setTintColor(platform::UIColor::whiteColor());
    EXPECT_DOUBLE_EQ(toolbar->backgroundColor()->alpha(), 0);
    auto host = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 100, 44));
    host->setBackgroundColor(platform::UIColor::redColor());
    host->addSubview(toolbar);
    auto picture = host->snapshotImage(1);
    ASSERT_TRUE(picture);
    auto pixel = picture->bitmap().rgbaAt(50, 20);
    EXPECT_EQ(pixel.r, 255);
    EXPECT_EQ(pixel.g, 0);
}

TEST_F(SmallViewsTest, ShadowsFollowTheFirstAndLastRows) {
    registerTestCell();
    ScopedListConfig config(R"(<boolean name="useShadowedTableView" value="true"/>
        <catalog><float name="articleRowHeight" value="44"/></catalog>)");
    std::vector<DatasourceElementPtr> list;
    for (uint32_t i = 0; i < 30; ++i) list.push_back(element(i));
    auto screen = std::make_shared<ListScreen>();
    window->setRootViewController(screen);
    settle();
    auto table = std::dynamic_pointer_cast<ShadowedTableView>(screen->tableView());
    ASSERT_TRUE(table);
    table->layoutIfNeeded();
    // Empty: only the origin shadow.
    ASSERT_TRUE(table->originShadow());
    EXPECT_EQ(table->layer()->sublayers().front(), table->originShadow());
    EXPECT_FALSE(table->topShadow());
    EXPECT_FALSE(table->bottomShadow());
    EXPECT_EQ(table->originShadow()->frame().size.height, 20);

    screen->fetchedResultsController()->addObjectList(list);
    table->layoutIfNeeded();
    ASSERT_TRUE(table->topShadow());
    auto first = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(first->layer()->sublayers().front(), table->topShadow());
    EXPECT_EQ(table->topShadow()->frame().origin.y, -10);
    EXPECT_EQ(table->topShadow()->frame().size.height, 10);
    EXPECT_FALSE(table->bottomShadow());

    // Scrolled to the end: the top shadow goes, the bottom one lies below the last row, the origin shadow
    // stays at the top of the visible area.
    table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(29, 0), platform::UITableViewScrollPosition::Bottom, false);
    table->layoutIfNeeded();
    EXPECT_FALSE(table->topShadow());
    ASSERT_TRUE(table->bottomShadow());
    auto last = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(29, 0));
    EXPECT_EQ(table->bottomShadow()->frame().origin.y, last->frame().size.height);
    EXPECT_EQ(table->originShadow()->frame().origin.y, table->contentOffset().y);
    // Back to the top: a new top shadow.
    table->setContentOffset(platform::CGPointMake(0, 0));
    table->layoutIfNeeded();
    EXPECT_TRUE(table->topShadow());
    EXPECT_FALSE(table->bottomShadow());
    // The gradients: dark to light, and light to dark when inverse.
    auto inverse = table->shadowAsInverse(true);
    EXPECT_DOUBLE_EQ(inverse->colors().at(1)->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(inverse->colors().at(0)->alpha(), 0);
    EXPECT_DOUBLE_EQ(table->shadowAsInverse(false)->colors().at(0)->alpha(), 0.5);
}

}  // namespace
