// Where main-thread waits are checked, a real screen whose action waits on the stores fails the check: the
// favourites screen's swipe deletes the favourite from its store synchronously on the main thread.
#include <string>
#include <vector>
#include "model/ArticlePosition.h"
#include "model/FavoriteList.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/account/FavoriteListViewController.h"

namespace {

class ScreenWaitCheckTest : public screenstest::DemoCatalogueFixture {
protected:
    void TearDown() override {
        platform::threadcheck::setMainThreadWaitsFail(false);
        platform::threadcheck::setFailureHandler({});
        screenstest::DemoCatalogueFixture::TearDown();
    }
};

TEST_F(ScreenWaitCheckTest, TheFavouritesScreensSwipeWaitsOnTheStoresAndFailsTheCheck) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    launchSynced();
    ASSERT_TRUE(delegate->favoriteList()->addArticlePosition(std::make_shared<ArticlePosition>(1, 1)));
    auto screen = makeScreen<FavoriteListViewController>();
    screen->initWithNavigatorURL("shopclient://favorites", {});
    auto navigation = platform::UINavigationController::withRoot(screen);
    delegate->window()->setRootViewController(navigation);
    platform::RunLoop::main()->runPending();

    std::vector<std::string> broken;
    platform::threadcheck::setFailureHandler([&](const char* rule, const char*, int) { broken.emplace_back(rule); });
    platform::threadcheck::setMainThreadWaitsFail(true);
    auto& table = *screen->tableView();
    table.dataSource()->commitEditingStyle(table, platform::UITableViewCellEditingStyle::Delete,
                                           platform::NSIndexPath::indexPathForRow(0, 0));
    ASSERT_FALSE(broken.empty());
    EXPECT_EQ(broken.front(), "main thread waits on an engine thread");
    EXPECT_FALSE(delegate->favoriteList()->hasArticlePositionWithId(1));  // the reported wait still went through
}

}  // namespace
