// The content screens of the information side: a store's page (its cell groups and the two fixed rows), the
// terms page found in the information content, and what the information and terms pages are fed with.
#include <gtest/gtest.h>
#include "../ScreensTestSupport.h"
#include "foundation/ZDRLocalization.h"
#include "model/RAction.h"
#include "model/RPage.h"
#include "model/RPhysicalStore.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/InfoPageViewController.h"
#include "screens/catalog/PhysicalStoreViewController.h"
#include "screens/catalog/TermsAndConditionsPageViewController.h"
#include "screens/info/InfoViewController.h"
#include "shell/AggregateRoutes.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenServices.h"

namespace {

using namespace platform;

// Without an action the cell is a dead end for the terms search. With opens() as its action, the
// search goes on into the page behind it.
RCellPtr text(std::string title, RActionPtr action = nullptr) {
    return std::make_shared<RTextCell>(RCell::Head{std::nullopt, std::move(action), std::nullopt}, std::move(title), "text");
}

RPagePtr storeTextPage(std::string id) { return std::make_shared<RTextPage>(std::move(id), "Title " + id, "text"); }

// The outer list gives the groups and the inner lists their cells. On a store's page a group
// becomes a table section, so {{x}, {a, b, c}} fills sections 0 and 1 with one and three rows. The
// title is derived from the id, "menu" giving "Title menu".
RPagePtr storeCellPage(std::string id, std::vector<std::vector<RCellPtr>> groups) {
    std::vector<RCellGroupPtr> made;
    // The groups were taken by value, so moving the cells out leaves nothing of the caller's
    // changed.
    for (auto& cells : groups) made.push_back(std::make_shared<RCellGroup>(std::nullopt, "Group", std::move(cells)));
    return std::make_shared<RCellPage>(std::move(id), "Title " + id, std::move(made));
}

RActionPtr opens(RPagePtr page) { return std::make_shared<RPageAction>(std::move(page)); }

// A Value is built from a pointer to a non-const Object, so the page is cast up to const Object
// first and the const is dropped after that. The casts share ownership and make no copy, which
// lets a test compare the stored object with the page by identity.
Value pageValue(const RPagePtr& page) {
    return Value(std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(page)));
}


// Store screens opened through this fixture get a navigator that belongs to the test. What a tap
// opens can therefore be told apart from what lands on the shared navigator.
class StoreAndInformationPagesTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
    }
    // The services are handed over before the screen is initialised from its URL and query. It
    // then becomes the root of a navigation controller in a window, and turn() runs before the
    // caller looks at the table.
    std::shared_ptr<PhysicalStoreViewController> openStorePage(const NavigatorQuery& query) {
        auto screen = std::make_shared<PhysicalStoreViewController>();
        screen->setServices(ScreenServices().withNavigation(navigation));
        screen->initWithNavigatorURL("stores/store/page", query);
        makeWindow()->setRootViewController(UINavigationController::withRoot(screen));
        turn();
        return screen;
    }
    // Must stay declared before navigation: members are initialised in the order of declaration,
    // and navigation is built from this one. The opened URLs are read back from here.
    URLNavigator navigator;
    std::shared_ptr<screenstest::HandedNavigation> navigation = std::make_shared<screenstest::HandedNavigation>(navigator);
};

