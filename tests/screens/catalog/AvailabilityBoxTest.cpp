/*
 * Checks the tablet's availability box: its border, press state and layout, the total stock it
 * shows, and the popover with one row per warehouse that a tap opens. An article carries the stock
 * record; the box shows the total and hands the same article to the popover's list, which takes
 * the warehouse names from the shop set in RecordContext. Records may arrive on another thread, so
 * a test joins that thread and runs the main loop before it reads a label. Drawing is checked
 * without pixels, by comparing the calls that drawRect makes on a RecordingContext.
 */
#include <gtest/gtest.h>
#include <thread>
#include "../ScreensTestSupport.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "model/RShop.h"
#include "model/RecordContext.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "screens/catalog/ArticleAvailabilityOverviewCell.h"
#include "screens/catalog/ArticleAvailabilityViewControllerIPad.h"
#include "screens/catalog/ArticleDetailSeparatorBackground.h"
#include "screens/catalog/AsyncViewCell.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/WarehouseStockCellIPad.h"

namespace {

using namespace platform;

using screenstest::FakeStock;

// The box's records keep their stock in delivery state 7.
constexpr uint32_t kBoxState = 7;

// Names count from 1 while rows and the preferred warehouse count from 0, so row 2 is "Store 3".
std::shared_ptr<RShop> boxShop(size_t warehouses) {
    std::vector<RWarehouse> list;
    for (size_t i = 0; i < warehouses; ++i) list.emplace_back(ZDRData(), "Store " + std::to_string(i + 1));
    return std::make_shared<RShop>(std::vector<RCurrency>{}, std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                   std::move(list));
}

std::shared_ptr<AggregateArticle> boxArticle(RecordPtr<RStock> stock) {
    RArticle::Fields fields;
    fields.name = "Cordless Drill 18 V";
    return AggregateArticle::make(42, std::make_shared<const RArticle>(fields), std::move(stock));
}

// What a view draws, as the recording's lines.
std::vector<std::string> drawingOf(UIView& view) {
    RecordingContext recording;
    // drawRect draws into the current context, so the recording is pushed for the call. It must be
    // popped before it goes out of scope, or the stack would keep a pointer to a dead local.
    UIGraphicsPushContext(&recording);
    view.drawRect(view.bounds());
    UIGraphicsPopContext();
    return recording.descriptions();
}

// The expected line is made by recording the same setFillColor call, so the test does not depend
// on how a colour is written out. A match shows that the fill colour was set at some point, not
// which area it covered.
bool drawsFill(UIView& view, const UIColorPtr& color) {
    RecordingContext expected;
    expected.setFillColor(color);
    auto lines = drawingOf(view);
    return std::find(lines.begin(), lines.end(), expected.descriptions().front()) != lines.end();
}

class AvailabilityBoxTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        useTablet();
        useShop(4);
    }
    // The shop source holds this fixture, so it has to be cleared before the fixture is destroyed.
    void TearDown() override {
        RecordContext::setShopSource(nullptr);
        RecordContext::setWarehouseChoiceSource(nullptr);
        ScreensTest::TearDown();
    }
    void useShop(size_t warehouses) {
        shop = boxShop(warehouses);
        RecordContext::setShopSource([this] { return std::shared_ptr<const RShop>(shop); });
    }
    std::shared_ptr<RShop> shop;
};

TEST_F(AvailabilityBoxTest, BorderMaskDecidesWhichSidesAreFramed) {
    const CGRect bounds = CGRectMake(0, 0, 100, 40);
    // Bit 1 is the top, 2 the bottom, 4 and 8 the two sides. A stroke is centred on the
    // rectangle's edge, so with a width of 2 a wanted side lies 1 point inside the bounds and an
    // unwanted one 1 point outside. For 13 the bottom edge falls at 1 + 40 = 41 and its stroke
    // covers 40 to 42, just below the box.
    struct Case {
        int32_t borders;
        CGRect rect;
    } cases[] = {
        {15, CGRectMake(1, 1, 98, 38)},   // a full frame, every stroke inside the box
        {14, CGRectMake(1, -1, 98, 40)},  // no line at the top: its stroke lies above the box
        {13, CGRectMake(1, 1, 98, 40)},   // no bottom line
        {3, CGRectMake(-1, 1, 102, 38)},  // top and bottom only
        {0, CGRectMake(-1, -1, 102, 42)},
    };
    for (const auto& c : cases) {
        CGRect r = AsyncViewCell::borderRectFor(bounds, c.borders, 2);
        EXPECT_EQ(r, c.rect) << c.borders;
    }
    // The box keeps its rectangle when it is resized.
    useConfigBody(R"(<catalog><float name="articleDetailBorderWidth" value="2"/></catalog>)");
    // The box starts at another size, so the rectangle expected below shows that the border
    // follows setFrame.
    auto box = std::make_shared<AsyncViewCell>(CGRectMake(0, 0, 50, 20));
    box->setBorders(15);
    box->setFrame(bounds);
    EXPECT_EQ(box->borderRect(), CGRectMake(1, 1, 98, 38));
}

