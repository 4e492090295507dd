// The quantity wheel's rows: how many, their texts and their colours, from the object's maximum per order,
// what the basket holds, the own amount, the step and the stock at the preferred warehouse.
#include "screens/ScreensTestSupport.h"
#include "model/ArticlePosition.h"
#include "screens/checkout/ZDRPickerDatasource.h"

using namespace screenstest;

namespace {

struct RowCase {
    const char* name;
    std::optional<int32_t> perOrder;
    uint32_t basket;
    int32_t amount;
    int32_t step;
    std::vector<int16_t> stock;  // none: no stock record
    bool same = false, edit = false, invisible = false;
    std::string config;  // shop entries
    int64_t rows;
    std::vector<std::string> texts;   // of the first rows
    std::vector<std::string> colors;  // of the first rows: I in stock, O out of stock, L logged out
};

const RowCase kRowCases[] = {
    {"PerOrder10Step3Basket4Add", 10, 4, 0, 3, {}, false, false, false, "", 2, {"3 pcs.", "6 pcs."}, {"O", "O"}},
    {"PerOrder10Step3Basket4Same", 10, 4, 4, 3, {}, true, false, false, "", 4,
     {"Delete", "3 pcs.", "6 pcs.", "9 pcs."}, {"I", "I", "I", "I"}},
    {"ShopMaximumUnsetIsUnlimited", 255, 0, 0, 1, {}, true, false, false, "", 2147483647, {"Delete", "1 pc."}, {"I", "I"}},
    {"ShopMaximumSet", 255, 0, 0, 1, {}, false, false, false, "<integer name=\"maxNumberPerArticle\" value=\"999\"/>", 999,
     {"1 pc."}, {"I"}},
    {"NoPerOrderIgnoresBasket", std::nullopt, 40, 0, 5, {}, false, false, false, "", 19, {"5 pcs.", "10 pcs."}, {"O", "O"}},
    {"EditListNoDeductionAllInStock", 10, 4, 0, 1, {2}, false, true, false, "", 10, {"1 pc.", "2 pcs.", "3 pcs."},
     {"I", "I", "I"}},
    {"InvisibleStepCountsSteps", std::nullopt, 0, 0, 6, {}, false, false, true, "", 16, {"1 pc.", "2 pcs."}, {"I", "I"}},
    {"Stock5Basket0", std::nullopt, 0, 0, 1, {5}, false, false, false, "", 99,
     {"1 pc.", "2 pcs.", "3 pcs.", "4 pcs.", "5 pcs.", "6 pcs.", "7 pcs."}, {"I", "I", "I", "I", "I", "O", "O"}},
    {"StockLessWhatTheBasketHolds", 20, 3, 0, 1, {5}, false, false, false, "", 17, {"1 pc.", "2 pcs.", "3 pcs."},
     {"I", "I", "O"}},
    {"SamePositionGivesTheOwnAmountBack", 20, 3, 3, 1, {5}, true, false, false, "", 21,
     {"Delete", "1 pc.", "5 pcs.", "6 pcs."}, {"I", "I", "I", "O"}},
    {"StockNotKnownAtTheWarehouse", std::nullopt, 0, 0, 1, {RStock::kNoValue}, false, false, false, "", 99, {"1 pc."}, {"O"}},
    {"UnlimitedStock", std::nullopt, 0, 0, 1, {RStock::kUnlimited}, false, false, false, "", 99, {"1 pc."}, {"I"}},
    {"StepZeroCountsAsOne", std::nullopt, 0, 0, 0, {}, false, false, false, "", 99, {"1 pc.", "2 pcs."}, {"I", "I"}},
    {"NegativeStepCountsAsOne", 10, 0, 0, -4, {}, false, false, false, "", 10, {"1 pc."}, {"I"}},
    {"BasketBeyondTheMaximumLeavesNoRows", 10, 12, 0, 1, {}, false, false, false, "", 0, {}, {}},
    {"LoggedOutWithHiddenPrices", std::nullopt, 0, 0, 1, {5}, false, false, false,
     "<catalog><boolean name=\"hidePricesWhenLoggedOut\" value=\"true\"/></catalog>", 99, {"1 pc."}, {"L"}},
};

std::string colorLetter(const std::string& name) {
    if (name == "textLabelInStock") return "I";
    if (name == "textLabelOutOfStock") return "O";
    if (name == "textLabelLoggedOut") return "L";
    return "?" + name;
}

class PickerDatasourceTest : public ScreensTest, public ::testing::WithParamInterface<RowCase> {
protected:
    std::shared_ptr<ZDRPickerDatasource> make(const RowCase& c) {
        useConfigBody(c.config);
        object = std::make_shared<FakePickerObject>();
        object->perOrder = c.perOrder;
        object->step = c.step;
        object->objectAmount = c.amount;
        if (!c.stock.empty()) object->stockRecord = std::make_shared<FakeStock>(c.stock);
        ZDRPickerDatasource::Environment env;
        uint32_t basket = c.basket;
        env.basketQuantityForPosition = [basket](const Position&) { return basket; };
        env.preferredWarehouseIndex = [] { return 0u; };
        env.loggedIn = [] { return false; };
        auto source = std::make_shared<ZDRPickerDatasource>(object, std::make_shared<ArticlePosition>(7u, 1u), env);
        source->setSaveSamePosition(c.same);
        source->setEditListMode(c.edit);
        source->setInvisibleQtyStep(c.invisible);
        return source;
    }
    std::shared_ptr<FakePickerObject> object;
};

TEST_P(PickerDatasourceTest, RowsTextsAndColours) {
    const RowCase& c = GetParam();
    auto source = make(c);
    EXPECT_EQ(source->numberOfRows(), c.rows);
    std::vector<std::string> texts, colors;
    for (size_t r = 0; r < c.texts.size(); ++r) {
        // Rows picked from the start; the stock case's row for 5 and 6 units sits at rows 4 and 5.
        int64_t row = int64_t(r);
        if (std::string(c.name) == "SamePositionGivesTheOwnAmountBack" && r >= 2) row = int64_t(r) + 3;
        texts.push_back(source->textForRow(row));
        colors.push_back(colorLetter(source->colorNameForRow(row)));
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(colors, c.colors);
}

INSTANTIATE_TEST_SUITE_P(Rows, PickerDatasourceTest, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows and quantities both ways: a typed text or a quantity finds its row, in either numbering.
TEST_F(ScreensTest, TypedTextsAndQuantitiesFindTheirRows) {
    useConfigBody("");
    auto object = std::make_shared<FakePickerObject>();
    object->step = 5;
    ZDRPickerDatasource::Environment env;
    ZDRPickerDatasource source(object, std::make_shared<ArticlePosition>(7u, 1u), env);
    struct Case {
        bool same;
        std::string text;
        int64_t row, quantity;
    };
    // Not a number is 0, which has no row in add mode (the wheel clamps it to its first).
    for (const auto& c : std::vector<Case>{{false, "13", 2, 15}, {false, "15", 2, 15}, {false, "5", 0, 5},
                                           {false, "abc", -1, 0}, {true, "13", 3, 15}, {true, "Delete", 0, 0},
                                           {true, "0", 0, 0}}) {
        source.setSaveSamePosition(c.same);
        EXPECT_EQ(source.rowForText(c.text), c.row) << c.text << (c.same ? " same" : " add");
        EXPECT_EQ(source.quantityForRow(c.row), c.quantity) << c.text;
    }
    source.setSaveSamePosition(false);
    EXPECT_EQ(source.rowForQuantity(7), 1);  // 7 units with a step of 5 are 2 steps
    EXPECT_EQ(source.dataIndex(0), 1);
    EXPECT_EQ(source.viewIndex(1), 0);
}

// The row view carries the row's text and colour.
TEST_F(ScreensTest, RowViewShowsTextAndColour) {
    useDemoConfig();
    auto object = std::make_shared<FakePickerObject>();
    object->stockRecord = std::make_shared<FakeStock>(std::vector<int16_t>{1});
    ZDRPickerDatasource::Environment env;
    env.loggedIn = [] { return true; };  // the demo shop hides prices from guests
    ZDRPickerDatasource source(object, std::make_shared<ArticlePosition>(7u, 1u), env);
    source.setSaveSamePosition(false);
    auto label = std::dynamic_pointer_cast<platform::UILabel>(source.viewForRow(1, nullptr));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "2 pcs.");
    EXPECT_EQ(label->frame().size.width, 200);
    EXPECT_EQ(source.colorNameForRow(1), "textLabelOutOfStock");
    EXPECT_TRUE(platform::sameColor(label->textColor(), platform::UIColor::colorWithRed(200 / 255.0, 30 / 255.0, 30 / 255.0)))
        << label->textColor()->description();
}

}  // namespace
