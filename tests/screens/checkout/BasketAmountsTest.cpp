// The amounts of a basket against exact decimal results: the basket's total over the synced demo catalogue
// (quantities, scale prices, a rebate price, VAT included in the prices, the user's other currency) and the demo
// shop's summary of the same lines (subtotal, the voucher's 10 % rounded half up to the cent, delivery, the VAT
// included in the total). The basket's total in the shop's currency is the shop's subtotal.
#include <algorithm>
#include <fstream>
#include <regex>
#include "DemoShopCatalogue.h"
#include "DemoSoapServices.h"
#include "model/AggregateArticlePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/User.h"
#include "platform/Base64.h"
#include "platform/ui/RecordingContext.h"
#include "screens/catalog/CustomArticlePositionCell.h"
#include "screens/DemoCatalogueFixture.h"
#include "support/TempDir.h"

namespace {

struct AmountLine {
    uint32_t article;
    uint32_t quantity;
};

struct AmountCase {
    const char* name;
    std::vector<AmountLine> lines;
    const char* total;        // the basket's total and the shop's subtotal, EUR
    const char* voucher;      // 10 %, half up to the cent
    const char* billTotal;    // subtotal + standard delivery 5.90 - voucher
    const char* vatIncluded;  // 19 % included in the bill's total
    const char* totalInUsd;   // the basket's total at 1.08 USD per EUR: each row's unit price in USD cents times
                              // its quantity, added
};

const AmountCase kCases[] = {
    // 8999 × 10 % = 899.9 cents: 9.00, not the 8.99 a truncation gives.
    {"one drill", {{1, 1}}, "89.99", "9.00", "86.89", "13.87", "83.32"},
    // From 5 pieces the screwdriver set costs 22.99 instead of 24.99.
    {"scale price reached, and two hammers", {{7, 5}, {6, 2}}, "152.93", "15.29", "143.54", "22.92", "141.61"},
    {"two scale prices", {{14, 10}, {23, 6}}, "99.30", "9.93", "95.27", "15.21", "91.94"},
    // Twenty rolls of tape at the row's step price of USD 2.31 (2.49 EUR) are 46.20, not the 46.11 of 20 × 2.3056.
    {"the highest scale step", {{31, 20}, {4, 1}}, "124.30", "12.43", "117.77", "18.80", "115.18"},
    // 14997 × 10 % = 1499.7 cents: 15.00.
    {"a rebate price, three pieces", {{3, 3}}, "149.97", "15.00", "140.87", "22.49", "138.87"},
};

Decimal decimal(const char* text) { return Decimal::parse(text).value_or(Decimal::notANumber()); }

// The cents of an attribute of the shop's answer as a decimal of EUR.
std::optional<Decimal> centsAttribute(const std::string& body, const std::string& name) {
    std::smatch match;
    if (!std::regex_search(body, match, std::regex(" " + name + "=\"(-?[0-9]+)\""))) return std::nullopt;
    return Decimal::fromUnits(std::stoll(match[1].str()), 100);
}

class BasketAmountsTest : public screenstest::DemoCatalogueFixture {
protected:
    // The demo shop's answer to a getSummary of the lines with the voucher DEMO10 and the standard delivery, in
    // the shop of that sync domain.
    std::string shopSummary(const std::vector<AmountLine>& lines, uint32_t shopId = demo::kDemoShopId,
                            const std::string& deliveryDate = {}, const std::string& user = "demo") {
        auto& shop = server.soapServices();
        const std::string soap = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
        auto login = shop.handle("login", "", soap + "<login><username>" + user + "</username><password>" + user +
                                                   "-pass</password></login></soap:Body></soap:Envelope>");
        std::smatch session;
        if (!std::regex_search(login.body, session, std::regex("<LoginService:result>([^<]+)<"))) return login.body;
        std::string positions;
        uint8_t positionId = 0;
        for (const auto& line : lines) {
            uint8_t article[4] = {uint8_t(line.article), uint8_t(line.article >> 8), uint8_t(line.article >> 16),
                                  uint8_t(line.article >> 24)};
            uint8_t id[1] = {++positionId};
            positions += "<position id=\"" + platform::base64::encode(id, 1) + "\" articleId=\"" +
                         platform::base64::encode(article, 4) + "\" quantity=\"" + std::to_string(line.quantity) + "\"/>";
        }
        const std::string date = deliveryDate.empty() ? "" : "<deliveryDate>" + deliveryDate + "</deliveryDate>";
        return shop.handle("checkout", "", soap + "<getSummary><order>" + positions + "</order>" + date + "<voucher>DEMO10</voucher>"
                                               "<requestContext domainId=\"" + std::to_string(shopId) + "\"/><sessionId>" + session[1].str() + "</sessionId></getSummary>"
                                               "</soap:Body></soap:Envelope>").body;
    }
    // The basket's total once its calculation for the lines as they are now has come.
    std::optional<Decimal> basketTotal(Basket& basket, const Decimal& expected) {
        platform::RunLoop::runUntil([&] { return basket.value() && *basket.value() == expected; }, std::chrono::seconds(10));
        return basket.value();
    }
};

}  // namespace

