// The list overview (orders and shopping lists: rows, deleting, the empty notice, opening one), the currency
// choice (row texts, choosing, also after a sync changed the shop's currencies) and the account menu's rows.
#include <ctime>
#include <limits>
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRIdent.h"
#include "model/Basket.h"
#include "model/Order.h"
#include "model/RShop.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "model/ShoppingList.h"
#include "model/User.h"
#include "model/UserLists.h"
#include "model/ZDRIdGenerator.h"
#include "platform/Date.h"
#include "platform/Locale.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/account/AccountListController.h"
#include "screens/account/AccountModifyController.h"
#include "screens/ReadablePicture.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/account/CurrencyViewController.h"
#include "screens/checkout/BasketViewController.h"
#include "screens/common/AccountListDetailController.h"
#include "shell/ZDRURL.h"

using namespace platform;

namespace {

TEST(CurrencyRows, TitleAndRateTexts) {
    struct Case {
        RCurrency currency;
        std::string title, detail;
    } cases[] = {
        {RCurrency("EUR", std::string("EUR"), 1.0f), "EUR", ""},                // the code alone; rate 1: no detail
        {RCurrency("USD", std::nullopt, 1.08f), "USD", "1 USD = 1.08 Euro"},    // no name: the code is the name
        {RCurrency("CHF", std::string("Franken"), 1.2345f), "CHF: Franken", "1 Franken = 1.23 Euro"},
        // A currency worth a fraction of a cent is not written as worth nothing or a whole cent.
        {RCurrency("HUF", std::string("Forint"), 0.0025f), "HUF: Forint", "1 Forint = 0.0025 Euro"},
        {RCurrency("JPY", std::nullopt, 0.0064f), "JPY", "1 JPY = 0.0064 Euro"},
        {RCurrency("GBP", std::nullopt, 0.1f), "GBP", "1 GBP = 0.10 Euro"},
        // A rate that converts no price leaves the prices in Euro: no rate is told for it.
        {RCurrency("XAU", std::nullopt, 0.0f), "XAU", ""},
        {RCurrency("XAG", std::nullopt, -1.08f), "XAG", ""},
        {RCurrency("XPT", std::nullopt, std::numeric_limits<float>::quiet_NaN()), "XPT", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurrencyViewController::titleForCurrency(c.currency), c.title);
        EXPECT_EQ(CurrencyViewController::detailForCurrency(c.currency, "Euro"), c.detail);
    }
}

TEST(CurrencyRows, TheRateIsWrittenInTheShopsNumberFormat) {
    struct Case {
        const char* locale;
        const char* detail;
    } cases[] = {
        {"en_US", "1 Euro = 0.95 CHF"},
        {"fr_CH", "1 Euro = 0,95 CHF"},
        {"de_DE", "1 Euro = 0,95 CHF"},
    };
    for (const auto& c : cases) {
        Locale::setCurrent(Locale(c.locale));
        EXPECT_EQ(CurrencyViewController::detailForCurrency(RCurrency("EUR", std::string("Euro"), 0.95f), "CHF"),
                  c.detail)
            << c.locale;
    }
    Locale::resetCurrent();
}

class AccountListsTest : public screenstest::AccountScreensFixture {
protected:
    template <class Screen>
    std::shared_ptr<Screen> open(const std::string& path) {
        auto root = std::make_shared<UIViewController>();
        navigation = UINavigationController::withRoot(root);
        presentOnTop(navigation);
        auto screen = makeScreen<Screen>();
        screen->initWithNavigatorURL(ZDRURL::URL(path), {});
        navigation->pushViewController(screen, false);
        RunLoop::main()->runPending();
        return screen;
    }
    template <class Screen>
    std::vector<std::string> texts(Screen& screen) {
        std::vector<std::string> out;
        auto& table = *screen.tableView();
        for (long r = 0; r < screen.numberOfRowsInSection(table, 0); ++r) {
            auto cell = screen.cellForRowAtIndexPath(table, {0, r});
            std::string text = cell->textLabel()->text();
            if (!cell->detailTextLabel()->text().empty()) text += " | " + cell->detailTextLabel()->text();
            out.push_back(text);
        }
        return out;
    }
    std::shared_ptr<Order> storeOrder(const char* id, const char* name, double date, int32_t state) {
        auto order = std::make_shared<Order>(ZDRData::copyOf(std::string_view(id)), std::string(name),
                                             std::vector<PositionPtr>{}, Date(date), state, std::nullopt);
        delegate->userLists()->storeOrder(order);
        return order;
    }
    // The order rows of a shop that shows the time beside the date, in German, English and French.
    void ordersDatedByDayAndByTime(bool tablet);
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(AccountListsTest, OrdersShowNameStateAndDateNewestFirstAndOpenTheirDetail) {
    screenstest::useFontMetrics();
    launchSynced();
    storeOrder("o-1", "Bestellung 100001", 1765022400, Order::kStateClosed);
    storeOrder("o-2", "Bestellung 100002", 1765540800, Order::kStatePending);
    auto screen = open<AccountListController>("account/list/order");
    EXPECT_EQ(screen->accountListMode(), AccountListController::kModeOrders);
    EXPECT_EQ(screen->title(), "Bestellungen");
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);
    // The demo shop shows the full date, then the order's number with its state.
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Freitag, 12. Dezember 2025 | Bestellung 100002 (in Bearbeitung)",
                                                        "Samstag, 6. Dezember 2025 | Bestellung 100001 (abgeschlossen)"}));
    EXPECT_TRUE(screen->emptyLabel()->isHidden());
    EXPECT_FALSE(screen->canEditRowAtIndexPath(*screen->tableView(), {0, 0}));
    savePicture("account-orders-phone.png");
    screenstest::expectReadable(*delegate->window(), "account-orders-phone.png");

    screen->tableView()->userSelectRowAtIndexPath({0, 0});
    RunLoop::runUntil([&] { return navigation->topViewController() != screen; }, std::chrono::seconds(5));
    auto detail = std::dynamic_pointer_cast<AccountListDetailController>(navigation->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->positionList(), delegate->userLists()->orders().front());
}

