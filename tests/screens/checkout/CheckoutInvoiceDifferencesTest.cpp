// The bill held against the basket the user saw: which amounts differ is told before the order is sent.
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include "screens/checkout/CheckoutInvoiceDifferences.h"

// Builds small bills and baskets from compact tables and checks which amounts are reported as
// different, and how a bill's VAT is classified from its sums. A case's cents and price strings go
// through bill() and basket(), money() supplies the conversion and the texts, and
// CheckoutInvoiceDifferences::between() returns the list compared with the expected one. The tests
// share these builders and no mutable state, so cases can be added or reordered freely. PrintTo
// stands outside the unnamed namespaces so that GoogleTest finds it by argument-dependent lookup
// and prints a failing difference as name, basket text and bill text.
void PrintTo(const CheckoutInvoiceDifference& d, std::ostream* os) {
    *os << d.name << ": " << d.basketText << " / " << d.billText;
}

namespace {

using Difference = CheckoutInvoiceDifference;

// One billed line as a test table writes it. The amount covers the whole line and not one piece:
// three drills at 89.99 are written as 26997.
struct InvoiceLine {
    const char* name;
    int32_t amount;  // cents
};

// The lines keep the order given, which matters because an order's articles are matched to them by
// place. Total, VAT, delivery and reductions stay unset here; a test that needs them sets them on
// the returned summary. An empty subTotal gives a bill without a subtotal.
std::shared_ptr<webservice::types_Summary> bill(std::vector<InvoiceLine> lines, std::optional<int32_t> subTotal) {
    auto summary = std::make_shared<webservice::types_Summary>();
    for (const auto& line : lines) {
        auto position = std::make_shared<webservice::types_SummaryPosition>();
        position->setName(std::string(line.name));
        position->setAmount(line.amount);
        summary->addSummaryPosition(position);
    }
    summary->setSubTotal(subTotal);
    return summary;
}

// A row's amount of one piece, or "shown|billed": a row that adds VAT to the stored price the shop bills; a
// trailing "*N": a row of N pieces.
std::vector<BasketLineValue> basket(std::vector<const char*> amounts) {
    std::vector<BasketLineValue> lines;
    uint32_t article = 0;
    for (const char* amount : amounts) {
        // Articles are numbered 1, 2, 3 by place, counting rows without a price too. A test that
        // needs other articles overwrites articleId afterwards.
        BasketLineValue line{++article, 1, std::nullopt, std::nullopt, 1};
        if (amount) {
            std::string text(amount);
            // The piece count is cut off before the bar is looked for; otherwise the billed part
            // of "321.27|269.97*3" would be parsed as "269.97*3". Text after the star that does
            // not begin with a number makes std::stoul throw.
            if (size_t star = text.find('*'); star != std::string::npos) {
                line.quantity = uint32_t(std::stoul(text.substr(star + 1)));
                line.pieces = line.quantity;
                text.erase(star);
            }
            size_t bar = text.find('|');
            // Without a bar, the end position is npos and substr takes the whole text, so one line
            // serves both forms; billedValue then stays empty.
            line.value = Decimal::parse(text.substr(0, bar));
            if (bar != std::string::npos) line.billedValue = Decimal::parse(text.substr(bar + 1));
        }
        lines.push_back(line);
    }
    return lines;
}

// Cents of the shop divided by 100, converted at `rate` (1: the shop's currency), rounded to cents.
CheckoutInvoiceDifferences::Money money(const char* rate = "1") {
    CheckoutInvoiceDifferences::Money m;
    Decimal r = *Decimal::parse(rate);
    // The rate is captured by value because the function outlives this call inside the returned
    // struct. At "1.08", 8999 cents become 89.99 / 1.08 = 83.324, rounded to 83.32.
    m.inBasketCurrency = [r](int64_t cents) -> std::optional<Decimal> { return (Decimal::fromUnits(cents, 100) / r).rounded(2); };
    m.basketText = [](const Decimal& amount) { return "B " + amount.toString(2); };
    // Bill amounts are written unconverted, so a converted case expects "B 111.10" beside "S
    // 129.99".
    m.billText = [](int64_t cents) { return "S " + Decimal::fromUnits(cents, 100).toString(2); };
    m.converted = r != Decimal(1);
    m.unpricedText = "no price";
    m.grossCaption = "Goods incl. VAT";
    return m;
}

// One bill, one basket and the differences expected between them. The fields after told have
// defaults, so a table row may end there; the order of the fields is the order of the
// initialisers.
struct Case {
    const char* what;
    std::vector<InvoiceLine> lines;
    std::optional<int32_t> subTotal;
    // One entry for each basket row, in the form basket() reads; nullptr is a row shown without a
    // price, and an empty list is no basket at all.
    std::vector<const char*> basket;
    const char* rate;
    // The order counts, as whole vectors are compared: changed lines come first, the subtotal
    // after them. An empty list means that nothing may be told.
    std::vector<Difference> told;
    // The bill's VAT lines (per mill, cents), total and delivery; none: a bill without them.
    std::vector<std::pair<int32_t, int32_t>> vat = {};
    std::optional<int32_t> total = std::nullopt;
    std::optional<int32_t> delivery = std::nullopt;
    // In these cases a voucher lowers the sum that VAT is charged on: (509.95 + 5.90 - 51.00) at
    // 19 % gives about 88.32.
    std::optional<int32_t> voucher = std::nullopt;
    // Points come off after the VAT instead: 89.99 + 5.90 + 18.22 - 10.00 = 104.11, with the VAT
    // still taken on 95.89.
    std::optional<int32_t> points = std::nullopt;
};

TEST(CheckoutInvoiceDifferencesTest, TheAmountsThatDifferFromTheBasketAreNamed) {
    // Two expectations need arithmetic. Thirteen drills convert as a whole to 1169.87 / 1.08 =
    // 1083.21, while the row holds 13 x 83.32 = 1083.16; those 5 cents are rounding when
    // converted, yet one cent counts in the shop's own currency. The told "S 616.85" is 509.95 of
    // net goods plus 98.33 VAT, less 1.12 for the delivery's share, plus 9.69 for the voucher's.
    const Case cases[] = {
        {"the same amounts", {{"Drill", 8999}, {"Driver", 11999}}, 20998, {"89.99", "119.99"}, "1", {}},
        {"a line's price changed: the line and the subtotal",
         {{"Drill", 8999}, {"Driver", 12999}}, 21998, {"89.99", "119.99"}, "1",
         {{"Driver", "B 119.99", "S 129.99"}, {"Subtotal", "B 209.98", "S 219.98"}}},
        {"a basket in another currency is compared converted",
         {{"Drill", 8999}, {"Driver", 11999}}, 20998, {"83.32", "111.10"}, "1.08", {}},
        {"a converted line that differs, and the subtotal beside it",
         {{"Drill", 8999}, {"Driver", 12999}}, 21998, {"83.32", "111.10"}, "1.08",
         {{"Driver", "B 111.10", "S 129.99"}, {"Subtotal", "B 194.42", "S 219.98"}}},
        {"thirteen pieces converted: the row's 13 × 83.32 lies 5 cents below the line converted whole",
         {{"Drill", 116987}, {"Driver", 23998}}, 140985, {"1083.16*13", "222.20*2"}, "1.08", {}},
        {"thirteen pieces converted at a changed price: the line and the subtotal",
         {{"Drill", 129987}, {"Driver", 23998}}, 152985, {"1083.16*13", "222.20*2"}, "1.08",
         {{"Drill", "B 1083.16", "S 1299.87"}, {"Subtotal", "B 1305.36", "S 1529.85"}}},
        {"thirteen pieces in the shop's own currency: a cent apart is a difference",
         {{"Drill", 116987}}, 116987, {"1169.86*13"}, "1", {{"Drill", "B 1169.86", "S 1169.87"}, {"Subtotal", "B 1169.86", "S 1169.87"}}},
        {"a converted bill that joins lines: its subtotal within the lines' rounding",
         {{"Drill and driver", 20998}}, 20998, {"83.32", "111.10"}, "1.08", {}},
        {"a bill that joins lines is held against the basket by its subtotal",
         {{"Drill and driver", 21998}}, 21998, {"89.99", "119.99"}, "1", {{"Subtotal", "B 209.98", "S 219.98"}}},
        {"a shop keeping its prices without VAT bills the stored prices the rows add VAT to",
         {{"Drill", 8999}, {"Driver", 11999}}, 20998, {"107.09|89.99", "142.79|119.99"}, "1", {}, {{190, 4102}}, 25690, 590},
        {"a net line that changed is told as billed, with the net subtotal",
         {{"Drill", 8999}, {"Driver", 12999}}, 21998, {"107.09|89.99", "142.79|119.99"}, "1",
         {{"Driver", "B 119.99", "S 129.99"}, {"Subtotal", "B 209.98", "S 219.98"}}},
        {"a net bill that joins lines is held against the rows' stored prices",
         {{"Drill and driver", 20998}}, 20998, {"107.09|89.99", "142.79|119.99"}, "1", {}},
        {"a net-price shop's rows against a bill whose lines hold their VAT: the rows as shown",
         {{"Drill", 8999}, {"Driver", 11999}}, 20998, {"107.09|89.99", "142.79|119.99"}, "1",
         {{"Drill", "B 107.09", "S 89.99"}, {"Driver", "B 142.79", "S 119.99"}, {"Subtotal", "B 249.88", "S 209.98"}},
         {{190, 3447}}, 21588, 590},
        {"net lines with their VAT below, delivery and voucher at their gross: the basket's total with VAT",
         {{"Drill x 3", 26997}, {"Driver x 2", 23998}}, 50995, {"321.27|269.97*3", "285.58|239.98*2"}, "1", {},
         {{190, 8833}}, 55318, 590, 5100},
        {"the VAT of each net line rounded once, a cent below the rows' pieces: rounding, no difference",
         {{"Drill x 3", 26997}, {"Driver x 2", 23998}}, 50995, {"321.27|269.97*3", "285.58|239.98*2"}, "1", {},
         {{190, 8832}}, 55317, 590, 5100},
        {"net lines as the basket's but ten more of VAT below them: the goods with VAT are told",
         {{"Drill x 3", 26997}, {"Driver x 2", 23998}}, 50995, {"321.27|269.97*3", "285.58|239.98*2"}, "1",
         {{"Goods incl. VAT", "B 606.85", "S 616.85"}}, {{190, 9833}}, 56318, 590, 5100},
        {"net lines at the basket's prices under another VAT rate than the rows': told",
         {{"Drill", 8999}}, 8999, {"107.09|89.99"}, "1", {{"Goods incl. VAT", "B 107.09", "S 96.29"}}, {{70, 630}}, 9629},
        {"two rates, the delivery's VAT at the lower one: the goods with VAT as the rows have them",
         {{"Drill", 8999}, {"Book", 1000}}, 9999, {"107.09|89.99", "10.70|10.00"}, "1", {},
         {{190, 1710}, {70, 111}}, 12410, 590},
        {"a voucher taken off two rates, the higher one's VAT to nothing: the goods with VAT as the rows have them",
         {{"Pencil", 1000}, {"Book", 10000}}, 11000, {"11.90|10.00", "107.00|100.00"}, "1", {},
         {{190, 0}, {70, 693}}, 10593, std::nullopt, 1100},
        {"rebate points taken from what is due with the VAT: the goods with VAT as the rows have them",
         {{"Drill", 8999}}, 8999, {"107.09|89.99"}, "1", {}, {{190, 1822}}, 10411, 590, std::nullopt, 1000},
        {"a net bill converted for a basket in another currency: within the conversion's rounding",
         {{"Drill", 8999}, {"Driver", 11999}}, 20998, {"99.16|83.32", "132.21|111.10"}, "1.08", {},
         {{190, 4102}}, 25690, 590},
        {"a row the basket showed no price for, billed: told so, and the other rows held; no subtotal",
         {{"Drill", 9999}, {"Driver", 12999}}, 22998, {nullptr, "119.99"}, "1",
         {{"Drill", "no price", "S 99.99"}, {"Driver", "B 119.99", "S 129.99"}}},
        {"a row without a price billed at nothing (no longer offered): a changed line beside it is still told",
         {{"Drill", 9999}, {"Spirit level (no longer offered)", 0}}, 9999, {"89.99", nullptr}, "1",
         {{"Drill", "B 89.99", "S 99.99"}}},
        {"a row without a price billed at nothing, the rest as the basket showed", {{"Drill", 8999}, {"Gone", 0}}, 8999,
         {"89.99", nullptr}, "1", {}},
        {"no basket, nothing to tell", {{"Drill", 9999}}, 9999, {}, "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto summary = bill(c.lines, c.subTotal);
        for (const auto& [perMill, amount] : c.vat) {
            auto line = std::make_shared<webservice::types_VatValue>();
            // The rate is narrowed to eight bits, so a table value above 255 per mill would wrap
            // around; 190 and 70 fit.
            line->setPerMill(uint8_t(perMill));
            line->setAmount(amount);
            summary->addVatValue(line);
        }
        // Sums a case leaves out are passed on as empty, not as zero, so a bill without a total
        // differs from one whose total is nothing.
        summary->setTotal(c.total);
        summary->setDeliveryCosts(c.delivery);
        summary->setVoucherReduction(c.voucher);
        summary->setRebatePointReduction(c.points);
        auto told = CheckoutInvoiceDifferences::between(*summary, basket(c.basket), "Subtotal", money(c.rate));
        EXPECT_EQ(told, c.told);
    }
}

}  // namespace

namespace {

// Whether a bill adds its VAT or holds it follows from its sums alone.
TEST(CheckoutInvoiceDifferencesTest, TheBillsSumsTellWhetherItsVatIsAddedOrHeld) {
    using Sums = CheckoutInvoiceDifferences::BillSums;
    // The sums stand in the order subtotal, total, delivery, reductions, VAT, all in cents.
    // Voucher and points share the one reductions figure.
    struct BillVatCase {
        const char* what;
        Sums sums;
        CheckoutBillVat how;
    };
    // With VAT on top, 20998 + 590 - 2100 + 3703 = 23191 meets the total; with VAT held in the
    // lines, 20998 + 590 - 2100 = 19488 does. At zero VAT both sums are equal, so the total cannot
    // tell them apart, and a total that meets neither sum is not told either.
    const BillVatCase cases[] = {
        {"net lines, VAT on top", {20998, 23191, 590, 2100, 3703}, CheckoutBillVat::Added},
        {"net lines, points paying part of the gross", {20998, 13191, 590, 12100, 3703}, CheckoutBillVat::Added},
        {"gross lines and a voucher", {20998, 19488, 590, 2100, 3112}, CheckoutBillVat::Included},
        {"no VAT", {20998, 19488, 590, 2100, 0}, CheckoutBillVat::NotTold},
        {"no total", {20998, std::nullopt, 590, 2100, 3112}, CheckoutBillVat::NotTold},
        {"neither sum", {20998, 30000, 590, 2100, 3112}, CheckoutBillVat::NotTold},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckoutInvoiceDifferences::billVat(c.sums), c.how) << c.what;
    }
}

}  // namespace

