// The account tab: which rows its sections hold for the login state and each switch of the shop, what the demo
// user sees and where the rows lead (logout after the question, the orders after their states were read again),
// and the tablet's two sections.
#include "model/Order.h"
#include "model/SyncNotifications.h"
#include "model/UserLists.h"
#include "platform/ClassRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/account/AccountController.h"
#include "screens/account/AccountControllerIPad.h"
#include "screens/account/AccountListController.h"
#include "screens/account/AccountModifyController.h"
#include "screens/ReadablePicture.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/StandInServices.h"
#include "shell/SyncProcessor.h"
#include "shell/ZDRURL.h"

using namespace platform;

namespace {

using Rows = std::vector<int>;
using C = AccountController::Conditions;
enum : int {
    kLogin = AccountController::kRowLogin,
    kLogout = AccountController::kRowLogout,
    kAddresses = AccountController::kRowDeliveryAddresses,
    kLists = AccountController::kRowShoppingLists,
    kOrders = AccountController::kRowOrders,
    kSheets = AccountController::kRowDataSheets,
    kHide = AccountController::kRowHidePrices,
    kShops = AccountController::kRowShopSelection,
    kSync = AccountController::kRowSynchronize,
    kInfo = AccountController::kRowInformation,
    kCurrency = AccountController::kRowCurrency,
};

TEST(AccountTabRows, SectionsHoldTheRowsOfTheLoginStateAndTheSwitches) {
    struct Case {
        const char* name;
        C conditions;
        Rows account, lists, settings;
    } cases[] = {
        {"logged out with accounts", {.hasUserAccount = true}, {kLogin}, {kLists}, {kInfo, kSync}},
        {"logged in", {.loggedIn = true, .hasUserAccount = true}, {kLogout, kAddresses}, {kLists, kOrders}, {kInfo, kSync}},
        {"addresses hidden", {.loggedIn = true, .hasUserAccount = true, .hideAddresses = true}, {kLogout}, {kLists, kOrders}, {kInfo, kSync}},
        {"no accounts: orders always", {}, {kLogin}, {kLists, kOrders}, {kInfo, kSync}},
        {"separate lists, data sheets", {.loggedIn = true, .hasUserAccount = true, .separateListsController = true, .hasDataSheets = true},
         {kLogout, kAddresses}, {kOrders, kSheets}, {kInfo, kSync}},
        {"logged out with data sheets", {.hasUserAccount = true, .hasDataSheets = true}, {kLogin}, {kLists, kSheets}, {kInfo, kSync}},
        {"hide prices", {.loggedIn = true, .hasUserAccount = true, .showHidePriceOption = true}, {kLogout, kAddresses},
         {kLists, kOrders}, {kHide, kInfo, kSync}},
        {"several shops after hide prices", {.loggedIn = true, .hasUserAccount = true, .showHidePriceOption = true, .severalShops = true},
         {kLogout, kAddresses}, {kLists, kOrders}, {kHide, kShops, kInfo, kSync}},
        {"several currencies last", {.hasUserAccount = true, .severalShops = true, .showCurrencySelection = true}, {kLogin}, {kLists},
         {kShops, kInfo, kSync, kCurrency}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AccountController::rowTypesForSection(AccountController::kSectionAccount, c.conditions), c.account) << c.name;
        EXPECT_EQ(AccountController::rowTypesForSection(AccountController::kSectionLists, c.conditions), c.lists) << c.name;
        EXPECT_EQ(AccountController::rowTypesForSection(AccountController::kSectionSettings, c.conditions), c.settings) << c.name;
    }
    EXPECT_TRUE(AccountController::rowTypesForSection(7, C{}).empty());
}

// The sync processor's flows as the account rows start them; a logout logs out at once, as the application's does.
class RecordingSyncProcessor : public SyncProcessor {
public:
    void startWithTransitionType(uint32_t type, std::shared_ptr<UINavigationController>) override {
        started.push_back(type);
        if (type == kStartLogout)
            if (auto delegate = AppDelegate::shared()) delegate->didLogout();
    }
    std::string className() const override { return "CustomSyncProcessor"; }
    static inline std::vector<uint32_t> started;
};

class AccountTabTest : public screenstest::AccountScreensFixture {
protected:
    void SetUp() override {
        AccountScreensFixture::SetUp();
        ClassRegistry::shared().add<RecordingSyncProcessor>("CustomSyncProcessor", "SyncProcessor");
        SyncProcessor::resetInstance();
        RecordingSyncProcessor::started.clear();
    }
    void TearDown() override {
        ClassRegistry::shared().unregisterClass("CustomSyncProcessor");
        SyncProcessor::resetInstance();
        AccountScreensFixture::TearDown();
    }
    std::shared_ptr<UINavigationController> showInNavigation(const std::shared_ptr<UIViewController>& screen) {
        auto navigation = UINavigationController::withRoot(screen);
        presentOnTop(navigation);
        RunLoop::main()->runPending();
        return navigation;
    }
    std::shared_ptr<AccountController> openTab(std::shared_ptr<AccountController> screen = nullptr) {
        if (!screen) screen = makeScreen<AccountController>();
        screen->initWithNavigatorURL(ZDRURL::URL("account/overview"), {});
        navigation = showInNavigation(screen);
        return screen;
    }
    // Each section's row texts, and the details of the rows that have one ("title=detail").
    std::vector<std::vector<std::string>> rows(AccountController& screen) {
        std::vector<std::vector<std::string>> out;
        auto& table = *screen.tableView();
        for (long s = 0; s < screen.numberOfSectionsInTableView(table); ++s) {
            out.emplace_back();
            for (long r = 0; r < screen.numberOfRowsInSection(table, s); ++r) {
                auto cell = screen.cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(r, s));
                std::string text = cell->textLabel()->text();
                if (!cell->detailTextLabel()->text().empty()) text += "=" + cell->detailTextLabel()->text();
                out.back().push_back(text);
            }
        }
        return out;
    }
    // The account menu opened by its link, shown in a navigation stack.
    std::shared_ptr<AccountModifyController> openAccountMenu() {
        auto menu = makeScreen<AccountModifyController>();
        menu->initWithNavigatorURL(ZDRURL::URL("account/modify"), {});
        navigation = showInNavigation(menu);
        return menu;
    }
    // A tap on the menu's first row starts the login and asks nothing.
    void expectTheFirstRowStartsTheLogin(UITableView& table) {
        UIAlertBase::clearHistory();
        RecordingSyncProcessor::started.clear();
        table.userSelectRowAtIndexPath({0, 0});
        RunLoop::main()->runPending();
        EXPECT_EQ(UIAlertBase::topAlert(), nullptr);
        EXPECT_EQ(RecordingSyncProcessor::started, (std::vector<uint32_t>{SyncProcessor::kStartLogin}));
    }
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(AccountTabTest, TheDemoUserSeesTheAccountListsAndSettingsAndLogsOutAfterTheQuestion) {
    screenstest::useFontMetrics();
    launchSynced();
    auto screen = openTab();
    EXPECT_EQ(screen->title(), "Mein Konto");
    ASSERT_NE(screen->tabBarItem(), nullptr);
    EXPECT_NE(screen->tabIcon(), nullptr);
    EXPECT_EQ(screen->tabIconOn(), screen->tabIcon());  // no "controlStateSelected" in the demo shop
    auto shown = rows(*screen);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Abmelden=Angemeldet als demo", "Lieferadresse"}));
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Einkaufslisten", "Bestellungen", "Datenblätter"}));
    // The demo server offers two shops, the demo shop two currencies.
    ASSERT_EQ(shown[2].size(), 4u);
    EXPECT_EQ(shown[2][0], "Shop wählen=" + delegate->shopConfigurationModel()->selectableShopForId(demo::kDemoShopId)->name);
    EXPECT_EQ(shown[2][1], "Info");
    EXPECT_EQ(shown[2][2].rfind("Synchronisieren", 0), 0u) << shown[2][2];
    EXPECT_EQ(shown[2][3], "Währung=Euro");
    EXPECT_EQ(*screen->heightForRowAtIndexPath(*screen->tableView(), {0, 0}), 40.0);  // the 32-point icon + 8
    savePicture("account-tab-phone.png");
    screenstest::expectReadable(*delegate->window(), "account-tab-phone.png");

    UIAlertBase::clearHistory();
    RecordingSyncProcessor::started.clear();  // the start-up's own flow
    screen->tableView()->userSelectRowAtIndexPath({0, 0});
    auto question = UIAlertBase::topAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(UIAlertBase::history().back().message, "Möchten Sie sich wirklich abmelden?");
    question->pressButton(0);  // cancel: still logged in
    RunLoop::main()->runPending();
    EXPECT_TRUE(delegate->loggedIn());
    EXPECT_TRUE(RecordingSyncProcessor::started.empty());
    screen->tableView()->userSelectRowAtIndexPath({0, 0});
    UIAlertBase::topAlert()->pressButton(1);
    RunLoop::runUntil([&] { return !delegate->loggedIn(); }, std::chrono::seconds(5));
    RunLoop::main()->runPending();
    EXPECT_FALSE(delegate->loggedIn());
    EXPECT_EQ(RecordingSyncProcessor::started, (std::vector<uint32_t>{SyncProcessor::kStartLogout}));
    // The tab stays, redrawn for a guest: no addresses, no orders.
    EXPECT_EQ(navigation->topViewController(), screen);
    shown = rows(*screen);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Anmelden"}));
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Einkaufslisten", "Datenblätter"}));
}

// The account menu opened by its link while nobody is logged in: not a logout naming nobody ("Angemeldet als")
// but the login, which starts the login flow and asks nothing.
TEST_F(AccountTabTest, TheAccountMenuOpenedLoggedOutOffersTheLogin) {
    launchSynced();
    delegate->didLogout();
    auto menu = openAccountMenu();
    auto& table = *menu->tableView();
    ASSERT_EQ(menu->numberOfRowsInSection(table, 0), 1);
    auto cell = menu->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(cell->textLabel()->text(), "Anmelden");
    EXPECT_EQ(cell->detailTextLabel()->text(), "");
    expectTheFirstRowStartsTheLogin(table);
    // A tap on a row the menu no longer has (its rows changed under it) starts nothing.
    RecordingSyncProcessor::started.clear();
    menu->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(2, 0));
    RunLoop::main()->runPending();
    EXPECT_EQ(UIAlertBase::topAlert(), nullptr);
    EXPECT_TRUE(RecordingSyncProcessor::started.empty());
}

