/*
 * Checks the toolkit's helpers for views, tables, cells and controllers against expected values
 * that mostly follow from a short sum. The tests start on the fixture's phone with its fixed text
 * metric, and some switch to the tablet part way through to see the same objects answer
 * differently. Tests whose answers come from a shop configuration load one before asking. The URL
 * navigator, the centre suppression and the tab bar URL source are shared beyond a single test, so
 * whatever a test puts there has to be taken out again, either in the test body or in the
 * teardown.
 */
#include <gtest/gtest.h>
#include "ToolkitTestSupport.h"
#include "platform/ClassRegistry.h"
#include "config/ConfigClasses.h"
#include "config/CustomPopoverBackgroundView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UISearchBar.h"
#include "toolkit/ZDRNonHidingSearchController.h"
#include "toolkit/ZDRTabBarController.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRViewAdditions.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace {

// A data source driven by a list of row counts. It looks up the section without a range check, so
// the table may only ask for sections below the count it was given, and a test that changes the
// list must call reloadData before asking again.
class Sections : public UITableViewDataSource {
public:
    // One entry per section, in section order; a zero makes an empty section.
    std::vector<long> counts;
    long numberOfSectionsInTableView(UITableView&) override { return static_cast<long>(counts.size()); }
    long numberOfRowsInSection(UITableView&, long section) override { return counts[static_cast<size_t>(section)]; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override {
        // The cells stay blank because the stepping test depends on row counts and not on what a
        // row shows.
        return std::make_shared<UITableViewCell>();
    }
};

// A controller whose view is a grouped table.
class TableController : public UIViewController {
public:
    // Made together with the controller and not in loadView, so a test can name the table before
    // the view is loaded. After loadView the controller's view and this field are the same object.
    std::shared_ptr<UITableView> table = std::make_shared<UITableView>(CGRectMake(0, 0, 768, 400), UITableViewStyle::Grouped);
    void loadView() override { setView(table); }
};

class ViewExtensionsTest : public toolkittest::ToolkitTest {
protected:
    // The navigator is emptied before the base teardown, which then runs pending work once more
    // while the manual clock is still set. In the other order, work queued by removing the
    // controllers would be left for the next test.
    void TearDown() override {
        URLNavigator::shared().removeAllViewControllers();
        // The navigator is shared, so a factory left here would go on shaping the navigation
        // controllers that later tests ask it to make.
        URLNavigator::shared().setNavigationControllerFactory(nullptr);
        toolkittest::ToolkitTest::TearDown();
    }
};

// The starting frame has its left edge at 10 and is 30 wide, so right is 10 + 30 = 40. Bottom is
// 20 + 40 = 60, and the vertical centre is 20 + 40 / 2 = 40.
TEST_F(ViewExtensionsTest, FrameGeometryChangesOneQuantity) {
    UIView view(CGRectMake(10, 20, 30, 40));
    EXPECT_EQ(ZDRAdditions::right(view), 40);
    EXPECT_EQ(ZDRAdditions::bottom(view), 60);
    EXPECT_EQ(ZDRAdditions::centerY(view), 40);
    struct Case {
        const char* name;
        void (*change)(UIView&);
        CGRect expected;
    };
    // Setting an edge or a centre moves the view and keeps its size: right at 100 puts the left
    // edge at 100 - 30 = 70, and centerX at 50 puts it at 50 - 15 = 35. Setting width, height or
    // size keeps the origin, so the view grows or shrinks from its top left corner.
    const Case cases[] = {
        {"left", [](UIView& v) { ZDRAdditions::setLeft(v, 5); }, CGRectMake(5, 20, 30, 40)},
        {"top", [](UIView& v) { ZDRAdditions::setTop(v, 5); }, CGRectMake(10, 5, 30, 40)},
        {"right", [](UIView& v) { ZDRAdditions::setRight(v, 100); }, CGRectMake(70, 20, 30, 40)},
        {"bottom", [](UIView& v) { ZDRAdditions::setBottom(v, 100); }, CGRectMake(10, 60, 30, 40)},
        {"centerX", [](UIView& v) { ZDRAdditions::setCenterX(v, 50); }, CGRectMake(35, 20, 30, 40)},
        {"centerY", [](UIView& v) { ZDRAdditions::setCenterY(v, 50); }, CGRectMake(10, 30, 30, 40)},
        {"width", [](UIView& v) { ZDRAdditions::setWidth(v, 7); }, CGRectMake(10, 20, 7, 40)},
        {"height", [](UIView& v) { ZDRAdditions::setHeight(v, 7); }, CGRectMake(10, 20, 30, 7)},
        {"origin", [](UIView& v) { ZDRAdditions::setOrigin(v, {1, 2}); }, CGRectMake(1, 2, 30, 40)},
        {"size", [](UIView& v) { ZDRAdditions::setSize(v, {3, 4}); }, CGRectMake(10, 20, 3, 4)},
    };
    for (const auto& c : cases) {
        // A new view for every case, so that one change does not carry over into the frame the
        // next case expects.
        UIView v(CGRectMake(10, 20, 30, 40));
        c.change(v);
        EXPECT_EQ(v.frame(), c.expected) << c.name;
    }
    auto a = std::make_shared<UIView>(CGRectMake(0, 0, 20, 10));
    auto b = std::make_shared<UIView>(CGRectMake(0, 0, 40, 10));
    // Centres two views side by side in a width of 100 with a gap of 10. Together they take 20 +
    // 10 + 40 = 70, which leaves 15 on either side. The first centre is then 15 + 10 = 25 and the
    // second 15 + 20 + 10 + 20 = 65, and both expected values lie one point further right.
    ZDRAdditions::alignView1View2(*a, *b, 100, 10);
    EXPECT_EQ(a->center().x, 26);  // ceil((100 - 40 - 10) / 2) + 1
    EXPECT_EQ(b->center().x, 66);  // ceil((100 + 20 + 10) / 2) + 1
}

TEST_F(ViewExtensionsTest, FirstResponderLabelsFontsAndWebViews) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto outer = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 50, 30));
    auto sibling = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    window->addSubview(outer);
    window->addSubview(sibling);
    outer->addSubview(field);
    // The field lies two levels below the window, so the search has to go down into subviews of
    // subviews. Until the field becomes first responder the answer is empty.
    EXPECT_FALSE(ZDRAdditions::findFirstResponderBeneathView(*window));
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(ZDRAdditions::findFirstResponderBeneathView(*window), field);

    UILabel label;
    // A label without text or a font set measures as zero in both directions, not as one empty
    // line.
    EXPECT_EQ(ZDRAdditions::sizeForWidth(label, 100), CGSizeMake(0, 0));
    label.setFont(UIFont::systemFontOfSize(10));
    label.setText("abcdefghij klmnop");
    // The text has 17 characters and the font size is 10, so 85 means 5 points a character, and
    // 12.5 is one line at 1.25 times the font size. In a width of 50 the ten letters of the first
    // word just fit and the second word wraps, giving two lines or 25. The same factor turns size
    // 16 into a line height of 20.
    EXPECT_EQ(ZDRAdditions::sizeForWidth(label, 1000), CGSizeMake(85, 12.5));
    EXPECT_EQ(ZDRAdditions::sizeConstrainedToSize(label, {50, 100}, NSLineBreakMode::WordWrap).height, 25);
    EXPECT_EQ(ZDRAdditions::ZDRLineHeight(*UIFont::systemFontOfSize(16)), 20);

    auto web = std::make_shared<UIWebView>(CGRectMake(5, 6, 200, 10));
    web->loadHTMLString("<p>" + std::string(100, 'w') + "</p>", "");
    // The web view starts only 10 high. The call sets its height to that of the content and
    // returns it, while the origin and the width of 200 stay as they were.
    double height = ZDRAdditions::resizeVertical(*web);
    EXPECT_EQ(web->frame(), CGRectMake(5, 6, 200, height));
    EXPECT_EQ(height, web->contentHeight());
    EXPECT_GT(height, 16);
}

