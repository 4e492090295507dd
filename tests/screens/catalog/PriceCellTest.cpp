#include <gtest/gtest.h>
#include "../ScreensTestSupport.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RecordContext.h"
#include "platform/ClassRegistry.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/CustomPriceViewCell.h"
#include "screens/catalog/PriceViewCell.h"
#include "screens/catalog/PriceViewCellIPad.h"
#include <cmath>
#include <optional>
#include "platform/ui/TextMeasurer.h"

namespace {

using platform::CGRectMake;

class HeightDelegate : public PriceViewCellDelegate {
public:
    void heightDidChange() override { ++calls; }
    int calls = 0;
};

class PriceCellTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        registerCatalogScreens(platform::ClassRegistry::shared());
        CustomPriceViewCell::resetSharedWidth();
        auto shop = std::make_shared<RShop>(std::vector<RCurrency>{RCurrency("CHF", std::nullopt, 1)},
                                            std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                            std::vector<RWarehouse>{});
        RecordContext::setShopSource([shop] { return std::shared_ptr<const RShop>(shop); });
    }
    void TearDown() override {
        RecordContext::setShopSource(nullptr);
        RecordContext::setWarehouseChoiceSource(nullptr);
        ScreensTest::TearDown();
    }
    static std::shared_ptr<AggregateArticle> article(RecordPtr<RPrice> price, uint16_t step = 1) {
        RArticle::Fields fields;
        fields.name = "Cordless Drill 18 V";
        fields.quantityStep = RShortValue(step);
        return AggregateArticle::make(42, std::make_shared<const RArticle>(fields), nullptr, std::move(price));
    }
    template <class Cell = PriceViewCell>
    std::shared_ptr<Cell> cell(RecordPtr<RPrice> price, double width, uint16_t step = 1) {
        auto made = std::make_shared<Cell>(platform::UITableViewCellStyle::Default, "");
        made->setFrame(CGRectMake(0, 0, width, 0));
        made->setArticle(article(std::move(price), step));
        made->setFrame(CGRectMake(0, 0, width, made->cellHeight()));
        made->layoutIfNeeded();
        return made;
    }
    // The columns placed, left to right, as their price texts.
    static std::vector<std::string> placed(const PriceViewCell& cell) {
        std::vector<std::pair<double, std::string>> columns;
        for (int i = 0; i < PriceViewCell::kColumns; ++i)
            if (cell.priceLabel(i)->frame().size.width > 0) columns.emplace_back(cell.priceLabel(i)->frame().origin.x, cell.priceLabel(i)->text());
        std::sort(columns.begin(), columns.end());
        std::vector<std::string> texts;
        for (auto& column : columns) texts.push_back(column.second);
        return texts;
    }
};

