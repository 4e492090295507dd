#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "UiTestSupport.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"

namespace {

class GroundCoverTest : public uitest::UiTest {};

// A red ground of 20 × 10 points with blue layers over it, pictured at scale 2: wherever the layers paint every
// pixel opaquely the red ground is not painted at all, and the picture must be the same as if it were.
TEST_F(GroundCoverTest, PicturesAreTheSameWhetherOrNotACoveredGroundIsPainted) {
    using platform::CGRect;
    using platform::CGRectMake;
    struct Over {
        CGRect frame;
        double alpha;
    };
    struct Row {
        const char* what;
        std::vector<Over> layers;
        int x, y;      // a pixel of the picture
        int r, g, b;   // its colour (straight), give or take 2
    };
    const std::vector<Row> rows = {
        {"two rows covering the ground", {{CGRectMake(0, 0, 20, 5), 1}, {CGRectMake(0, 5, 20, 5), 1}}, 20, 9, 0, 0, 255},
        {"one row wider than the ground", {{CGRectMake(-5, -5, 30, 20), 1}}, 39, 19, 0, 0, 255},
        {"a gap between the rows", {{CGRectMake(0, 0, 20, 4), 1}, {CGRectMake(0, 5, 20, 5), 1}}, 20, 9, 255, 0, 0},
        {"a row off whole pixels: its edge is half red",
         {{CGRectMake(0, 0.25, 20, 10), 1}}, 20, 0, 128, 0, 128},
        {"a row the ground shows through", {{CGRectMake(0, 0, 20, 10), 0.5}}, 20, 9, 128, 0, 128},
        {"a row that does not reach the right edge",
         {{CGRectMake(0, 0, 19, 5), 1}, {CGRectMake(0, 5, 20, 5), 1}}, 39, 1, 255, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto ground = std::make_shared<platform::CALayer>();
        ground->setBounds(CGRectMake(0, 0, 20, 10));
        ground->setBackgroundColor(platform::UIColor::redColor());
        for (const auto& over : row.layers) {
            auto layer = std::make_shared<platform::CALayer>();
            layer->setFrame(over.frame);
            layer->setBackgroundColor(platform::UIColor::colorWithRed(0, 0, 1, over.alpha));
            ground->addSublayer(layer);
        }
        auto picture = ground->renderImage(2);
        ASSERT_TRUE(picture);
        auto pixel = picture->bitmap().rgbaAt(row.x, row.y);
        EXPECT_NEAR(pixel.r, row.r, 2);
        EXPECT_NEAR(pixel.g, row.g, 2);
        EXPECT_NEAR(pixel.b, row.b, 2);
        EXPECT_EQ(pixel.a, 255);
    }
}

TEST_F(GroundCoverTest, ACoveredGroundInReusedMemoryLeavesNothingOfTheOldPicture) {
    using platform::CGRectMake;
    // A red picture of the same size released first: its memory comes back for the next one, uncleared,
    // because the ground is opaque. The rows over it must still paint every pixel.
    {
        auto red = std::make_shared<platform::CALayer>();
        red->setBounds(CGRectMake(0, 0, 23, 7));
        red->setBackgroundColor(platform::UIColor::redColor());
        red->renderImage(2);
    }
    auto ground = std::make_shared<platform::CALayer>();
    ground->setBounds(CGRectMake(0, 0, 23, 7));
    ground->setBackgroundColor(platform::UIColor::whiteColor());
    for (double y : {0.0, 3.5}) {
        auto row = std::make_shared<platform::CALayer>();
        row->setFrame(CGRectMake(0, y, 23, 3.5));
        row->setBackgroundColor(platform::UIColor::greenColor());
        ground->addSublayer(row);
    }
    auto picture = ground->renderImage(2);
    ASSERT_TRUE(picture);
    const auto& bitmap = picture->bitmap();
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            auto pixel = bitmap.rgbaAt(x, y);
            ASSERT_EQ(pixel.r, 0) << x << "," << y;
            ASSERT_EQ(pixel.a, 255) << x << "," << y;
        }
}

}  // namespace