TEST_F(AvailabilityBoxTest, PressShowsTheHighlightUntilTheFingerLiftsOrTheBoxIsTurnedOff) {
    useConfigBody(R"(<catalog><color name="articleDetailBackground" red="255" green="255" blue="255"/>
        <color name="selectedCellBackground" red="0" green="0" blue="255"/></catalog>)");
    auto normal = UIColor::colorWithRed(1, 1, 1), pressed = UIColor::colorWithRed(0, 0, 1);
    auto screen = std::make_shared<UIViewController>();
    makeWindow()->setRootViewController(screen);
    auto box = std::make_shared<AsyncViewCell>(CGRectMake(20, 100, 200, 44));
    screen->view()->addSubview(box);
    EXPECT_TRUE(drawsFill(*box, normal));

    auto touch = window->touchDown(CGPointMake(60, 120));
    advance(0.01);  // the press has no delay, it begins on the next turn
    EXPECT_EQ(box->state(), 1u);
    EXPECT_TRUE(drawsFill(*box, pressed));
    window->touchUp(touch);
    EXPECT_EQ(box->state(), 0u);

    touch = window->touchDown(CGPointMake(60, 120));
    advance(0.01);
    ASSERT_EQ(box->state(), 1u);
    // The box is turned off with the finger still down: the highlight has to go at once, and the
    // touch that ends later must leave the state at 0.
    box->setIsUserInteractionEnabled(false);
    EXPECT_EQ(box->state(), 0u);
    EXPECT_TRUE(drawsFill(*box, normal));
    window->touchUp(touch);
    EXPECT_EQ(box->state(), 0u);
}

TEST_F(AvailabilityBoxTest, AccessoryTakesThirtyPointsAtTheRight) {
    // The box is in no window, so layout is run by hand. The accessory's strip takes 30 of the 300
    // points; its 20 point view sits 5 points into the strip, at 275, and is centred in the
    // height: (50 - 20) / 2 = 15. When it is hidden, the content gets the strip back.
    auto box = std::make_shared<AsyncViewCell>(CGRectMake(0, 0, 300, 50));
    box->layoutSubviews();
    EXPECT_EQ(box->accessoryView()->frame(), CGRectMake(275, 15, 20, 20));
    EXPECT_FALSE(box->accessoryView()->isHidden());
    EXPECT_EQ(box->contentView()->frame().size.width, 270);
    box->setShowAccessoryView(false);
    box->layoutSubviews();
    EXPECT_TRUE(box->accessoryView()->isHidden());
    EXPECT_EQ(box->contentView()->frame().size.width, 300);
}

TEST_F(AvailabilityBoxTest, TotalStockTextAndColour) {
    struct Case {
        int16_t total;
        const char* text;
        const char* colorKey;
    } cases[] = {
        {0, "0", "deliveryColor_3"},
        {12, "12", "deliveryColor_0"},
        {-2, "-2", "deliveryColor_0"},
        {32767, "Yes", "deliveryColor_0"},
        {32766, "not available", "deliveryColor_3"},
    };
    for (const auto& c : cases) {
        // The warehouse figure is 1 in each case, so the text can only come from the total. 0 and
        // the marker 32766 take deliveryColor_3; a negative total keeps deliveryColor_0, as 12 and
        // 32767 do.
        auto figure = ArticleAvailabilityOverviewCell::stockFigure(FakeStock({1}, {}, kBoxState, c.total));
        EXPECT_EQ(figure.text, c.text) << c.total;
        EXPECT_EQ(figure.colorKey, c.colorKey) << c.total;
    }
}

