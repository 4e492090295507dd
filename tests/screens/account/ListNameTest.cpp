// Naming a shopping list: what a typed name becomes, which names are refused (and how), the new-list and the
// rename modes, and the return key that saves as the save button does.
#include "model/ArticlePosition.h"
#include "foundation/ZDRData.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ui/UINavigationController.h"
#include "screens/account/AccountListNameController.h"
#include "screens/ReadablePicture.h"
#include "screens/account/AccountScreensFixture.h"
#include "screens/common/PositionListObject.h"

using namespace platform;

namespace {

class ListNameTest : public screenstest::AccountScreensFixture {
protected:
    std::shared_ptr<AccountListNameController> open(const NavigatorQuery& query, bool rename = false) {
        auto screen = makeScreen<AccountListNameController>();
        if (rename) EXPECT_TRUE(screen->initWithNavigatorSelector("initWithShoppingList:query:", {"x"}, query));
        else screen->initWithNavigatorURL("shopclient://account/newList", query);
        auto navigation = UINavigationController::withRoot(std::make_shared<UIViewController>());
        presentOnTop(navigation);
        navigation->pushViewController(screen, false);
        RunLoop::main()->runPending();
        return screen;
    }
    // The names as the store gives them back.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        delegate->userLists()->loadShoppingLists();
        EXPECT_TRUE(RunLoop::runUntil([&] { return !delegate->userLists()->isLoadingShoppingLists(); },
                                      std::chrono::seconds(5)));
        for (const auto& list : delegate->userLists()->shoppingLists()) out.push_back(list->name());
        return out;
    }
    std::string lastAlert() {
        auto& history = UIAlertBase::history();
        return history.empty() ? std::string() : history.back().title;
    }
};

TEST_F(ListNameTest, TypedNamesAreTrimmedCheckedAndStored) {
    launchSynced();
    auto shops = std::make_shared<ShoppingList>(std::string("Shop list"));
    shops->setReadOnly(true);
    delegate->userLists()->storeShoppingList(shops);
    delegate->userLists()->storeShoppingList(std::make_shared<ShoppingList>(std::string("Garden")));
    struct Case {
        const char* typed;
        bool byReturnKey;
        std::string alert;  // none: stored
    } cases[] = {
        {"  \n\t ", false, "Ungültige Eingabe"},
        {"Garden", false, "Liste vorhanden"},
        {" Garden\n", true, "Liste vorhanden"},
        {"garden", false, ""},      // another case of the letters is another name
        {"Shop list", true, ""},    // a read-only list does not block its name
        {"  Tools \n", false, ""},  // stored without the blanks
        {"\u00A0\u3000\u2003\t", false, "Ungültige Eingabe"},  // no-break and wide spaces are blanks too
        {"\u00A0Keller\u2028", true, ""},                      // stored without them
    };
    for (const auto& c : cases) {
        UIAlertBase::clearHistory();
        auto screen = open({});
        EXPECT_TRUE(screen->isNewList());
        EXPECT_EQ(screen->titleForNavigationBar(), "Name der Liste") << c.typed;
        screen->textField()->setText(c.typed);
        if (c.byReturnKey) screen->textFieldShouldReturn(*screen->textField());
        else screen->save();
        EXPECT_EQ(lastAlert(), c.alert) << c.typed;
        UIAlertBase::dismissAllSilently();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Garden", "garden", "Keller", "Shop list", "Shop list", "Tools"}));
}

TEST_F(ListNameTest, NamesComeBackFromTheStoreAsTypedOrAreRefusedWhole) {
    launchSynced();
    // The stored record holds a name of up to 255 bytes: a longer one is refused, never stored cut.
    const std::string longest(255, 'x');
    std::string umlauts;  // "ä", two bytes each
    for (int i = 0; i < 64; ++i) umlauts += "\xC3\xA4";
    struct Case {
        std::string typed;
        bool stored;
    } cases[] = {
        {"../../etc/passwd", true},
        {"Haus/Garten \"Süd\" 'neu'", true},
        {"%@ %s %n 100%", true},
        {longest, true},
        {longest + "y", false},
        {std::string(127, 'a') + umlauts, true},   // 255 bytes
        {std::string(128, 'a') + umlauts, false},  // 256 bytes, though fewer letters than the longest
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        UIAlertBase::clearHistory();
        auto screen = open({});
        screen->textField()->setText(c.typed);
        screen->save();
        auto& history = UIAlertBase::history();
        if (c.stored) {
            EXPECT_TRUE(history.empty()) << c.typed;
            expected.push_back(c.typed);
        } else {
            ASSERT_FALSE(history.empty()) << c.typed;
            EXPECT_EQ(history.back().title, "Ungültige Eingabe");
            EXPECT_EQ(history.back().message, "Der Name ist zu lang für eine Liste. Bitte wählen Sie einen kürzeren Namen.");
            EXPECT_EQ(screen->textField()->text(), c.typed);  // the typed text stays for the user to shorten
        }
        UIAlertBase::dismissAllSilently();
    }
    std::sort(expected.begin(), expected.end());
    auto read = names();
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, expected);
}

