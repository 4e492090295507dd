// Where main-thread waits are checked, a real screen whose action waits on the stores fails the check. The
// favourites screen's and the basket screen's swipes, which once deleted synchronously, pass it now and the
// deletion is still stored. The launch, which still waits, is the tests' set-up and runs with waits allowed.
#include <string>
#include <vector>
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/account/FavoriteListViewController.h"
#include "screens/checkout/BasketViewController.h"

namespace {

class ScreenWaitCheckTest : public screenstest::DemoCatalogueFixture {
protected:
    // Swipes the table's first row away with waits checked; answers the rules broken meanwhile (the check then
    // stays on, so that what follows is checked too).
    std::vector<std::string> swipeFirstRowWithWaitsChecked(platform::UITableView& table) {
        platform::threadcheck::setFailureHandler([this](const char* rule, const char*, int) { brokenRules->emplace_back(rule); });
        platform::threadcheck::setMainThreadWaitsFail(true);
        table.dataSource()->commitEditingStyle(table, platform::UITableViewCellEditingStyle::Delete,
                                               platform::NSIndexPath::indexPathForRow(0, 0));
        return *brokenRules;
    }
    std::shared_ptr<std::vector<std::string>> brokenRules = std::make_shared<std::vector<std::string>>();

    void TearDown() override {
        platform::threadcheck::setMainThreadWaitsFail(false);
        platform::threadcheck::setFailureHandler({});
        screenstest::DemoCatalogueFixture::TearDown();
    }
};

TEST_F(ScreenWaitCheckTest, TheFavouritesScreensSwipeNoLongerWaitsAndTheDeletionIsStored) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    {
        platform::threadcheck::MainThreadWaitAllowance setUp("ScreenWaitCheckTest launch");
        launchSynced();
    }
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return delegate->favoriteList()->isLoaded(); }));
    ASSERT_TRUE(delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(1, 1)));
    auto screen = makeScreen<FavoriteListViewController>();
    screen->initWithNavigatorURL("shopclient://favorites", {});
    auto navigation = platform::UINavigationController::withRoot(screen);
    delegate->window()->setRootViewController(navigation);
    platform::RunLoop::main()->runPending();

    auto broken = swipeFirstRowWithWaitsChecked(*screen->tableView());
    EXPECT_TRUE(broken.empty()) << broken.front();
    EXPECT_FALSE(delegate->favoriteList()->hasArticlePositionWithId(1));

    // Read again from the stores (as after a restart), the favourite stays away.
    auto ra = delegate->ra();
    auto reread = std::make_shared<FavoriteList>(ra->resourceManagerBinding(), [ra] { return ra; });
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return reread->isLoaded(); }));
    EXPECT_FALSE(reread->hasArticlePositionWithId(1));
    EXPECT_TRUE(brokenRules->empty()) << brokenRules->front();
}

TEST_F(ScreenWaitCheckTest, TheBasketScreensSwipePassesTheCheckAndTheDeletionIsStored) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    {
        platform::threadcheck::MainThreadWaitAllowance setUp("ScreenWaitCheckTest launch");
        launchSynced();
    }
    auto basket = delegate->basket();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->isLoaded(); }));
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 1));
    auto screen = makeScreen<BasketViewController>();
    screen->initWithNavigatorURL("shopclient://basket/detail", {});
    delegate->window()->setRootViewController(platform::UINavigationController::withRoot(screen));
    platform::RunLoop::main()->runPending();

    auto broken = swipeFirstRowWithWaitsChecked(*screen->tableView());
    EXPECT_TRUE(broken.empty()) << broken.front();
    EXPECT_EQ(basket->quantityForArticleId(1), 0u);

    // Read again from the stores (as after a restart), the swiped line stays away and the other is there.
    auto ra = delegate->ra();
    auto reread = Basket::make(ra->resourceManagerBinding(), [ra] { return ra; });
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return reread->isLoaded(); }));
    EXPECT_EQ(reread->quantityForArticleId(1), 0u);
    EXPECT_EQ(reread->quantityForArticleId(6), 1u);
    EXPECT_TRUE(brokenRules->empty()) << brokenRules->front();
}

}  // namespace