TEST_F(PriceCellTest, PriceByTypeWithTheScaleColumnsOfTheSmallestQuantitiesThatFit) {
    auto scale = RPrice::makeScale(0, 2000, {RScalePrice(10, 1800), RScalePrice(50, 1500), RScalePrice(100, 1200)});
    // The fixed metric: the title "Price CHF" is 76.5 wide (77 on whole points), the widest text "2,000.00" 68,
    // so the columns stand at R = W - 78, W - 161, W - 244, and a column is placed while 77 + 7 < R.
    struct Case {
        const char* name;
        RecordPtr<RPrice> price;
        double width;
        uint16_t step;
        int count;
        std::vector<std::string> columns;
    } cases[] = {
        {"plain", std::make_shared<RPrice>(2000), 320, 1, 1, {"2,000.00"}},
        {"promotion", RPrice::makeTyped(1, 0, 2000), 320, 1, 1, {"2,000.00"}},
        {"rebate", RPrice::makeRebate(0, 1500, 2000, std::nullopt), 320, 1, 0, {}},
        // Base price and three steps make four: the fourth is not shown.
        {"scale, step 1, 400 points: three fit", scale, 400, 1, 3, {"2,000.00", "1,800.00", "1,500.00"}},
        // Sold in tens from a first step of 10: the base price never applies and is left out.
        {"scale, step 10: no base price", scale, 400, 10, 3, {"1,800.00", "1,500.00", "1,200.00"}},
        // Sold in fives below a first step of 10: five cost the base price, which heads the steps.
        {"scale, step 5: the base price first", scale, 400, 5, 3, {"2,000.00", "1,800.00", "1,500.00"}},
        // Fewer fit: the largest quantities are left out, never the price from the smallest, which a buyer of a
        // few pays; the first column stands even where none fits beside the title.
        {"scale, 320 points: two fit", scale, 320, 1, 3, {"2,000.00", "1,800.00"}},
        {"scale, 170 points: one fits", scale, 170, 1, 3, {"2,000.00"}},
        {"scale, 160 points: none fits", scale, 160, 1, 3, {"2,000.00"}},
        {"scale, step 10, 320 points", scale, 320, 10, 3, {"1,800.00", "1,500.00"}},
        {"scale without steps, step 5: its base price", RPrice::makeScale(0, 2000, {}), 320, 5, 1, {"2,000.00"}},
    };
    for (const auto& c : cases) {
        auto shown = cell(c.price, c.width, c.step);
        EXPECT_EQ(shown->pricesCount(), c.count) << c.name;
        EXPECT_EQ(placed(*shown), c.columns) << c.name;
    }
    // The base price's limit is the smallest quantity there is to buy: one step.
    auto fives = cell(scale, 400, 5);
    EXPECT_EQ(fives->limitLabel(0)->text(), "from 5");
    EXPECT_EQ(fives->limitLabel(1)->text(), "from 10");
}

