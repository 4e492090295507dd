// The department grid: tiles by name for each kind of object (none for a department teaser), the placement of
// the worked example, tiles reused and shelves kept on a second appearance, the customer's caption, the icon
// size arguments, a tap on a tile, the tablet grid's tiles for the page shell, and the tab icon rule.
#include "model/AggregateArticle.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateTeaser.h"
#include "model/RDepartment.h"
#include "model/RTeaser.h"
#include "platform/Bundle.h"
#include "platform/ClassRegistry.h"
#include "platform/Exception.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/ScreensTestSupport.h"
#include "screens/catalog/AsyncGridView.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/CustomDepartmentGridView.h"
#include "screens/catalog/DepartmentGridController.h"
#include "screens/catalog/DepartmentGridControllerIPad.h"
#include "screens/catalog/DepartmentTableController.h"
#include "screens/catalog/ShelfImageView.h"

using namespace platform;

namespace {

std::shared_ptr<AggregateDepartment> gridDepartment(uint32_t id, std::vector<uint32_t> children = {}) {
    auto record = std::make_shared<RDepartment>("Dept " + std::to_string(id), std::vector<uint32_t>{});
    record->setChildrenIds(std::move(children));
    return AggregateDepartment::makeWithDepartmentId(id, record);
}

class DepartmentGridTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        ShelfImageView::resetClassState();
    }
    void TearDown() override {
        ShelfImageView::resetClassState();
        ScreensTest::TearDown();
    }
    // The worked example's configuration: cells 100 points wide with no margins, icons of 50 points.
    void configureGrid(const std::string& more = "") {
        useConfigBody(R"(<float name="gridIconArgWidth" value="50"/><float name="gridIconArgHeight" value="40"/>
            <catalog><float name="containerViewWidth" value="100"/><float name="containerViewHeight" value="120"/></catalog>)" +
                      more);
        ShelfImageView::resetClassState();
    }
    template <class Screen = DepartmentGridController>
    std::shared_ptr<Screen> open(AggregateDepartment::Children children) {
        auto root = gridDepartment(1);
        root->setChildrenList(std::move(children));
        auto screen = std::make_shared<Screen>();
        screen->setServices(ScreenServices().withClasses(ClassRegistry::shared()));
        EXPECT_TRUE(screen->initWithNavigatorSelector("initWithDepartment:query:", {}, {{"department", Value(std::shared_ptr<Object>(root))}}));
        makeWindow()->setRootViewController(screen);
        screen->view()->setFrame(CGRectMake(0, 0, 320, 460));
        screen->viewWillAppear(false);
        window->layoutIfNeeded();
        return screen;
    }
    static AggregateDepartment::Children departments(int count) {
        AggregateDepartment::Children list;
        for (int i = 0; i < count; ++i) list.push_back(gridDepartment(uint32_t(10 + i)));
        return list;
    }
    static size_t shelves(DepartmentGridController& screen) {
        size_t count = 0;
        for (const auto& child : screen.containerView()->childViews())
            if (std::dynamic_pointer_cast<ShelfImageView>(child)) ++count;
        return count;
    }
};

}  // namespace

TEST_F(DepartmentGridTest, SevenDepartmentsIn320PointsMakeThreeColumnsWithGapsOfFive) {
    configureGrid();
    auto screen = open(departments(7));
    ASSERT_EQ(screen->tiles().size(), 7u);
    EXPECT_EQ(screen->containerView()->columns(), 3);
    EXPECT_DOUBLE_EQ(screen->containerView()->gap(), 5);
    // Tile i at column i % 3 and row i / 3: x = ceil(100 c + 5 (c + 1)), y = ceil(120 r + 5 (r + 1)).
    const CGRect expected[] = {CGRectMake(5, 5, 100, 120), CGRectMake(110, 5, 100, 120), CGRectMake(215, 5, 100, 120),
                               CGRectMake(5, 130, 100, 120), CGRectMake(5, 255, 100, 120)};
    const size_t index[] = {0, 1, 2, 3, 6};
    auto tiles = screen->tiles();
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(tiles[index[i]]->tag(), long(index[i]));
        EXPECT_EQ(tiles[index[i]]->frame(), expected[i]) << index[i];
    }
    // The image view is the tile's top square.
    EXPECT_EQ(screen->tiles()[0]->imageView()->frame(), CGRectMake(0, 0, 100, 100));
}

