// Saving positions into a shopping list: the save-to-list screen ("list/savetolist") with a typed name, a chosen
// list, both, or neither; the question when the name exists; the basket saved whole; and the older picker of
// lists with its wheel and new-list alert, whose empty names are refused ("list-picker-phone.png" in the build's
// pictures/screens folder); a chosen list removed while the screen is open ("save-to-list-gone-phone.png",
// "save-to-list-after-gone-phone.png"); the save button's title at the bar's size ("save-to-list-buttons-phone.png").
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "screens/ReadablePicture.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/account/BasketSaveListViewController.h"
#include "screens/account/ShoppingListPickerController.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRButton.h"

using namespace platform;

namespace {

using Quantities = std::map<uint32_t, uint32_t>;  // article id → quantity

class SaveToListTest : public screenstest::AccountScreensFixture {
protected:
    // The user's lists as the store holds them: name → quantities.
    std::map<std::string, Quantities> stored() {
        std::map<std::string, Quantities> out;
        delegate->userLists()->loadShoppingLists();
        EXPECT_TRUE(RunLoop::runUntil([&] { return !delegate->userLists()->isLoadingShoppingLists(); },
                                      std::chrono::seconds(5)));
        for (const auto& list : delegate->userLists()->shoppingLists()) {
            auto& quantities = out[list->name()];
            for (const auto& position : list->positions()) quantities[position->positionArticleId().value_or(0)] = position->number();
        }
        return out;
    }
    // Opened as the router opens it: modally, in a navigation controller of its own.
    std::shared_ptr<BasketSaveListViewController> open(const NavigatorQuery& query = {}) {
        auto screen = makeScreen<BasketSaveListViewController>();
        screen->initWithNavigatorURL("shopclient://list/savetolist", query);
        presentOnTop(UINavigationController::withRoot(screen));
        RunLoop::main()->runPending();
        return screen;
    }
    static bool isOpen(BasketSaveListViewController& screen) {
        RunLoop::main()->runPending();
        auto navigation = screen.navigationController();
        return navigation && navigation->presentingViewController() != nullptr;
    }
    // The screen goes away (its dismissal ends after the animation).
    static bool closes(BasketSaveListViewController& screen) {
        return RunLoop::runUntil([&] { return !isOpen(screen); }, std::chrono::seconds(5));
    }
    static std::string lastAlert() {
        auto& history = UIAlertBase::history();
        return history.empty() ? std::string() : history.back().title + ": " + history.back().message;
    }
    static void press(long button) {
        auto alert = UIAlertBase::topAlert();
        ASSERT_NE(alert, nullptr);
        alert->pressButton(button);
        RunLoop::main()->runPending();
    }
    void fillBasket() {
        auto basket = delegate->basket();
        basket->emptyList();
        basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
        basket->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(6, 1));
    }
};

TEST_F(SaveToListTest, TheBasketGoesIntoANewListOrOneThatExists) {
    launchSynced();
    fillBasket();
    storedList("Shop list", {{1, 1}}, true);
    storedList("Garden", {{1, 3}});

    auto screen = open();
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRowsInSection(1), 1);  // the read-only list is not offered
    EXPECT_EQ(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1))->textLabel()->text(), "Garden");
    EXPECT_EQ(screen->navigationItem()->title(), "Liste wählen");

    // Neither a name nor a list; blanks are no name.
    screen->textField()->setText("   ");
    screen->save();
    EXPECT_EQ(lastAlert(), "Keine Auswahl: Bitte geben Sie einen Namen ein oder wählen Sie eine Liste.");
    UIAlertBase::dismissAllSilently();
    EXPECT_TRUE(isOpen(*screen));

    // The name of a list there is: asked; "no" keeps the screen, "yes" adds to that list.
    screen->textField()->setText(" Garden ");
    screen->save();
    EXPECT_EQ(lastAlert(), "Liste vorhanden: Eine Liste „Garden“ gibt es schon. Die Artikel zu ihr hinzufügen?");
    press(0);
    EXPECT_TRUE(isOpen(*screen));
    EXPECT_EQ(stored()["Garden"], (Quantities{{1, 3}}));
    screen->save();
    press(1);
    EXPECT_TRUE(closes(*screen));
    EXPECT_EQ(stored()["Garden"], (Quantities{{1, 5}, {6, 1}}));

    // A new name by the return key: a new list in name order; the basket itself is unchanged.
    auto again = open();
    again->textField()->setText("Anbau\n");
    again->textFieldShouldReturn(*again->textField());
    EXPECT_TRUE(closes(*again));
    auto lists = stored();
    EXPECT_EQ(lists["Anbau"], (Quantities{{1, 2}, {6, 1}}));
    std::vector<std::string> order;
    for (const auto& list : delegate->userLists()->shoppingLists()) order.push_back(list->name());
    EXPECT_EQ(order, (std::vector<std::string>{"Anbau", "Garden", "Shop list"}));
    EXPECT_EQ(delegate->basket()->quantityForArticleId(1), 2u);
}

