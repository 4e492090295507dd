/*
 * Runs a search bar and its display controller on a screen inside a navigation controller, and
 * checks what appears, what goes away and in which order the delegate hears of it. One object is
 * both data source and delegate: text typed into the bar reaches it through the reload question,
 * and the rows it then reports depend on that text. The fixture builds the whole chain anew for
 * each test, so the event log and the counters start empty. A search begins when the bar becomes
 * first responder, and ends through the cancel button, a tap on the dimming view or
 * setActive(false).
 */
#include <gtest/gtest.h>
#include "ControllerTestSupport.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

using namespace platform;

namespace {

// Results are the fruits that contain the text; the delegate logs what it hears and can refuse reloads.
class Fruits : public UITableViewDataSource, public UISearchDisplayDelegate {
public:
    long numberOfRowsInSection(UITableView&, long) override {
        // Counts the table's questions, so a test can tell a reload from a table that kept its
        // rows.
        ++rowQuestions;
        return long(hits().size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
        auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "fruit");
        cell->textLabel()->setText(hits().at(size_t(path.row)));
        return cell;
    }
    std::vector<std::string> hits() const {
        std::vector<std::string> out;
        // The check for empty text is needed because find("") matches at position 0 and would
        // return all five names. Matches count anywhere in the word and keep the list's order:
        // "ap" gives apple, apricot and grape, "an" gives only banana.
        for (auto name : {"apple", "apricot", "banana", "cherry", "grape"})
            if (!text.empty() && std::string(name).find(text) != std::string::npos) out.push_back(name);
        return out;
    }
    void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) override { events.push_back("willBegin"); }
    void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) override { events.push_back("didBegin"); }
    void searchDisplayControllerWillEndSearch(UISearchDisplayController&) override { events.push_back("willEnd"); }
    void searchDisplayControllerDidEndSearch(UISearchDisplayController&) override { events.push_back("didEnd"); }
    void didShowSearchResultsTableView(UISearchDisplayController&, UITableView&) override { events.push_back("show"); }
    void didHideSearchResultsTableView(UISearchDisplayController&, UITableView&) override { events.push_back("hide"); }
    bool shouldReloadTableForSearchString(UISearchDisplayController&, const std::string& s) override {
        // The text is stored even when the reload is refused, so from then on hits() can differ
        // from what the table shows.
        text = s;
        return reloads;
    }
    std::string text;
    bool reloads = true;
    long rowQuestions = 0;
    std::vector<std::string> events;
};

class SearchDisplayControllerTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        screen->setTitle("Search");
        navigation->setViewControllers({screen});
        window->setRootViewController(navigation);
        // The bar takes the top 44 points of the screen's view, which is why the dimming view is
        // expected to start at y 44.
        bar->setFrame(CGRectMake(0, 0, 320, 44));
        screen->view()->addSubview(bar);
        search = UISearchDisplayController::make(bar, screen);
        search->setDelegate(fruits);
        search->setSearchResultsDataSource(fruits);
        settle();
    }
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<UINavigationController> navigation = std::make_shared<UINavigationController>();
    std::shared_ptr<UISearchBar> bar = std::make_shared<UISearchBar>();
    std::shared_ptr<Fruits> fruits = std::make_shared<Fruits>();
    // Made in SetUp, as it needs the bar and the screen, with the bar already in the screen's
    // view.
    std::shared_ptr<UISearchDisplayController> search;
};

TEST_F(SearchDisplayControllerTest, EditingStartsTheSearchAndTextShowsTheResults) {
    bar->becomeFirstResponder();
    EXPECT_TRUE(search->isActive());
    EXPECT_TRUE(bar->showsCancelButton());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_TRUE(search->dimmingView());
    EXPECT_EQ(search->dimmingView()->superview(), screen->view());
    EXPECT_EQ(search->dimmingView()->frame().origin.y, 44);  // below the bar
    EXPECT_FALSE(search->isShowingResults());

    bar->setText("ap");
    ASSERT_TRUE(search->isShowingResults());
    auto table = search->searchResultsTableView();
    EXPECT_EQ(table->superview(), screen->view());
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);  // apple, apricot, grape

    // Clearing the text hides the results without ending the search: the log closes with "hide"
    // and holds no "willEnd".
    bar->setText("");
    EXPECT_FALSE(search->isShowingResults());
    EXPECT_EQ(fruits->events, (std::vector<std::string>{"willBegin", "didBegin", "show", "hide"}));
}

TEST_F(SearchDisplayControllerTest, CancelAndTheDimmingEndTheSearch) {
    bar->becomeFirstResponder();
    bar->setText("an");
    bar->cancelButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(bar->text(), "");
    EXPECT_FALSE(bar->showsCancelButton());
    EXPECT_FALSE(bar->isFirstResponderOrEditing());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(search->dimmingView());
    // The table still exists after the search and is only taken out of its superview, so it can be
    // asked for here.
    EXPECT_EQ(search->searchResultsTableView()->superview(), nullptr);
    // The results are hidden before the delegate hears that the search ends, so "hide" stands
    // ahead of "willEnd".
    EXPECT_EQ(fruits->events, (std::vector<std::string>{"willBegin", "didBegin", "show", "hide", "willEnd", "didEnd"}));

    // The same controller can search again after a cancel. No text is typed this time, so the
    // dimming view is there to be tapped.
    bar->becomeFirstResponder();
    ASSERT_TRUE(search->dimmingView());
    search->dimmingView()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(search->isActive());
}

TEST_F(SearchDisplayControllerTest, ADelegateThatReloadsItselfKeepsTheTableAsItWas) {
    bar->becomeFirstResponder();
    bar->setText("ap");
    long asked = fruits->rowQuestions;
    fruits->reloads = false;
    // hits() would now give one row, apricot. The 3 expected below can therefore only be the count
    // the table kept from its last reload.
    bar->setText("apr");
    EXPECT_EQ(fruits->rowQuestions, asked);  // not reloaded: still the three rows of "ap"
    EXPECT_EQ(search->searchResultsTableView()->numberOfRowsInSection(0), 3);
}

TEST_F(SearchDisplayControllerTest, ActiveSearchWithResultsIsDrawn) {
    TextMeasurer::setCurrent(nullptr);
    bar->becomeFirstResponder();
    bar->setText("ap");
    settle();
    auto image = window->snapshotImage();
    // Stops the test here if there is no image, since the next line dereferences it.
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/search-display.png"));
}

}  // namespace

// A result opened over the searching screen is shown under the navigation bar (its title and back button);
// back at the searching screen with the search still on, the bar is hidden again, and ending the search shows it.
TEST_F(SearchDisplayControllerTest, AScreenPushedDuringTheSearchHasTheNavigationBar) {
    bar->becomeFirstResponder();
    bar->setText("ap");
    ASSERT_TRUE(navigation->isNavigationBarHidden());
    auto detail = std::make_shared<UIViewController>();
    detail->setTitle("apple");
    navigation->pushViewController(detail, false);
    settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    // The search stays active while another screen covers it; only the navigation bar changes.
    EXPECT_TRUE(search->isActive());
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    // The results of "ap" are still up after the pop, with nothing typed again.
    EXPECT_TRUE(search->isShowingResults());
    search->setActive(false);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    // Ended, the search no longer follows the stack.
    navigation->pushViewController(detail, false);
    // The same pop hid the bar while the search was active; now it has to leave the bar visible.
    navigation->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}