TEST_F(DepartmentGridTest, EachKindGetsItsTileByNameAndADepartmentTeaserNone) {
    configureGrid();
    auto teaser = AggregateTeaser::make(std::make_shared<RTeaser>("Sale", 0));
    auto departmentTeaser = AggregateDepartmentTeaser::make(std::make_shared<RDepartmentTeaser>("Garden", 0, 12));
    auto screen = open({teaser, gridDepartment(10), departmentTeaser, AggregateArticle::make(20), gridDepartment(11)});
    std::vector<std::string> kinds;
    for (auto& tile : screen->tiles()) kinds.push_back(tile->className());
    // The customer's department tile takes the plain one's place; the order of the others is kept, also after
    // the second appearance (the window's and the test's): the department teaser takes no other object's tile.
    EXPECT_EQ(screen->tilesMade(), 4u);
    EXPECT_EQ(kinds, (std::vector<std::string>{"TeaserGridView", "CustomDepartmentGridView", "ArticleGridView",
                                               "CustomDepartmentGridView"}));
}

TEST_F(DepartmentGridTest, ASecondAppearanceReusesEveryTileAndKeepsTheShelves) {
    configureGrid(R"(<string name="shelfImage" value="shelf.png"/><float name="shelfOffset" value="7"/>)");
    auto screen = open(departments(7));
    EXPECT_EQ(screen->tilesMade(), 7u);
    EXPECT_EQ(shelves(*screen), 3u);  // rows 0, 1 and 2
    auto before = screen->tiles();
    screen->viewWillAppear(false);
    window->layoutIfNeeded();
    EXPECT_EQ(screen->tilesMade(), 7u);
    EXPECT_EQ(screen->tiles(), before);
    EXPECT_EQ(shelves(*screen), 3u);
    // Without a shelf image no shelf exists.
    configureGrid();
    EXPECT_EQ(shelves(*open(departments(7))), 0u);
}

TEST_F(DepartmentGridTest, APhoneShelfIsAsWideAsTheScreensLongSideAlsoUpright) {
    configureGrid(R"(<string name="shelfImage" value="shelf.png"/>)");
    auto shelf = ShelfImageView::shelf();
    ASSERT_TRUE(shelf);
    EXPECT_EQ(shelf->frame().size, (CGSize{480, 53}));  // the test phone is 320 x 480
    useTablet();
    EXPECT_EQ(ShelfImageView::shelf()->frame().size, (CGSize{768, 100}));
}

TEST_F(DepartmentGridTest, TheCaptionNamesTheDepartmentAndTheIconArgumentsFollowTheScale) {
    configureGrid();
    auto screen = open(departments(1));
    auto tile = std::dynamic_pointer_cast<CustomDepartmentGridView>(screen->tiles().front());
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->label()->text(), "Dept 10");
    EXPECT_EQ(tile->accessibilityLabel(), "Dept 10");  // what the tile opens, for a reader and the driver
    EXPECT_EQ(tile->label()->frame(), CGRectMake(0, 90, 100, 30));  // along the bottom edge of the sized tile
    EXPECT_EQ(AsyncGridView::largeIconArgs(), (ZDRIdentArgs{{"x", "100"}, {"y", "80"}}));  // points times 2
    // Without them: the configuration error, and tiles that show no picture instead of an ended application.
    useConfigBody("");
    EXPECT_THROW(AsyncGridView::largeIconArgs(), platform::Exception);
    EXPECT_EQ(open(departments(2))->tiles().size(), 2u);
}