TEST_F(SaveToListTest, AChosenListWinsOverANameAndTypingClearsTheChoice) {
    launchSynced();
    storedList("Garden", {{6, 1}});
    auto positions = Value(Value::Array{Value(std::static_pointer_cast<Object>(std::make_shared<ArticlePosition>(1, 4)))});
    auto screen = open({{"positions", positions}});
    auto& table = *screen->tableView();
    const auto garden = NSIndexPath::indexPathForRow(0, 1);

    table.userSelectRowAtIndexPath(garden);
    EXPECT_EQ(screen->selectedIndexPath(), garden);
    EXPECT_EQ(table.cellForRowAtIndexPath(garden)->accessoryType(), UITableViewCellAccessoryType::Checkmark);
    screen->textFieldDidBeginEditing(*screen->textField());
    EXPECT_FALSE(screen->selectedIndexPath());
    EXPECT_EQ(table.cellForRowAtIndexPath(garden)->accessoryType(), UITableViewCellAccessoryType::None);

    table.userSelectRowAtIndexPath(garden);
    screen->textField()->setText("Something new");
    screen->saveButton()->press();
    EXPECT_TRUE(closes(*screen));
    auto lists = stored();
    EXPECT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists["Garden"], (Quantities{{6, 1}, {1, 4}}));
}

// The lists read again while the screen is open hold newer copies: the chosen list takes the positions as it
// is now, keeping what changed in it meanwhile; a list removed meanwhile takes nothing and does not come back:
// the user is told and the table shows the lists as they are.
TEST_F(SaveToListTest, TheChosenListTakesThePositionsAsItIsNow) {
    launchSynced();
    storedList("Garden", {{6, 1}});
    auto gone = storedList("Attic", {});
    auto& lists = *delegate->userLists();
    auto positions = Value(Value::Array{Value(std::static_pointer_cast<Object>(std::make_shared<ArticlePosition>(1, 4)))});
    auto screen = open({{"positions", positions}});
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(1), 2);
    readListsAgain();
    for (const auto& list : lists.shoppingLists())
        if (list->name() == "Garden") {
            ASSERT_NE(list, screen->writeableShoppingLists()[1]);  // the read brought its own copy
            list->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(8, 2));
            lists.storeShoppingList(list);
        }
    table.userSelectRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1));
    screen->save();
    EXPECT_TRUE(closes(*screen));
    EXPECT_EQ(stored()["Garden"], (Quantities{{1, 4}, {6, 1}, {8, 2}}));

    auto again = open({{"positions", positions}});
    ASSERT_EQ(again->tableView()->numberOfRowsInSection(1), 2);
    lists.deleteShoppingList(gone);
    readListsAgain();
    again->tableView()->userSelectRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));
    again->save();
    EXPECT_EQ(lastAlert(), "Liste wählen: Die Liste „Attic“ gibt es nicht mehr oder sie kann nicht mehr geändert werden. "
                           "Bitte wählen Sie eine andere Liste.");
    ASSERT_TRUE(UIAlertBase::snapshotWithShownAlerts(*delegate->window())->writePNG(screenstest::pictureDir() + "/save-to-list-gone-phone.png"));
    UIAlertBase::dismissAllSilently();
    savePicture("save-to-list-after-gone-phone.png");
    EXPECT_TRUE(isOpen(*again));
    EXPECT_FALSE(again->selectedIndexPath());
    EXPECT_EQ(again->tableView()->numberOfRowsInSection(1), 1);
    auto after = stored();
    EXPECT_EQ(after.count("Attic"), 0u);
    EXPECT_EQ(after["Garden"], (Quantities{{1, 4}, {6, 1}, {8, 2}}));
}

