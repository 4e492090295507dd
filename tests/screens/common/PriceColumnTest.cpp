// A row's price column holds the price whole: a long currency name shrinks the text, then gives way to its code,
// and no digit of the amount is ever cut (the Swiss franc's name on the phone's 93.5-point column).
#include <map>
#include "model/RPrice.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/common/CustomArticleCell.h"
#include "screens/common/ListCellNaming.h"

using namespace platform;

namespace {

// The texts drawn, each with its rectangle and point size.
struct DrawnPrice {
    CGRect rect;
    double size;
};
std::map<std::string, DrawnPrice> pricesDrawn(const RecordingContext& recording) {
    std::map<std::string, DrawnPrice> drawn;
    for (const auto& op : recording.ops())
        if (op.name == "drawText")
            drawn[op.text] = {CGRectMake(op.numbers[0], op.numbers[1], op.numbers[2], op.numbers[3]), op.font->pointSize()};
    return drawn;
}

// The fixed test metric: a character advances half the point size, so at 14 points the phone's column holds 13
// characters and at 11 points 17.
TEST(PriceColumnFitting, TheNameShrinksThenGivesWayToItsCodeNeverTheAmount) {
    ScopedFixedTextMetric metric;
    struct Case {
        const char* text;
        const char* currency;
        const char* code;
        const char* shown;
        double size;
    } const cases[] = {
        {"Euro 18,99", "Euro", "EUR", "Euro 18,99", 14},
        {"Euro 1.079,88", "Euro", "EUR", "Euro 1.079,88", 14},
        {"Franc suisse 1,23", "Franc suisse", "CHF", "Franc suisse 1,23", 11},  // fits at the smallest size
        {"Franc suisse 24,99", "Franc suisse", "CHF", "CHF 24,99", 14},
        {"Franc suisse 1.079,88", "Franc suisse", "CHF", "CHF 1.079,88", 14},
        // Too long even with the code: the smallest size, drawn whole past the column's edge.
        {"Franc suisse 1.234.567.890,12", "Franc suisse", "CHF", "CHF 1.234.567.890,12", 11},
        // A currency shown by its code already, or none known: the words stay.
        {"USD 1.234.567.890,12", "USD", "USD", "USD 1.234.567.890,12", 11},
        {"Franc suisse 24,99", "Franc suisse", "", "Franc suisse 24,99", 11},
        // Another text than "<name> <amount>" (a scale step) is never rewritten.
        {"+5 Franc suisse 24,99", "Franc suisse", "CHF", "+5 Franc suisse 24,99", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto fitted = cellprices::fitPrice(c.text, c.currency, c.code, UIFont::systemFontOfSize(14), 93.5);
        EXPECT_EQ(fitted.text, c.shown);
        EXPECT_EQ(fitted.font->pointSize(), c.size);
        RecordingContext recording;
        const double wide = cellprices::drawPrice(recording, fitted, 154.5, 44, 93.5, celldrawing::black());
        auto drawn = pricesDrawn(recording);
        ASSERT_EQ(drawn.count(c.shown), 1u);
        const CGRect rect = drawn[c.shown].rect;
        EXPECT_EQ(CGRectGetMaxX(rect), 248) << "right-aligned to the column";
        EXPECT_GE(rect.size.width, wide) << "no digit cut";
        EXPECT_EQ(rect.size.width, std::max(93.5, wide));
    }
}

class PriceColumnTest : public screenstest::DemoCatalogueFixture {};

// The rows draw their prices through the fitting: in a row so narrow that the demo shop's "Euro 18,99" does not
// fit its column even at 11 points (W = 233: D = 50), every kind of price shows "EUR" and its whole amount; the
// scale price's base line too, in a low row (above its steps) and a high one (below them).
TEST_F(PriceColumnTest, NarrowRowsShowTheCurrencyCodeAndTheWholeAmount) {
    launchSynced();
    constexpr double kWidth = 233, kColumn = (kWidth - 113) / 2 - 10, kRight = 2 * kColumn + 61;
    struct Case {
        uint32_t article;
        double height;
        const char* shown;
    } const cases[] = {
        {6, 66, "EUR 18,99"},  // plain
        {3, 66, "EUR 49,99"},  // rebate
        {3, 80, "EUR 49,99"},
        {7, 66, "EUR 24,99"},  // scale base line above its steps
        {7, 80, "EUR 24,99"},  // and below
        {27, 66, "EUR 24,99"},  // a warehouse's scale price
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "article " << c.article << ", row " << c.height);
        auto made = article(c.article);
        ASSERT_TRUE(RunLoop::runUntil([&] { return made->price() != nullptr; }, std::chrono::seconds(10)));
        auto cell = std::dynamic_pointer_cast<CustomTableViewCell>(listcells::makeListCell("ArticleCell", made, 0));
        ASSERT_NE(cell, nullptr);
        cell->setServices(delegate->screenServices());
        RecordingContext recording;
        cell->drawBackground(recording, CGRectMake(0, 0, kWidth, c.height), 0, false);
        auto drawn = pricesDrawn(recording);
        ASSERT_EQ(drawn.count(c.shown), 1u);
        const auto& price = drawn[c.shown];
        EXPECT_EQ(CGRectGetMaxX(price.rect), kRight);
        EXPECT_GE(price.rect.size.width, sizeWithFont(c.shown, UIFont::systemFontOfSize(price.size)).width);
    }
    // The position rows' price, plain and a rebate's two lines (the old one at 10 points, struck through whole,
    // naming the currency as the new one does although its name would fit).
    RecordingContext recording;
    cellprices::drawPositionPrice(recording, *RPrice::makeTyped(RPrice::kPlain, 0, 1899), 61, 40, 0);
    cellprices::drawPositionPrice(recording, *RPrice::makeRebate(0, 4999, 6499, std::nullopt), 61, 40, 100);
    cellprices::drawPositionPrice(recording, *RPrice::makeRebate(0, 4999, 6499, std::nullopt), 61, 52, 200);
    auto drawn = pricesDrawn(recording);
    EXPECT_EQ(drawn.count("Euro 64,99"), 0u);
    for (const char* shown : {"EUR 18,99", "EUR 49,99", "EUR 64,99"}) {
        SCOPED_TRACE(shown);
        ASSERT_EQ(drawn.count(shown), 1u);
        EXPECT_GE(drawn[shown].rect.size.width, sizeWithFont(shown, UIFont::systemFontOfSize(drawn[shown].size)).width);
    }
}

}  // namespace
