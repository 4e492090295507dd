// The basket screen over the synced demo catalogue: the tab's title by login, pulling the table to sync, the
// tablet's total for a user whose prices are hidden, a swipe deletion, and the checkout request's three answers.
#include <algorithm>
#include <sstream>
#include "foundation/ZDRLocalization.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/RShop.h"
#include "model/SyncNotifications.h"
#include "model/AggregatePosition.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/checkout/BasketPullSyncView.h"
#include "screens/checkout/BasketViewControllerIPad.h"
#include "screens/checkout/PullDownTableView.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "webservice/TypesSchema.h"

using namespace platform;

namespace {

class BasketScreenTest : public screenstest::DemoCatalogueFixture {
protected:
    void TearDown() override {
        BasketViewController::setCheckoutHooks({});
        BasketPullSyncView::setSyncStarter(nullptr);
        DemoCatalogueFixture::TearDown();
    }
    template <class Screen = BasketViewController>
    std::shared_ptr<Screen> open() {
        auto screen = makeScreen<Screen>();
        screen->initWithNavigatorURL("shopclient://basket/detail", {});
        navigation = UINavigationController::withRoot(screen);
        delegate->window()->setRootViewController(navigation);
        RunLoop::main()->runPending();
        return screen;
    }
    void fillBasket() {
        auto basket = delegate->basket();
        basket->emptyList();
        basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
        basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 1));
        RunLoop::runUntil([&] { return basket->value().has_value(); }, std::chrono::seconds(10));
    }
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(BasketScreenTest, TheTabShowsTheTotalOnlyToWhomItMayBeShown) {
    launchSynced();
    fillBasket();
    auto screen = open();
    ASSERT_TRUE(delegate->loggedIn());
    const std::string total = screen->basketTabText();
    EXPECT_NE(total, "Warenkorb");
    EXPECT_NE(total.find(delegate->basket()->basketTotal()), std::string::npos) << total;
    EXPECT_EQ(screen->zdrTabBarItem()->title(), total);
    // A guest, with the shop not showing a guest's total: only the word.
    delegate->didLogout();
    RunLoop::main()->runPending();
    EXPECT_EQ(screen->basketTabText(), "Warenkorb");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);  // the basket stays open on logout
}

// The delegate's store services with a shop record of the test's own.
class OtherShopRecord : public ModelServices {
public:
    OtherShopRecord(std::shared_ptr<ModelServices> store, std::shared_ptr<const RShop> shop)
        : store_(std::move(store)), shop_(std::move(shop)) {}
    std::shared_ptr<ResourceAccess> ra() override { return store_->ra(); }
    std::shared_ptr<config::ZDRShopConfig> config() override { return store_->config(); }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return store_->applicationConfig(); }
    std::shared_ptr<User> lUser() override { return store_->lUser(); }
    std::shared_ptr<RUser> rUser() override { return store_->rUser(); }
    std::shared_ptr<const RShop> rshop() override { return shop_; }
    std::shared_ptr<Basket> basket() override { return store_->basket(); }
    std::shared_ptr<UserListServices> userListServices() override { return store_->userListServices(); }
    std::string language() override { return store_->language(); }
    platform::Locale locale() override { return store_->locale(); }

private:
    std::shared_ptr<ModelServices> store_;
    std::shared_ptr<const RShop> shop_;
};

// The user's currency converts no price (its rate is 0): the rows stay in the main currency, and the tab's
// total is named in that currency too, not in the chosen one.
TEST_F(BasketScreenTest, TheTabNamesTheCurrencyTheRowsAreIn) {
    launchSynced();
    fillBasket();
    ASSERT_EQ(delegate->basket()->valueCurrencyIndex(), 0u);
    auto shop = std::make_shared<RShop>(
        std::vector<RCurrency>{RCurrency("XAU", std::string("Gold"), 0.0f), RCurrency("EUR", std::string("Euro"), 1.0f)},
        std::vector<RDeliveryState>{}, std::vector<uint32_t>{}, std::vector<RWarehouse>{});
    auto store = std::make_shared<OtherShopRecord>(delegate, shop);
    auto screen = makeScreen<BasketViewController>();
    screen->setServices(delegate->screenServices().withStore(store));
    screen->initWithNavigatorURL("shopclient://basket/detail", {});
    navigation = UINavigationController::withRoot(screen);
    delegate->window()->setRootViewController(navigation);
    // Two drills and a hammer, in Euro.
    EXPECT_TRUE(RunLoop::runUntil([&] { return screen->basketTabText() == "Euro 198,97"; }, std::chrono::seconds(10)))
        << screen->basketTabText();
}