// The delivery plan's first delivery comes on the day the user chose, the rest of a line a week later; a day
// before tomorrow (or none) is not one the shop can keep.
TEST_F(BasketAmountsTest, TheShopsDeliveryPlanStartsOnTheChosenDay) {
    const std::vector<AmountLine> twoDrills = {{1, 2}};
    const std::string summary = shopSummary(twoDrills, demo::kDemoShopId, "2099-12-30");
    EXPECT_NE(summary.find("fullfillment date=\"2099-12-30\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("fullfillment date=\"2100-01-06\""), std::string::npos) << summary;
    const std::string past = shopSummary(twoDrills, demo::kDemoShopId, "2000-01-01");
    EXPECT_EQ(past.find("fullfillment date=\"2000-01-01\""), std::string::npos) << past;
}

TEST_F(BasketAmountsTest, TheBasketAndTheShopAgreeToTheCent) {
    launchSynced();
    auto basket = delegate->basket();
    auto user = delegate->lUser();
    ASSERT_NE(basket, nullptr);
    ASSERT_NE(user, nullptr);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        user->setCurrencyIndex(0);
        basket->emptyList();
        for (const auto& line : c.lines) basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(line.article, line.quantity));

        // The client's total over the synced prices.
        auto total = basketTotal(*basket, decimal(c.total));
        ASSERT_TRUE(total);
        EXPECT_EQ(total->toString(2), c.total);
        EXPECT_EQ(basket->valueCurrencyIndex(), 0u);

        // The shop's summary of the same lines.
        std::string summary = shopSummary(c.lines);
        EXPECT_EQ(centsAttribute(summary, "subTotal"), decimal(c.total)) << summary;
        EXPECT_EQ(centsAttribute(summary, "voucherReduction"), decimal(c.voucher)) << summary;
        EXPECT_EQ(centsAttribute(summary, "total"), decimal(c.billTotal)) << summary;
        std::smatch amount;
        ASSERT_TRUE(std::regex_search(summary, amount, std::regex("perMill=\"190\" amount=\"([0-9]+)\"")));
        EXPECT_EQ(Decimal::fromUnits(std::stoll(amount[1].str()), 100), decimal(c.vatIncluded));

        // The user's other currency: the total is computed again in it, and it says which currency it is in.
        user->setCurrencyIndex(1);
        auto inUsd = basketTotal(*basket, decimal(c.totalInUsd));
        ASSERT_TRUE(inUsd);
        EXPECT_EQ(*inUsd, decimal(c.totalInUsd));
        EXPECT_EQ(basket->valueCurrencyIndex(), 1u);
    }
    user->setCurrencyIndex(0);
}