TEST_F(SaveToListTest, WithoutWritableListsOnlyTheNameIsAsked) {
    launchSynced();
    storedList("Shop list", {{1, 1}}, true);
    auto screen = open();
    EXPECT_EQ(screen->tableView()->numberOfSections(), 1);
    screen->navigationItem()->leftBarButtonItem()->press();
    RunLoop::main()->runPending();
    EXPECT_TRUE(closes(*screen));
    EXPECT_EQ(stored().size(), 1u);
}

// The save button's title is as large as the cancel button's beside it in the bar, and the button as wide as
// that title needs.
TEST_F(SaveToListTest, TheSaveButtonsTitleIsTheBarsSizeAsTheCancelButtons) {
    launchSynced();
    fillBasket();
    auto screen = open();
    auto bar = screen->navigationController()->navigationBar();
    bar->layoutIfNeeded();
    std::shared_ptr<UIBarButtonView> cancel;
    for (const auto& view : bar->buttonViews())
        if (view->item() == screen->navigationItem()->leftBarButtonItem()) cancel = view;
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(cancel->label()->font(), nullptr);
    const auto& button = screen->saveButton()->button();
    ASSERT_NE(button->normalTitleFont(), nullptr) << "the button draws its own larger title";
    EXPECT_EQ(button->normalTitleFont()->pointSize(), cancel->label()->font()->pointSize());
    EXPECT_LT(button->frame().size.width, ZDRButton::widthForText(screen->saveButton()->buttonTitle(), nullptr));
    EXPECT_GE(button->frame().size.width, sizeWithFont(screen->saveButton()->buttonTitle(), button->normalTitleFont()).width);
    savePicture("save-to-list-buttons-phone.png");
}

// Opened while the basket's stored lines are read again (a start, a reload after a sync), the screen saves the
// whole basket once they are in; a save asked for meanwhile waits for them with its button spinning, never
// storing only what the basket held during the read.
TEST_F(SaveToListTest, ABasketStillBeingReadIsSavedWholeOnceItsLinesAreIn) {
    launchSynced();
    fillBasket();
    auto basket = delegate->basket();
    basket->reload();  // the lines come back from the store on a later turn
    ASSERT_FALSE(basket->isLoaded());
    auto screen = makeScreen<BasketSaveListViewController>();
    screen->initWithNavigatorURL("shopclient://list/savetolist", {});
    EXPECT_TRUE(screen->isWaitingForTheBasket());
    auto navigation = UINavigationController::withRoot(screen);
    screen->view();  // made before any turn of the main loop: the read cannot have answered yet
    screen->textField()->setText("Vorrat");
    screen->save();
    EXPECT_TRUE(screen->saveButton()->isBusy());
    presentOnTop(navigation);
    EXPECT_TRUE(closes(*screen));
    EXPECT_FALSE(screen->isWaitingForTheBasket());
    EXPECT_EQ(stored()["Vorrat"], (Quantities{{1, 2}, {6, 1}}));
    EXPECT_EQ(basket->quantityForArticleId(1), 2u);
}

// The older list picker, made by a presenter that is its delegate.
class RecordingPresenter : public ShoppingListPickerDelegate {
public:
    void dismissShoppingListPicker() override { calls.push_back("dismiss"); }
    void dismissPopUp() override { calls.push_back("popup"); }
    bool handlesNewListButtonPressed() const override { return takesNewLists; }
    void newListButtonPressed() override { calls.push_back("new list"); }
    bool takesNewLists = false;
    std::vector<std::string> calls;
};

class ListPickerTest : public SaveToListTest {
protected:
    std::shared_ptr<ShoppingListPickerController> show(const std::shared_ptr<RecordingPresenter>& presenter,
                                                      std::vector<uint32_t> articles) {
        auto picker = makeScreen<ShoppingListPickerController>();
        picker->initWithNavigatorURL("shopclient://list/picker", {});
        std::vector<PositionPtr> positions;
        for (auto id : articles) positions.push_back(std::make_shared<ArticlePosition>(id, 1));
        picker->setPositions(positions);
        picker->setDelegate(presenter);
        presentOnTop(UINavigationController::withRoot(picker));
        RunLoop::main()->runPending();
        return picker;
    }
    std::vector<uint32_t> articlesOf(const std::string& name) {
        delegate->userLists()->loadShoppingLists();
        std::vector<uint32_t> ids;
        for (const auto& list : delegate->userLists()->shoppingLists())
            if (list->name() == name)
                for (const auto& position : list->positions()) ids.push_back(position->positionArticleId().value_or(0));
        return ids;
    }
};

