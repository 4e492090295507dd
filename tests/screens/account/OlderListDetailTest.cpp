// The older list detail screen and the tablet list detail over the synced demo catalogue: the bars and the table's
// editing state per mode, the export that chooses every row and sends exactly the chosen positions to the basket
// or into the save-to-list screen, renaming, the suggestion rows under the favourites, the titles; the tablet
// form's bars and its action menu. Pictures: "old-list-<mode>-phone.png", "list-detail-ipad-<mode>-tablet.png".
#include "model/AggregateArticlePosition.h"
#include "model/AggregateSuggestionPosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "model/Order.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ClassRegistry.h"
#include "platform/Locale.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISegmentedControl.h"
#include "screens/ReadablePicture.h"
#include "screens/account/AccountListDetailControllerIPad.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/account/AccountListDetailController_old.h"
#include "screens/account/AccountListNameController.h"
#include "screens/account/BasketSaveListViewController.h"
#include "screens/common/PositionListObject.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/ZDRActivityBarButtonItem.h"

using namespace platform;

namespace {

// Drives the list detail screens inside a running application and checks what a user would find
// after each change of mode. A test stores or builds a list and hands it to open(), which shows
// the screen and waits for its rows; the test then calls the screen's methods or presses its items
// and reads back bars, selection, rows, basket or title. Each test calls launchSynced() before
// open(), because the screen takes its services from the delegate. The navigation member links
// open() with presented(), which knows a newly presented screen by its lying in another navigation
// controller, so open() has to run first.
class OlderListDetailTest : public screenstest::AccountScreensFixture {
protected:
    void SetUp() override {
        AccountScreensFixture::SetUp();
        // Text is measured with the fonts' own metrics, so the readability checks in picture()
        // judge the widths that are really drawn.
        screenstest::useFontMetrics();
    }
    // Made by name, as a presenter would, and shown in a navigation controller over the running application.
    template <class Screen>
    std::shared_ptr<Screen> open(const char* className, const std::shared_ptr<PositionList>& list, const std::string& mode) {
        // The template argument is the type the test works with, the name decides what is made.
        // The two may differ: the tablet test asks for the iPad class by name and holds it as its
        // base class.
        auto screen = ClassRegistry::shared().createAs<Screen>(className);
        if (screen) screen->setServices(delegate->screenServices());
        // An ASSERT cannot be used in a function that returns a value, so a failed creation is
        // recorded here and null is returned; the callers stop on that null.
        EXPECT_NE(screen, nullptr) << className;
        if (!screen) return nullptr;
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithMode:query:", {mode}, {{"list", PositionListObject::value(list)}}));
        // The root is a plain view controller and the screen is pushed above it. presented()
        // relies on this: if nothing new appears, the root it finds is not of the class it looks
        // for.
        navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
        navigation->navigationBar()->setTintColor(ScreenLook::color("navigationBarTint"));
        presentOnTop(navigation);
        navigation->pushViewController(screen, false);
        RunLoop::main()->runPending();
        // The rows' records arrive on the main loop.
        RunLoop::runUntil([&] {
            // Only aggregate rows are waited for, and each needs both its stock and its price;
            // elements of other kinds are passed over. A list without such rows ends the wait at
            // once. The result of the wait is not checked, so a timeout shows up only in the
            // expectations that follow.
            for (const auto& element : screen->fetchedResultsController()->objects())
                if (auto row = std::dynamic_pointer_cast<AggregatePosition>(element); row && (!row->stock() || !row->price()))
                    return false;
            return true;
        }, std::chrono::seconds(30));
        return screen;
    }
    // The root of the navigation controller presented last, as the given screen class.
    template <class Screen>
    std::shared_ptr<Screen> presented() {
        // The wait ends when the topmost controller is no longer the one open() presented. A
        // topmost controller of another kind casts to null, which also differs from navigation,
        // and the result is then null.
        RunLoop::runUntil([&] { return std::dynamic_pointer_cast<UINavigationController>(topmost()) != navigation; },
                          std::chrono::seconds(5));
        auto shown = std::dynamic_pointer_cast<UINavigationController>(topmost());
        return shown && !shown->viewControllers().empty() ? std::dynamic_pointer_cast<Screen>(shown->viewControllers().front())
                                                          : nullptr;
    }
    // The article ids in list order, with 0 standing for a position that has no article, so that a
    // test can compare a whole selection in one expectation.
    static std::vector<uint32_t> articles(const std::vector<PositionPtr>& positions) {
        std::vector<uint32_t> ids;
        for (const auto& p : positions) ids.push_back(p->positionArticleId().value_or(0));
        return ids;
    }
    // The bars in short: the left item's title, the right item (its title, "tools:<n>" for the tools toolbar,
    // "toggle"), the navigation toolbar's items when it shows, and whether the table is editing.
    static std::string bars(AccountListDetailController_old& screen) {
        auto item = screen.navigationItem();
        std::string out = "left:" + (item->leftBarButtonItem() ? item->leftBarButtonItem()->title() : std::string("-"));
        auto right = item->rightBarButtonItem();
        std::string r = "-";
        // The toggle item is recognised by identity before its kind is looked at, so it is
        // reported as "toggle" whatever view it carries. A right item that matches none of the
        // three cases stays "-".
        if (right && right == screen.toggleSelectionItem()) r = "toggle";
        else if (auto tools = right ? std::dynamic_pointer_cast<UIToolbar>(right->customView()) : nullptr)
            r = "tools:" + std::to_string(tools->items().size());
        else if (auto activity = std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(right)) r = activity->buttonTitle();
        out += " right:" + r;
        // The item count is given only while the toolbar shows. A screen in export mode gives
        // "left:Abbrechen right:toggle toolbar:8 editing", one in default mode "left:-
        // right:tools:4 toolbar:hidden".
        const bool toolbarShown = !screen.navigationController()->isToolbarHidden();
        out += " toolbar:" + (toolbarShown ? std::to_string(screen.toolbarItems().size()) : std::string("hidden"));
        out += screen.tableView()->isEditing() ? " editing" : "";
        return out;
    }
    // The screen's picture once its rows are drawn whole, with the action sheet shown over it as a person sees it,
    // checked for cut and illegible texts.
    void picture(TableModelTableViewController& screen, const std::string& name) {
        // A failed ASSERT leaves this helper only; the calling test goes on with its next step.
        ASSERT_TRUE(screenstest::rowsDrawn(screen)) << name;
        auto window = delegate->window();
        window->layoutIfNeeded();
        auto image = UIAlertBase::snapshotWithShownAlerts(*window);
        ASSERT_TRUE(image && image->writePNG(screenstest::pictureDir() + "/" + name)) << name;
        screenstest::expectReadable(*window, name);
    }
    // The navigation controller of the latest open(), replaced by each further call.
    std::shared_ptr<UINavigationController> navigation;
};

// The modes by number: 1 is default, 2 modify, 3 export; a read-only list has 4 in place of 1 and
// 5 in place of 2.
TEST_F(OlderListDetailTest, EachModeHasItsBarsAndEditingState) {
    launchSynced();
    struct Step {
        const char* action;
        int32_t mode;
        std::string bars;
    };
    // All steps of a list run on one screen in the given order, so a row also checks that nothing
    // is left over from the mode before it, such as the export toolbar after going back to
    // default.
    auto run = [&](const std::shared_ptr<ShoppingList>& list, const std::vector<Step>& steps) {
        auto screen = open<AccountListDetailController_old>("AccountListDetailController_old", list, "list");
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->tableView()->style(), UITableViewStyle::Grouped);
        EXPECT_EQ(screen->title(), list->name());
        for (const auto& s : steps) {
            // "open" matches none of the branches below: that step checks the screen as it came
            // up, before any mode was set.
            std::string what = s.action;
            if (what == "edit") screen->setInteractionModeModify();
            else if (what == "export") screen->setInteractionModeExport();
            else if (what == "default") screen->setInteractionModeDefault();
            RunLoop::main()->runPending();
            EXPECT_EQ(screen->interactionMode(), s.mode) << list->name() << ": " << what;
            EXPECT_EQ(bars(*screen), s.bars) << list->name() << ": " << what;
            // The bars text gives only the number of toolbar items, so the one item of the modify
            // mode is checked by its title here.
            if (s.mode == 2) {
                ASSERT_EQ(screen->toolbarItems().size(), 1u);
                EXPECT_EQ(screen->toolbarItems().front()->title(), "Umbenennen");
            }
        }
        // The first list's screen is taken down before the next run presents its own.
        screen->dismissViewController(false);
        RunLoop::main()->runPending();
    };
    run(storedList("Workshop", {{1, 1}, {6, 2}}), {
                                                      {"open", 1, "left:- right:tools:4 toolbar:hidden"},
                                                      {"edit", 2, "left:- right:Fertig toolbar:1 editing"},
                                                      {"default", 1, "left:- right:tools:4 toolbar:hidden"},
                                                      {"export", 3, "left:Abbrechen right:toggle toolbar:8 editing"},
                                                      {"default", 1, "left:- right:tools:4 toolbar:hidden"},
                                                  });
    // For a read-only list the default and modify modes have the same bars, and the table is
    // editing in both. Export looks as it does for a writable list, but leaving it leads back to
    // mode 4, not 1.
    run(storedList("From the shop", {{1, 1}}, true), {
                                                         {"open", 4, "left:- right:tools:2 toolbar:hidden editing"},
                                                         {"edit", 5, "left:- right:tools:2 toolbar:hidden editing"},
                                                         {"export", 3, "left:Abbrechen right:toggle toolbar:8 editing"},
                                                         {"default", 4, "left:- right:tools:2 toolbar:hidden editing"},
                                                     });
}