TEST_F(ListNameTest, ANewListKeepsItsPositionsAndARenameRefusesTheListsOwnName) {
    launchSynced();
    auto fresh = std::make_shared<ShoppingList>();
    fresh->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
    auto screen = open({{"positionList", PositionListObject::value(fresh)}, {"newList", Value(std::string("YES"))}});
    EXPECT_TRUE(screen->isNewList());
    screen->textField()->setText("Drills");
    screen->save();
    ASSERT_TRUE(fresh->id_());
    EXPECT_EQ(fresh->count(), 1u);
    EXPECT_EQ(names(), std::vector<std::string>{"Drills"});

    // Renaming: the list's own name counts as an existing writable list's name.
    UIAlertBase::clearHistory();
    auto rename = open({{"positionList", PositionListObject::value(fresh)}}, true);
    EXPECT_FALSE(rename->isNewList());
    EXPECT_EQ(rename->titleForNavigationBar(), "Drills");
    EXPECT_EQ(rename->titleForTextField(), "Umbenennen");
    rename->textField()->setText("Drills");
    rename->save();
    EXPECT_EQ(lastAlert(), "Liste vorhanden");
    UIAlertBase::dismissAllSilently();
    rename->textField()->setText("Drills and bits");
    rename->save();
    EXPECT_EQ(names(), std::vector<std::string>{"Drills and bits"});
}

// The account update a sync brings (after the network failed and a retry got through) may arrive while a rename
// is open: the new name goes to the list as the update left it, never onto the copy the screen was opened with,
// which would bring back the shop's old positions or a list the shop dropped.
TEST_F(ListNameTest, ARenameAfterAnAccountUpdateNamesTheListAsTheUpdateLeftIt) {
    screenstest::useFontMetrics();
    launchSynced();
    auto lists = delegate->userLists();
    auto shopVersion = [](const char* id, const char* name, uint32_t article) {
        auto list = std::make_shared<ShoppingList>(std::string(name));
        list->setId_(ZDRData::copyOf(std::string_view(id)));
        list->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(article, 1));
        return list;
    };
    lists->updateShoppingLists({shopVersion("shop-1", "Werkstatt", 1), shopVersion("shop-2", "Keller", 5)});
    ASSERT_TRUE(RunLoop::runUntil([&] { return lists->shoppingLists().size() == 2u; }, std::chrono::seconds(5)));
    auto heldNamed = [&](const std::string& name) -> std::shared_ptr<ShoppingList> {
        for (const auto& list : lists->shoppingLists())
            if (list->name() == name) return list;
        return nullptr;
    };
    auto workshop = open({{"positionList", PositionListObject::value(heldNamed("Werkstatt"))}}, true);
    auto cellar = open({{"positionList", PositionListObject::value(heldNamed("Keller"))}}, true);

    // The update: the workshop list holds another article now, the cellar list is gone.
    lists->updateShoppingLists({shopVersion("shop-1", "Werkstatt", 2)});
    RunLoop::main()->runPending();

    UIAlertBase::clearHistory();
    workshop->textField()->setText("Werkstatt neu");
    workshop->save();
    EXPECT_TRUE(UIAlertBase::history().empty());
    auto renamed = heldNamed("Werkstatt neu");
    ASSERT_TRUE(renamed);
    ASSERT_EQ(renamed->count(), 1u);
    auto line = std::dynamic_pointer_cast<ArticlePosition>(renamed->positions().front());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->articleId(), 2u);  // the update's article, not the old one

    cellar->textField()->setText("Keller neu");
    cellar->save();
    ASSERT_FALSE(UIAlertBase::history().empty());
    EXPECT_EQ(UIAlertBase::history().back().title, "Liste wählen");
    EXPECT_EQ(cellar->textField()->text(), "Keller neu");  // the typed name stays; the screen too
    auto window = delegate->window();
    window->layoutIfNeeded();
    auto image = UIAlertBase::snapshotWithShownAlerts(*window);
    ASSERT_TRUE(image && image->writePNG(screenstest::pictureDir() + "/list-rename-after-update-phone.png"));
    screenstest::expectReadable(*window, "list-rename-after-update-phone.png");
    UIAlertBase::dismissAllSilently();
    EXPECT_EQ(names(), std::vector<std::string>{"Werkstatt neu"});  // no list brought back
}

}  // namespace