// A basket row names the price each of its pieces is billed at: the scale step its quantity reaches, so that the
// row's price times its quantity is the line the basket bills, in the shop's currency and in the user's other
// one. The wood screws, sold in tens, cost 4,49 from 10, 3,99 from 50 and 3,49 from 100; the whisk 4,90 from 6;
// the solar lights, priced per warehouse, 21,99 from 2 at the user's warehouse.
TEST_F(BasketAmountsTest, ABasketRowNamesThePriceItsQuantityIsBilledAt) {
    launchSynced();
    auto basket = delegate->basket();
    auto user = delegate->lUser();
    ASSERT_NE(basket, nullptr);
    ASSERT_NE(user, nullptr);
    struct RowCase {
        uint32_t article, quantity;
        const char* rowInEuro;
    };
    const RowCase cases[] = {
        {9, 10, "Euro 4,49"}, {9, 49, "Euro 4,49"}, {9, 50, "Euro 3,99"}, {9, 120, "Euro 3,49"},
        {23, 5, "Euro 5,90"}, {23, 6, "Euro 4,90"}, {27, 2, "Euro 21,99"}, {1, 3, "Euro 89,99"},
    };
    // The row's price, its first text that ends in an amount (not a step line "+10 4,49"), and that amount.
    auto rowPrice = [](const std::shared_ptr<AggregateArticlePosition>& line) -> std::pair<std::string, Decimal> {
        auto cell = std::make_shared<CustomBasketArticlePositionCell>();
        cell->setFrame(platform::CGRectMake(0, 0, 320, 80));
        cell->setAggregateObject(line, 0);
        platform::RecordingContext context;
        cell->drawBackground(context, platform::CGRectMake(0, 0, 320, 80), 0, false);
        for (const auto& op : context.ops()) {
            if (op.name != "drawText" || op.text.empty() || op.text[0] == '+') continue;
            const auto blank = op.text.rfind(' ');
            if (blank == std::string::npos) continue;
            std::string amount = op.text.substr(blank + 1);
            if (amount.find(',') == std::string::npos) continue;  // not an amount in the German shop's form
            std::erase(amount, '.');
            std::replace(amount.begin(), amount.end(), ',', '.');
            if (auto parsed = Decimal::parse(amount)) return {op.text, *parsed};
        }
        return {"", Decimal::notANumber()};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.quantity) + " of article " + std::to_string(c.article));
        for (uint32_t currency : {0u, 1u}) {
            user->setCurrencyIndex(currency);
            basket->emptyList();
            basket->increasePositionQuantityWithPosition(std::make_shared<ArticlePosition>(c.article, c.quantity));
            ASSERT_TRUE(platform::RunLoop::runUntil([&] { return basket->positions().size() == 1; }, std::chrono::seconds(10)));
            auto line = AggregateArticlePosition::make(std::dynamic_pointer_cast<ArticlePosition>(basket->positions().front()));
            line->article();
            line->price();
            ASSERT_TRUE(platform::RunLoop::runUntil([&] { return line->article() && line->price(); }, std::chrono::seconds(10)));
            const auto [text, unit] = rowPrice(line);
            if (currency == 0) {
                EXPECT_EQ(text, c.rowInEuro);
            }
            // The basket's value for this line in this currency (an earlier one may still be the latest).
            const Decimal billed = unit * Decimal(int64_t(c.quantity));
            platform::RunLoop::runUntil([&] { return basket->value() && basket->valueCurrencyIndex() == currency && *basket->value() == billed; },
                                        std::chrono::seconds(5));
            ASSERT_TRUE(basket->value());
            EXPECT_EQ(billed.toString(2), basket->value()->toString(2)) << text << " in currency " << currency;
        }
    }
    user->setCurrencyIndex(0);
}

// The French shop's checkout prices its articles as the sync serves that shop (its price factor, its VAT of
// 8.1 %), not as the German shop's: the drill and the impact driver are 98.99 and 131.99 there, as its basket
// shows. The shop's VAT control bills another rate (7.7 %) on the same amounts.
TEST_F(BasketAmountsTest, TheFrenchShopBillsItsOwnPricesAndVat) {
    const std::vector<AmountLine> drillAndDriver = {{1, 1}, {2, 1}};
    std::string summary = shopSummary(drillAndDriver, demo::kDemoSecondShopId);
    EXPECT_EQ(centsAttribute(summary, "subTotal"), decimal("230.98")) << summary;
    EXPECT_NE(summary.find("amount=\"9899\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("amount=\"13199\""), std::string::npos) << summary;
    // 230.98 + 5.90 - 23.10 = 213.78, of which 8.1 % VAT included: 16.02.
    EXPECT_EQ(centsAttribute(summary, "total"), decimal("213.78")) << summary;
    EXPECT_NE(summary.find("perMill=\"81\" amount=\"1602\""), std::string::npos) << summary;
    EXPECT_EQ(summary.find("perMill=\"190\""), std::string::npos) << summary;

    server.soapServices().setVatRate(demo::kDemoSecondShopId, 77);
    summary = shopSummary(drillAndDriver, demo::kDemoSecondShopId);
    EXPECT_EQ(centsAttribute(summary, "total"), decimal("213.78")) << summary;
    EXPECT_NE(summary.find("perMill=\"77\" amount=\"1528\""), std::string::npos) << summary;
    // The German shop keeps its own.
    EXPECT_NE(shopSummary(drillAndDriver).find("perMill=\"190\""), std::string::npos);
    server.soapServices().setVatRate(demo::kDemoSecondShopId, std::nullopt);
    EXPECT_NE(shopSummary(drillAndDriver, demo::kDemoSecondShopId).find("perMill=\"81\""), std::string::npos);
}