TEST_F(ViewExtensionsTest, CellMarginsAndSectionTitleMargins) {
    // Builds a new table on each call, so the answer depends on the style, the width and the
    // device profile current at that moment.
    auto margin = [](UITableViewStyle style, double width) {
        UITableView table(CGRectMake(0, 0, width, 100), style);
        return ZDRAdditions::cellsMargin(table);
    };
    EXPECT_EQ(margin(UITableViewStyle::Grouped, 768), 10);  // a phone, whatever the width
    EXPECT_EQ(margin(UITableViewStyle::Plain, 768), 0);
    useTablet();
    // The tablet margins fit 0.06 of the width held between 31 and 45: 600 gives 36, 768 would
    // give 46.08 but stops at 45, and 500 would give 30 but is raised to 31. The narrow widths
    // follow other rules, with 10 at a width of 300 and 5 at 15.
    const std::pair<double, double> tablet[] = {{768, 45}, {600, 36}, {300, 10}, {15, 5}, {500, 31}};
    for (auto [width, expected] : tablet) EXPECT_DOUBLE_EQ(margin(UITableViewStyle::Grouped, width), expected) << width;
    EXPECT_EQ(margin(UITableViewStyle::Plain, 768), 0);

    // The pairs 546 and 547, and 638 and 639, differ by a single point and yet expect different
    // margins. They pin the exact widths at which the result steps up, so a change in rounding or
    // in a comparison shows here first.
    const std::pair<double, double> titles[] = {{400, 19}, {546, 40}, {547, 41}, {638, 47}, {639, 48}, {716, 53}, {800, 54}};
    for (auto [width, expected] : titles) {
        UITableView table(CGRectMake(0, 0, width, 100), UITableViewStyle::Grouped);
        EXPECT_EQ(ZDRAdditions::marginForSectionTitle(table), expected) << width;
    }
    UITableView plain(CGRectMake(0, 0, 800, 100));
    EXPECT_EQ(ZDRAdditions::marginForSectionTitle(plain), 0);
}