// A logout that ends while the account menu is open redraws it: the first row the user then sees is the login,
// and a tap on it starts the login, not the logout question it held before.
TEST_F(AccountTabTest, TheAccountMenuFollowsALogoutThatEndsWhileItIsOpen) {
    launchSynced();
    ASSERT_TRUE(delegate->loggedIn());
    auto menu = openAccountMenu();
    auto& table = *menu->tableView();
    ASSERT_NE(table.cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Abmelden");
    delegate->didLogout();
    RunLoop::main()->runPending();
    ASSERT_NE(table.cellForRowAtIndexPath({0, 0}), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({0, 0})->textLabel()->text(), "Anmelden");
    EXPECT_EQ(table.cellForRowAtIndexPath({1, 0}), nullptr);
    expectTheFirstRowStartsTheLogin(table);
}

// The shop record of a sync is read after the sync's end is told, and the tab stays open meanwhile (the sync
// started from its own row): the currency row comes with a second currency and goes with it, without the tab
// being made again or shown anew.
TEST_F(AccountTabTest, TheCurrencyRowFollowsTheShopsCurrenciesAfterEachSync) {
    launchSynced();
    // The sync's end as the application hears it: the sync's own observer, registered when the sync starts (after
    // the tab was made), finishes the sync and asks for the new shop record.
    auto syncBrings = [&](std::vector<RCurrency> currencies, const std::string& isos) {
        ASSERT_NO_FATAL_FAILURE(storeShopRecordWithCurrencies(std::move(currencies)));
        auto finishing = NotificationCenter::defaultCenter().addObserver(
            SyncNotification::kSyncFinished, nullptr, RunLoop::main(),
            [this](const Notification&) { delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId); });
        NotificationCenter::defaultCenter().post(SyncNotification::kSyncFinished);
        ASSERT_TRUE(RunLoop::runUntil([&] { return heldCurrencyIsos() == isos; }, std::chrono::seconds(20)))
            << heldCurrencyIsos();
    };
    auto lastSettingsRow = [&](AccountController& screen) {
        RunLoop::main()->runPending();
        auto shown = rows(screen);
        return shown.empty() || shown.back().empty() ? std::string() : shown.back().back();
    };
    ASSERT_NO_FATAL_FAILURE(syncBrings({{"EUR", "Euro", 1.0f}}, "EUR "));
    auto screen = openTab();
    EXPECT_EQ(lastSettingsRow(*screen).rfind("Synchronisieren", 0), 0u) << lastSettingsRow(*screen);

    ASSERT_NO_FATAL_FAILURE(syncBrings({{"EUR", "Euro", 1.0f}, {"CHF", "Franken", 0.95f}}, "EUR CHF "));
    EXPECT_TRUE(RunLoop::runUntil([&] { return lastSettingsRow(*screen) == "Währung=Euro"; }, std::chrono::seconds(5)))
        << lastSettingsRow(*screen);

    ASSERT_NO_FATAL_FAILURE(syncBrings({{"EUR", "Euro", 1.0f}}, "EUR "));
    EXPECT_TRUE(RunLoop::runUntil([&] { return lastSettingsRow(*screen).rfind("Synchronisieren", 0) == 0; },
                                  std::chrono::seconds(5)))
        << lastSettingsRow(*screen);
}