TEST_F(BasketScreenTest, ATotalLeavingOutALineWithoutPriceIsNotShownAsTheTotal) {
    launchSynced();
    fillBasket();
    auto screen = open();
    auto basket = delegate->basket();
    // Two drills and a hammer.
    const std::string total = "Euro 198,97";
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->basketTabText() == total; }, std::chrono::seconds(10)))
        << screen->basketTabText();
    // A line of an article the catalogue lacks (gone with a later sync): its price cannot be read, and the value
    // counts it 0. That lower bound is not the basket's total: the tab shows the word instead.
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(999999, 1));
    ASSERT_TRUE(RunLoop::runUntil([&] { return !basket->valueIsComplete(); }, std::chrono::seconds(10)));
    RunLoop::main()->runPending();
    EXPECT_EQ(screen->basketTabText(), "Warenkorb");
    EXPECT_EQ(screen->zdrTabBarItem()->title(), "Warenkorb");
    // The line gone, the total is whole again and shown.
    basket->deletePositionWithArticleId(999999);
    ASSERT_TRUE(RunLoop::runUntil([&] { return basket->valueIsComplete(); }, std::chrono::seconds(10)));
    RunLoop::main()->runPending();
    EXPECT_EQ(screen->basketTabText(), total);
    EXPECT_EQ(screen->zdrTabBarItem()->title(), total);
}

TEST_F(BasketScreenTest, PullingPast70PointsSyncsOnRelease) {
    launchSynced();
    fillBasket();
    int syncs = 0;
    BasketPullSyncView::setSyncStarter([&] { ++syncs; });
    auto screen = open();
    auto table = std::dynamic_pointer_cast<PullDownTableView>(screen->tableView());
    ASSERT_NE(table, nullptr);
    auto pull = std::dynamic_pointer_cast<BasketPullSyncView>(table->pullDownView());
    ASSERT_NE(pull, nullptr);
    struct Case {
        const char* name;
        std::vector<double> offsets;  // pulled through, the last where the finger lifts
        bool modify;
        std::string text;
        int syncs;
    } cases[] = {
        {"60 points and let go: nothing", {-60}, false, "Zum Aktualisieren ziehen", 0},
        {"exactly 70: still idle", {-70}, false, "Zum Aktualisieren ziehen", 0},
        {"80 points and let go: a sync", {-80}, false, "Zum Aktualisieren loslassen", 1},
        {"80, back to 50, let go: nothing", {-80, -50}, false, "Zum Aktualisieren ziehen", 0},
        {"in the modify mode: hidden, nothing", {-80}, true, "Zum Aktualisieren ziehen", 0},
    };
    for (const auto& c : cases) {
        syncs = 0;
        if (c.modify) screen->setInteractionModeModify();
        for (double y : c.offsets) table->setContentOffset(CGPointMake(0, y));
        EXPECT_EQ(pull->label()->text(), c.text) << c.name;
        EXPECT_EQ(pull->isHidden(), c.modify) << c.name;
        table->scrollViewDidEndDragging(*table, false);
        EXPECT_EQ(syncs, c.syncs) << c.name;
        table->setContentOffset(CGPointMake(0, 0));  // springs back
        EXPECT_EQ(pull->state(), 0) << c.name;
        if (c.modify) screen->cancel();
    }
}

TEST_F(BasketScreenTest, TheTabletTotalStaysHiddenWhereThePricesAre) {
    launchSynced();
    fillBasket();
    auto screen = open<BasketViewControllerIPad>();
    screen->view();
    ASSERT_NE(screen->basketTotalLabel(), nullptr);
    EXPECT_NE(screen->basketTotalLabel()->text().find(delegate->basket()->basketTotal()), std::string::npos)
        << screen->basketTotalLabel()->text();
    // A guest of this shop sees no prices ("hidePricesWhenLoggedOut"): the count alone, however the shop
    // treats a guest's total.
    delegate->didLogout();
    RunLoop::main()->runPending();
    ASSERT_FALSE(delegate->lUser()->isPriceVisible());
    // The screen that was open when the user logged out drops its total with the rows' prices.
    EXPECT_EQ(screen->basketTotalLabel()->text().find(delegate->basket()->basketTotal()), std::string::npos)
        << screen->basketTotalLabel()->text();
    fillBasket();
    auto guest = open<BasketViewControllerIPad>();
    guest->view();
    EXPECT_EQ(guest->basketTotalLabel()->text(), "2 Artikel");
}

