// The orders a checkout leaves behind, as the account's orders screen shows them: the screen follows the orders
// the user-side lists hold when they change after it appeared (the stored ones read after a start, an account
// update), instead of showing the list as empty until it is opened again.
#include "model/Order.h"
#include "model/UserLists.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/account/AccountListController.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/common/AccountListDetailController.h"
#include "webservice/TypesSchema.h"
#include "shell/ZDRURL.h"

using namespace platform;

namespace {

class OrderHistoryScreenTest : public screenstest::AccountScreensFixture {
protected:
    std::shared_ptr<AccountListController> openOrders() {
        navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
        presentOnTop(navigation);
        auto screen = makeScreen<AccountListController>();
        screen->initWithNavigatorURL(ZDRURL::URL("account/list/order"), {});
        navigation->pushViewController(screen, false);
        RunLoop::main()->runPending();
        return screen;
    }
    static std::vector<std::string> rowTexts(AccountListController& screen) {
        std::vector<std::string> out;
        auto& table = *screen.tableView();
        for (long r = 0; r < table.numberOfRowsInSection(0); ++r) {
            // The rows the table holds (counted at its last reload), with their texts as the screen gives them.
            auto cell = screen.cellForRowAtIndexPath(table, {0, r});
            out.push_back(cell ? cell->detailTextLabel()->text() : std::string("(no row)"));
        }
        return out;
    }
    static std::shared_ptr<Order> order(const char* id, const char* name, double date) {
        return std::make_shared<Order>(ZDRData::copyOf(std::string_view(id)), std::string(name), std::vector<PositionPtr>{},
                                       Date(date), Order::kStatePending, std::nullopt);
    }
    std::shared_ptr<UINavigationController> navigation;
};

}  // namespace

TEST_F(OrderHistoryScreenTest, TheOrdersScreenShowsOrdersThatArriveWhileItIsOpen) {
    launchSynced();
    auto lists = delegate->userLists();
    lists->clearOrders();
    auto screen = openOrders();
    EXPECT_TRUE(rowTexts(*screen).empty());
    EXPECT_FALSE(screen->emptyLabel()->isHidden());

    // The account's orders come while the screen is shown: its rows follow, the empty notice goes.
    lists->updateOrders({order("o-1", "Bestellung 100001", 1765022400), order("o-2", "Bestellung 100002", 1765540800)});
    EXPECT_EQ(rowTexts(*screen), (std::vector<std::string>{"Bestellung 100002 (in Bearbeitung)",
                                                           "Bestellung 100001 (in Bearbeitung)"}));
    EXPECT_TRUE(screen->emptyLabel()->isHidden());

    // An order placed meanwhile joins them at the top.
    lists->storeOrder(order("o-3", "Bestellung 100003", 1765627200));
    ASSERT_EQ(rowTexts(*screen).size(), 3u);
    EXPECT_EQ(rowTexts(*screen).front(), "Bestellung 100003 (in Bearbeitung)");
}

// An order the shop sent without a date is listed and titled without one, never as 1 January 1970.
TEST_F(OrderHistoryScreenTest, AnOrderWithoutADateIsShownWithoutAnInventedOne) {
    launchSynced();
    auto lists = delegate->userLists();
    lists->clearOrders();
    webservice::types_Order message;
    message.setId_(webservice::SoapData{9, 9});
    message.setName("Bestellung 100009");
    auto undated = std::make_shared<Order>(message);
    lists->updateOrders({undated, order("o-1", "Bestellung 100001", 1765022400)});
    auto screen = openOrders();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 2);
    for (long r = 0; r < 2; ++r) {
        auto cell = screen->cellForRowAtIndexPath(table, {0, r});
        ASSERT_TRUE(cell);
        // The undated order is labelled by its name in the row's text (no blank line above it), without detail.
        const bool isUndated = cell->textLabel()->text().find("100009") != std::string::npos;
        EXPECT_FALSE(cell->textLabel()->text().empty());
        EXPECT_EQ(cell->detailTextLabel()->text().empty(), isUndated) << cell->detailTextLabel()->text();
        EXPECT_EQ(cell->textLabel()->text().find("1970"), std::string::npos);
    }
    EXPECT_EQ(AccountListDetailController::listTitle(1, undated, Locale("de_DE")), "Bestellung 100009");
    EXPECT_NE(AccountListDetailController::listTitle(1, order("o-1", "Bestellung 100001", 1765022400), Locale("de_DE")),
              "Bestellung 100001");
}