// An order without a name is told apart by its id: the shop's id as text (or hexadecimal when it is no text),
// the number of an id the device made, a word when there is no id at all.
TEST_F(AccountListsTest, AnOrderWithoutANameIsLabelledByWhatIdentifiesIt) {
    screenstest::useFontMetrics();
    launchSynced();
    auto order = [](std::optional<ZDRData> id, std::optional<std::string> name) {
        return std::make_shared<Order>(std::move(id), std::move(name), std::vector<PositionPtr>{}, Date(1765022400),
                                       Order::kStateClosed, std::nullopt);
    };
    struct Case {
        std::optional<ZDRData> id;
        std::optional<std::string> name;
        std::string label;
    } cases[] = {
        {ZDRData::copyOf(std::string_view("o-1")), "Bestellung 100001", "Bestellung 100001"},
        {ZDRData::copyOf(std::string_view("A-100077")), std::nullopt, "A-100077"},
        {ZDRData::copyOf(std::string_view("A-100078")), std::string(), "A-100078"},
        {ZDRData::copyOf(std::string_view("\x01\xff", 2)), std::nullopt, "01ff"},
        {ZDRIdGenerator::instance()->localIdFromUInteger(3), std::nullopt, "Lokale Bestellung 3"},
        {std::nullopt, std::nullopt, "Bestellung"},
    };
    for (const auto& c : cases) {
        auto made = order(c.id, c.name);
        EXPECT_EQ(AccountListDetailController::orderIdentity(*made), c.label) << c.label;
        // Titled by its date, or, without one, by the same label.
        EXPECT_EQ(AccountListDetailController::listTitle(1, made, Locale("de_DE")), "Samstag, 6. Dezember 2025");
        made->setDate(Date(0));
        EXPECT_EQ(AccountListDetailController::listTitle(1, made, Locale("de_DE")), c.label);
    }

    // An order placed without a shop id is kept under the device's id: its row names it by that id's number.
    delegate->userLists()->clearOrders();
    delegate->userLists()->storeOrder(order(std::nullopt, std::nullopt));
    auto screen = open<AccountListController>("account/list/order");
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Samstag, 6. Dezember 2025 | Lokale Bestellung 1 (abgeschlossen)"}));
    savePicture("account-orders-unnamed-phone.png");
    screenstest::expectReadable(*delegate->window(), "account-orders-unnamed-phone.png");
    // Without a date its label takes the date's place instead of a blank line.
    delegate->userLists()->clearOrders();
    storeOrder("o-9", "Bestellung 100009", 0, Order::kStateClosed);
    screen = open<AccountListController>("account/list/order");
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Bestellung 100009 (abgeschlossen)"}));
    savePicture("account-orders-undated-phone.png");
    screenstest::expectReadable(*delegate->window(), "account-orders-undated-phone.png");
}

