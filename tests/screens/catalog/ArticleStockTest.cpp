/*
 * Checks how stock figures turn into texts, colours, row heights and table rows. The figures come
 * from a FakeStock record, the warehouse and delivery state names from an RShop that the fixture
 * hands out through RecordContext; a warehouse and its figure are matched by position. The text
 * functions are tested on their own, then cells built on them, then the whole stock screen in a
 * window. An update sent from another thread shows only after turn() has run the main loop.
 */
#include <gtest/gtest.h>
#include <thread>
#include "../ScreensTestSupport.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "model/RShop.h"
#include "model/RecordContext.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UITableView.h"
#include "screens/catalog/ArticleAvailabilityCell.h"
#include "screens/catalog/ArticleStockViewController.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/WarehouseStockCell.h"
#include "screens/catalog/WarehouseStockCellIPad.h"
#include "screens/common/ArticleDetailLook.h"

namespace {

using platform::NSIndexPath;

// States 7 and 9 are the only ones this shop knows, so a test can use another number, such as 99,
// for an unknown state. Warehouses keep the order of the names, which ties the first name to a
// record's first figure.
std::shared_ptr<RShop> shopWithWarehouses(std::vector<std::string> names) {
    std::vector<RWarehouse> warehouses;
    for (auto& name : names) warehouses.emplace_back(ZDRData(), name);
    std::vector<RDeliveryState> states{{std::nullopt, std::string("In stock"), 7, 0},
                                       {std::nullopt, std::string("Later"), 9, 3}};
    return std::make_shared<RShop>(std::vector<RCurrency>{}, std::move(states), std::vector<uint32_t>{},
                                   std::move(warehouses));
}

class ArticleStockTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        useShop({"Zurich", "Bern", "Basel"});
    }
    // The sources belong to RecordContext and would outlive the test. The shop source holds this,
    // so it must be cleared before the fixture is destroyed; clearing the warehouse choice keeps
    // one test's star out of the next.
    void TearDown() override {
        RecordContext::setShopSource(nullptr);
        RecordContext::setWarehouseChoiceSource(nullptr);
        ScreensTest::TearDown();
    }
    void useShop(std::vector<std::string> names) {
        shop = shopWithWarehouses(std::move(names));
        RecordContext::setShopSource([this] { return std::shared_ptr<const RShop>(shop); });
    }
    std::shared_ptr<RShop> shop;
};

TEST_F(ArticleStockTest, StockAndOrderedTextsForEachMarker) {
    // 32766 and 32767 are markers with texts of their own and put nothing on order. A negative
    // figure arrives as its 16 bits in an unsigned value: -3 is passed as 65533 and has to be read
    // back as signed. The zero flag is set for 0, for negative figures and for 32766, but not for
    // 32767.
    struct Case {
        uint32_t value;
        const char* stock;
        bool zero;
        const char* ordered;
    } cases[] = {
        {32766, "not available", true, ""},
        {32767, "always available", false, ""},
        {0, "0 in stock", true, ""},
        {12, "12 in stock", false, "12 on order"},
        {uint32_t(uint16_t(int16_t(-3))), "-3 in stock", true, "-3 on order"},
    };
    for (const auto& c : cases) {
        auto text = WarehouseStockCell::stockText(c.value);
        EXPECT_EQ(text.text, c.stock) << c.value;
        EXPECT_EQ(text.zero, c.zero) << c.value;
        EXPECT_EQ(WarehouseStockCell::orderedText(c.value), c.ordered) << c.value;
    }
    WarehouseStockCell cell(platform::UITableViewCellStyle::Value1, "Stock");
    cell.setWarehouseName("Bern", true);
    EXPECT_EQ(cell.warehouseLabel()->text(), "Bern \u2605");
    // One cell takes both counts in turn, as a reused row would: after 0 has set the zero colour,
    // 32767 has to bring the default colour back.
    cell.setStockCount(0);
    EXPECT_TRUE(cell.stockLabel()->textColor()->isEqual(*cell.zeroStockTextColor()));
    cell.setStockCount(32767);
    EXPECT_TRUE(cell.stockLabel()->textColor()->isEqual(*cell.defaultStockTextColor()));
}

TEST_F(ArticleStockTest, TabletRowIsOneLineHighUnlessSomethingIsOnOrder) {
    // With a line height of 18, a plain row would be 38 high and one with an order 2 * 18 + 25 =
    // 61. 0 and both markers give no order text, so they keep the single line.
    double line = WarehouseStockCellIPad::classFont()->lineHeight();
    for (uint32_t ordered : {0u, 32766u, 32767u}) EXPECT_EQ(WarehouseStockCellIPad::heightForOrderCount(ordered), line + 20);
    EXPECT_EQ(WarehouseStockCellIPad::heightForOrderCount(4), 2 * line + 25);
}

