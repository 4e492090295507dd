// The drawn tab bar and the buttons on a phone screen, driven and pictured through the driver: a tab is
// chosen by its title, then the window is written to "tab-bar.png" and "tab-bar-buttons.png" under
// build/pictures/toolkit for a person to look at.
#include <gtest/gtest.h>
#include <filesystem>
#include <sstream>
#include "ToolkitTestSupport.h"
#include "platform/ui/Driver.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ZDRAccessoryView.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRButton.h"
#include "toolkit/ZDRImageAdditions.h"
#include "toolkit/ZDRTab.h"
#include "toolkit/ZDRTabBarController.h"
#include "toolkit/ZDRTabBarView.h"

using platform::CGRectMake;
using platform::UIColor;

namespace {

class PictureScreen : public platform::UIViewController, public ZDRTabBarProtocol {
public:
    PictureScreen(const std::string& title, platform::UIImagePtr icon)
        : tab_(std::make_shared<ZDRTab>(title, icon)) {
        setTitle(title);
    }
    std::shared_ptr<ZDRTab> zdrTabBarItem() override { return tab_; }
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { tab_ = std::move(tab); }
    std::function<void(platform::UIView&)> fill;
    void viewDidLoad() override {
        view()->setBackgroundColor(UIColor::colorWithWhite(0.94));
        if (fill) fill(*view());
    }

private:
    std::shared_ptr<ZDRTab> tab_;
};

class TabBarPictureTest : public toolkittest::ToolkitTest {};

TEST_F(TabBarPictureTest, DrawnTabBarAndButtonsThroughTheDriver) {
    // Real text measuring, so that what is measured is what Pango draws.
    platform::TextMeasurer::setCurrent(nullptr);
    loadBody(R"(<color name="navigationBarTint" red="0" green="84" blue="147"/>)");
    auto window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();

    auto pdf = ZDRAdditions::imageForPDF("icon_basket.pdf", {26, 26});
    auto shop = std::make_shared<PictureScreen>("Shop", platform::UIImage::imageNamed("shop.png"));
    auto search = std::make_shared<PictureScreen>("Search", nullptr);
    auto basket = std::make_shared<PictureScreen>("Basket", pdf);
    auto account = std::make_shared<PictureScreen>("Euro 1,234.00", nullptr);  // fitted to its tab
    auto info = std::make_shared<PictureScreen>("Info", nullptr);

    // The first tab shows the buttons: a busy and an idle activity item in its navigation bar, a push button,
    // accessories of both kinds.
    std::shared_ptr<ZDRActivityBarButtonItem> busy, idle;
    shop->fill = [&](platform::UIView& view) {
        auto button = ZDRButton::make(nullptr, "Add to basket", nullptr);
        button->setFrame(CGRectMake(20, 30, button->frame().size.width, button->frame().size.height));
        button->setTintColor(nullptr);
        view.addSubview(button);
        auto label = std::make_shared<platform::UILabel>(CGRectMake(20, 80, 200, 25));
        label->setText("Accessories");
        label->setBackgroundColor(UIColor::clearColor());
        view.addSubview(label);
        auto arrow = ZDRAccessoryView::accessoryWithColor(nullptr, nullptr, UIColor::colorWithRed(0, 0.33, 0.58));
        arrow->setFrame(CGRectMake(150, 80, 25, 25));
        view.addSubview(arrow);
        auto detail = ZDRAccessoryView::accessoryWithColor(UIColor::colorWithRed(0, 0.33, 0.58), UIColor::whiteColor(),
                                                           UIColor::whiteColor());
        detail->setAccessoryType(2);
        detail->setFrame(CGRectMake(190, 80, 25, 25));
        view.addSubview(detail);
    };
    busy = ZDRActivityBarButtonItem::make("Order", platform::UIBarButtonItemStyle::Bordered, nullptr, nullptr);
    idle = ZDRActivityBarButtonItem::make("Save", platform::UIBarButtonItemStyle::Bordered, nullptr, nullptr);
    busy->button()->setTintColor(nullptr);
    idle->button()->setTintColor(nullptr);
    busy->start();
    shop->navigationItem()->setRightBarButtonItem(busy);
    shop->navigationItem()->setLeftBarButtonItem(idle);
    auto shopNavigation = platform::UINavigationController::withRoot(shop);
    shopNavigation->navigationBar()->setTintColor(UIColor::colorWithRed(0, 0.33, 0.58));

    auto controller = std::make_shared<ZDRTabBarController>();
    controller->initWithNavigatorURL("shop://tabBar",
                                     {{"showTabBarArrow", platform::Value(true)}, {"showTabSelection", platform::Value(true)}});
    window->setRootViewController(controller);
    controller->setTintColor(UIColor::colorWithRed(0, 0.33, 0.58));
    controller->setViewControllers({shopNavigation, search, basket, account, info});
    controller->setHiddenIndex({4});

    std::ostringstream out, err;
    platform::Driver driver(out, err);
    std::string dir = toolkittest::pictureDir();
    std::string buttons = dir + "/tab-bar-buttons.png";
    std::string chosen = dir + "/tab-bar.png";
    std::filesystem::remove(buttons);
    std::filesystem::remove(chosen);
    std::istringstream script("screenshot " + buttons + "\n" + "tap text Basket\n" + "screenshot " + chosen + "\n");
    ASSERT_EQ(driver.run(script, "tab-bar"), 0) << err.str();
    EXPECT_EQ(controller->selectedViewController(), basket);
    ASSERT_TRUE(std::filesystem::exists(buttons));
    ASSERT_TRUE(std::filesystem::exists(chosen));

    // The hidden fifth tab leaves four tabs of (320 - 10) / 4 points; the arrow sits over the basket tab.
    auto bar = controller->tabBar();
    EXPECT_EQ(bar->visibleTabCount(), 4u);
    EXPECT_DOUBLE_EQ(platform::CGRectGetMidX(bar->arrow()->frame()), platform::CGRectGetMidX(basket->zdrTabBarItem()->frame()));
    // The bar's gradient is drawn: a pixel in the middle of the bar is the tint's blue, not the screen's grey.
    auto picture = platform::UIImage::imageWithContentsOfFile(chosen);
    ASSERT_TRUE(picture);
    double scale = picture->bitmap().width / window->bounds().size.width;
    auto barFrame = bar->convertRectToView(bar->bounds(), nullptr);
    auto pixel = picture->bitmap().rgbaAt(int(5 * scale), int((barFrame.origin.y + 30) * scale));
    EXPECT_GT(pixel.b, pixel.r + 40);
}

}  // namespace
