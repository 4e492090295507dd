// Naming a shopping list: what a typed name becomes, which names are refused (and how), the new-list and the
// rename modes, and the return key that saves as the save button does.
#include "model/ArticlePosition.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ui/UINavigationController.h"
#include "screens/account/AccountListNameController.h"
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
    std::vector<std::string> names() {
        std::vector<std::string> out;
        delegate->userLists()->loadShoppingLists();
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
    EXPECT_EQ(names(), (std::vector<std::string>{"Garden", "garden", "Shop list", "Shop list", "Tools"}));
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

}  // namespace