// A scale whose columns fit beside the title naming the currency by its code, more of them than beside its name:
// the code is taken, so that no price of the scale is left out for the name's sake ("Price Franc suisse" left the
// phone's third column, the price from 100, out). Where the name leaves as many columns, it stays.
TEST_F(PriceCellTest, AScaleTakesTheCurrencyCodeRatherThanLeaveAPriceOut) {
    auto shop = std::make_shared<RShop>(std::vector<RCurrency>{RCurrency("CHF", std::string("Franc suisse"), 1)},
                                        std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                        std::vector<RWarehouse>{});
    RecordContext::setShopSource([shop] { return std::shared_ptr<const RShop>(shop); });
    auto scale = RPrice::makeScale(0, 2000, {RScalePrice(10, 1800), RScalePrice(50, 1500), RScalePrice(100, 1200)});
    struct Case {
        const char* name;
        RecordPtr<RPrice> price;
        double width;
        const char* title;
        std::vector<std::string> columns;
    } cases[] = {
        {"three fit beside the code", scale, 400, "Price CHF", {"2,000.00", "1,800.00", "1,500.00"}},
        {"two fit beside the code, one beside the name", scale, 320, "Price CHF", {"2,000.00", "1,800.00"}},
        {"as many beside either: the name", scale, 600, "Price Franc suisse", {"2,000.00", "1,800.00", "1,500.00"}},
        {"a single price keeps the name", std::make_shared<RPrice>(2000), 400, "Price Franc suisse", {"2,000.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = cell(c.price, c.width);
        EXPECT_EQ(shown->titleLabel()->text(), c.title);
        EXPECT_EQ(placed(*shown), c.columns);
        EXPECT_EQ(shown->priceFont(), shown->titleLabel()->font());
    }
}

// A title font too large for the row (a shop's 200 points on the phone) drew the amount right-aligned in a column
// wider than the row: cut on the left, "8,999.00" read "999.00", under the title. The amount and the title shrink together
// to the rows' smallest size, then the title names the currency by its code; the amount stays whole, in the row,
// clear of the title.
TEST_F(PriceCellTest, ALargeTitleFontShrinksWithTheAmountAndNeverCutsIt) {
    useConfigBody(R"(<catalog><font name="articleDetailPreviewFontTitle" type="boldSystemFont" size="200"/></catalog>)");
    struct Case {
        const char* name;
        std::optional<std::string> currency;
        RecordPtr<RPrice> price;
        double width;
        const char* title;
    } cases[] = {
        {"code as name, phone", std::nullopt, std::make_shared<RPrice>(8999), 320, "Price CHF"},
        {"long name, phone", std::string("Franc suisse"), std::make_shared<RPrice>(8999), 320, "Price Franc suisse"},
        {"long name, narrow: the code", std::string("Franc suisse"), std::make_shared<RPrice>(8999), 135, "Price CHF"},
        {"rebate", std::string("Franc suisse"), RPrice::makeRebate(0, 8999, 10999, std::nullopt), 320, "Price Franc suisse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shop = std::make_shared<RShop>(std::vector<RCurrency>{RCurrency("CHF", c.currency, 1)},
                                            std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                            std::vector<RWarehouse>{});
        RecordContext::setShopSource([shop] { return std::shared_ptr<const RShop>(shop); });
        auto shown = cell(c.price, c.width);
        EXPECT_EQ(shown->titleLabel()->text(), c.title);
        EXPECT_GE(shown->priceFont()->pointSize(), 11);
        EXPECT_LT(shown->priceFont()->pointSize(), 200);
        const auto title = shown->titleLabel()->frame();
        EXPECT_GE(title.size.width, platform::sizeWithFont(c.title, shown->titleLabel()->font()).width) << "title whole";
        for (const auto& label : {shown->priceLabel(0), shown->rebatePriceLabel(), shown->oldPriceLabel()}) {
            if (label->text().empty()) continue;
            const auto frame = label->frame();
            EXPECT_EQ(label->font(), shown->priceFont());
            EXPECT_GE(frame.size.width, platform::sizeWithFont(label->text(), label->font()).width) << label->text();
            EXPECT_GE(frame.origin.x, title.origin.x + title.size.width) << label->text() << " clear of the title";
            EXPECT_LE(frame.origin.x + frame.size.width, c.width) << label->text();
        }
    }
}

TEST_F(PriceCellTest, ScalePricesGainTheSinglePriceWhenTheArticleComesAfterThePrice) {
    // Whether the single price heads the scale depends on the article's quantity step: a price that came first
    // showed the steps alone, the single price missing, until the screen was opened again.
    auto scale = RPrice::makeScale(0, 2000, {RScalePrice(10, 1800), RScalePrice(50, 1500), RScalePrice(100, 1200)});
    auto aggregate = AggregateArticle::makeAwaitingRecords(42);
    auto shown = std::make_shared<PriceViewCell>(platform::UITableViewCellStyle::Default, "");
    shown->setFrame(CGRectMake(0, 0, 400, 60));
    shown->setArticle(aggregate);
    aggregate->setPrice(scale, 42, false);
    turn();
    shown->layoutIfNeeded();
    EXPECT_EQ(placed(*shown), (std::vector<std::string>{"1,800.00", "1,500.00", "1,200.00"})) << "no article yet";
    RArticle::Fields fields;
    fields.name = "Cordless Drill 18 V";
    fields.quantityStep = RShortValue(1);
    aggregate->setArticle(std::make_shared<const RArticle>(fields), 42, false);
    turn();
    shown->layoutIfNeeded();
    EXPECT_EQ(placed(*shown), (std::vector<std::string>{"2,000.00", "1,800.00", "1,500.00"}));
}

TEST_F(PriceCellTest, SinglePriceIsRightAlignedAndCentredAndItsLimitStillCountsForTheWidth) {
    auto shown = cell(std::make_shared<RPrice>(5), 320);
    EXPECT_EQ(shown->priceLabel(0)->text(), "5.00");
    EXPECT_EQ(shown->limitLabel(0)->text(), "from 1");
    EXPECT_EQ(shown->maxLabelWidth(), 42) << "\"5.00\" is 34 wide, \"from 1\" 42";
    auto frame = shown->priceLabel(0)->frame();
    EXPECT_EQ(frame.origin.x + frame.size.width, 320 - 10);
    EXPECT_NEAR(frame.origin.y + frame.size.height / 2, shown->cellHeight() / 2, 1);
    EXPECT_EQ(shown->limitLabel(0)->frame().size.width, 0);
    EXPECT_EQ(shown->cellHeight(), 21.25 + 17.5 + 10);
}

TEST_F(PriceCellTest, RebateStrikesThroughTheOldPriceAcrossItsWidth) {
    auto shown = cell(RPrice::makeRebate(0, 1500, 2000, std::nullopt), 320);
    EXPECT_EQ(shown->rebatePriceLabel()->text(), "1,500.00");
    EXPECT_EQ(shown->oldPriceLabel()->text(), "2,000.00");
    auto old = shown->oldPriceLabel()->frame(), line = shown->strikeLabel()->frame();
    EXPECT_LT(shown->rebatePriceLabel()->frame().origin.y, old.origin.y);
    EXPECT_EQ(line.size.width, old.size.width);
    EXPECT_EQ(line.size.height, 1);
    EXPECT_GT(line.origin.y, old.origin.y);
    EXPECT_LT(line.origin.y, old.origin.y + old.size.height);
}

TEST_F(PriceCellTest, PricePerWarehouseShowsThePreferredWarehousesPrice) {
    auto perWarehouse = RPrice::makeWarehouse(
        std::make_shared<RPrice>(1000), {std::make_shared<RPrice>(1100), RPrice::makeRebate(0, 900, 1200, std::nullopt)},
        std::nullopt, {});
    auto first = cell(perWarehouse, 320);
    EXPECT_EQ(first->pricesCount(), 1);
    EXPECT_EQ(first->priceLabel(0)->text(), "1,100.00");
    RecordContext::setWarehouseChoiceSource([] { return RecordContext::WarehouseChoice{{}, {}, 1}; });
    auto second = cell(perWarehouse, 320);
    EXPECT_EQ(second->rebatePriceLabel()->text(), "900.00");
    EXPECT_EQ(second->oldPriceLabel()->text(), "1,200.00");
}

TEST_F(PriceCellTest, CustomerRebateCommentGrowsTheRowAndTellsTheScreen) {
    auto delegate = std::make_shared<HeightDelegate>();
    auto made = std::make_shared<CustomPriceViewCell>(platform::UITableViewCellStyle::Default, "");
    made->setPriceViewCellDelegate(delegate);
    made->setFrame(CGRectMake(0, 0, 320, 60));
    double plain = made->cellHeight();
    made->setArticle(article(RPrice::makeRebate(0, 1500, 2000, std::string("Only while stocks last"))));
    EXPECT_GE(delegate->calls, 1);
    EXPECT_EQ(made->commentLabel()->text(), "Only while stocks last");
    // 22 characters of 7 points in 310: one line of 17.5.
    EXPECT_EQ(made->cellHeight(), plain + 17.5 + 5);
    made->setFrame(CGRectMake(0, 0, 320, made->cellHeight()));
    made->layoutIfNeeded();
    EXPECT_EQ(made->commentLabel()->frame().origin.y, std::ceil(21.25 + 17.5 + 10) - 1);
}

TEST_F(PriceCellTest, TabletRowHasAFrameAndNoVatRemark) {
    auto shown = cell<PriceViewCellIPad>(std::make_shared<RPrice>(2000), 400);
    EXPECT_TRUE(shown->frameBackground());
    EXPECT_FALSE(shown->vatLabel()->superview());
    EXPECT_EQ(shown->titleLabel()->frame().origin.x, 10);
}

}  // namespace