// A shop that shows an order's time beside its date: an order the shop dated by its day alone (kept as that day's
// local noon, or local midnight as earlier versions kept it) shows its date alone, never a time nobody entered;
// an order with a time of day keeps it. In each language's own words, as are the order's title and the tablet's rows.
void AccountListsTest::ordersDatedByDayAndByTime(bool tablet) {
    screenstest::useFontMetrics();
    if (tablet) {
        DeviceProfile::setCurrent(DeviceProfile::tablet());
        UIScreen::mainScreen()->reset();
    }
    launchSynced();
    useShopBody("order-times", "<account><boolean name=\"orderListShowNumber\" value=\"false\"/></account>",
                "demoShop");
    auto local = [](int hour, int minute, int second) {
        std::tm day{};
        day.tm_year = 2025 - 1900, day.tm_mon = 11, day.tm_mday = 6;
        day.tm_hour = hour, day.tm_min = minute, day.tm_sec = second, day.tm_isdst = -1;
        return double(std::mktime(&day));
    };
    struct Case {
        const char* language;
        double date;
        std::string row;
    } cases[] = {
        {"de", local(12, 0, 0), "Samstag, 6. Dezember 2025"},
        {"de", local(0, 0, 0), "Samstag, 6. Dezember 2025"},
        {"de", local(14, 35, 12), "Samstag, 6. Dezember 2025 | 14:35:12"},
        {"de", local(12, 0, 0) + 0.25, "Samstag, 6. Dezember 2025 | 12:00:00"},
        {"de", local(12, 0, 1), "Samstag, 6. Dezember 2025 | 12:00:01"},
        {"en", local(12, 0, 0), "Saturday, December 6, 2025"},
        {"en", local(9, 5, 0), "Saturday, December 6, 2025 | 9:05:00\u202fAM"},
        {"fr", local(12, 0, 0), "samedi, 6 d\u00e9cembre 2025"},
        {"fr", local(0, 0, 0), "samedi, 6 d\u00e9cembre 2025"},
        {"fr", local(18, 30, 0), "samedi, 6 d\u00e9cembre 2025 | 18:30:00"},
    };
    auto& localization = ZDRLocalization::sharedLocalization();
    const auto languageBefore = localization.localeIdentifier();
    for (const auto& c : cases) {
        localization.setLocaleIdentifier(std::string(c.language));
        delegate->userLists()->clearOrders();
        auto order = storeOrder("o-1", "Bestellung 100001", c.date, Order::kStateClosed);
        auto screen = open<AccountListController>("account/list/order");
        EXPECT_EQ(texts(*screen), std::vector<std::string>{c.row}) << c.language << " " << std::fixed << c.date;
        // The order's own page is titled by its date alone, whatever the time.
        const auto day = c.row.substr(0, c.row.find(" | "));
        EXPECT_EQ(AccountListDetailController::listTitle(1, order, localization.locale()), day) << c.language;
    }
    localization.setLocaleIdentifier(std::string("fr"));
    delegate->userLists()->clearOrders();
    storeOrder("o-1", "Bestellung 100001", local(12, 0, 0), Order::kStateClosed);
    storeOrder("o-2", "Bestellung 100002", local(12, 0, 0) + 86400 + 3 * 3600 + 7, Order::kStatePending);
    auto screen = open<AccountListController>("account/list/order");
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"dimanche, 7 d\u00e9cembre 2025 | 15:00:07",
                                                        "samedi, 6 d\u00e9cembre 2025"}));
    const auto picture = std::string("account-orders-by-day-french-") + (tablet ? "tablet" : "phone") + ".png";
    savePicture(picture);
    screenstest::expectReadable(*delegate->window(), picture);
    localization.setLocaleIdentifier(languageBefore);
}