// The tablet bar's count and total in each language's grammar: French counts none in the singular and sets a
// no-break space before its colon.
TEST_F(BasketScreenTest, TheTabletBarCountsInTheLanguagesGrammar) {
    launchSynced();
    struct Case {
        const char* language;
        uint32_t lines;
        const char* count;  // what comes before the total
    } cases[] = {
        {"de", 0, "0 Artikel: "}, {"de", 1, "1 Artikel: "}, {"de", 2, "2 Artikel: "},
        {"en", 0, "0 articles: "}, {"en", 1, "1 article: "}, {"en", 2, "2 articles: "},
        {"fr", 0, "0 article\u00a0: "}, {"fr", 1, "1 article\u00a0: "}, {"fr", 2, "2 articles\u00a0: "},
    };
    auto basket = delegate->basket();
    for (const auto& c : cases) {
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(c.language);
        basket->emptyList();
        if (c.lines > 0) basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
        if (c.lines > 1) basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 1));
        ASSERT_TRUE(RunLoop::runUntil([&] { return basket->count() == c.lines && basket->valueIsSettled(); },
                                      std::chrono::seconds(10)));
        auto screen = open<BasketViewControllerIPad>();
        screen->view();
        EXPECT_EQ(screen->basketTotalLabel()->text(), c.count + ("Euro " + basket->basketTotal())) << c.language << " " << c.lines;
    }
}

TEST_F(BasketScreenTest, ASwipedRowLeavesTheStoredBasket) {
    launchSynced();
    fillBasket();
    auto screen = open();
    auto& table = *screen->tableView();
    ASSERT_EQ(screen->fetchedResultsController()->numberOfRowsInSection(0), 2);
    table.dataSource()->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(screen->fetchedResultsController()->numberOfRowsInSection(0), 1);
    delegate->basket()->reload();
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->basket()->isLoaded(); }));
    EXPECT_EQ(delegate->basket()->count(), 1u);
    EXPECT_EQ(delegate->basket()->quantityForArticleId(1), 0u);
}

// A sync that ends while the basket is edited reads the stored lines again; the edit goes on over its rows: each
// row keeps its line and quantity, the bar's tools stay usable and the note of an empty basket stays away. The
// edit saved or cancelled, the stored lines are read then, and the basket holds its lines as before.
TEST_F(BasketScreenTest, AnEditGoesOnOverItsRowsWhenASyncEnds) {
    launchSynced();
    auto screen = open();
    auto basket = delegate->basket();
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "cancelled");
        fillBasket();
        RunLoop::main()->runPending();
        screen->setInteractionModeModify();
        ASSERT_TRUE(basket->isMutating());
        // As the application ends a sync: the screens hear it, then the basket is read again.
        NotificationCenter::defaultCenter().post(SyncNotification::kSyncFinished);
        delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
        settleStoreCalls();
        RunLoop::main()->runPending();
        EXPECT_EQ(screen->interactionMode(), InteractionMode::Modify);
        EXPECT_EQ(basket->count(), 2u);
        auto rows = screen->fetchedResultsController();
        ASSERT_EQ(rows->numberOfRowsInSection(0), 2);
        std::vector<std::string> quantities;
        for (int32_t row = 0; row < 2; ++row) {
            auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(rows->objectAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
            ASSERT_TRUE(aggregate && aggregate->position());
            quantities.push_back(std::to_string(aggregate->position()->positionArticleId().value_or(0)) + ":" +
                                 std::to_string(aggregate->position()->number()));
        }
        std::sort(quantities.begin(), quantities.end());
        EXPECT_EQ(quantities, (std::vector<std::string>{"1:2", "6:1"}));
        ASSERT_NE(screen->emptyListLabel(), nullptr);
        EXPECT_TRUE(screen->emptyListLabel()->isHidden());
        ASSERT_NE(screen->currentTrashItem(), nullptr);
        EXPECT_TRUE(screen->currentTrashItem()->isEnabled());
        if (saved) screen->saveList();
        else screen->cancel();
        ASSERT_FALSE(basket->isMutating());
        settleStoreCalls();
        ASSERT_TRUE(RunLoop::runUntil([&] { return basket->isLoaded(); }));
        RunLoop::main()->runPending();
        EXPECT_EQ(basket->count(), 2u);
        EXPECT_EQ(basket->quantityForArticleId(1), 2u);
        EXPECT_EQ(basket->quantityForArticleId(6), 1u);
        EXPECT_TRUE(screen->emptyListLabel()->isHidden());
    }
}

TEST_F(BasketScreenTest, TheCheckoutRequestStartsOnlyWithPositions) {
    launchSynced();
    std::vector<std::string> calls;
    BasketViewController::setCheckoutHooks({[&] { calls.push_back("removed"); }, [&] { calls.push_back("empty"); },
                                            [&](std::shared_ptr<UINavigationController> n) {
                                                calls.push_back(n ? "start" : "start without navigation");
                                            }});
    delegate->basket()->emptyList();
    auto screen = open();
    EXPECT_FALSE(screen->checkoutButton()->isEnabled());
    screen->checkoutRequest();
    fillBasket();
    screen->checkoutRequest();
    EXPECT_EQ(calls, (std::vector<std::string>{"empty", "start"}));
}

}  // namespace