TEST_F(StoreAndInformationPagesTest, TheTermsAreFoundDepthFirstThroughPageActions) {
    const auto gtc = storeTextPage("gtc");
    // The first cell has no action, so the search has to step over it and go on to its neighbour
    // to reach the terms, one level deeper than the menu.
    const auto nested = storeCellPage("more", {{text("a"), text("terms", opens(gtc))}});
    // Has the same id as the page it leads to. A search that looked into the cells before checking
    // the start page would return the inner one.
    const auto startIsIt = storeCellPage("gtc", {{text("terms", opens(gtc))}});
    struct Case {
        const char* name;
        RPagePtr start;
        // Compared by pointer, so a different page with the same id does not count as found; null
        // stands for no match.
        RPagePtr found;
    } cases[] = {
        {"a start page named so wins over a nested one", startIsIt, startIsIt},
        {"second group's first cell", storeCellPage("menu", {{text("plain")}, {text("terms", opens(gtc))}}), gtc},
        {"through a nested cell page", storeCellPage("menu", {{text("more", opens(nested))}}), gtc},
        {"a page action without a match", storeCellPage("menu", {{text("other", opens(storeTextPage("other")))}}), nullptr},
        {"a text page that is not it", storeTextPage("about"), nullptr},
        {"no page", nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TermsAndConditionsPageViewController::findPageWithId("gtc", c.start), c.found) << c.name;
}

TEST_F(StoreAndInformationPagesTest, AnInformationPageIsPutIntoTheQueryOnlyWhenThereIsOne) {
    NavigatorQuery given{{"informationIdentifier", Value(int64_t(2))}};
    EXPECT_EQ(InfoPageViewController::queryWithPage(given, nullptr), given);
    auto page = storeTextPage("about");
    auto query = InfoPageViewController::queryWithPage(given, page);
    EXPECT_EQ(query.size(), 2u);
    // Equal object pointers show that the query carries this very page and not a copy of it.
    EXPECT_EQ(query.at("page").object(), pageValue(page).object());
}

// The customer's router makes the information tab's root this page in place of the information menu: the tab
// shows the menu's icon, not an empty square, on the phone and the tablet.
TEST_F(StoreAndInformationPagesTest, TheInformationTabsPageShowsTheInformationMenusTabIcon) {
    // The phone has to come first, because nothing in the loop switches back once useTablet() has
    // run.
    for (const bool tablet : {false, true}) {
        if (tablet) useTablet();
        auto screen = std::make_shared<InfoPageViewController>();
        screen->setServices(ScreenServices().withNavigation(navigation));
        screen->initWithNavigatorURL("info/overview", {});
        const auto icon = screen->tabBarItem()->image();
        ASSERT_TRUE(icon) << (tablet ? "tablet" : "phone");
        const auto menuIcon = InfoViewController().tabBarItem()->image();
        ASSERT_TRUE(menuIcon) << "the bundle has the information menu's icon";
        EXPECT_EQ(icon->size(), menuIcon->size());
        // The two screens may hold separate image objects, so the encoded bytes are compared and
        // not the pointers.
        EXPECT_EQ(icon->pngData(), menuIcon->pngData());
    }
}

TEST_F(StoreAndInformationPagesTest, AStoreWithoutACellPageShowsTheMapRowAndDirectionsOnlyWhereAPageShowsThem) {
    auto store = Value(std::static_pointer_cast<Object>(AggregateRoutes::store(RPhysicalStore::dummy(true))));
    // No page, a text page without cell groups, and a store without a page: all three leave the
    // fixed map row as the whole table, in section 0.
    for (const auto& query : {NavigatorQuery{}, NavigatorQuery{{"page", pageValue(storeTextPage("hours"))}}, NavigatorQuery{{"store", store}}}) {
        auto screen = openStorePage(query);
        auto& table = *screen->tableView();
        // No web page of directions configured: nothing could show them, so no row offers them.
        ASSERT_EQ(table.numberOfSections(), 1);
        EXPECT_FALSE(screen->directionsURL());
        EXPECT_EQ(screen->title(), ZDRLocalizedString("drive_info"));
        EXPECT_TRUE(screen->hidesBottomBarWhenPushed());
        EXPECT_EQ(table.numberOfRowsInSection(0), 1);
        auto cell = screen->cellForRowAtIndexPath(table, {0, 0});
        EXPECT_EQ(cell->textLabel()->text(), ZDRLocalizedString("access_plan"));
        EXPECT_TRUE(cell->imageView()->image()) << "map.png is in the bundle";
        EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
        EXPECT_FALSE(screen->canEditRowAtIndexPath(table, {0, 0}));
    }
    EXPECT_TRUE(PhysicalStoreViewController().shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::Portrait));
    EXPECT_FALSE(PhysicalStoreViewController().shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));

    // With the shop's page of directions: the row, and a tap opens that page for the store's address as one
    // escaped parameter. A store page without a store (no address) still has none.
    useConfigBody(R"(<info><string name="driveInstructionsURL" value="https://maps.example/route?to=%@"/></info>)");
    // Directions need both the configured address and a store. With the first alone the table
    // still has just the map's section.
    EXPECT_EQ(openStorePage({})->tableView()->numberOfSections(), 1);
    auto screen = openStorePage({{"store", store}});
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    auto cell = screen->cellForRowAtIndexPath(table, {1, 0});
    EXPECT_EQ(cell->textLabel()->text(), ZDRLocalizedString("drive_instruction"));
    EXPECT_TRUE(cell->imageView()->image()) << "info.png is in the bundle";
    // The store's address, "Teststrasse 1, 8000 Zürich", takes the place of %@. Spaces become %20,
    // the comma %2C and ü its two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(screen->directionsURL(), std::optional<std::string>("https://maps.example/route?to=Teststrasse%201%2C%208000%20Z%C3%BCrich"));
    // On the navigator the screen was handed.
    size_t before = URLNavigator::shared().openedURLs().size();
    screen->didSelectRowAtIndexPath(table, {1, 0});
    EXPECT_EQ(URLNavigator::shared().openedURLs().size(), before);
    // Has to stop the test on failure, since back() on an empty list is undefined.
    ASSERT_EQ(navigator.openedURLs().size(), 1u);
    const auto& opened = navigator.openedURLs().back();
    EXPECT_TRUE(opened.url.ends_with("://url")) << opened.url;
    ASSERT_TRUE(opened.query.count("url"));
    EXPECT_EQ(opened.query.at("url").toString(), *screen->directionsURL());
}