TEST_F(ArticleStockTest, AvailabilityTextByWarehousesAndFigure) {
    // The number of figures in the record decides the form, not the shop's three warehouses. {4,
    // 0, 9} shows only the state's name and sets the disclosure; {12} puts its figure before the
    // name. State 99 is not in the shop, so {5} leaves just "5".
    struct Case {
        const char* name;
        std::vector<int16_t> stock;
        uint32_t state;
        const char* text;
        bool disclosure;
    } cases[] = {
        {"three warehouses", {4, 0, 9}, 7, "In stock", true},
        {"one warehouse with 12", {12}, 7, "12 In stock", false},
        {"one warehouse with none", {0}, 7, "In stock", false},
        // Oversold: no quantity is there to show beside the state's name.
        {"one warehouse oversold", {-3}, 7, "In stock", false},
        // Markers show as their texts, never as the number they are stored as.
        {"one warehouse always available", {32767}, 7, "always available In stock", false},
        {"one warehouse without figure", {32766}, 9, "not available Later", false},
        {"unknown delivery state", {5}, 99, "5", false},
    };
    for (const auto& c : cases) {
        screenstest::FakeStock stock(c.stock, {}, c.state);
        auto shown = ArticleAvailabilityCell::availability(c.state, &stock, shop.get(), 0);
        EXPECT_EQ(shown.text, c.text) << c.name;
        EXPECT_EQ(shown.disclosure, c.disclosure) << c.name;
    }
    // Without a stock record the shop still gives the state's name and colour. Colour number 0 is
    // a real value, so "no colour" for state 99 has to be an empty optional.
    auto noStock = ArticleAvailabilityCell::availability(7, nullptr, shop.get(), 0);
    EXPECT_EQ(noStock.text, "In stock");
    EXPECT_EQ(noStock.colorNumber, std::optional<uint8_t>(0));
    EXPECT_FALSE(ArticleAvailabilityCell::availability(99, nullptr, shop.get(), 0).colorNumber);
}

TEST_F(ArticleStockTest, TheAvailabilityRowsNameIsNeverCutWhileTheStatusHasRoom) {
    auto cell = std::make_shared<ArticleAvailabilityCell>(platform::UITableViewCellStyle::Default, "");
    cell->setFrame(platform::CGRectMake(0, 0, 220, 44));
    cell->nameLabel()->setText("Verfügbarkeit");
    cell->statusLabel()->setText("in stock");
    cell->layoutSubviews();
    auto name = cell->nameLabel();
    // Measured with the label's own font, so the check holds whatever metrics are in use.
    double needed = platform::sizeWithFont(name->text(), name->font()).width;
    EXPECT_GE(name->frame().size.width, needed) << "the name's whole word fits";
    EXPECT_GE(cell->statusLabel()->frame().origin.x, platform::CGRectGetMaxX(name->frame()));
    EXPECT_LE(platform::CGRectGetMaxX(cell->statusLabel()->frame()), 220);
}

TEST_F(ArticleStockTest, StockUpdateFromAnotherThreadDoesNotWaitForTheMainThread) {
    auto cell = std::make_shared<ArticleAvailabilityCell>(platform::UITableViewCellStyle::Default, "");
    auto article = AggregateArticle::make(42);
    RecordPtr<RStock> stock = std::make_shared<screenstest::FakeStock>(std::vector<int16_t>{3}, std::vector<int16_t>{}, 7);
    // The main loop is not running while the other thread calls: a waiting call would never return.
    std::thread store([&] { cell->updatedStock(stock, *article); });
    store.join();
    // Still empty although the call has returned: the cell leaves the label alone on the other
    // thread and fills it when the main loop runs.
    EXPECT_EQ(cell->statusLabel()->text(), "");
    turn();
    EXPECT_EQ(cell->statusLabel()->text(), "3 In stock");
    EXPECT_EQ(cell->deliveryStateId(), 7u);
}

TEST_F(ArticleStockTest, StockScreenListsEveryWarehouseWithThePreferredStarred) {
    // The choice is an index from 0, so 1 is Bern. The record below has two figures for three
    // warehouses, which leaves Basel with its name and empty texts.
    RecordContext::setWarehouseChoiceSource([] { return RecordContext::WarehouseChoice{{}, {}, 1}; });
    RecordPtr<RStock> stock = std::make_shared<screenstest::FakeStock>(std::vector<int16_t>{32767, 0}, std::vector<int16_t>{0, 5}, 7);
    RArticle::Fields fields;
    fields.name = "Cordless Drill 18 V";
    auto article = AggregateArticle::make(42, std::make_shared<const RArticle>(fields), stock);
    auto screen = std::make_shared<ArticleStockViewController>();
    screen->initWithNavigatorURL("catalog/article/detail/stock",
                                 {{"article", platform::Value(std::static_pointer_cast<platform::Object>(article))}});
    ASSERT_EQ(screen->article(), article);
    auto window = makeWindow();
    window->setRootViewController(screen);
    turn();
    EXPECT_EQ(screen->title(), "Availability");
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    struct Row {
        const char* name;
        const char* stock;
        const char* ordered;
    } rows[] = {{"Zurich", "always available", ""}, {"Bern \u2605", "0 in stock", "5 on order"}, {"Basel", "", ""}};
    for (long i = 0; i < 3; ++i) {
        auto cell = std::dynamic_pointer_cast<WarehouseStockCell>(screen->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(i, 0)));
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->warehouseLabel()->text(), rows[i].name);
        EXPECT_EQ(cell->stockLabel()->text(), rows[i].stock);
        EXPECT_EQ(cell->orderedLabel()->text(), rows[i].ordered);
    }
}

}  // namespace
