// The list detail screen over the synced demo catalogue: the interaction modes against the user's taps (selection
// and bars), a change batch saved or cancelled against the stored list, a swipe deletion outside a batch that is
// stored, the chosen rows' quantity raise kept out of the list, the logout that ends a running batch, the list
// wheel that saves into the list it shows, as it is now ("list-wheel-gone-phone.png" when it went meanwhile,
// "list-wheel-no-list-phone.png" with no list at all), filled as it appears when pushed,
// rows the shop's configuration keeps out of the choice, and the shown list read again or gone while the screen
// shows it ("list-gone-while-shown-phone.png").
#include <algorithm>
#include "model/AggregateArticlePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/Order.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "foundation/ZDRLocalization.h"
#include "toolkit/ListShopConfig.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/common/PositionListObject.h"
#include "screens/common/SaveListPickerRollController.h"
#include "screens/common/SelectableListViewCell.h"

using namespace platform;

namespace {

class ListDetailTest : public screenstest::AccountScreensFixture {
protected:
    // The list of that name as the store holds it now.
    std::shared_ptr<ShoppingList> reread(const std::string& name) {
        delegate->userLists()->loadShoppingLists();
        for (const auto& list : delegate->userLists()->shoppingLists())
            if (list->name() == name) return list;
        return nullptr;
    }
    std::shared_ptr<AccountListDetailController> open(const std::shared_ptr<PositionList>& list, const std::string& mode) {
        auto screen = makeScreen<AccountListDetailController>();
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithMode:query:", {mode}, {{"list", PositionListObject::value(list)}}));
        navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
        // Over the running application's topmost screen, as a list opened from the account tab would be.
        presentOnTop(navigation);
        navigation->pushViewController(screen, false);
        RunLoop::main()->runPending();
        // The rows' stock records arrive on the main loop.
        RunLoop::runUntil([&] {
            for (const auto& element : screen->fetchedResultsController()->objects())
                if (auto row = std::dynamic_pointer_cast<AggregatePosition>(element); row && !row->stock()) return false;
            return true;
        }, std::chrono::seconds(30));
        return screen;
    }
    static std::string bars(AccountListDetailController& screen) {
        auto item = screen.navigationItem();
        std::string out = "left:" + (item->leftBarButtonItem() ? item->leftBarButtonItem()->title() : std::string("-"));
        const auto& right = item->rightBarButtonItems();
        out += " right:" + std::string(right.size() > 1 ? "edit+action" : right.empty() ? "-" : right.front()->title());
        out += " toolbar:" + std::to_string(screen.toolbarItems().size());
        return out;
    }
    // The window with the alert shown over it, as a picture, checked for legible text.
    void pictureWithAlert(const std::string& file) {
        auto window = delegate->window();
        window->layoutIfNeeded();
        ASSERT_TRUE(UIAlertBase::snapshotWithShownAlerts(*window)->writePNG(screenstest::pictureDir() + "/" + file));
        screenstest::expectReadable(*window, file);
    }
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ListDetailTest, InteractionModesAndTapsGiveTheSelectionAndTheBars) {
    launchSynced();
    auto writable = storedList("Workshop", {{1, 1}, {6, 2}, {8, 1}});
    auto readOnly = storedList("From the shop", {{1, 1}, {6, 2}}, true);
    struct Step {
        const char* action;  // what the user does
        int32_t mode;
        size_t chosen;
        std::string bars;
        bool trashAndExport;  // enabled, in the selecting modes
    };
    auto run = [&](const std::shared_ptr<ShoppingList>& list, const std::vector<Step>& steps) {
        auto screen = open(list, "list");
        auto& table = *screen->tableView();
        for (const auto& s : steps) {
            std::string what = s.action;
            if (what == "edit") screen->setInteractionModeModify();
            else if (what == "toggle") screen->toggleSelection();
            else if (what == "tap row 0") screen->listDelegate()->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
            else if (what == "cancel") screen->cancel();
            EXPECT_EQ(screen->interactionMode(), s.mode) << list->name() << ": " << what;
            EXPECT_EQ(screen->listDelegate()->selectedIndexPaths().size(), s.chosen) << list->name() << ": " << what;
            EXPECT_EQ(bars(*screen), s.bars) << list->name() << ": " << what;
            if (screen->interactionMode() == 2 || screen->interactionMode() == 5) {
                ASSERT_TRUE(screen->currentExportItem()) << what;
                EXPECT_EQ(screen->currentExportItem()->isEnabled(), s.trashAndExport) << list->name() << ": " << what;
                if (screen->interactionMode() == 2) {
                    EXPECT_EQ(screen->currentTrashItem()->isEnabled(), s.trashAndExport) << what;
                }
            }
        }
    };
    run(writable, {
                      {"open", 1, 0, "left:- right:edit+action toolbar:0", false},
                      {"edit", 2, 3, "left:Abbrechen right:- toolbar:5", true},  // every row chosen
                      {"toggle", 2, 0, "left:Abbrechen right:- toolbar:5", false},
                      {"tap row 0", 2, 1, "left:Abbrechen right:- toolbar:5", true},
                      {"tap row 0", 2, 0, "left:Abbrechen right:- toolbar:5", false},
                      {"cancel", 1, 0, "left:- right:edit+action toolbar:0", false},
                  });
    run(readOnly, {
                      {"open", 4, 0, "left:- right:edit+action toolbar:0", false},
                      {"edit", 5, 2, "left:Abbrechen right:- toolbar:3", true},  // no trash on a read-only list
                      {"tap row 0", 5, 1, "left:Abbrechen right:- toolbar:3", true},
                      {"cancel", 4, 0, "left:- right:edit+action toolbar:0", false},
                  });
    EXPECT_FALSE(readOnly->isMutating());
}

TEST_F(ListDetailTest, AChangeBatchIsSavedOrCancelledAgainstTheStoredList) {
    launchSynced();
    auto list = storedList("Garden", {{11, 1}, {12, 2}, {15, 1}});
    auto screen = open(list, "list");
    struct Case {
        const char* name;
        bool save;
        uint32_t inMemory, stored;
    } cases[] = {
        {"cancelled: the removed row comes back, nothing stored", false, 3, 3},
        {"saved: the list is stored without it", true, 2, 2},
    };
    for (const auto& c : cases) {
        screen->setInteractionModeModify();
        screen->toggleSelection();  // none chosen
        screen->listDelegate()->toggleSelection(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
        screen->trashSelected();
        EXPECT_TRUE(screen->positionListChanged()) << c.name;
        EXPECT_EQ(screen->navigationItem()->rightBarButtonItem()->title(), "Sichern") << c.name;
        if (c.save) screen->saveList();
        else screen->cancel();
        EXPECT_EQ(screen->interactionMode(), 1) << c.name;
        // (The screen shows the list object the user's lists hold now: re-read after each case.)
        EXPECT_EQ(screen->positionList()->count(), c.inMemory) << c.name;
        EXPECT_EQ(screen->fetchedResultsController()->numberOfRowsInSection(0), long(c.inMemory)) << c.name;
        auto stored = reread("Garden");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->count(), c.stored) << c.name;
    }
}

TEST_F(ListDetailTest, ASwipeDeletionOutsideABatchIsStored) {
    launchSynced();
    auto list = storedList("Kitchen", {{18, 1}, {19, 1}});
    auto screen = open(list, "list");
    ASSERT_EQ(screen->interactionMode(), 1);
    auto& table = *screen->tableView();
    ASSERT_EQ(screen->listDelegate()->editingStyleForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)),
              UITableViewCellEditingStyle::Delete);
    screen->listDataSource()->commitEditingStyle(table, UITableViewCellEditingStyle::Delete, NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(screen->fetchedResultsController()->numberOfRowsInSection(0), 1);
    auto stored = reread("Kitchen");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 1u);

    // A read-only list offers no deletion.
    auto shops = storedList("Shop's", {{18, 1}}, true);
    auto other = open(shops, "list");
    EXPECT_EQ(other->listDelegate()->editingStyleForRowAtIndexPath(*other->tableView(), NSIndexPath::indexPathForRow(0, 0)),
              UITableViewCellEditingStyle::None);
}