TEST_F(ViewExtensionsTest, SteppingThroughIndexPathsPassesOverEmptySections) {
    auto source = std::make_shared<Sections>();
    // Empty sections stand at both ends and in the middle, leaving just three rows: {1, 0}, {1, 1}
    // and {3, 0}. Stepping has to pass a gap in either direction and also when it wraps round.
    source->counts = {0, 2, 0, 1, 0};
    UITableView table(CGRectMake(0, 0, 320, 400));
    table.setDataSource(source);
    table.reloadData();
    using P = std::optional<NSIndexPath>;
    struct Step {
        bool next;
        NSIndexPath from;
        bool wrap;
        P expected;
    };
    // From {1, 1} the next row is {3, 0}, since section 1 has two rows and section 2 has none.
    // From {3, 0} with wrap the search passes the empty sections 4 and 0 and lands on {1, 0};
    // without wrap it ends with no path.
    const Step steps[] = {
        {true, {1, 0}, true, NSIndexPath{1, 1}},   {true, {1, 1}, true, NSIndexPath{3, 0}},
        {true, {3, 0}, true, NSIndexPath{1, 0}},   {true, {3, 0}, false, std::nullopt},
        {false, {1, 1}, true, NSIndexPath{1, 0}},  {false, {3, 0}, true, NSIndexPath{1, 1}},
        {false, {1, 0}, true, NSIndexPath{3, 0}},  {false, {1, 0}, false, std::nullopt},
    };
    for (const auto& step : steps) {
        auto got = step.next ? ZDRAdditions::nextIndexPath(table, step.from, step.wrap)
                             : ZDRAdditions::previousIndexPath(table, step.from, step.wrap);
        EXPECT_EQ(got, step.expected) << (step.next ? "next from " : "previous from ") << step.from << " wrap " << step.wrap;
    }
    // With no rows at all a wrapping search could go round for ever, so it must stop and answer
    // nothing. The starting paths name rows that do not exist, and that too has to be tolerated.
    source->counts = {0, 0};
    table.reloadData();
    EXPECT_EQ(ZDRAdditions::nextIndexPath(table, {0, 0}), std::nullopt);
    EXPECT_EQ(ZDRAdditions::previousIndexPath(table, {1, 0}), std::nullopt);
}