TEST_F(ListPickerTest, NewPositionsGoOnTopOfTheChosenListOnceEach) {
    screenstest::useFontMetrics();
    launchSynced();
    storedList("Balcony", {{1, 1}});
    storedList("Cellar", {});
    storedList("Shop list", {}, true);
    auto presenter = std::make_shared<RecordingPresenter>();
    auto picker = show(presenter, {1, 2, 6});
    auto& wheel = *picker->pickerView();
    ASSERT_EQ(wheel.numberOfRowsInComponent(0), 2);
    EXPECT_EQ(wheel.titleForRow(1, 0), "Cellar");
    savePicture("list-picker-phone.png");
    screenstest::expectReadable(*delegate->window(), "list-picker-phone.png");
    picker->addButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"dismiss"});
    EXPECT_EQ(articlesOf("Balcony"), (std::vector<uint32_t>{6, 2, 1}));
    wheel.selectRowByUser(1, 0);
    picker->save();
    EXPECT_EQ(articlesOf("Cellar"), (std::vector<uint32_t>{6, 2, 1}));
}

// The lists may change while the wheel shows them (a list stored elsewhere, a read that came later): the
// positions go into the list shown at the chosen row, never into the list now at that place.
TEST_F(ListPickerTest, TheChosenListTakesThePositionsAlthoughAnotherListCameBeforeIt) {
    launchSynced();
    storedList("Balcony", {{1, 1}});
    storedList("Cellar", {});
    auto picker = show(std::make_shared<RecordingPresenter>(), {2});
    auto& wheel = *picker->pickerView();
    wheel.selectRowByUser(1, 0);
    EXPECT_EQ(wheel.titleForRow(1, 0), "Cellar");
    storedList("Attic", {});  // first in name order now
    picker->save();
    EXPECT_EQ(articlesOf("Cellar"), std::vector<uint32_t>{2});
    EXPECT_EQ(articlesOf("Balcony"), std::vector<uint32_t>{1});
    EXPECT_TRUE(articlesOf("Attic").empty());
}

// The chosen list may be gone when the user saves (an account update dropped it, or it was deleted elsewhere):
// the user is told that nothing was added, never left taking the articles for kept.
TEST_F(ListPickerTest, AChosenListGoneMeanwhileIsNamedAndTakesNothing) {
    launchSynced();
    auto cellar = storedList("Cellar", {});
    storedList("Balcony", {{1, 1}});
    auto picker = show(std::make_shared<RecordingPresenter>(), {2});
    picker->pickerView()->selectRowByUser(1, 0);
    EXPECT_EQ(picker->pickerView()->titleForRow(1, 0), "Cellar");
    delegate->userLists()->deleteShoppingList(cellar);
    UIAlertBase::clearHistory();
    picker->save();
    EXPECT_EQ(lastAlert(), "Liste wählen: Die Liste „Cellar“ gibt es nicht mehr oder sie kann nicht mehr geändert werden. "
                           "Bitte wählen Sie eine andere Liste.");
    UIAlertBase::dismissAllSilently();
    EXPECT_EQ(articlesOf("Balcony"), std::vector<uint32_t>{1});
    EXPECT_TRUE(articlesOf("Cellar").empty());
}

TEST_F(ListPickerTest, ANewListNeedsANameAndAnExistingNameAsksFirst) {
    launchSynced();
    storedList("Balcony", {{1, 1}});
    auto presenter = std::make_shared<RecordingPresenter>();
    auto picker = show(presenter, {2, 6});
    picker->newListButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(presenter->calls, (std::vector<std::string>{"dismiss", "popup", "dismiss"}));
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "In Liste speichern");
    EXPECT_EQ(alert->tag(), ShoppingListPickerController::kNewListAlertTag);

    // Blanks only: refused; after the refusal the name is asked again.
    alert->setTextFieldAtIndex(0, " \n ");
    press(1);
    EXPECT_EQ(UIAlertBase::topAlert()->title(), "Ungültige Eingabe");
    EXPECT_EQ(stored().size(), 1u);
    press(0);
    alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), ShoppingListPickerController::kNewListAlertTag);

    // An existing name: asked; "yes" adds there and makes no new list.
    alert->setTextFieldAtIndex(0, "Balcony");
    press(1);
    EXPECT_EQ(UIAlertBase::topAlert()->title(), "Liste vorhanden");
    press(1);
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(articlesOf("Balcony"), (std::vector<uint32_t>{6, 2, 1}));

    // A new name, stored trimmed with the positions.
    picker->loadNew();
    alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    alert->setTextFieldAtIndex(0, "  Attic ");
    press(1);
    EXPECT_EQ(articlesOf("Attic"), (std::vector<uint32_t>{2, 6}));
}