TEST_F(ListDetailTest, ChosenRowsAreCopiedWithAStepAndTheListKeepsItsQuantities) {
    launchSynced();
    // Wood screws come in steps of 10; the utility knife's stock is locked.
    auto list = storedList("Screws", {{9, 3}, {10, 1}, {6, 2}});
    auto basket = delegate->basket();
    basket->emptyList();
    auto screen = open(list, "list");
    screen->setInteractionModeModify();  // every row chosen
    auto chosen = screen->selectedPositions();
    ASSERT_EQ(chosen.size(), 3u);
    EXPECT_EQ(chosen[0].quantity, 10u);
    screen->actionMenuButtonTapped(AccountListDetailController::kAddToBasket);
    // The stock records come on a later turn; the screen does not wait for them.
    EXPECT_EQ(basket->count(), 0u);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->count() == 2u; }));
    // The list's own quantities stay, and no batch change was made.
    EXPECT_EQ(list->quantityForIdent(list->positions()[0]->ident()), 3u);
    EXPECT_FALSE(screen->positionListChanged());
    // The basket got copies (new identities) of the two articles whose stock is not locked.
    EXPECT_EQ(basket->count(), 2u);
    EXPECT_EQ(basket->quantityForArticleId(9), 10u);
    EXPECT_EQ(basket->quantityForArticleId(6), 2u);
    EXPECT_EQ(basket->quantityForArticleId(10), 0u);
    for (const auto& position : basket->positions()) EXPECT_NE(list->positionForIdent(position->ident()), position);
    screen->cancel();
    EXPECT_EQ(list->count(), 3u);
}