TEST_F(ViewExtensionsTest, CellAccessoriesAndZebraRows) {
    loadConfig("demoShop");
    UITableViewCell cell;
    // The disclosure indicator is drawn by an image view put in as the accessory view, and the
    // getter still has to report the type that was asked for.
    ZDRAdditions::setAccessoryTypeZDR(cell, UITableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(ZDRAdditions::accessoryTypeZDR(cell), UITableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIImageView>(cell.accessoryView()));
    ZDRAdditions::setAccessoryTypeZDR(cell, UITableViewCellAccessoryType::DetailDisclosureButton);
    EXPECT_FALSE(cell.accessoryView());  // the standard detail button shows again
    // Passing false does not clear the checkmark: the cell keeps the checkmark type and again has
    // an accessory view of its own, which the detail button before it did not.
    ZDRAdditions::setSelectionAccessory(cell, false);
    EXPECT_EQ(cell.accessoryType(), UITableViewCellAccessoryType::Checkmark);
    EXPECT_TRUE(cell.accessoryView());
    ZDRAdditions::setEditingAccessoryTypeZDR(cell, UITableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_TRUE(cell.editingAccessoryView());
    // Setting the type to None has to remove the view put in for the indicator, or the old picture
    // would stay on the cell while editing.
    ZDRAdditions::setEditingAccessoryTypeZDR(cell, UITableViewCellAccessoryType::None);
    EXPECT_FALSE(cell.editingAccessoryView());

    // The two row colours as the demo configuration is expected to give them. Row 0 takes the
    // second and row 1 the first; passing true as the last argument turns this round, so that row
    // 0 takes the first.
    auto zebra1 = UIColor::colorWithRed(1, 1, 1, 1), zebra2 = UIColor::colorWithRed(240 / 255.0, 244 / 255.0, 248 / 255.0, 1);
    ZDRAdditions::setZebraWithIndexPath(cell, {0, 0});
    EXPECT_TRUE(sameColor(cell.backgroundColor(), zebra2));
    ZDRAdditions::setZebraWithIndexPath(cell, {0, 1});
    EXPECT_TRUE(sameColor(cell.backgroundColor(), zebra1));
    ZDRAdditions::setZebraWithIndexPath(cell, {0, 0}, true);
    EXPECT_TRUE(sameColor(cell.backgroundColor(), zebra1));

    // A cell that wants its row number and does its own colouring. The helper hands it the row, 5
    // from the path {3, 5}, and leaves the background alone. The field starts at -1 so that a call
    // that never came would show.
    struct Indexed : UITableViewCell, ZDRRowIndexedCell {
        long row = -1;
        void setRowIndex(long r) override { row = r; }
    } indexed;
    auto before = indexed.backgroundColor();
    ZDRAdditions::setZebraWithIndexPath(indexed, {3, 5});
    EXPECT_EQ(indexed.row, 5);
    EXPECT_EQ(indexed.backgroundColor(), before);
}

TEST_F(ViewExtensionsTest, ControllerPresentationQuestions) {
    auto root = std::make_shared<UIViewController>();
    auto pushed = std::make_shared<UIViewController>();
    EXPECT_FALSE(ZDRAdditions::isModal(*root));
    EXPECT_FALSE(ZDRAdditions::isPopover(*root));
    auto navigation = UINavigationController::withRoot(root);
    navigation->pushViewController(pushed, false);
    // The answer follows the position in the navigation stack: the controller at the bottom counts
    // as modal and the one pushed above it does not, although neither was presented. The pushed
    // one is not visible, as the stack is in no window.
    EXPECT_TRUE(ZDRAdditions::isModal(*root));
    EXPECT_FALSE(ZDRAdditions::isModal(*pushed));
    EXPECT_FALSE(ZDRAdditions::isVisible(*pushed));

    // With another root and no tab bar URL installed nothing is opened.
    auto& navigator = URLNavigator::shared();
    navigator.setRootViewController(navigation);
    // The navigator's list of opened URLs may already hold entries, so the test compares its
    // length before and after instead of expecting a fixed number.
    size_t opened = navigator.openedURLs().size();
    EXPECT_FALSE(ZDRAdditions::customTabBarController());
    EXPECT_EQ(navigator.openedURLs().size(), opened);
    EXPECT_EQ(navigator.rootViewController(), navigation);
    auto tabs = std::make_shared<ZDRTabBarController>();
    navigator.setRootViewController(tabs);
    // When the root already is a drawn tab controller it is returned as it stands, without a URL
    // being opened.
    EXPECT_EQ(ZDRAdditions::customTabBarController(), tabs);
    // With the tab bar URL the drawn tab controller is opened once and answered; a URL that gives another kind
    // of controller answers none.
    navigator.urlMap().fromModal("test://tabBar", "ZDRTabBarController");
    platform::ClassRegistry::shared().add<UIViewController>("PlainTestController");
    navigator.urlMap().fromModal("test://platformTabs", "PlainTestController");
    ZDRAdditions::setTabBarURLSource([] { return std::string("test://tabBar"); });
    // The tab controller has to be off the root again before the count is taken; otherwise it
    // would simply be returned and the URL would never be tried.
    navigator.setRootViewController(navigation);
    opened = navigator.openedURLs().size();
    auto openedTabs = ZDRAdditions::customTabBarController();
    ASSERT_TRUE(openedTabs);
    EXPECT_EQ(navigator.openedURLs().size(), opened + 1);
    EXPECT_EQ(navigator.openedURLs().back().url, "test://tabBar");
    EXPECT_EQ(ZDRAdditions::customTabBarController(), openedTabs);  // now the root: not opened again
    EXPECT_EQ(navigator.openedURLs().size(), opened + 1);
    ZDRAdditions::setTabBarURLSource([] { return std::string("test://platformTabs"); });
    // The earlier call left the opened tab controller as root. Putting the navigation controller
    // back makes the next call go through the second URL, whose plain controller must not be
    // passed off as a tab controller.
    navigator.setRootViewController(navigation);
    EXPECT_FALSE(ZDRAdditions::customTabBarController());
    // The URL source, the two map entries and the test class are removed by hand, since the
    // teardown of these tests names none of them.
    ZDRAdditions::setTabBarURLSource(nullptr);
    navigator.urlMap().removeURL("test://tabBar");
    navigator.urlMap().removeURL("test://platformTabs");
    platform::ClassRegistry::shared().unregisterClass("PlainTestController");

    // Hiding the tab bar re-pushes the top controller only when the flag changes.
    ZDRAdditions::setTabBarHidden(*pushed, false);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{root, pushed}));
    // Changing the flag takes the top controller off and pushes it again, because the bar setting
    // is read at the push. The stack must come out with the same controllers in the same order.
    ZDRAdditions::setTabBarHidden(*pushed, true);
    EXPECT_TRUE(pushed->hidesBottomBarWhenPushed());
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{root, pushed}));
    auto alone = std::make_shared<UIViewController>();
    auto single = UINavigationController::withRoot(alone);
    // The edge case is a stack of one, where the top controller is also the root. It has to end up
    // in the stack exactly once, with its flag set.
    ZDRAdditions::hideTabbar(*single, true);
    EXPECT_EQ(single->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{alone}));
    EXPECT_TRUE(alone->hidesBottomBarWhenPushed());

    // The call is given the pushed controller, but the toolbar that appears belongs to the
    // navigation controller around it.
    ZDRAdditions::setToolbarHidden(*pushed, false);
    EXPECT_FALSE(navigation->isToolbarHidden());
}