// The customer of the shop that keeps its prices without VAT is billed the stored prices as net lines and their
// VAT on top, each line's VAT rounded as the catalogue rounds the price it shows with VAT: the drill's 89.99 and
// the impact driver's 119.99 are shown as 107.09 and 142.79, so the goods' gross is the basket's 249.88 to the
// cent. Delivery 5.90 and the voucher's 21.00 are net with their VAT: 20998 + 590 - 2100 + VAT (1710 + 2280 +
// 112 - 399 = 3703) = 231.91, which is 249.88 + 7.02 - 24.99 as the basket's gross reckons it.
TEST_F(BasketAmountsTest, TheNetPriceShopBillsNetLinesAndAddsEachRatesVat) {
    const std::vector<AmountLine> drillAndDriver = {{1, 1}, {2, 1}};
    const std::string summary = shopSummary(drillAndDriver, demo::kDemoShopId, {}, "netto");
    EXPECT_EQ(centsAttribute(summary, "subTotal"), decimal("209.98")) << summary;
    EXPECT_NE(summary.find("amount=\"8999\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("amount=\"11999\""), std::string::npos) << summary;
    EXPECT_EQ(centsAttribute(summary, "voucherReduction"), decimal("21.00")) << summary;
    EXPECT_NE(summary.find("perMill=\"190\" amount=\"3703\""), std::string::npos) << summary;
    EXPECT_EQ(centsAttribute(summary, "total"), decimal("231.91")) << summary;
    // Rebate points pay the gross due: the VAT stays that of the goods.
    server.soapServices().setRebatePoints("netto", 5000);
    const std::string paid = shopSummary(drillAndDriver, demo::kDemoShopId, {}, "netto");
    EXPECT_EQ(centsAttribute(paid, "rebatePointReduction"), decimal("50.00")) << paid;
    EXPECT_NE(paid.find("perMill=\"190\" amount=\"3703\""), std::string::npos) << paid;
    EXPECT_EQ(centsAttribute(paid, "total"), decimal("181.91")) << paid;
    // The same lines for a customer of a shop whose prices include VAT: the bill of the default shop is unchanged.
    const std::string gross = shopSummary(drillAndDriver);
    EXPECT_EQ(centsAttribute(gross, "subTotal"), decimal("209.98")) << gross;
    EXPECT_EQ(centsAttribute(gross, "total"), decimal("194.88")) << gross;
}

// Lines of several pieces in the shop that keeps its prices without VAT: each row shows its unit price with VAT
// (107.09 for the drill, 142.79 for the impact driver) beside its quantity, so the basket's goods are 3 × 107.09 +
// 2 × 142.79 = 606.85. The bill adds the VAT of one piece times the pieces (17.10 × 3 + 22.80 × 2 = 96.90) to the
// net lines' 509.95, which is those 606.85 again; the VAT of each line's net amount rounded once (51.29 + 45.60)
// would bill a cent less than the basket showed. With delivery (VAT 1.12) and the voucher's 51.00 (VAT 9.69):
// 509.95 + 5.90 - 51.00 + 88.33 = 553.18, the basket's 606.85 + 7.02 - 60.69.
TEST_F(BasketAmountsTest, TheNetPriceShopsVatOfSeveralPiecesIsThatOfTheRows) {
    const std::vector<AmountLine> threeDrillsTwoDrivers = {{1, 3}, {2, 2}};
    const std::string summary = shopSummary(threeDrillsTwoDrivers, demo::kDemoShopId, {}, "netto");
    EXPECT_EQ(centsAttribute(summary, "subTotal"), decimal("509.95")) << summary;
    EXPECT_NE(summary.find("amount=\"26997\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("amount=\"23998\""), std::string::npos) << summary;
    EXPECT_EQ(centsAttribute(summary, "voucherReduction"), decimal("51.00")) << summary;
    EXPECT_NE(summary.find("perMill=\"190\" amount=\"8833\""), std::string::npos) << summary;
    EXPECT_EQ(centsAttribute(summary, "total"), decimal("553.18")) << summary;
}