// A line the basket takes only in part (the shop's limit per article, 999 in the demo shop, for an
// article without a limit of its own) is said with what
// the basket holds now.
TEST_F(ListDetailTest, ALineCutToTheLimitOnItsWayToTheBasketIsSaid) {
    launchSynced();
    auto list = storedList("Drivers", {{2, 600}});
    auto basket = delegate->basket();
    basket->emptyList();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(2, 500));
    auto screen = open(list, "list");
    screen->setInteractionModeModify();
    UIAlertBase::clearHistory();
    screen->actionMenuButtonTapped(AccountListDetailController::kAddToBasket);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->quantityForArticleId(2) != 500u; }));
    EXPECT_EQ(basket->quantityForArticleId(2), 999u);
    ASSERT_FALSE(UIAlertBase::history().empty());
    const auto& told = UIAlertBase::history().back();
    EXPECT_EQ(told.title, "Menge angepasst");
    EXPECT_EQ(told.message, "Schlagschrauber: 1100 Stk. sind nicht möglich (höchstens 999 Stk.). Die Menge ist jetzt 999 Stk.");
    screen->cancel();
}

// An old order's or a list's lines go to the basket within the article's own limit per order, as the catalogue's
// wheel keeps them: the drill may be ordered 20 at a time, whatever the list holds or the shop allows any article.
TEST_F(ListDetailTest, LinesGoToTheBasketWithinTheArticlesLimitPerOrder) {
    launchSynced();
    auto basket = delegate->basket();
    const std::vector<PositionPtr> drills{std::make_shared<ArticlePosition>(1, 30)};
    const std::pair<std::shared_ptr<PositionList>, std::string> shown[] = {
        {storedList("Drills", {{1, 30}}), "list"},
        {std::make_shared<Order>(std::nullopt, std::string("Order of May"), drills, platform::Date(1000), Order::kStateClosed,
                                 std::nullopt),
         "order"},
    };
    for (const auto& [list, mode] : shown) {
        SCOPED_TRACE(mode);
        basket->emptyList();
        auto screen = open(list, mode);
        screen->setInteractionModeModify();
        UIAlertBase::clearHistory();
        screen->actionMenuButtonTapped(AccountListDetailController::kAddToBasket);
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->quantityForArticleId(1) != 0u; }));
        EXPECT_EQ(basket->quantityForArticleId(1), 20u);
        ASSERT_FALSE(UIAlertBase::history().empty());
        EXPECT_EQ(UIAlertBase::history().back().message,
                  "Akkubohrer 18 V: 30 Stk. sind nicht möglich (höchstens 20 Stk.). Die Menge ist jetzt 20 Stk.");
        UIAlertBase::dismissAllSilently();
        screen->cancel();
        RunLoop::main()->runPending();
    }
}