// A list's stored name holds 255 bytes: a longer name is refused on both ways to a new list, never stored cut;
// the longest fits whole.
TEST_F(ListPickerTest, ANameLongerThanAStoredListHoldsIsRefusedNeverCut) {
    launchSynced();
    fillBasket();
    const std::string longest(255, 'L');
    const std::string tooLong = longest + "!";
    const std::string refusal = "Ungültige Eingabe: Der Name ist zu lang für eine Liste. Bitte wählen Sie einen kürzeren Namen.";

    auto screen = open();
    screen->textField()->setText(tooLong);
    screen->save();
    EXPECT_EQ(lastAlert(), refusal);
    UIAlertBase::dismissAllSilently();
    EXPECT_TRUE(isOpen(*screen));
    EXPECT_TRUE(stored().empty());
    screen->textField()->setText(longest);
    screen->save();
    EXPECT_TRUE(closes(*screen));
    EXPECT_EQ(stored()[longest], (Quantities{{1, 2}, {6, 1}}));

    // The picker's new-list alert: refused, and the name is asked again.
    UIAlertBase::clearHistory();
    show(std::make_shared<RecordingPresenter>(), {2})->loadNew();
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_NE(alert, nullptr);
    alert->setTextFieldAtIndex(0, tooLong);
    press(1);
    EXPECT_EQ(lastAlert(), refusal);
    press(0);
    alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->tag(), ShoppingListPickerController::kNewListAlertTag);
    auto lists = stored();
    EXPECT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists.count(tooLong), 0u);
}

TEST_F(ListPickerTest, WithoutWritableListsTheNewListEntryStartsAtOnceOrThePresenterTakesIt) {
    launchSynced();
    auto own = show(std::make_shared<RecordingPresenter>(), {1});
    ASSERT_NE(UIAlertBase::topAlert(), nullptr);
    EXPECT_EQ(UIAlertBase::topAlert()->title(), "In Liste speichern");
    // The add button with no list adds nothing anywhere.
    UIAlertBase::dismissAllSilently();
    own->save();
    EXPECT_TRUE(stored().empty());

    auto presenter = std::make_shared<RecordingPresenter>();
    presenter->takesNewLists = true;
    show(presenter, {1});
    EXPECT_EQ(UIAlertBase::topAlert(), nullptr);
    EXPECT_EQ(presenter->calls, std::vector<std::string>{"new list"});
}

}  // namespace

// The list the user agreed to add to may go while the question is open (deleted on another device, dropped by
// an account update): the articles are kept in a list of the name the user gave, never dropped without a word.
TEST_F(ListPickerTest, AListGoneWhileTheExistingNameIsAskedAboutStillTakesTheArticles) {
    launchSynced();
    fillBasket();
    auto balcony = storedList("Balcony", {{1, 1}});
    auto picker = show(std::make_shared<RecordingPresenter>(), {2, 6});
    picker->loadNew();
    auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
    ASSERT_NE(alert, nullptr);
    alert->setTextFieldAtIndex(0, "Balcony");
    press(1);
    ASSERT_EQ(UIAlertBase::topAlert()->title(), "Liste vorhanden");
    delegate->userLists()->deleteShoppingList(balcony);
    press(1);
    EXPECT_EQ(articlesOf("Balcony"), (std::vector<uint32_t>{2, 6}));

    // The save-to-list screen says the list is gone and stays with the name typed; saved again, the basket goes
    // into a new list of that name.
    auto garden = storedList("Garden", {{6, 1}});
    auto screen = open();
    screen->textField()->setText("Garden");
    screen->save();
    ASSERT_EQ(UIAlertBase::topAlert()->title(), "Liste vorhanden");
    delegate->userLists()->deleteShoppingList(garden);
    press(1);
    EXPECT_EQ(lastAlert(), "Liste wählen: Die Liste „Garden“ gibt es nicht mehr oder sie kann nicht mehr geändert werden. "
                           "Bitte wählen Sie eine andere Liste.");
    UIAlertBase::dismissAllSilently();
    EXPECT_TRUE(isOpen(*screen));
    EXPECT_EQ(screen->textField()->text(), "Garden");
    screen->save();
    EXPECT_TRUE(closes(*screen));
    EXPECT_EQ(stored()["Garden"], (Quantities{{1, 2}, {6, 1}}));
}
