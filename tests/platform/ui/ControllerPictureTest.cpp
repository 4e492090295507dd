#include <gtest/gtest.h>
#include <cstdlib>
#include "ControllerTestSupport.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITabBarController.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

class ControllerPictureTest : public uitest::ControllerTest {};

std::shared_ptr<UIViewController> screen(const std::string& title, const std::string& text) {
    auto c = std::make_shared<UIViewController>();
    c->setTitle(title);
    c->tabBarItem()->setTitle(title);
    auto label = std::make_shared<UILabel>(CGRectMake(20, 20, 280, 40));
    label->setText(text);
    c->view()->addSubview(label);
    return c;
}

// A tab controller with a navigation stack of two screens (title, back button, a right button) pictured
// through the cairo path; the picture is written where SHOPCLIENT_PICTURE_DIR says (else a temporary
// directory) so a person can look at it.
TEST_F(ControllerPictureTest, TabsWithANavigationStackArePictured) {
    auto shop = screen("Shop", "Departments");
    auto detail = screen("Article 4711", "Drill, 18 V");
    detail->navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>("Share", UIBarButtonItemStyle::Bordered));
    auto nav = UINavigationController::withRoot(shop);
    nav->pushViewController(detail, false);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({nav, UINavigationController::withRoot(screen("Search", "Search the catalogue")),
                              UINavigationController::withRoot(screen("Basket", "2 articles"))});
    window->setBackgroundColor(UIColor::blackColor());
    window->setRootViewController(tabs);
    UIView::runUpdatePass();

    // The geometry of the stack: status bar, navigation bar, content, tab bar.
    EXPECT_EQ(tabs->view()->frame(), CGRectMake(0, 20, 320, 460));
    EXPECT_EQ(nav->navigationBar()->frame(), CGRectMake(0, 0, 320, 44));
    EXPECT_EQ(detail->view()->frame(), CGRectMake(0, 44, 320, 460 - 49 - 44));
    EXPECT_EQ(nav->navigationBar()->titleLabel()->text(), "Article 4711");
    ASSERT_TRUE(nav->navigationBar()->backButtonView());
    EXPECT_EQ(nav->navigationBar()->backButtonView()->item()->title(), "Shop");

    auto picture = window->snapshotImage(1);
    ASSERT_TRUE(picture);
    const Bitmap& bitmap = picture->bitmap();
    ASSERT_EQ(bitmap.width, 320);
    ASSERT_EQ(bitmap.height, 480);
    auto barPixel = bitmap.rgbaAt(300, 30);      // navigation bar, right of its buttons
    auto contentPixel = bitmap.rgbaAt(300, 400);  // the content's white
    auto tabPixel = bitmap.rgbaAt(300, 478);      // the dark tab bar
    EXPECT_EQ(contentPixel.r, 255);
    EXPECT_LT(barPixel.r, 200);
    EXPECT_LT(tabPixel.r, 60);

    testsupport::TempDir temp("shopclient-controllers");
    const char* dir = std::getenv("SHOPCLIENT_PICTURE_DIR");
    std::string path = (dir ? std::string(dir) : temp.path()) + "/controller-stack.png";
    EXPECT_TRUE(picture->writePNG(path));
    // Back: the root's screen shows, the back button is gone.
    nav->navigationBar()->backButtonView()->press();
    EXPECT_EQ(nav->topViewController(), shop);
}

// On the tablet: a form sheet over a navigation stack, and a popover pointing at a bar button item.
TEST_F(ControllerPictureTest, FormSheetAndPopoverOnTheTablet) {
    useTablet();
    auto home = screen("Catalogue", "Departments");
    auto button = std::make_shared<UIBarButtonItem>("Stock", UIBarButtonItemStyle::Bordered);
    home->navigationItem()->setRightBarButtonItem(button);
    auto nav = UINavigationController::withRoot(home);
    window->setRootViewController(nav);
    auto popoverContent = screen("Stock", "3 in Berlin");
    popoverContent->setContentSizeForViewInPopover(CGSizeMake(300, 160));
    auto popover = std::make_shared<UIPopoverController>(UINavigationController::withRoot(popoverContent));
    ASSERT_TRUE(popover->presentPopoverFromBarButtonItem(button, UIPopoverArrowDirectionAny, false));
    EXPECT_EQ(popover->popoverArrowDirection(), UIPopoverArrowDirectionUp);
    // Under the button at the bar's right end, kept 10 points inside the window: the bar is laid out first. The
    // frame is the content's width and its border on each side.
    CGRect frame = popover->popoverView()->frame();
    EXPECT_EQ(frame.origin.x, 768 - 10 - (300 + 2 * UIPopoverController::kBorder));
    EXPECT_EQ(frame.origin.y, 20 + 44 - (44 - 30) / 2.0 + 13);
    EXPECT_TRUE(popoverContent->isInPopover());

    auto sheet = UINavigationController::withRoot(screen("Choose a shop", "Berlin, Hamburg"));
    sheet->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    home->presentViewController(sheet, false);
    UIView::runUpdatePass();
    ASSERT_TRUE(sheet->formSheetContainerView());

    auto picture = window->snapshotImage(0.5);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bitmap().width, 384);
    testsupport::TempDir temp("shopclient-controllers");
    const char* dir = std::getenv("SHOPCLIENT_PICTURE_DIR");
    EXPECT_TRUE(picture->writePNG((dir ? std::string(dir) : temp.path()) + "/tablet-sheet-popover.png"));
    popover->dismissPopoverAnimated(false);
    sheet->dismissViewController(false);
}

}  // namespace