// A row whose stock is locked is not taken by the action menu (to the basket, to a new list, to another list):
// the user reads which rows stayed behind instead of finding fewer lines than chosen; when the basket also cut
// a line, one alert says both.
TEST_F(ListDetailTest, RowsAnActionLeavesOutAreNamed) {
    screenstest::useFontMetrics();
    launchSynced();
    auto basket = delegate->basket();
    struct Case {
        int32_t type;
        uint32_t drivers;  // already in the basket
        std::string message;
    } cases[] = {
        {AccountListDetailController::kAddToBasket, 0, "Cuttermesser: nicht verfügbar"},
        {AccountListDetailController::kAddToBasket, 500,
         "Cuttermesser: nicht verfügbar\nSchlagschrauber: 1100 Stk. sind nicht möglich (höchstens 999 Stk.). Die "
         "Menge ist jetzt 999 Stk."},
        {AccountListDetailController::kNewList, 0, "Cuttermesser: nicht verfügbar"},
        {AccountListDetailController::kExtendList, 0, "Cuttermesser: nicht verfügbar"},
    };
    // The utility knife's stock is locked; the impact driver has no limit per order of its own.
    auto list = storedList("Werkstatt", {{2, 600}, {10, 1}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        basket->emptyList();
        if (c.drivers) basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(2, c.drivers));
        auto screen = open(list, "list");
        UIAlertBase::clearHistory();
        screen->actionMenuButtonTapped(c.type);
        ASSERT_TRUE(platform::RunLoop::runUntil([] { return UIAlertBase::topAlert() != nullptr; }));
        const auto& told = UIAlertBase::history().back();
        EXPECT_EQ(told.title, "Nicht übernommen");
        EXPECT_EQ(told.message, c.message);
        if (c.type == AccountListDetailController::kAddToBasket) {
            EXPECT_EQ(basket->quantityForArticleId(2), c.drivers ? 999u : 600u);
            EXPECT_EQ(basket->quantityForArticleId(10), 0u);
        }
        if (c.type == AccountListDetailController::kAddToBasket && c.drivers) {
            pictureWithAlert("list-rows-left-out-phone.png");
        }
        UIAlertBase::dismissAllSilently();
        screen->cancelOverlay();
        RunLoop::main()->runPending();
    }
    // Every row taken: not a word.
    basket->emptyList();
    auto screen = open(storedList("Bohrer", {{1, 2}}), "list");
    UIAlertBase::clearHistory();
    screen->actionMenuButtonTapped(AccountListDetailController::kAddToBasket);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->quantityForArticleId(1) == 2u; }));
    RunLoop::main()->runPending();
    EXPECT_EQ(UIAlertBase::topAlert(), nullptr);
}

// The same on the tablet: the alert names the row left behind, legibly, over the list.
TEST_F(ListDetailTest, RowsAnActionLeavesOutAreNamedOnTheTablet) {
    screenstest::useFontMetrics();
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    launchSynced();
    delegate->basket()->emptyList();
    auto screen = open(storedList("Werkstatt", {{1, 2}, {10, 1}}), "list");
    UIAlertBase::clearHistory();
    screen->actionMenuButtonTapped(AccountListDetailController::kAddToBasket);
    ASSERT_TRUE(platform::RunLoop::runUntil([] { return UIAlertBase::topAlert() != nullptr; }));
    EXPECT_EQ(UIAlertBase::history().back().message, "Cuttermesser: nicht verfügbar");
    EXPECT_EQ(delegate->basket()->quantityForArticleId(1), 2u);
    pictureWithAlert("list-rows-left-out-tablet.png");
    UIAlertBase::dismissAllSilently();
}