// The selection goes from all three rows to none, back to all, then to two, and the export has to
// follow that last state.
TEST_F(OlderListDetailTest, ExportChoosesEveryRowAndTheBasketGetsExactlyTheChosenOnes) {
    launchSynced();
    // Wood screws (article 9) come in steps of 10.
    auto list = storedList("Screws", {{9, 3}, {1, 1}, {6, 2}});
    auto basket = delegate->basket();
    // Emptied first, so that the count of 2 after the export comes from the export alone.
    basket->emptyList();
    auto screen = open<AccountListDetailController_old>("AccountListDetailController_old", list, "list");
    ASSERT_NE(screen, nullptr);
    picture(*screen, "old-list-default-phone.png");
    screen->setInteractionModeModify();
    picture(*screen, "old-list-modify-phone.png");
    screen->setInteractionModeDefault();

    screen->setInteractionModeExport();
    auto delegateOfTable = screen->listDelegate();
    // Entering the export mode has chosen the three rows by itself; no row has been tapped yet.
    EXPECT_EQ(delegateOfTable->selectedIndexPaths().size(), 3u);
    auto& toggle = *screen->toggleSelectionButton();
    struct Look {
        const char* after;
        size_t chosen;
        double alpha;
    };
    // The toggle is fully opaque when all rows or none are chosen and half transparent for a part
    // of them, so 3 and 0 chosen rows both expect 1.0, while 2 of 3 expect 0.5. It has to carry an
    // image in each state.
    auto expectLook = [&](const Look& look) {
        EXPECT_EQ(delegateOfTable->selectedIndexPaths().size(), look.chosen) << look.after;
        EXPECT_EQ(toggle.alpha(), look.alpha) << look.after;
        EXPECT_NE(toggle.imageForSegmentAtIndex(0), nullptr) << look.after;
    };
    expectLook({"entering export", 3, 1.0});
    picture(*screen, "old-list-export-phone.png");
    toggle.sendActionsForControlEvents(UIControlEventValueChanged);  // none
    expectLook({"the toggle", 0, 1.0});
    toggle.sendActionsForControlEvents(UIControlEventValueChanged);  // all again
    expectLook({"the toggle again", 3, 1.0});
    // Row 1 is article 1, the second position stored. Toggling it off leaves articles 9 and 6 for
    // the basket.
    delegateOfTable->toggleSelection(*screen->tableView(), NSIndexPath::indexPathForRow(1, 0));  // the second row's mark
    expectLook({"one row left out", 2, 0.5});

    screen->exportToBasket();
    // The export also ends the export mode: the screen is back in default and the table no longer
    // edits.
    EXPECT_EQ(screen->interactionMode(), 1);
    EXPECT_FALSE(screen->tableView()->isEditing());
    EXPECT_EQ(basket->count(), 2u);
    EXPECT_EQ(basket->quantityForArticleId(9), 10u);  // raised to one step
    EXPECT_EQ(basket->quantityForArticleId(6), 2u);
    // The row left out never reached the basket, and an article the basket lacks has quantity 0.
    EXPECT_EQ(basket->quantityForArticleId(1), 0u);
    // Copies: the list keeps its quantities and shares no position with the basket.
    EXPECT_EQ(list->positions()[0]->number(), 3u);
    // The lookup goes by ident but the comparison is by pointer: the list may hold a position with
    // the same ident, just not the same object. A shared one would let a quantity changed in the
    // basket change the list too.
    for (const auto& position : basket->positions()) EXPECT_NE(list->positionForIdent(position->ident()), position);
}