namespace {

// The basket changed under the checkout: each bill line is held against the row of the article the order carried
// in its place, never against whatever row now stands at the line's place.
TEST(CheckoutInvoiceDifferencesTest, EachLineIsHeldAgainstTheRowOfTheArticleTheOrderCarried) {
    // A basket row with its article given explicitly, so that rows can stand in another order than
    // the bill's lines.
    struct Row {
        uint32_t article;
        const char* amount;  // as basket(): "89.99", a trailing "*N" for N pieces
    };
    struct OrderCase {
        const char* what;
        std::vector<InvoiceLine> lines;
        int32_t subTotal;
        // The article behind each bill line, by place: the first entry belongs to the first line.
        // An article may appear twice when it was ordered on two rows.
        std::vector<uint32_t> ordered;
        std::vector<Row> rows;
        std::vector<Difference> told;
    };
    // In the first case line one carries article 1, which has no row left, so its basket side is
    // 0.00, while line two finds article 2 in the first row. The subtotal still counts the whole
    // present basket: 119.99 + 18.99 = 138.98.
    const OrderCase cases[] = {
        {"the drill taken out and the hammer put in: the drill is in the basket at nothing, the driver as billed",
         {{"Drill", 8999}, {"Driver", 11999}}, 20998, {1, 2}, {{2, "119.99"}, {3, "18.99"}},
         {{"Drill", "B 0.00", "S 89.99"}, {"Subtotal", "B 138.98", "S 209.98"}}},
        {"the drill raised to two pieces: the drill's row and the subtotal",
         {{"Drill", 8999}, {"Driver", 11999}}, 20998, {1, 2}, {{1, "179.98*2"}, {2, "119.99"}},
         {{"Drill", "B 179.98", "S 89.99"}, {"Subtotal", "B 299.97", "S 209.98"}}},
        {"the driver put in behind the ordered drill: the subtotal",
         {{"Drill", 8999}}, 8999, {1}, {{1, "89.99"}, {2, "119.99"}}, {{"Subtotal", "B 209.98", "S 89.99"}}},
        {"the same articles in another order than the order's: nothing",
         {{"Drill", 8999}, {"Driver", 11999}}, 20998, {1, 2}, {{2, "119.99"}, {1, "89.99"}}, {}},
        {"one article on two rows: each line held against its own row",
         {{"Drill", 8999}, {"Drill x 2", 17998}}, 26997, {1, 1}, {{1, "89.99"}, {1, "179.98*2"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<const char*> amounts;
        for (const auto& row : c.rows) amounts.push_back(row.amount);
        auto rows = basket(amounts);
        // basket() numbered the rows by place; without this step the driver's row in the first
        // case would pass for article 1 and be held against the drill's line.
        for (size_t i = 0; i < rows.size(); ++i) rows[i].articleId = c.rows[i].article;
        // Each article is wrapped as a present optional, the element type between() takes, so no
        // line in this table lacks its article.
        std::vector<std::optional<uint32_t>> ordered(c.ordered.begin(), c.ordered.end());
        auto told = CheckoutInvoiceDifferences::between(*bill(c.lines, c.subTotal), rows, "Subtotal", money(), ordered);
        EXPECT_EQ(told, c.told);
    }
}

}  // namespace