TEST_F(ListDetailTest, ALogoutEndsARunningBatchAndClosesTheScreen) {
    launchSynced();
    auto list = storedList("Tools", {{1, 1}, {6, 2}});
    auto screen = open(list, "list");
    screen->setInteractionModeModify();
    screen->trashSelected();  // every row removed, unsaved
    EXPECT_EQ(list->count(), 0u);
    UIAlertBase::clearHistory();
    delegate->didLogout();
    RunLoop::main()->runPending();
    EXPECT_TRUE(UIAlertBase::history().empty());  // the logout's lists cleared close the screen without a word
    EXPECT_FALSE(list->isMutating());
    EXPECT_EQ(list->count(), 2u);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// The lists read again while a change batch runs (a sync, an account update): the user's unsaved edits stay in
// sight and are what a save stores; cancelled, the list read again is shown.
TEST_F(ListDetailTest, AChangeBatchKeepsItsEditsWhenTheListsAreReadAgain) {
    launchSynced();
    for (bool save : {true, false}) {
        const std::string name = save ? "Garden" : "Patio";
        auto screen = open(storedList(name, {{11, 1}, {12, 2}, {15, 1}}), "list");
        screen->setInteractionModeModify();
        screen->toggleSelection();  // none chosen
        screen->listDelegate()->toggleSelection(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
        screen->trashSelected();
        auto edited = screen->positionList();
        readListsAgain();
        screen->viewWillAppear(false);  // back from another tab
        RunLoop::main()->runPending();
        EXPECT_EQ(screen->positionList(), edited) << name;
        EXPECT_EQ(screen->fetchedResultsController()->numberOfRowsInSection(0), 2) << name;
        if (save) screen->saveList();
        else screen->cancel();
        screen->viewWillAppear(false);
        auto stored = reread(name);
        ASSERT_NE(stored, nullptr) << name;
        EXPECT_EQ(stored->count(), save ? 2u : 3u) << name;
        EXPECT_EQ(screen->fetchedResultsController()->numberOfRowsInSection(0), long(stored->count())) << name;
        EXPECT_FALSE(std::dynamic_pointer_cast<MutablePositionList>(edited)->isMutating()) << name;
    }
}

// A list that goes from the user's lists while its detail shows it (deleted elsewhere, taken away by an account
// update) is said and its detail closes; an edit running then is not stored, so the list does not come back.
TEST_F(ListDetailTest, AListGoneWhileShownIsSaidAndNothingBringsItBack) {
    launchSynced();
    auto list = storedList("Garden", {{11, 1}, {12, 2}, {15, 1}});
    auto screen = open(list, "list");
    screen->setInteractionModeModify();
    screen->trashSelected();  // every row removed, unsaved
    UIAlertBase::clearHistory();
    delegate->userLists()->deleteShoppingList(list);
    ASSERT_TRUE(RunLoop::runUntil([&] { return navigation->viewControllers().size() == 1; }, std::chrono::seconds(5)));
    ASSERT_FALSE(UIAlertBase::history().empty());
    EXPECT_EQ(UIAlertBase::history().back().message,
              "Die Liste „Garden“ gibt es nicht mehr. Nicht gesicherte Änderungen an ihr wurden verworfen.");
    pictureWithAlert("list-gone-while-shown-phone.png");
    UIAlertBase::dismissAllSilently();
    screen->saveList();  // a save that still reaches the closed screen stores nothing either
    readListsAgain();
    EXPECT_EQ(reread("Garden"), nullptr);
}

TEST_F(ListDetailTest, TheWheelSavesIntoTheListItShows) {
    launchSynced();
    auto first = storedList("A list", {{1, 3}});
    auto second = storedList("B list", {{6, 1}});
    storedList("C shop list", {}, true);
    auto picker = makeScreen<SaveListPickerRollController>();
    picker->setPresentingView(delegate->window());

    // Read-only lists are not on the wheel; the user turns it to the second list.
    picker->updateShoppingLists();
    ASSERT_EQ(picker->shownLists().size(), 2u);
    picker->pickerView()->selectRowByUser(1, 0);
    EXPECT_EQ(picker->selectedRow(), 1);
    // Meanwhile the first list goes: the row shown is still "B list", which the save takes.
    delegate->userLists()->deleteShoppingList(first);
    picker->setPositions({std::make_shared<ArticlePosition>(6, 2), std::make_shared<ArticlePosition>(8, 1)});
    picker->updateList();
    auto stored = reread("B list");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 2u);
    EXPECT_TRUE(picker->positions().empty());

    // Turned anew, the wheel has one list; a remembered row beyond it is brought back onto it.
    picker->updateShoppingLists();
    ASSERT_EQ(picker->shownLists().size(), 1u);
    EXPECT_EQ(picker->selectedRow(), 0);
    // With no writable list at all, saving saves nothing and reads nothing past the end, and the user is told
    // that nothing was kept: while the shop's read-only list is there, that their lists cannot be changed; with
    // no list at all, that there is none yet.
    delegate->userLists()->deleteShoppingList(second);
    picker->updateShoppingLists();
    EXPECT_TRUE(picker->shownLists().empty());
    const struct {
        const char* picture;
        std::string message;
    } emptyWheels[] = {
        {"list-wheel-read-only-lists-phone.png",
         "Keine Ihrer Einkaufslisten kann geändert werden, daher wurde nichts gespeichert. Bitte legen Sie zuerst "
         "eine neue Liste an."},
        {"list-wheel-no-list-phone.png",
         "Sie haben noch keine Einkaufsliste, daher wurde nichts gespeichert. Bitte legen Sie zuerst eine neue Liste "
         "an."},
    };
    for (const auto& wheel : emptyWheels) {
        picker->setPositions({std::make_shared<ArticlePosition>(6, 2)});
        UIAlertBase::clearHistory();
        picker->showPicker();
        picker->updateList();
        EXPECT_EQ(reread("B list"), nullptr);
        ASSERT_FALSE(UIAlertBase::history().empty());
        EXPECT_EQ(UIAlertBase::history().back().message, wheel.message);
        pictureWithAlert(wheel.picture);
        UIAlertBase::dismissAllSilently();
        // Then the shop's list goes too.
        for (const auto& list : delegate->userLists()->shoppingLists()) delegate->userLists()->deleteShoppingList(list);
        picker->updateShoppingLists();
    }
}

// Pushed onto a navigation controller (the tablet's popover), the wheel is filled as it appears: its user does
// not fill it first.
TEST_F(ListDetailTest, AWheelPushedOntoANavigationControllerShowsTheLists) {
    launchSynced();
    storedList("A list", {{1, 3}});
    storedList("B list", {});
    auto picker = makeScreen<SaveListPickerRollController>();
    navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
    presentOnTop(navigation);
    navigation->pushViewController(picker, false);
    RunLoop::main()->runPending();
    ASSERT_EQ(picker->shownLists().size(), 2u);
    EXPECT_EQ(picker->pickerView()->numberOfRowsInComponent(0), 2);
    picker->pickerView()->selectRowByUser(1, 0);
    picker->setPositions({std::make_shared<ArticlePosition>(6, 2)});
    picker->updateList();
    auto stored = reread("B list");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 1u);
}