// An article the shop's later edition no longer offers is neither billed nor delivered nor placed: its bill line
// names it at nothing, the rest of the order is billed and placed as before; an order of nothing the shop still
// offers is refused, not billed for its delivery alone.
TEST_F(BasketAmountsTest, AnArticleTheShopNoLongerOffersIsNamedButNotBilledOrPlaced) {
    std::string why;
    ASSERT_TRUE(server.setEdition(2, &why)) << why;
    const uint32_t gone = demo::kDemoEditionRemovedArticle;
    const std::vector<AmountLine> drillAndGone = {{1, 1}, {gone, 2}};
    const std::string summary = shopSummary(drillAndGone);
    EXPECT_EQ(centsAttribute(summary, "subTotal"), decimal("89.99")) << summary;
    // 89.99 + 5.90 - 9.00
    EXPECT_EQ(centsAttribute(summary, "total"), decimal("86.89")) << summary;
    EXPECT_NE(summary.find("name=\"Artikel " + std::to_string(gone) + " (nicht mehr im Sortiment)\" amount=\"0\""),
              std::string::npos) << summary;
    // Nor is it in the delivery plan, the one place the summary answers article ids (8 is "CAAAAA==").
    EXPECT_EQ(summary.find("CAAAAA=="), std::string::npos) << summary;

    // Placed with the lines the summary was asked for, the order holds the drill alone.
    std::smatch checkout, session;
    ASSERT_TRUE(std::regex_search(summary, checkout, std::regex("checkoutId=\"([^\"]+)\"")));
    auto& shop = server.soapServices();
    const std::string soap = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";
    auto login = shop.handle("login", "", soap + "<login><username>demo</username><password>demo-pass</password></login></soap:Body></soap:Envelope>");
    ASSERT_TRUE(std::regex_search(login.body, session, std::regex("<LoginService:result>([^<]+)<")));
    const std::string placed =
        shop.handle("checkout", "", soap + "<placeOrder><order><position id=\"AQ==\" articleId=\"AQAAAA==\" quantity=\"1\"/>"
                                           "<position id=\"Ag==\" articleId=\"CAAAAA==\" quantity=\"2\"/></order><checkoutId>" +
                                           checkout[1].str() + "</checkoutId><requestContext domainId=\"" +
                                           std::to_string(demo::kDemoShopId) + "\"/><sessionId>" + session[1].str() +
                                           "</sessionId></placeOrder></soap:Body></soap:Envelope>").body;
    EXPECT_NE(placed.find("EUR 86.89"), std::string::npos) << placed;
    EXPECT_EQ(placed.find("CAAAAA=="), std::string::npos) << placed;
    auto orders = shop.orders();
    ASSERT_EQ(orders.size(), 1u);
    ASSERT_EQ(orders[0].lines.size(), 1u);
    EXPECT_EQ(orders[0].lines[0].articleId, 1u);
    EXPECT_EQ(orders[0].total, 8689);

    const std::string nothing = shopSummary({{gone, 1}});
    EXPECT_NE(nothing.find("no longer offers any article"), std::string::npos) << nothing;
    EXPECT_EQ(nothing.find("subTotal="), std::string::npos) << nothing;
}

// The users file's marks before the display name, in either order; a name that only starts like one stays the name.
TEST(DemoUsersFile, PointsAndNetPricesBeforeTheDisplayName) {
    const std::string hash = "pbkdf2-sha256$1$AA==$AA==";
    struct Case {
        std::string rest;
        std::optional<int64_t> points;
        bool net;
        std::string name;
    } cases[] = {
        {"Dana Demo", std::nullopt, false, "Dana Demo"},
        {"prices=net Nora Netto", std::nullopt, true, "Nora Netto"},
        {"points=100 prices=net Nora Netto", 100, true, "Nora Netto"},
        {"prices=net points=100 Nora Netto", 100, true, "Nora Netto"},
        {"prices=gross Paula", std::nullopt, false, "prices=gross Paula"},
        {"paula", std::nullopt, false, "paula"},
    };
    testsupport::TempDir dir("demo-users");
    for (const auto& c : cases) {
        std::ofstream(dir / "users.txt") << "u " << hash << " " << c.rest << "\n";
        auto users = demo::DemoSoapServices::loadUsers(dir / "users.txt", nullptr);
        ASSERT_TRUE(users && users->size() == 1u) << c.rest;
        EXPECT_EQ(users->front().rebatePoints, c.points) << c.rest;
        EXPECT_EQ(users->front().netPrices, c.net) << c.rest;
        EXPECT_EQ(users->front().displayName, c.name) << c.rest;
    }
}