TEST_F(AccountTabTest, OrdersWithStatesAreReadAgainThenOpenAndBackGivesUp) {
    launchSynced();
    auto order = std::make_shared<Order>(ZDRData::copyOf(std::string_view("o-1")), std::string("Bestellung 100001"),
                                         std::vector<PositionPtr>{}, Date(1765000000), Order::kStatePending, std::nullopt);
    auto screen = openTab();
    // Stored behind the lists' back: only reading the stores again shows it.
    {
        platform::threadcheck::MainThreadWaitAllowance storing("AccountTabTest order behind the lists' back");
        ASSERT_TRUE(delegate->ra()->storeOrderSynchronouslyWithId(*order->orderId(), *order));
    }
    ASSERT_TRUE(screen->orderStatesNeedToUpdated());

    // Back while waiting: the bar comes back, the panes go and nothing opens.
    screen->loginRequest({1, 1});
    EXPECT_TRUE(screen->isInActivityMode());
    ASSERT_NE(screen->navigationItem()->leftBarButtonItem(), nullptr);
    screen->backRequest();
    RunLoop::main()->runPending();
    EXPECT_FALSE(screen->isInActivityMode());
    EXPECT_FALSE(screen->loginIndexPath().has_value());
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_EQ(navigation->topViewController(), screen);

    // The orders row: the activity mode, then the orders as stored now.
    screen->tableView()->userSelectRowAtIndexPath({1, 1});
    EXPECT_TRUE(screen->isInActivityMode());
    EXPECT_EQ(screen->loginIndexPath(), NSIndexPath::indexPathForRow(1, 1));
    RunLoop::runUntil([&] { return navigation->topViewController() != screen; }, std::chrono::seconds(5));
    EXPECT_FALSE(screen->isInActivityMode());
    auto orders = std::dynamic_pointer_cast<AccountListController>(navigation->topViewController());
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->accountListMode(), AccountListController::kModeOrders);
    // The orders read again arrive on a later turn.
    RunLoop::runUntil([&] { return delegate->userLists()->orders().size() == 1u; }, std::chrono::seconds(5));
    ASSERT_EQ(delegate->userLists()->orders().size(), 1u);
    EXPECT_EQ(*delegate->userLists()->orders().front()->name(), "Bestellung 100001");
}