// The lists read again while the wheel is open hold newer copies: the save goes into the copy held now, so a
// change made to it meanwhile stays; a list removed meanwhile takes nothing and does not come back: the user is
// told, the wheel shows the lists as they are and keeps the positions.
TEST_F(ListDetailTest, TheWheelSavesIntoTheListAsItIsNow) {
    launchSynced();
    storedList("A list", {{1, 3}});
    auto gone = storedList("B list", {});
    auto& lists = *delegate->userLists();
    auto articles = [&](const std::string& name) {
        std::vector<uint32_t> ids;
        if (auto list = reread(name))
            for (const auto& position : list->positions()) ids.push_back(position->positionArticleId().value_or(0));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    auto picker = makeScreen<SaveListPickerRollController>();
    picker->setPresentingView(delegate->window());
    picker->updateShoppingLists();
    ASSERT_EQ(picker->shownLists().size(), 2u);
    auto shown = picker->shownLists().front();

    readListsAgain();
    auto newer = reread("A list");
    ASSERT_NE(newer, nullptr);
    ASSERT_NE(newer, shown);  // the read brought its own copy
    newer->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(8, 1));
    lists.storeShoppingList(newer);
    picker->setPositions({std::make_shared<ArticlePosition>(6, 2)});
    picker->updateList();
    EXPECT_EQ(articles("A list"), (std::vector<uint32_t>{1, 6, 8}));
    readListsAgain();
    EXPECT_EQ(articles("A list"), (std::vector<uint32_t>{1, 6, 8}));

    picker->updateShoppingLists();
    picker->pickerView()->selectRowByUser(1, 0);
    lists.deleteShoppingList(gone);
    readListsAgain();
    UIAlertBase::clearHistory();
    picker->setPositions({std::make_shared<ArticlePosition>(6, 2)});
    picker->updateList();
    EXPECT_EQ(reread("B list"), nullptr);
    ASSERT_FALSE(UIAlertBase::history().empty());
    EXPECT_NE(UIAlertBase::history().back().message.find("„B list“"), std::string::npos)
        << UIAlertBase::history().back().message;
    picker->showPicker();
    ASSERT_TRUE(UIAlertBase::snapshotWithShownAlerts(*delegate->window())->writePNG(screenstest::pictureDir() + "/list-wheel-gone-phone.png"));
    UIAlertBase::dismissAllSilently();
    savePicture("list-wheel-after-gone-phone.png");
    picker->hidePicker();
    EXPECT_EQ(picker->positions().size(), 1u);
    ASSERT_EQ(picker->shownLists().size(), 1u);
    EXPECT_EQ(picker->shownLists().front()->name(), "A list");
}

