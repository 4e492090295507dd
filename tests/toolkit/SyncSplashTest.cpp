// The sync screen's progress bar and splash view: what the bar draws, the plain bar without a colour, the
// splash label's start and end frames, the layering of the splash's views, and a picture of both.
#include <gtest/gtest.h>
#include "ToolkitTestSupport.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CairoContext.h"
#include "platform/ui/RecordingContext.h"
#include "toolkit/ZDRProgressView.h"
#include "toolkit/ZDRSplashScreen.h"

using namespace platform;

namespace {

class SyncSplashTest : public toolkittest::ToolkitTest {};

std::vector<std::string> splashDrawn(UIView& view) {
    RecordingContext context;
    UIGraphicsPushContext(&context);
    view.drawRect(view.bounds());
    UIGraphicsPopContext();
    return context.descriptions();
}

TEST_F(SyncSplashTest, TheBarFillsItsProgressInItsColourAndNothingElse) {
    auto bar = ZDRProgressView::initWithProgressViewStyle(UIProgressViewStyle::Bar, UIColor::colorWithRed(1, 0, 0));
    ASSERT_EQ(bar->className(), "ZDRProgressView");
    bar->setFrame(CGRectMake(0, 0, 200, 9));
    EXPECT_TRUE(splashDrawn(*bar).empty());  // progress 0: nothing, the track stays transparent
    bar->setProgress(0.5);
    EXPECT_EQ(splashDrawn(*bar), (std::vector<std::string>{"setFillColor(rgba 1 0 0 1)", "fillRect(0,0,100,9)"}));
    bar->setProgress(1);
    EXPECT_EQ(splashDrawn(*bar).back(), "fillRect(0,0,200,9)");
}

TEST_F(SyncSplashTest, WithoutAColourTheBarIsThePlatformsOwn) {
    auto bar = ZDRProgressView::initWithProgressViewStyle(UIProgressViewStyle::Bar, nullptr);
    EXPECT_EQ(bar->className(), "UIProgressView");
    EXPECT_EQ(bar->progressViewStyle(), UIProgressViewStyle::Bar);
    EXPECT_FALSE(std::dynamic_pointer_cast<ZDRProgressView>(bar));
}

TEST_F(SyncSplashTest, TheTextSlidesInFromTheLeftOverTheWidthOfTheSplash) {
    struct Case {
        double width, startX;
    } cases[] = {{768, 368}, {320, -80}};
    for (const auto& c : cases) {
        auto splash = ZDRSplashScreen::make(CGRectMake(0, 0, c.width, 800), nullptr, "Welcome", "Loading");
        EXPECT_EQ(splash->animatedLabel()->frame(), CGRectMake(c.startX, 416, c.width, 107)) << c.width;
        EXPECT_EQ(splash->syncLabel()->frame(), CGRectMake(0, 656, c.width, 50));
        EXPECT_EQ(splash->animatedLabel()->alpha(), 0);
        splash->animate();
        EXPECT_EQ(splash->animatedLabel()->frame(), CGRectMake(0, 416, c.width, 107)) << c.width;
        EXPECT_EQ(splash->animatedLabel()->alpha(), 1);
        splash->reset();
        EXPECT_EQ(splash->animatedLabel()->frame().origin.x, c.startX);
        EXPECT_EQ(splash->animatedLabel()->alpha(), 1);  // reset leaves the alpha alone
    }
}

// A phone's screen is too short for the tablet's places: the loading line would lie below it and the image past
// its right edge. The splash takes the composition at the scale of the screen's height, and the image's place at
// the scale of its width, so every part lies on the screen in the tablet's order.
TEST_F(SyncSplashTest, OnAPhonesScreenEveryPartOfTheSplashIsInSight) {
    auto image = UIImage::imageNamed("shop.png");
    ASSERT_TRUE(image);
    const auto phone = CGRectMake(0, 0, 320, 568);
    auto splash = ZDRSplashScreen::make(phone, image, "Welcome", "Loading");
    splash->layoutSubviews();
    splash->animate();
    const double scale = 568.0 / 1024;
    EXPECT_EQ(splash->animatedLabel()->frame(), CGRectMake(0, 416 * scale, 320, 107 * scale));
    EXPECT_EQ(splash->syncLabel()->frame(), CGRectMake(0, 656 * scale, 320, 50 * scale));
    EXPECT_EQ(splash->animatedImage()->frame().origin, CGPointMake(319 * 320.0 / 768, 73 * scale));
    for (const auto& view : splash->subviews()) {
        const auto frame = view->frame();
        EXPECT_LE(frame.origin.x + frame.size.width, phone.size.width) << view->className();
        EXPECT_LE(frame.origin.y + frame.size.height, phone.size.height) << view->className();
    }
    EXPECT_LT(splash->animatedLabel()->frame().origin.y, splash->syncLabel()->frame().origin.y);
    splash->reset();
    EXPECT_EQ(splash->animatedLabel()->frame(), CGRectMake(-80, 416 * scale, 320, 107 * scale));
}

TEST_F(SyncSplashTest, LayoutPutsTheImageBelowBothLabelsAndAnimationRunsThree) {
    auto image = UIImage::imageNamed("shop.png");
    ASSERT_TRUE(image);
    auto splash = ZDRSplashScreen::make(CGRectMake(0, 0, 768, 1024), image, "Welcome", "Loading the catalogue");
    splash->layoutSubviews();
    ASSERT_EQ(splash->subviews().size(), 3u);
    EXPECT_EQ(splash->subviews()[0], splash->animatedImage());
    EXPECT_EQ(splash->subviews()[1], splash->animatedLabel());
    EXPECT_EQ(splash->subviews()[2], splash->syncLabel());
    EXPECT_EQ(splash->animatedImage()->frame().origin, CGPointMake(319, 73));
    EXPECT_EQ(splash->animatedImage()->frame().size, image->size());
    splash->layoutSubviews();  // a second layout adds nothing
    EXPECT_EQ(splash->subviews().size(), 3u);

    UIView::clearAnimationLog();
    splash->animate();
    const auto& log = UIView::animationLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].duration, 1.0);
    EXPECT_TRUE(log[0].autoreverses);
    EXPECT_EQ(log[1].duration, 2.0);
    EXPECT_EQ(log[1].delay, 0.01);
    EXPECT_EQ(log[2].duration, 2.0);
    EXPECT_EQ(splash->animatedImage()->alpha(), 0);  // the pulse's end state
}

TEST_F(SyncSplashTest, PictureOfTheBarOnTheSplash) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 768, 760));
    root->setBackgroundColor(UIColor::colorWithRed(0, 0.33, 0.58));
    auto splash = ZDRSplashScreen::make(root->bounds(), UIImage::imageNamed("shop.png"), "Demo Shop", "Loading the catalogue");
    splash->animatedLabel()->setTextColor(UIColor::whiteColor());
    splash->animatedLabel()->setFont(UIFont::boldSystemFontOfSize(40));
    splash->syncLabel()->setTextColor(UIColor::whiteColor());
    root->addSubview(splash);
    splash->animate();
    splash->animatedImage()->setAlpha(1);  // the pulse at its brightest
    auto bar = ZDRProgressView::initWithProgressViewStyle(UIProgressViewStyle::Bar, UIColor::colorWithRed(1, 0.6, 0));
    bar->setFrame(CGRectMake(20, 720, 728, 10));
    bar->setProgress(0.4);
    root->addSubview(bar);
    UIView::runUpdatePass();
    auto picture = root->snapshotImage(1);
    ASSERT_TRUE(picture);
    ASSERT_TRUE(picture->writePNG(toolkittest::pictureDir() + "/sync-splash.png"));
}

}  // namespace