TEST_F(OlderListDetailTest, TheListButtonAndRenamingOpenTheirScreens) {
    launchSynced();
    auto list = storedList("Garden & patio", {{11, 1}, {12, 2}});
    auto screen = open<AccountListDetailController_old>("AccountListDetailController_old", list, "list");
    ASSERT_NE(screen, nullptr);

    screen->setInteractionModeExport();
    // Export starts with both rows chosen, so toggling row 0 takes article 11 out and leaves
    // article 12 with its quantity of 2.
    screen->listDelegate()->toggleSelection(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    screen->exportToList();
    EXPECT_EQ(screen->interactionMode(), 1);
    auto saving = presented<BasketSaveListViewController>();
    ASSERT_NE(saving, nullptr);
    EXPECT_EQ(articles(saving->shoppingList()->positions()), std::vector<uint32_t>{12});
    EXPECT_EQ(saving->shoppingList()->positions().front()->number(), 2u);
    // Exporting copies the chosen rows into a new list; the source still has both positions.
    EXPECT_EQ(list->count(), 2u);
    // The save screen has to go before renaming: presented() would otherwise find its navigation
    // controller still on top, end its wait at once and look at the wrong screen.
    saving->navigationController()->dismissViewController(false);
    RunLoop::main()->runPending();

    screen->setInteractionModeModify();
    screen->renameList();
    EXPECT_EQ(screen->interactionMode(), 1);
    auto naming = presented<AccountListNameController>();
    ASSERT_NE(naming, nullptr);
    // The name screen gets the very same list object, compared by pointer, and not a copy.
    EXPECT_EQ(naming->shoppingList(), list);
}

TEST_F(OlderListDetailTest, TheRemoteUsersSuggestionsFollowTheFavourites) {
    launchSynced();
    auto favourites = delegate->favoriteList();
    ASSERT_NE(favourites, nullptr);
    favourites->addArticlePosition(std::make_shared<ArticlePosition>(1, 1));
    favourites->addArticlePosition(std::make_shared<ArticlePosition>(6, 1));
    // The suggestions are set before the screen opens, so they belong to its first set of rows.
    ASSERT_TRUE(delegate->rUser()->setSuggestions({std::make_shared<const RSuggestion>(11, "Für den Garten", 0xFF2E7D32u, 0)}));
    auto screen = open<AccountListDetailController_old>("AccountListDetailController_old", favourites, "favorites");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->accountListMode(), 2);
    EXPECT_EQ(screen->interactionMode(), 4);
    EXPECT_EQ(screen->title(), "Meine häufigsten Bestellungen");

    auto rows = [&] {
        std::vector<std::string> out;
        for (const auto& element : screen->fetchedResultsController()->objects()) {
            // A suggestion row is an article row as well, which is why both casts succeed for it
            // and it reads "suggestion 11". A row without an article position would read as 0.
            auto row = std::dynamic_pointer_cast<AggregateArticlePosition>(element);
            std::string kind = std::dynamic_pointer_cast<AggregateSuggestionPosition>(element) ? "suggestion " : "";
            out.push_back(kind + std::to_string(row ? row->articlePosition()->articleId() : 0));
        }
        return out;
    };
    EXPECT_EQ(rows(), (std::vector<std::string>{"1", "6", "suggestion 11"}));
    EXPECT_TRUE(screen->emptyListLabel()->isHidden());
    picture(*screen, "old-list-favourites-phone.png");
    // A favourite marked meanwhile goes before the suggestions.
    favourites->addArticlePosition(std::make_shared<ArticlePosition>(8, 1));
    // The screen picks up the added favourite through the main loop, so the pending work has to
    // run before the rows are read again.
    RunLoop::main()->runPending();
    EXPECT_EQ(rows(), (std::vector<std::string>{"1", "6", "8", "suggestion 11"}));
}