TEST_F(AvailabilityBoxTest, BoxShowsTheStockOnceItArrivesEvenFromAnotherThread) {
    useConfigBody(R"(<color name="deliveryColor_3" red="200" green="0" blue="0"/>)");
    auto box = std::make_shared<ArticleAvailabilityOverviewCell>(CGRectMake(0, 0, 300, 44));
    auto article = AggregateArticle::make(42);
    box->setAggObject(article);
    turn();
    EXPECT_EQ(box->stockLabel()->text(), "");  // no record yet
    EXPECT_EQ(box->availabilityViewController()->article(), article);
    EXPECT_EQ(box->warehouseLabel()->text(), "Availability") << "names the figure, never claims it";

    RecordPtr<RStock> stock = std::make_shared<FakeStock>(std::vector<int16_t>{0}, std::vector<int16_t>{}, kBoxState, 0);
    // The record is put on the article before the box is told, so the article and the argument
    // agree whichever of them the box reads.
    article->setStock(stock, 42, false);
    // The main loop is not running while the store's thread calls: a waiting call would never return.
    std::thread store([&] { box->updatedStock(stock, *article); });
    store.join();
    turn();
    EXPECT_EQ(box->stockLabel()->text(), "0");
    EXPECT_TRUE(box->stockLabel()->textColor()->isEqual(*UIColor::colorWithRed(200 / 255.0, 0, 0)));

    box->layoutSubviews();
    // The labels share what a margin of 10 at each end leaves: (300 - 20) / 2 = 140, so the second
    // runs from 150 to 290.
    EXPECT_EQ(box->warehouseLabel()->frame(), CGRectMake(10, 0, 140, 44));
    EXPECT_EQ(box->stockLabel()->frame(), CGRectMake(150, 0, 140, 44));
}

TEST_F(AvailabilityBoxTest, TapOpensThePopoverSizedToTheWarehouses) {
    // Four warehouses, two with a quantity on order.
    RecordContext::setWarehouseChoiceSource([] { return RecordContext::WarehouseChoice{{}, {}, 2}; });
    // The total 8 is 5 + 0 + 1 + 2. Stores 1 and 2 have something on order and take two lines
    // each, stores 3 and 4 one, which gives the two parts of the expected height.
    RecordPtr<RStock> stock = std::make_shared<FakeStock>(std::vector<int16_t>{5, 0, 1, 2}, std::vector<int16_t>{3, 4, 0, 0}, kBoxState, 8);
    auto article = boxArticle(stock);
    auto screen = std::make_shared<UIViewController>();
    makeWindow()->setRootViewController(screen);
    auto box = std::make_shared<ArticleAvailabilityOverviewCell>(CGRectMake(40, 300, 300, 44));
    screen->view()->addSubview(box);
    box->setAggObject(article);
    turn();
    EXPECT_EQ(box->stockLabel()->text(), "8");

    window->tap(CGPointMake(100, 320));
    advance(1);
    ASSERT_TRUE(box->popover()->isPopoverVisible());
    double line = WarehouseStockCellIPad::classFont()->lineHeight();
    CGSize size = box->popover()->popoverContentSize();
    EXPECT_EQ(size.width, 320);
    EXPECT_EQ(size.height, 2 * (line + 20) + 2 * (2 * line + 25));

    auto list = box->availabilityViewController();
    auto& table = *list->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 4);
    auto third = std::dynamic_pointer_cast<WarehouseStockCellIPad>(list->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(2, 0)));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->warehouseLabel()->text(), "Store 3 \u2605");
    EXPECT_FALSE(third->isUserInteractionEnabled());
    // Every row but the last has the separator; the rows are clear over the themed background, never yellow.
    EXPECT_TRUE(std::dynamic_pointer_cast<ArticleDetailSeparatorBackground>(third->backgroundView()));
    EXPECT_TRUE(third->backgroundColor()->isEqual(*UIColor::clearColor()));
    auto last = list->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(3, 0));
    EXPECT_FALSE(std::dynamic_pointer_cast<ArticleDetailSeparatorBackground>(last->backgroundView()));
    // Closed without animation so that it is gone before the next tap; otherwise the last check
    // could find this popover still open.
    box->popover()->dismissPopoverAnimated(false);

    // A box that is turned off opens nothing.
    box->setIsUserInteractionEnabled(false);
    window->tap(CGPointMake(100, 320));
    advance(1);
    EXPECT_FALSE(box->popover()->isPopoverVisible());
}

TEST_F(AvailabilityBoxTest, WarehouseBeyondTheRecordShowsItsNameOnOneLine) {
    // The record has one figure for four warehouses. Row 1 lies past its end and has to count as
    // nothing on order, while row 0 has 3 on order and takes two lines.
    RecordPtr<RStock> stock = std::make_shared<FakeStock>(std::vector<int16_t>{5}, std::vector<int16_t>{3}, kBoxState, 5);
    auto list = std::make_shared<ArticleAvailabilityViewControllerIPad>();
    list->setArticle(boxArticle(stock));
    list->view();
    auto& table = *list->tableView();
    table.setFrame(CGRectMake(0, 0, 320, 400));
    auto beyond = std::dynamic_pointer_cast<WarehouseStockCellIPad>(list->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->warehouseLabel()->text(), "Store 2");
    EXPECT_EQ(beyond->stockLabel()->text(), "");
    double line = WarehouseStockCellIPad::classFont()->lineHeight();
    EXPECT_EQ(list->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0)), line + 20);
    EXPECT_EQ(list->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)), 2 * line + 25);
}