TEST_F(ViewExtensionsTest, ConfiguredInsetsAndMarginsPerDevice) {
    loadConfig("demoShop");
    auto controller = std::make_shared<TableController>();
    EXPECT_EQ(ZDRAdditions::configuredEdgeInset(*controller), UIEdgeInsetsMake(20, 10, 20, 10));
    EXPECT_EQ(ZDRAdditions::configuredEdgeInset(*controller, 3), UIEdgeInsetsMake(20, 10, 20, 10));  // shop scope behind
    auto& table = *controller->table;
    // Loads the view so that the table becomes the controller's own. The margin calls that follow
    // receive only the table.
    controller->view();
    EXPECT_EQ(ZDRAdditions::cellsMarginLeft(table), 5);  // half the phone's 10
    // The same controller and table are asked again after the switch, so an inset or margin
    // remembered from the phone would fail the next lines.
    useTablet();
    EXPECT_EQ(ZDRAdditions::configuredEdgeInset(*controller), UIEdgeInsetsMake(30, 40, 30, 40));
    EXPECT_EQ(ZDRAdditions::cellsMarginLeft(table), 30);    // "formCellsMarginLeftIpad"
    EXPECT_EQ(ZDRAdditions::cellsMarginRight(table), 22.5);  // half of 45
    // The total is the configured left margin plus the computed right one, 30 + 22.5. The title
    // insets add 54, the section title margin for this table's width of 768, to each side, which
    // gives 84 on the left and 76.5 on the right.
    EXPECT_EQ(ZDRAdditions::cellsMarginsTotal(table), 52.5);
    EXPECT_EQ(ZDRAdditions::titleInsets(table), UIEdgeInsetsMake(0, 54 + 30, 0, 54 + 22.5));
    UITableView plain(CGRectMake(0, 0, 768, 100));
    // A plain table has no cell margin, so the answer is 0 even though the controller's
    // configuration holds a left margin for the tablet.
    EXPECT_EQ(ZDRAdditions::cellsMarginLeftForTableView(controller.get(), plain), 0);

    // Replaces the demo configuration with an empty one. A missing inset entry gives zero insets,
    // with no fallback to built-in numbers.
    loadBody("");
    EXPECT_EQ(ZDRAdditions::configuredEdgeInset(*controller), UIEdgeInsets{});
}