// The shop's "cellChosableKeyPath" names a value of the row: a row where it is YES, or where it is missing, cannot
// be chosen: it is left out of "every row", a tap on it does nothing, and the choice of all the others is "all".
TEST_F(ListDetailTest, RowsTheShopMarksAsNotChoosableStayOutOfTheChoice) {
    launchSynced();
    auto basket = delegate->basket();
    basket->emptyList();
    basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 1));
    auto list = storedList("Chosen", {{1, 1}, {6, 1}, {8, 1}});
    auto useKeyPath = [&](const std::string& keyPath) {
        useShopBody("chosable-rows", "<string name=\"cellChosableKeyPath\" value=\"" + keyPath + "\"/>");
    };
    struct Case {
        const char* keyPath;
        size_t chosenOnEdit;  // "every row"
        size_t chosenAfterTappingRow1;  // the driver, in the basket
        int32_t state;  // after the tap
    } cases[] = {
        {"quantityInBasket", 2, 2, 2},  // the driver is in the basket: never chosen, the other two are all
        {"noSuchValue", 0, 0, 0},       // a value no row has: no row can be chosen
    };
    for (const auto& c : cases) {
        useKeyPath(c.keyPath);
        auto screen = open(list, "list");
        auto& table = *screen->tableView();
        screen->setInteractionModeModify();
        EXPECT_EQ(screen->listDelegate()->selectedIndexPaths().size(), c.chosenOnEdit) << c.keyPath;
        EXPECT_FALSE(screen->listDelegate()->selectedIndexPaths().count(NSIndexPath::indexPathForRow(1, 0))) << c.keyPath;
        screen->listDelegate()->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0));
        EXPECT_EQ(screen->listDelegate()->selectedIndexPaths().size(), c.chosenAfterTappingRow1) << c.keyPath;
        EXPECT_EQ(screen->listDelegate()->selectionState(), c.state) << c.keyPath;
        screen->cancel();
        RunLoop::main()->runPending();
    }
    ListShopConfig::set(nullptr);
}

// In edit mode a row's mark goes where the shop's "editingViewRect" puts it; a shop that names no place gets no
// mark laid over the row (its picture starts at the row's left edge), and its rows are still chosen.
TEST_F(ListDetailTest, TheEditModesMarkGoesWhereTheShopPutsItAndNowhereWithoutAPlace) {
    launchSynced();
    auto list = storedList("Marks", {{1, 1}, {6, 1}});
    struct Case {
        const char* entry;
        bool shown;
        CGRect frame;
    } cases[] = {
        {"", false, CGRectZero},
        {R"(<account><rect name="editingViewRect" x="0" y="0" width="0" height="0"/></account>)", false, CGRectZero},
        {R"(<account><rect name="editingViewRect" x="270" y="5" width="30" height="30"/></account>)", true,
         CGRectMake(270, 5, 30, 30)},
    };
    for (const auto& c : cases) {
        useShopBody("edit-marks", c.entry);
        auto screen = open(list, "list");
        auto& table = *screen->tableView();
        screen->setInteractionModeModify();
        EXPECT_EQ(screen->listDelegate()->selectedIndexPaths().size(), 2u) << c.entry;
        for (long row = 0; row < 2; ++row) {
            auto path = NSIndexPath::indexPathForRow(row, 0);
            auto source = table.dataSource();
            ASSERT_TRUE(source);
            auto cell = source->cellForRowAtIndexPath(table, path);
            ASSERT_TRUE(cell);
            screen->listDelegate()->updateSelectionAccessoryForCell(*cell, path);
            auto selectable = std::dynamic_pointer_cast<SelectableListViewCell>(cell);
            ASSERT_TRUE(selectable && selectable->selectionButton()) << c.entry;
            const auto& mark = *selectable->selectionButton();
            EXPECT_EQ(!mark.isHidden(), c.shown) << c.entry;
            EXPECT_EQ(mark.frame(), c.frame) << c.entry;
        }
        screen->cancel();
        RunLoop::main()->runPending();
    }
    ListShopConfig::set(nullptr);
}

}  // namespace