TEST_F(DepartmentGridTest, ACaptionTooNarrowForTheNameBreaksItAtItsSoftHyphen) {
    // Bold 11 points under the fixed metric: 6.6 points a character, so 15 fit the caption's 100 points.
    platform::ScopedFixedTextMetric metric;
    configureGrid();
    auto wrappedLines = [](const UILabel& label) {
        std::vector<std::string> lines;
        for (const auto& line : TextLayout::make(label.text(), *label.font(), CGSizeMake(label.bounds().size.width, 0),
                                                 NSLineBreakMode::WordWrap).lines)
            lines.push_back(line.text);
        return lines;
    };
    const struct {
        const char* stored;
        const char* shown;
        std::vector<std::string> lines;
    } cases[] = {
        {"Elektro\u00adwerkzeuge", "Elektro- werkzeuge", {"Elektro-", "werkzeuge"}},
        {"\u00c9lectro\u00adportatif", "\u00c9lectroportatif", {"\u00c9lectroportatif"}},  // fits: whole
        {"Hand- und Messwerkzeuge", "Hand- und Messwerkzeuge", {"Hand- und", "Messwerkzeuge"}},
    };
    for (const auto& c : cases) {
        auto department = AggregateDepartment::makeWithDepartmentId(10, std::make_shared<RDepartment>(c.stored, std::vector<uint32_t>{}));
        auto screen = open({department});
        auto tile = std::dynamic_pointer_cast<CustomDepartmentGridView>(screen->tiles().front());
        ASSERT_TRUE(tile) << c.stored;
        EXPECT_EQ(tile->label()->text(), c.shown);
        EXPECT_EQ(wrappedLines(*tile->label()), c.lines) << c.stored;
    }
}

TEST_F(DepartmentGridTest, TheTabletGridHandsTheShellItsDepartmentTiles) {
    configureGrid();
    auto teaser = AggregateTeaser::make(std::make_shared<RTeaser>("Sale", 0));
    auto screen = open<DepartmentGridControllerIPad>({teaser, gridDepartment(10), gridDepartment(11)});
    EXPECT_TRUE(screen->preventHierarchyRebuild());
    EXPECT_EQ(screen->id(), 1u);
    auto first = std::dynamic_pointer_cast<DepartmentGridView>(screen->departmentViewForIndex(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->aggregateDepartment()->ident()->identifier(), "10");  // the teaser's tile is not counted
    EXPECT_TRUE(screen->departmentViewForIndex(1));
    EXPECT_FALSE(screen->departmentViewForIndex(2));
}

// Both catalogue screens draw their tab icon by one rule: a PDF at 35 by 35 points, another name a bundle image,
// the default only when no name is configured.
TEST_F(DepartmentGridTest, TheGridAndTheTableDrawTheirTabIconByTheSameRule) {
    Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
    auto grid = std::make_shared<DepartmentGridController>();
    auto table = std::make_shared<DepartmentTableController>();
    useConfigBody("");
    for (const auto& icon : {grid->tabIcon(), table->tabIcon()}) {
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->size(), (CGSize{35, 35}));  // "tabbar_shop.pdf"
    }
    useConfigBody(R"(<string name="catalogTabIcon" value="shop.png"/>)");
    for (const auto& icon : {grid->tabIcon(), table->tabIcon()}) {
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->size(), UIImage::imageNamed("shop.png")->size());
    }
    // A name set empty is a name, as for the catalogue tab itself: no icon, not the default one.
    useConfigBody(R"(<string name="catalogTabIcon" value=""/>)");
    EXPECT_EQ(grid->iconImageName(), "");
    EXPECT_EQ(table->iconImageName(), "");
    EXPECT_FALSE(grid->tabIcon());
    EXPECT_FALSE(table->tabIcon());
    Bundle::setMainBundlePath("");
}