TEST_F(ViewExtensionsTest, ActionSheetAnchors) {
    auto controller = std::make_shared<UIViewController>();
    // Shows a sheet, notes where it came from and dismisses it at once without animation, so that
    // no sheet is still up when the next is shown. It holds the controller by reference; the
    // containers wrapped round it between calls are what change the answers.
    auto shownFrom = [&](std::shared_ptr<UIBarButtonItem> item) {
        auto sheet = std::make_shared<UIActionSheet>();
        ZDRAdditions::showFromViewController(*sheet, *controller, item);
        std::string from = sheet->shownFrom();
        sheet->dismissWithClickedButtonIndex(0, false);
        return from;
    };
    EXPECT_EQ(shownFrom(nullptr), "view");
    auto navigation = UINavigationController::withRoot(controller);
    EXPECT_EQ(shownFrom(std::make_shared<UIBarButtonItem>()), "toolbar");  // a phone ignores the bar button item
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({navigation});
    // Once the controller sits inside a tab bar controller, the tab bar is chosen ahead of the
    // navigation toolbar that was used a moment ago.
    EXPECT_EQ(shownFrom(nullptr), "tabBar");
    useTablet();
    // On the tablet a given bar button item comes first, although the tab bar is still there.
    EXPECT_EQ(shownFrom(std::make_shared<UIBarButtonItem>()), "barButtonItem");
    turn();
}

// The non-hiding search keeps the contents' navigation bar while it is active, and moves the first responder
// with its state; switching to the state it is in does nothing.
TEST_F(ViewExtensionsTest, TheNonHidingSearchKeepsTheNavigationBar) {
    // The search bar needs a place in a key window to become first responder, so the whole
    // hierarchy is built before the search is switched on.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto contents = std::make_shared<UIViewController>();
    auto navigation = UINavigationController::withRoot(contents);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto bar = std::make_shared<UISearchBar>(CGRectMake(0, 0, 320, 44));
    contents->view()->addSubview(bar);
    auto search = ZDRNonHidingSearchController::make(bar, contents);
    search->setActive(true, false);
    EXPECT_TRUE(search->isActive());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(bar->isFirstResponderOrEditing());
    search->setActive(true, false);
    EXPECT_TRUE(search->isActive());
    search->setActive(false, false);
    EXPECT_FALSE(search->isActive());
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(bar->isFirstResponderOrEditing());
    // Lets go of the controllers and then runs pending work while the locals still exist.
    window->setRootViewController(nullptr);
    turn();
}

