// The summary holds the shop's bill against the basket to the cent unless the basket's rows were converted into
// another currency: only then may rounding the rows one by one set the two a cent or so apart.
#include <gtest/gtest.h>
#include "model/RShop.h"
#include "screens/checkout/CheckoutSummaryViewController.h"

namespace {

struct CurrencyCase {
    const char* what;
    bool withShop;
    uint32_t currencyIndex;
    const char* rowsRate;  // the rate the basket's rows were divided by (1: the shop's own amounts)
    std::vector<const char*> rows;
    bool converted;
    bool centTold;
};

TEST(CheckoutSummaryCurrencyTest, ACentBetweenBillAndBasketIsToldUnlessTheRowsWereConverted) {
    const RShop shop({RCurrency("EUR", std::string("Euro"), 1.0f), RCurrency("USD", std::nullopt, 1.08f),
                      RCurrency("XAU", std::string("Gold"), 0.0f)},
                     {}, {}, {});
    // A bill that joins the two rows into one line, its subtotal held against their sum.
    webservice::types_Summary bill;
    auto line = std::make_shared<webservice::types_SummaryPosition>();
    line->setName(std::string("Drill and driver"));
    line->setAmount(20999);
    bill.addSummaryPosition(line);
    bill.setSubTotal(20999);
    const CurrencyCase cases[] = {
        {"the shop's currency: a cent more on the bill is told", true, 0, "1", {"89.99", "119.99"}, false, true},
        // 209.99 / 1.08 = 194.435…: 194.44 against the rows' 194.42 is two cents, beyond the rows' rounding.
        {"a converting currency: two cents beyond the rounding are told", true, 1, "1.08", {"83.32", "111.10"}, true, true},
        // 194.44 against 194.43: within the half cent per row and the half cent of the whole.
        {"a converting currency: a cent from rounding row by row is none", true, 1, "1.08", {"83.32", "111.11"}, true, false},
        {"a currency of rate 0 leaves the rows in the shop's amounts: a cent more is told", true, 2, "1",
         {"89.99", "119.99"}, false, true},
        {"an index past the shop's list: the shop's amounts", true, 9, "1", {"89.99", "119.99"}, false, true},
        {"no shop: nothing converted the rows", false, 1, "1", {"89.99", "119.99"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool converted = CheckoutSummaryViewController::amountsAreConverted(c.withShop ? &shop : nullptr, c.currencyIndex);
        EXPECT_EQ(converted, c.converted);
        CheckoutInvoiceDifferences::Money money;
        const Decimal rate = *Decimal::parse(c.rowsRate);
        money.inBasketCurrency = [rate](int64_t cents) -> std::optional<Decimal> {
            return (Decimal::fromUnits(cents, 100) / rate).rounded(2);
        };
        money.basketText = [](const Decimal& amount) { return amount.toString(2); };
        money.billText = [](int64_t cents) { return Decimal::fromUnits(cents, 100).toString(2); };
        money.converted = converted;
        std::vector<BasketLineValue> rows;
        uint32_t article = 0;
        for (const char* row : c.rows) rows.push_back({++article, 1, Decimal::parse(row), std::nullopt, 1});
        auto told = CheckoutInvoiceDifferences::between(bill, rows, "Subtotal", money);
        EXPECT_EQ(!told.empty(), c.centTold);
    }
}

}  // namespace