TEST_F(AccountListsTest, AnOrderDatedByItsDayShowsNoTimeOfDay) { ordersDatedByDayAndByTime(false); }

TEST_F(AccountListsTest, AnOrderDatedByItsDayShowsNoTimeOfDayOnTheTablet) { ordersDatedByDayAndByTime(true); }

// The same rows on the tablet: an undated order and one kept under the device's id read whole.
TEST_F(AccountListsTest, OrdersWithoutADateOrANameReadWholeOnTheTablet) {
    screenstest::useFontMetrics();
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    launchSynced();
    delegate->userLists()->clearOrders();
    storeOrder("o-9", "Bestellung 100009", 0, Order::kStatePending);
    delegate->userLists()->storeOrder(std::make_shared<Order>(std::nullopt, std::nullopt, std::vector<PositionPtr>{},
                                                              Date(1765022400), Order::kStateClosed, std::nullopt));
    auto screen = open<AccountListController>("account/list/order");
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Samstag, 6. Dezember 2025 | Lokale Bestellung 2 (abgeschlossen)",
                                                        "Bestellung 100009 (in Bearbeitung)"}));
    savePicture("account-orders-unnamed-undated-tablet.png");
    screenstest::expectReadable(*delegate->window(), "account-orders-unnamed-undated-tablet.png");
}

// The overview without an order or without a list says which is missing, not that a list's articles are.
TEST_F(AccountListsTest, AnEmptyOverviewSaysThereAreNoOrdersOrNoLists) {
    screenstest::useFontMetrics();
    launchSynced();
    struct Case {
        const char* language;
        const char* orders;
        const char* lists;
    } cases[] = {
        {"de", "Sie haben noch keine Bestellungen.", "Sie haben noch keine Einkaufslisten."},
        {"en", "You have no orders yet.", "You have no shopping lists yet."},
        {"fr", "Vous n'avez pas encore de commandes.", "Vous n'avez pas encore de listes d'achats."},
    };
    auto& localization = ZDRLocalization::sharedLocalization();
    const auto languageBefore = localization.localeIdentifier();
    delegate->userLists()->clearOrders();
    for (const auto& list : delegate->userLists()->shoppingLists()) delegate->userLists()->deleteShoppingList(list);
    for (const auto& c : cases) {
        localization.setLocaleIdentifier(std::string(c.language));
        auto orders = open<AccountListController>("account/list/order");
        EXPECT_TRUE(texts(*orders).empty());
        EXPECT_FALSE(orders->emptyLabel()->isHidden());
        EXPECT_EQ(orders->emptyLabel()->text(), c.orders) << c.language;
        auto lists = open<AccountListController>("account/list/list");
        EXPECT_TRUE(texts(*lists).empty());
        EXPECT_FALSE(lists->emptyLabel()->isHidden());
        EXPECT_EQ(lists->emptyLabel()->text(), c.lists) << c.language;
    }
    // The longest notice, the French one, is read whole on the phone.
    localization.setLocaleIdentifier(std::string("fr"));
    open<AccountListController>("account/list/list");
    savePicture("account-lists-none-french-phone.png");
    screenstest::expectReadable(*delegate->window(), "account-lists-none-french-phone.png");
    localization.setLocaleIdentifier(languageBefore);
}