TEST_F(ViewExtensionsTest, RecentreRuleAndNavigationTint) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto container = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    window->addSubview(container);
    // The container fills the window, so its middle is (160, 240). A request for (160, 250) is
    // refused and leaves the centre untouched, while (240, 160), the middle with its coordinates
    // swapped, is accepted. The view that is only 400 high does not fill the window and may be
    // moved to (160, 250).
    EXPECT_FALSE(ZDRAdditions::setCenterCustom(*container, {160, 250}));
    EXPECT_EQ(container->center(), CGPointMake(160, 240));
    EXPECT_TRUE(ZDRAdditions::setCenterCustom(*container, {240, 160}));  // its own middle, turned
    auto smaller = std::make_shared<UIView>(CGRectMake(0, 0, 320, 400));
    window->addSubview(smaller);
    EXPECT_TRUE(ZDRAdditions::setCenterCustom(*smaller, {160, 250}));
    EXPECT_EQ(smaller->center(), CGPointMake(160, 250));
    // A container re-centred through the suppression: as asked until it is installed, by the rule after.
    EXPECT_FALSE(ZDRAdditions::isConditionalCenterSuppressionInstalled());
    EXPECT_TRUE(ZDRAdditions::setContainerCenter(*container, {160, 250}));
    EXPECT_EQ(container->center(), CGPointMake(160, 250));
    // Puts the container back in the middle by hand. The call above had moved it to (160, 250), so
    // without this line a refusal could not be told from a move.
    container->setCenter({160, 240});
    ZDRAdditions::installConditionalCenterSuppression();
    EXPECT_FALSE(ZDRAdditions::setContainerCenter(*container, {160, 250}));
    EXPECT_EQ(container->center(), CGPointMake(160, 240));
    // The suppression is not tied to one view, so leaving it installed would change how containers
    // are centred in later tests.
    ZDRAdditions::uninstallConditionalCenterSuppression();

    loadConfig("demoShop");
    // The tint goes in before the navigator is asked for a navigation controller, so that the new
    // one comes with both its bars coloured. The colour is taken from the configuration loaded
    // just above.
    ZDRAdditions::installNavigationTint(URLNavigator::shared());
    auto navigation = URLNavigator::shared().makeNavigationController();
    EXPECT_TRUE(sameColor(navigation->navigationBar()->tintColor(), UIColor::colorWithRed(1, 1, 1, 1)));
    EXPECT_TRUE(sameColor(navigation->toolbar()->tintColor(), UIColor::colorWithRed(1, 1, 1, 1)));
}

TEST_F(ViewExtensionsTest, SmallControllerHelpers) {
    auto controller = std::make_shared<UIViewController>();
    ZDRAdditions::setTitleImage(*controller, "shop.png");
    auto title = std::dynamic_pointer_cast<UIImageView>(controller->navigationItem()->titleView());
    ASSERT_TRUE(title && title->image());
    // The height follows the orientation of the status bar: 480 in portrait and 320 once it is
    // landscape. The fixture resets the screen afterwards.
    EXPECT_EQ(ZDRAdditions::heightForRotation(), 480);
    UIScreen::mainScreen()->setStatusBarOrientation(UIInterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(ZDRAdditions::heightForRotation(), 320);
    controller->setContentSizeForViewInPopover({300, 400});
    // Whatever happens to the size on the way, the controller must end with the 300 by 400 it
    // started with.
    ZDRAdditions::forcePopoverSize(*controller);
    EXPECT_EQ(controller->contentSizeForViewInPopover(), CGSizeMake(300, 400));
    EXPECT_FALSE(ZDRAdditions::dropShadowViewForFormSheet(*controller));
    // A view leads back to the controller that owns it. The call that takes a controller finds
    // nothing here, as this one stands alone.
    EXPECT_EQ(ZDRAdditions::viewController(*controller->view()), controller);
    EXPECT_FALSE(ZDRAdditions::viewController(*controller));
    EXPECT_EQ(ZDRAdditions::presentingViewController(), nullptr);
}

TEST_F(ViewExtensionsTest, InAPopoverTheTabletReadsThePhoneKeys) {
    loadConfig("demoShop");
    useTablet();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 768, 1024));
    window->makeKeyAndVisible();
    auto anchor = std::make_shared<UIView>(CGRectMake(300, 300, 40, 40));
    window->addSubview(anchor);
    auto controller = std::make_shared<TableController>();
    auto popover = std::make_shared<UIPopoverController>(controller);
    popover->setPopoverBackgroundViewClass("CustomPopoverBackgroundView");
    // The background view was asked for by class name, so the class is registered before the
    // popover is presented and has to create it.
    config::registerConfigClasses();
    ASSERT_TRUE(popover->presentPopoverFromRect(anchor->bounds(), anchor, UIPopoverArrowDirectionAny, false));
    EXPECT_TRUE(ZDRAdditions::isPopover(*controller));
    // On the tablet outside a popover the same configuration gives 30 and 40; inside one the
    // phone's 20 and 10 must come back.
    EXPECT_EQ(ZDRAdditions::configuredEdgeInset(*controller), UIEdgeInsetsMake(20, 10, 20, 10));  // "formInsets"
    // Without a phone key configured, half the table's cell margin.
    EXPECT_EQ(ZDRAdditions::cellsMarginLeft(*controller->table), ZDRAdditions::cellsMargin(*controller->table) / 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<config::CustomPopoverBackgroundView>(popover->backgroundView()));
    popover->dismissPopoverAnimated(false);
    turn();
}

}  // namespace
