// The tablet basket's bar and tab while the user hides the prices or shows them again: both follow at once.
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/User.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/checkout/BasketViewControllerIPad.h"

using namespace platform;

namespace {

class BasketTabletTest : public screenstest::DemoCatalogueFixture {};

TEST_F(BasketTabletTest, HidingThePricesTakesTheTotalOffTheBarAndTheTab) {
    launchSynced();
    auto basket = delegate->basket();
    basket->emptyList();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 1));
    ASSERT_TRUE(RunLoop::runUntil([&] { return basket->count() == 2 && basket->valueIsSettled(); }, std::chrono::seconds(10)));
    auto screen = makeScreen<BasketViewControllerIPad>();
    screen->initWithNavigatorURL("shopclient://basket/detail", {});
    delegate->window()->setRootViewController(UINavigationController::withRoot(screen));
    RunLoop::main()->runPending();
    const std::string total = "Euro " + basket->basketTotal();
    ASSERT_EQ(screen->basketTotalLabel()->text(), "2 Artikel: " + total);
    ASSERT_EQ(screen->zdrTabBarItem()->title(), total);

    // A shop that lets its users hide prices, and a user allowed to see them.
    auto user = delegate->lUser();
    const auto shopEnvironment = User::environment();
    ASSERT_NE(shopEnvironment, nullptr);
    auto hiding = std::make_shared<UserEnvironment>(*shopEnvironment);
    hiding->catalogBoolean = [base = shopEnvironment->catalogBoolean](const std::string& name) {
        return name == "userCanHidePrices" || (base && base(name));
    };
    hiding->pricePermissionLevel = [] { return 1; };
    User::setEnvironment(hiding);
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
    User::setEnvironment(shopEnvironment);
}

}  // namespace