TEST_F(AccountListsTest, ListsAreDeletedUnlessReadOnlyAndTheLastTakesTheEditButton) {
    launchSynced();
    auto shopList = std::make_shared<ShoppingList>(std::string("Vom Shop"));
    shopList->setReadOnly(true);
    delegate->userLists()->storeShoppingList(shopList);
    delegate->userLists()->storeShoppingList(std::make_shared<ShoppingList>(std::string("Garten")));
    auto screen = open<AccountListController>("account/list/list");
    EXPECT_EQ(screen->title(), "Listen");  // short: it stands between "< Mein Konto" and "Bearbeiten"
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Garten", "Vom Shop"}));
    auto edit = screen->navigationItem()->rightBarButtonItem();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->title(), "Bearbeiten");
    auto& table = *screen->tableView();
    EXPECT_TRUE(screen->canEditRowAtIndexPath(table, {0, 0}));
    EXPECT_FALSE(screen->canEditRowAtIndexPath(table, {0, 1}));
    EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, {0, 1}), UITableViewCellEditingStyle::None);

    // A swiped row's delete button closes before editing starts.
    screen->willBeginEditingRowAtIndexPath(table, {0, 0});
    screen->editButtonAction();
    EXPECT_TRUE(table.isEditing());
    EXPECT_EQ(edit->title(), "Fertig");
    screen->commitEditingStyle(table, UITableViewCellEditingStyle::Insert, {0, 0});  // not a deletion: nothing
    EXPECT_EQ(delegate->userLists()->shoppingLists().size(), 2u);
    screen->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, {0, 1});  // read-only: kept
    screen->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, {0, 0});
    delegate->userLists()->loadShoppingLists();
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Vom Shop"}));
    EXPECT_NE(screen->navigationItem()->rightBarButtonItem(), nullptr);

    // The rows follow the lists while the screen shows (on the tablet a popover may change them over it): a list
    // the account brings appears, and a row never opens a list that is gone.
    auto brought = std::make_shared<ShoppingList>(std::string("Neu vom Shop"));
    brought->setId_(ZDRData::copyOf(std::string_view("shop-list-7")));
    delegate->userLists()->updateShoppingLists({brought});  // applied once the lists' read above is in
    RunLoop::runUntil([&] { return texts(*screen).size() == 2; }, std::chrono::seconds(10));
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Neu vom Shop", "Vom Shop"}));
    for (const auto& list : delegate->userLists()->shoppingLists())
        if (list->name() == "Neu vom Shop") delegate->userLists()->deleteShoppingList(list);
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Vom Shop"}));

    // Without lists: no Edit button, the empty notice, also for the last list deleted behind the screen's back.
    delegate->userLists()->deleteShoppingList(delegate->userLists()->shoppingLists().front());
    EXPECT_TRUE(texts(*screen).empty());
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_FALSE(screen->emptyLabel()->isHidden());
    EXPECT_EQ(screen->emptyLabel()->text(), "Sie haben noch keine Einkaufslisten.");
}

