// The tablet basket's bar and tab while the user hides the prices or shows them again: both follow at once.
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/User.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/checkout/CheckoutTestSupport.h"

using namespace platform;

namespace {

class BasketTabletTest : public screenstest::DemoCatalogueFixture {
protected:
    // The basket with that many drills and one hammer.
    std::shared_ptr<Basket> basketOfDrills(uint32_t drills) {
        auto basket = delegate->basket();
        basket->emptyList();
        basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, drills));
        basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 1));
        EXPECT_TRUE(RunLoop::runUntil([&] { return basket->count() == 2 && basket->valueIsSettled(); }, std::chrono::seconds(10)));
        return basket;
    }
};

bool basketTabletHolds(const CGRect& outer, const CGRect& inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

TEST_F(BasketTabletTest, HidingThePricesTakesTheTotalOffTheBarAndTheTab) {
    launchSynced();
    auto basket = basketOfDrills(2);
    auto screen = makeScreen<BasketViewControllerIPad>();
    screen->initWithNavigatorURL("shopclient://basket/detail", {});
    delegate->window()->setRootViewController(UINavigationController::withRoot(screen));
    RunLoop::main()->runPending();
    const std::string total = "Euro " + basket->basketTotal();
    ASSERT_EQ(screen->basketTotalLabel()->text(), "2 Artikel: " + total);
    ASSERT_EQ(screen->zdrTabBarItem()->title(), total);

    // A shop that lets its users hide prices (the user is logged in: no other switch of the shop's matters here),
    // and a user allowed to see them.
    auto user = delegate->lUser();
    ASSERT_NE(User::environment(), nullptr);
    checkouttest::UsersMayHidePrices hiding;
    struct Step {
        bool hidden;
        std::string bar, tab;
    } steps[] = {{true, "2 Artikel", "Warenkorb"}, {false, "2 Artikel: " + total, total}};
    for (const auto& step : steps) {
        user->setPriceHidden(step.hidden);
        RunLoop::main()->runPending();
        EXPECT_EQ(screen->basketTotalLabel()->text(), step.bar) << step.hidden;
        EXPECT_EQ(screen->zdrTabBarItem()->title(), step.tab) << step.hidden;
    }
}

// The configured bar shows the basket in a popover: its toolbar's items, the count and a four-figure total
// among them, lie whole inside the popover, the export item too.
TEST_F(BasketTabletTest, ThePopoversToolbarHoldsEveryItemWhole) {
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    launchSynced();
    basketOfDrills(12);
    auto window = delegate->window();
    window->setRootViewController(std::make_shared<UIViewController>());
    auto screen = makeScreen<BasketViewControllerIPad>();
    screen->initWithNavigatorURL("shopclient://basket/detail", {});
    auto navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
    navigation->pushViewController(screen, false);
    auto popover = std::make_shared<UIPopoverController>(navigation);
    ASSERT_TRUE(popover->presentPopoverFromRect(CGRectMake(700, 20, 40, 40), window->rootViewController()->view(),
                                                UIPopoverArrowDirectionUp, false));
    RunLoop::main()->runPending();
    window->layoutIfNeeded();
    ASSERT_NE(screen->basketTotalLabel()->text().find("1."), std::string::npos) << screen->basketTotalLabel()->text();
    const auto& bar = navigation->toolbar();
    ASSERT_FALSE(bar->buttonViews().empty());
    const CGRect inPopover = popover->popoverView()->bounds();
    for (const auto& item : bar->buttonViews()) {
        const CGRect frame = bar->convertRectToView(item->frame(), popover->popoverView().get());
        EXPECT_TRUE(basketTabletHolds(inPopover, frame)) << item->accessibilityLabel() << " at x " << frame.origin.x
                                                          << ", the popover " << inPopover.size.width << " wide";
    }
    EXPECT_TRUE(basketTabletHolds(popover->popoverView()->bounds(),
                                   bar->convertRectToView(bar->bounds(), popover->popoverView().get())));
    popover->dismissPopoverAnimated(false);
}

}  // namespace
