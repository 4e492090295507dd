// The tablet availability box of the demo drill and its popover with the stock per warehouse, drawn over the
// synced demo catalogue ("availability-box-tablet.png" in the build's pictures/screens folder).
#include <gtest/gtest.h>
#include "model/AggregateArticle.h"
#include "platform/ui/UIWindow.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include "screens/catalog/ArticleAvailabilityViewControllerIPad.h"

namespace {

using namespace platform;

class AvailabilityBoxPictureTest : public screenstest::DemoCatalogueFixture {};

TEST_F(AvailabilityBoxPictureTest, BoxAndPopoverOnTheTablet) {
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    screenstest::useFontMetrics();
    launchSynced();
    auto drill = article(1);
    ASSERT_TRUE(drill->stock());
    auto window = delegate->window();
    auto page = std::make_shared<UIView>(window->bounds());
    page->setBackgroundColor(UIColor::colorWithWhite(0.93));
    window->addSubview(page);
    auto box = std::make_shared<ArticleAvailabilityOverviewCell>(CGRectMake(40, 200, 400, 44));
    box->setBorders(AsyncViewCell::kBorderTop | AsyncViewCell::kBorderBottom | AsyncViewCell::kBorderLeft |
                    AsyncViewCell::kBorderRight);
    page->addSubview(box);
    box->setAggObject(drill);
    RunLoop::main()->runPending();
    EXPECT_EQ(box->stockLabel()->text(), std::to_string(drill->stock()->stockForAllWarehouses()));

    window->tap(CGPointMake(200, 222));
    ASSERT_TRUE(box->popover()->isPopoverVisible());
    // The popover comes in animated: its screen has appeared once it is in.
    auto content = box->popover()->contentViewController();
    EXPECT_TRUE(RunLoop::runUntil([&] { return content->appearanceState() == UIAppearanceState::Appeared; }, std::chrono::seconds(10)));
    EXPECT_EQ(box->popover()->popoverContentSize().width, ArticleAvailabilityViewControllerIPad::kPopoverWidth);
    savePicture("availability-box-tablet.png");
    screenstest::expectReadable(*window, "availability-box-tablet.png");
    box->popover()->dismissPopoverAnimated(false);
    page->removeFromSuperview();
}

}  // namespace