TEST_F(OlderListDetailTest, AnOrdersDateFollowsTheDevicesLocale) {
    launchSynced();
    // 1765540800 is noon UTC on 12 December 2025, so the expected weekday and date hold in time
    // zones up to nearly twelve hours either side of UTC.
    auto order = std::make_shared<Order>(ZDRData::copyOf(std::string_view("o-7")), std::string("Bestellung 100007"),
                                         std::vector<PositionPtr>{std::make_shared<ArticlePosition>(1, 1)},
                                         Date(1765540800), Order::kStateClosed, std::nullopt);
    const auto before = Locale::current();
    Locale::setCurrent(Locale("en_US"));
    auto screen = open<AccountListDetailController_old>("AccountListDetailController_old", order, "order");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->accountListMode(), 1);
    EXPECT_EQ(screen->interactionMode(), 4);
    // The newer screen writes the application language's date ("Freitag, 12. Dezember 2025").
    EXPECT_EQ(screen->title(), "Friday, December 12, 2025");
    Locale::setCurrent(before);
}

// The tablet list detail: its bars per mode and the action menu without a cancel button of its own.
TEST_F(OlderListDetailTest, TheTabletListDetailPlacesItsBarsAndKeepsCancelUsableOverTheMenu) {
    // The tablet profile is set and the screen reset before the launch, so the application starts
    // up with the tablet's measures.
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    launchSynced();
    auto list = storedList("Workshop", {{1, 1}, {6, 2}, {11, 1}});
    auto screen = open<AccountListDetailController>("AccountListDetailControllerIPad", list, "list");
    // The variable has the base type, so this cast is what proves that the registry made the
    // tablet class.
    ASSERT_NE(std::dynamic_pointer_cast<AccountListDetailControllerIPad>(screen), nullptr);
    auto item = screen->navigationItem();
    auto toolbarShown = [&] { return !screen->navigationController()->isToolbarHidden(); };

    // Default: the toolbar holds the mark, trash and action; "edit" on the right.
    EXPECT_TRUE(toolbarShown());
    // Five items for three controls: trash is at index 2, which the press further down depends on.
    EXPECT_EQ(screen->toolbarItems().size(), 5u);
    ASSERT_NE(item->rightBarButtonItem(), nullptr);
    EXPECT_EQ(item->rightBarButtonItem()->title(), "Bearbeiten");
    EXPECT_TRUE(item->rightBarButtonItem()->isEnabled());
    EXPECT_EQ(item->leftBarButtonItem(), nullptr);
    picture(*screen, "list-detail-ipad-default-tablet.png");

    // The action menu lies in the screen's view, without its own cancel; the right item cancels it.
    screen->showActionChoices();
    EXPECT_EQ(screen->overlayState(), 3);
    EXPECT_EQ(item->rightBarButtonItem()->title(), "Abbrechen");
    EXPECT_TRUE(item->rightBarButtonItem()->isEnabled());
    // While the menu is open the toolbar is disabled as a whole, which leaves the right item as
    // the way to cancel from the bars.
    for (const auto& tool : screen->toolbarItems()) EXPECT_FALSE(tool->isEnabled());
    picture(*screen, "list-detail-ipad-menu-tablet.png");
    item->rightBarButtonItem()->press();
    RunLoop::main()->runPending();
    // Cancelling closes the menu only; the screen is still in the default mode.
    EXPECT_EQ(screen->overlayState(), 0);
    EXPECT_EQ(screen->interactionMode(), 1);

    // Trash in the default mode asks to empty the list.
    screen->toolbarItems()[2]->press();
    EXPECT_TRUE(screen->deleteQuestionVisible());
    UIAlertBase::dismissAllSilently();
    // The question was taken down without an answer, so the screen's own flag is cleared by hand
    // before the next mode is tried.
    screen->setDeleteQuestionVisible(false);

    // Modify: cancel on the right; save on the left once something changed.
    screen->setInteractionModeModify();
    EXPECT_EQ(item->rightBarButtonItem()->title(), "Abbrechen");
    EXPECT_EQ(item->leftBarButtonItem(), nullptr);
    // With the selection cleared first, the toggle below chooses row 0 and nothing else, whatever
    // was chosen before.
    screen->listDelegate()->setSelectionForAll(false, *screen->tableView());
    screen->listDelegate()->toggleSelection(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
    screen->trashSelected();
    ASSERT_NE(item->leftBarButtonItem(), nullptr);
    EXPECT_EQ(item->leftBarButtonItem()->title(), "Sichern");
    picture(*screen, "list-detail-ipad-modify-tablet.png");
    screen->cancel();
    // One row was trashed but not saved, so after cancelling the stored list must still have its
    // three positions.
    EXPECT_EQ(list->count(), 3u);
}

}  // namespace