// The list shown before the article's stock is read, then a sync that changes it: the rows and the popover's
// height follow each record as it comes, not only when the list is opened again.
TEST_F(AvailabilityBoxTest, TheListFollowsTheStockWhileItShows) {
    RArticle::Fields fields;
    fields.name = "Cordless Drill 18 V";
    auto article = AggregateArticle::makeAwaitingRecords(42);
    // The article's own record is there from the start and only the stock is missing, so the rows
    // can show warehouses with empty stock texts before the first arrival.
    article->setArticle(std::make_shared<const RArticle>(fields), 42, false);
    auto list = std::make_shared<ArticleAvailabilityViewControllerIPad>();
    list->setArticle(article);
    auto navigation = UINavigationController::withRoot(list);
    makeWindow()->setRootViewController(navigation);
    advance(1);
    auto& table = *list->tableView();
    auto stockShown = [&](long row) {
        // Layout comes first so that a pending reload reaches the cells. The table returns a cell
        // only for a row on show, and "(no row)" keeps a missing cell apart from an empty text.
        table.layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<WarehouseStockCellIPad>(table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
        return cell ? cell->stockLabel()->text() : std::string("(no row)");
    };
    ASSERT_EQ(stockShown(0), "");
    const double line = WarehouseStockCellIPad::classFont()->lineHeight();
    // Both records have two figures for four warehouses, and the two beyond them count one line
    // each. In the second record Store 1 has 3 on order, which gives one tall row and three plain
    // ones.
    struct Arrival {
        std::vector<int16_t> inStock, ordered;
        double height;  // of the popover: a warehouse with an order takes two lines
    } arrivals[] = {
        {{5, 2}, {0, 0}, 4 * (line + 20)},
        {{1, 0}, {3, 0}, (2 * line + 25) + 3 * (line + 20)},
    };
    for (const auto& arrival : arrivals) {
        RecordPtr<RStock> stock = std::make_shared<FakeStock>(arrival.inStock, arrival.ordered, kBoxState, 5);
        // The record goes to the article alone, so the list has to hear of it from there. The
        // thread borrows the loop's stock and is joined before that goes out of scope.
        std::thread store([&] { article->setStock(stock, 42, false); });
        store.join();
        advance(1);
        const std::string first = stockShown(0);
        // Only the figure is looked for, as the text may hold words beside it. The first figures
        // differ, 5 and then 1, so a row left over from the first record fails.
        EXPECT_NE(first.find(std::to_string(arrival.inStock[0])), std::string::npos) << first;
        EXPECT_EQ(list->contentSizeForViewInPopover().height, arrival.height) << first;
    }
}

TEST_F(AvailabilityBoxTest, SeparatorIsALineOrTheConfiguredImage) {
    ArticleDetailSeparatorBackground line(CGRectMake(0, 0, 200, 50));
    EXPECT_TRUE(line.lineColor()->isEqual(*UIColor::darkGrayColor()));
    auto drawn = drawingOf(line);
    // The line keeps 20 points clear at each end and lies 1 point above the bottom: 200 - 20 = 180
    // and 50 - 1 = 49.
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "moveToPoint(20,49)"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "addLineToPoint(180,49)"), drawn.end());

    useConfigBody(R"(<catalog><string name="separatorImage" value="toolbarDivider.png"/></catalog>)");
    ArticleDetailSeparatorBackground pictured(CGRectMake(0, 0, 200, 50));
    ASSERT_TRUE(pictured.separatorImage());
    // Run at once and returned by value, so the operations outlive the local recording.
    auto ops = [&] {
        RecordingContext recording;
        UIGraphicsPushContext(&recording);
        pictured.drawRect(pictured.bounds());
        UIGraphicsPopContext();
        return recording.ops();
    }();
    // A single operation means that the image replaces the line instead of joining it. It fills
    // the same strip: 200 - 2 * 20 = 160 wide and 1 high, at (20, 49).
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].name, "drawImage");
    EXPECT_EQ(ops[0].numbers, (std::vector<double>{20, 49, 160, 1}));
}

}  // namespace