TEST_F(StoreAndInformationPagesTest, AStoresCellGroupsComeFirstWithTheirPlacesSelectedBackgrounds) {
    useConfigBody(R"(<color name="cellSelectedBackgroundColor" red="51" green="102" blue="153"/>)");
    // Groups of one and three cells give a row that stands alone as well as a first and a last
    // row. They take sections 0 and 1, which puts the map row in section 2, the number of groups.
    auto page = storeCellPage("store", {{text("hours", opens(storeTextPage("week")))}, {text("a"), text("b"), text("c")}});
    auto screen = openStorePage({{"page", pageValue(page)}});
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRowsInSection(1), 3);
    EXPECT_EQ(screen->mapSection(), 2);
    struct Case {
        NSIndexPath path;
        int32_t position;
        UITableViewCellSelectionStyle selection;
    } cases[] = {
        // Has an action, but a tap on the store's page does nothing with it: neither highlight nor arrow offers one.
        {{0, 0}, ZDRGroupedTableViewCellBackground::kSingle, UITableViewCellSelectionStyle::None},
        {{1, 0}, ZDRGroupedTableViewCellBackground::kTop, UITableViewCellSelectionStyle::None},
        {{1, 2}, ZDRGroupedTableViewCellBackground::kBottom, UITableViewCellSelectionStyle::None},
        {{2, 0}, ZDRGroupedTableViewCellBackground::kSingle, UITableViewCellSelectionStyle::Blue},
    };
    for (const auto& c : cases) {
        auto cell = screen->cellForRowAtIndexPath(table, c.path);
        // The cast gives null both for a missing background and for one of another class, so the
        // assertion below catches either before it is used.
        auto selected = std::dynamic_pointer_cast<ZDRGroupedTableViewCellBackground>(cell->selectedBackgroundView());
        ASSERT_TRUE(selected) << c.path.section << "/" << c.path.row;
        EXPECT_EQ(selected->position(), c.position) << c.path.section << "/" << c.path.row;
        // The configuration gives the colour in steps of 0 to 255, while UIColor takes fractions:
        // 51, 102 and 153 become 0.2, 0.4 and 0.6.
        EXPECT_TRUE(selected->fillColor()->isEqual(*UIColor::colorWithRed(51 / 255.0, 102 / 255.0, 153 / 255.0, 1)));
        // The map row carries a disclosure arrow of its own, so the checks for a missing arrow are
        // kept to the sections before it.
        if (c.path.section < screen->mapSection()) {
            EXPECT_EQ(cell->selectionStyle(), c.selection);
            EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryType::None) << c.path.section << "/" << c.path.row;
            EXPECT_FALSE(cell->accessoryView()) << c.path.section << "/" << c.path.row;
        }
    }
}

}  // namespace