TEST_F(AccountTabTest, TheTabletShowsTheAccountAndSettingsWithoutArrowsOnTheFlowRows) {
    screenstest::useFontMetrics();
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    launchSynced();
    auto screen = openTab(makeScreen<AccountControllerIPad>());
    EXPECT_EQ(screen->sectionTypeForIndex(0), AccountController::kSectionAccount);
    EXPECT_EQ(screen->sectionTypeForIndex(1), AccountController::kSectionSettings);
    auto shown = rows(*screen);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Abmelden=Angemeldet als demo", "Lieferadresse"}));
    auto& table = *screen->tableView();
    auto logout = screen->cellForRowAtIndexPath(table, {0, 0});
    EXPECT_EQ(logout->accessoryType(), UITableViewCellAccessoryType::None);
    EXPECT_EQ(logout->accessoryView(), nullptr);
    auto info = screen->cellForRowAtIndexPath(table, {1, 0});
    EXPECT_NE(info->accessoryView(), nullptr);  // the demo shop's coloured arrow
    savePicture("account-tab-tablet.png");
    screenstest::expectReadable(*delegate->window(), "account-tab-tablet.png");
}

}  // namespace

namespace {

class AccountPopoverSizeTest : public screenstest::ScreensTest {};

// The configured bar's account item opens AccountController (the router's class, not the tablet variant) in its
// popover: with the shop's fixed popover size the popover takes that size under its navigation bar, as the
// tablet variant's does.
TEST_F(AccountPopoverSizeTest, TheAccountPopoverTakesTheShopsFixedSize) {
    useTablet();
    useConfigBody(R"(<boolean name="fixedPopoverSize" value="true"/>
        <float name="fixedPopoverWidth" value="320"/>
        <float name="fixedPopoverHeight" value="480"/>)");
    screenstest::StandInServices app;
    for (const bool variant : {false, true}) {
        SCOPED_TRACE(variant ? "AccountControllerIPad" : "AccountController");
        std::shared_ptr<AccountController> screen;
        if (variant) screen = app.make<AccountControllerIPad>();
        else screen = app.make<AccountController>();
        screen->initWithNavigatorURL(ZDRURL::URL("account/overview"), {{"isPopover", Value(true)}});
        auto popover = std::make_shared<UIPopoverController>(UINavigationController::withRoot(screen));
        makeWindow();
        popover->presentPopoverFromRect(CGRectMake(600, 0, 40, 40), window, UIPopoverArrowDirectionUp, false);
        turn();
        EXPECT_EQ(popover->popoverContentSize().width, 320);
        EXPECT_EQ(popover->popoverContentSize().height, 480 + 44);
        popover->dismissPopoverAnimated(false);
        turn();
    }
}

}  // namespace