// A shop list the user changed on the device is kept as a list of the device when the account brings the shop's
// new version: the user is told by the basket's screen (which tells of the user's stored data wherever the
// change came from), so that two lists of one name do not appear unexplained.
TEST_F(AccountListsTest, AnAccountUpdateThatKeepsAnEditedShopListTellsTheUser) {
    screenstest::useFontMetrics();
    launchSynced();
    auto basketScreen = makeScreen<BasketViewController>();
    basketScreen->initWithNavigatorURL("shopclient://basket/detail", {});
    delegate->window()->setRootViewController(UINavigationController::withRoot(basketScreen));
    RunLoop::main()->runPending();
    auto lists = delegate->userLists();
    const auto shopId = ZDRData::copyOf(std::string_view("\0\0\0\0shop-7", 10));
    auto shopVersion = [&](uint32_t article) {
        auto list = std::make_shared<ShoppingList>(std::string("Werkstatt"));
        list->setId_(shopId);
        list->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(article, 1));
        return list;
    };
    lists->updateShoppingLists({shopVersion(1)});
    ASSERT_TRUE(RunLoop::runUntil([&] { return lists->shoppingLists().size() == 1u; }, std::chrono::seconds(5)));
    UIAlertBase::clearHistory();
    lists->updateShoppingLists({shopVersion(1)});  // nothing of the user's to keep: not a word
    RunLoop::main()->runPending();
    EXPECT_EQ(UIAlertBase::topAlert(), nullptr);

    auto held = lists->shoppingLists().front();
    held->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 2));
    lists->storeShoppingList(held);
    lists->updateShoppingLists({shopVersion(2)});
    ASSERT_TRUE(RunLoop::runUntil([] { return UIAlertBase::topAlert() != nullptr; }, std::chrono::seconds(5)));
    auto alert = UIAlertBase::topAlert();
    EXPECT_EQ(alert->title(), "Einkaufslisten behalten");
    auto names = texts(*open<AccountListController>("account/list/list"));
    EXPECT_EQ(names, (std::vector<std::string>{"Werkstatt", "Werkstatt"}));
    auto window = delegate->window();
    window->layoutIfNeeded();
    auto image = UIAlertBase::snapshotWithShownAlerts(*window);
    ASSERT_TRUE(image && image->writePNG(screenstest::pictureDir() + "/lists-kept-on-device-phone.png"));
    screenstest::expectReadable(*window, "lists-kept-on-device-phone.png");
    UIAlertBase::dismissAllSilently();
}

TEST_F(AccountListsTest, ChoosingAnotherCurrencyStoresItRenewsTheBasketAndGoesBack) {
    screenstest::useFontMetrics();
    launchSynced();
    auto screen = open<CurrencyViewController>("info/currency");
    EXPECT_EQ(screen->title(), "Währung");
    // The rate in the shop's number format, as its prices (this fixture's shop writes a decimal comma).
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"EUR: Euro", "USD | 1 USD = 1,08 Euro"}));
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->cellForRowAtIndexPath(table, {0, 0})->accessoryType(), UITableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(screen->cellForRowAtIndexPath(table, {0, 1})->accessoryType(), UITableViewCellAccessoryType::None);
    savePicture("account-currency-phone.png");
    screenstest::expectReadable(*delegate->window(), "account-currency-phone.png");

    table.userSelectRowAtIndexPath({0, 0});  // the chosen one: stays
    RunLoop::main()->runPending();
    EXPECT_EQ(navigation->topViewController(), screen);
    double before = delegate->basket()->date().seconds;
    // The clock moves on first, so that a renewed basket has a later date.
    ASSERT_TRUE(RunLoop::runUntil([&] { return Date::now().seconds > before; }));
    table.userSelectRowAtIndexPath({0, 1});
    RunLoop::main()->runPending();
    EXPECT_EQ(delegate->lUser()->currencyIndex(), 1u);
    EXPECT_GT(delegate->basket()->date().seconds, before);
    EXPECT_NE(navigation->topViewController(), screen);
    EXPECT_EQ(delegate->rshop()->currency(delegate->lUser()->currencyIndex()), "USD");
}