namespace {

// What a checkout starts from: the quantities just edited (written yet or not); asked for while the stored
// lines are still read, it waits for them (the button busy, asked twice it starts once) and holds both.
TEST_F(BasketScreenTest, ACheckoutHoldsTheEditsAndWaitsForTheStoredLines) {
    {
        // The launch still waits on the stores (another chain); the basket and its screen must not.
        platform::threadcheck::MainThreadWaitAllowance setUp("BasketScreenTest launch");
        launchSynced();
    }
    fillBasket();
    auto screen = open();
    std::vector<std::string> orders;
    auto orderText = [](const webservice::types_Order& order) {
        std::string text;
        for (const auto& position : order.position()) {
            auto article = std::dynamic_pointer_cast<webservice::types_ArticlePosition>(position);
            text += (text.empty() ? "" : " ") + std::to_string(article && article->articleId() ? (*article->articleId())[0] : 0) +
                    ":" + std::to_string(position->quantity().value_or(-1));
        }
        return text;
    };
    BasketViewController::setCheckoutHooks({[&] { orders.push_back("removed"); }, [&] { orders.push_back("empty"); },
                                            [&](std::shared_ptr<UINavigationController>) {
                                                orders.push_back(orderText(*delegate->basket()->soapOrder()));
                                            }});
    auto basket = delegate->basket();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 5));
    screen->checkoutRequest();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0], "1:5 6:1");

    basket->reload();  // as after a sync: the stored lines are read again
    basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 2));
    screen->checkoutRequest();
    screen->checkoutRequest();
    EXPECT_EQ(orders.size(), 1u);
    EXPECT_TRUE(screen->checkoutButton()->isBusy());
    ASSERT_TRUE(RunLoop::runUntil([&] { return orders.size() > 1; }));
    RunLoop::main()->runPending();
    ASSERT_EQ(orders.size(), 2u);
    std::vector<std::string> lines;
    std::istringstream words(orders[1]);
    for (std::string word; words >> word;) lines.push_back(word);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"1:5", "6:3"}));
    EXPECT_FALSE(screen->checkoutButton()->isBusy());
}

// Another currency renews the basket's total without a wait: the total comes on a later turn, announced in
// the new currency even when the amount is the same.
TEST_F(BasketScreenTest, AnotherCurrencyRenewsTheTotalWithoutAWait) {
    {
        platform::threadcheck::MainThreadWaitAllowance setUp("BasketScreenTest launch");
        launchSynced();
    }
    fillBasket();
    auto basket = delegate->basket();
    ASSERT_EQ(basket->valueCurrencyIndex(), 0u);
    {
        // The user's own save still waits (another chain); the basket hears of the change through it.
        platform::threadcheck::MainThreadWaitAllowance userSave("BasketScreenTest user save");
        delegate->lUser()->setCurrencyIndex(1);
    }
    basket->currencyDidChange();  // as the user's listener calls it, checked
    basket->updateTimestamp();
    ASSERT_TRUE(RunLoop::runUntil([&] { return basket->valueCurrencyIndex() == 1u; }));
    EXPECT_TRUE(basket->value().has_value());
    EXPECT_EQ(basket->quantityForArticleId(1), 2u);
}

TEST_F(BasketScreenTest, AShakeAsksOnceAndOkEmptiesTheStoredBasket) {
    launchSynced();
    fillBasket();
    auto screen = open();
    ASSERT_NE(screen->shakeView(), nullptr);
    ASSERT_TRUE(screen->shakeView()->isFirstResponder());
    UIAlertBase::clearHistory();
    screen->didShake();
    screen->didShake();  // the question is on screen already
    ASSERT_EQ(UIAlertBase::history().size(), 1u);
    EXPECT_EQ(UIAlertBase::history()[0].title, "Alle Artikel aus dem Warenkorb entfernen?");
    ASSERT_TRUE(UIAlertBase::topAlert()->pressButton(1));  // "OK"
    RunLoop::main()->runPending();
    EXPECT_EQ(delegate->basket()->count(), 0u);
    delegate->basket()->reload();
    ASSERT_TRUE(RunLoop::runUntil([&] { return delegate->basket()->isLoaded(); }));
    EXPECT_EQ(delegate->basket()->count(), 0u);
    EXPECT_FALSE(screen->deleteQuestionVisible());
}

}  // namespace