// A sync may bring the shop's currencies in another order, or without one of them, while the choice stays open
// (left open under another tab, or under a tablet's popover). The user gets the currency tapped wherever the list
// has it now, and one the shop withdrew is refused, said, and the list shown as it is now: never the currency
// that took the tapped row's place.
TEST_F(AccountListsTest, AChoiceMadeAfterTheShopsCurrenciesChangedTakesTheCurrencyTappedOrSaysItIsGone) {
    screenstest::useFontMetrics();
    launchSynced();
    auto user = delegate->lUser();
    ASSERT_TRUE(user);
    auto syncBrings = [&](std::vector<RCurrency> currencies) {
        std::string isos;
        for (const auto& c : currencies) isos += c.iso() + " ";
        ASSERT_NO_FATAL_FAILURE(storeShopRecordWithCurrencies(std::move(currencies)));
        delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
        ASSERT_TRUE(RunLoop::runUntil([&] { return heldCurrencyIsos() == isos; }, std::chrono::seconds(20)));
        RunLoop::main()->runPending();
    };
    auto screen = open<CurrencyViewController>("info/currency");
    ASSERT_EQ(texts(*screen), (std::vector<std::string>{"EUR: Euro", "USD | 1 USD = 1,08 Euro"}));
    auto ticked = [&] {
        std::string iso;
        for (long r = 0; r < screen->numberOfRowsInSection(*screen->tableView(), 0); ++r)
            if (screen->cellForRowAtIndexPath(*screen->tableView(), {0, r})->accessoryType() ==
                UITableViewCellAccessoryType::Checkmark)
                iso += screen->currencies()[size_t(r)].iso();
        return iso;
    };

    // The euro moves down, and the user's place with it: the tick stays on the euro.
    ASSERT_NO_FATAL_FAILURE(syncBrings({{"USD", std::nullopt, 1.08f}, {"EUR", "Euro", 1.0f}}));
    EXPECT_EQ(ticked(), "EUR");
    // A pound takes the dollar's place, which the rows still show, and the dollar goes last; the user's place
    // stays: the dollar's row still gives the dollar.
    ASSERT_NO_FATAL_FAILURE(syncBrings({{"GBP", std::nullopt, 0.86f}, {"EUR", "Euro", 1.0f}, {"USD", std::nullopt, 1.08f}}));
    ASSERT_EQ(screen->currencies()[0].iso(), "USD");
    screen->tableView()->userSelectRowAtIndexPath({0, 0});
    RunLoop::main()->runPending();
    EXPECT_EQ(delegate->rshop()->currency(user->currencyIndex()), "USD");
    EXPECT_EQ(user->currencyCode(), "USD");
    EXPECT_NE(navigation->topViewController(), screen);

    // Open again on the dollar; then the pound the rows still show is withdrawn and a franc takes its place.
    screen = open<CurrencyViewController>("info/currency");
    ASSERT_EQ(texts(*screen).size(), 3u);
    ASSERT_NO_FATAL_FAILURE(syncBrings({{"CHF", "Franken", 1.05f}, {"EUR", "Euro", 1.0f}, {"USD", std::nullopt, 1.08f}}));
    ASSERT_EQ(screen->currencies()[0].iso(), "GBP");
    screen->tableView()->userSelectRowAtIndexPath({0, 0});
    RunLoop::main()->runPending();
    EXPECT_EQ(user->currencyCode(), "USD");
    EXPECT_EQ(delegate->rshop()->currency(user->currencyIndex()), "USD");
    EXPECT_EQ(navigation->topViewController(), screen);
    auto alert = UIAlertBase::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Währung");
    EXPECT_EQ(alert->boxMessage(), "„GBP“ wird nicht mehr angeboten. Bitte wählen Sie eine der jetzt aufgeführten Währungen.");
    EXPECT_EQ(texts(*screen),
              (std::vector<std::string>{"CHF: Franken | 1 Franken = 1,05 Euro", "EUR: Euro", "USD | 1 USD = 1,08 Euro"}));
    EXPECT_EQ(ticked(), "USD");
    auto window = delegate->window();
    window->layoutIfNeeded();
    auto image = UIAlertBase::snapshotWithShownAlerts(*window);
    ASSERT_TRUE(image && image->writePNG(screenstest::pictureDir() + "/currency-withdrawn-phone.png"));
    screenstest::expectReadable(*window, "currency-withdrawn-phone.png");
    UIAlertBase::dismissAllSilently();
}

TEST_F(AccountListsTest, TheAccountMenuOffersHidingPricesOnlyWhereTheShopHidesThem) {
    launchSynced();
    auto screen = open<AccountModifyController>("account/modify");
    EXPECT_EQ(screen->title(), "Konto");
    // The demo shop does not let users hide prices: a tick there would hide nothing.
    EXPECT_FALSE(screen->offersHidePrices());
    EXPECT_EQ(texts(*screen), (std::vector<std::string>{"Abmelden | Angemeldet als demo", "Lieferadresse"}));
}

}  // namespace
