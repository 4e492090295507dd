#include "AggregateTestSupport.h"
#include "foundation/ZDRLocalization.h"
#include "platform/DeviceProfile.h"
#include "support/LogCapture.h"

using namespace aggregatetest;

namespace {

// An aggregate showing a given price, standing for a position of a given quantity when one is set.
class PricedAggregate : public AggregateObject {
public:
    PricedAggregate(std::shared_ptr<const RPrice> price, std::optional<uint32_t> number = std::nullopt)
        : AggregateObject(ZDRIdent32::make(1)), price_(std::move(price)), number_(number) {}
    std::shared_ptr<const RPrice> priceRecord() override { return price_; }
    std::optional<uint32_t> positionNumber() const override { return number_; }

private:
    std::shared_ptr<const RPrice> price_;
    std::optional<uint32_t> number_;
};

std::shared_ptr<const RShop> shopWithCurrencies(std::vector<RCurrency> currencies) {
    return std::make_shared<RShop>(std::move(currencies), std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                   std::vector<RWarehouse>{});
}

class AggregateUtilTest : public AggregateFixture {
protected:
    void SetUp() override {
        AggregateFixture::SetUp();
        services->shop = shopWithCurrencies({RCurrency("EUR", std::nullopt, 1.0f), RCurrency("USD", std::string("$"), 2.0f),
                                             RCurrency("XXX", std::nullopt, 0.0f)});
        // Private account, prices shown with 8 % VAT, stored in cents.
        services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>",
                             "<boolean name=\"showPrivateAccountVat\" value=\"true\"/>");
        services->user->setAccountType(0);
        services->user->setCurrencyIndex(0);
    }
    void TearDown() override {
        platform::DeviceProfile::resetCurrent();
        AggregateFixture::TearDown();
    }
    void preferWarehouse(uint32_t index) {
        RecordContext::setWarehouseChoiceSource([index] {
            RecordContext::WarehouseChoice choice;
            choice.preferredWarehouseIndex = index;
            return choice;
        });
    }
};

}  // namespace

TEST_F(AggregateUtilTest, PriceLinesForEveryPriceTypeAndKeyPath) {
    auto plain = std::make_shared<const RPrice>(1000u, uint8_t(80));
    auto promotion = RPrice::makeTyped(RPrice::kPromotion, 80, 900);
    auto rebate = RPrice::makeRebate(80, 800, 1000, std::string("spring"));
    auto scale = RPrice::makeScale(80, 1000, {RScalePrice(10, 900), RScalePrice(50, 800)});
    auto warehouse = RPrice::makeWarehouse(plain, {std::make_shared<const RPrice>(2000u, uint8_t(80)), scale},
                                           std::nullopt, {});
    // A kind of price this version does not know: its body is not read, so it holds no amount at all.
    auto unknownKind = RPrice::makeTyped(5, 80, 0);
    auto unknownAtWarehouse = RPrice::makeWarehouse(plain, {unknownKind}, std::nullopt, {});
    preferWarehouse(0);
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::shared_ptr<const RPrice> price;
        const char* keyPath;
        Lines lines;
    } cases[] = {
        {"plain total", plain, "price.totalPrice", {"EUR 10.80"}},
        {"plain single", plain, "price.singlePrice", {"EUR 10.80"}},
        {"plain rebate", plain, "price.rebatePrice", {"EUR 10.80"}},
        {"plain price", plain, "price", {"EUR 10.80"}},
        {"promotion total", promotion, "price.totalPrice", {"EUR 9.72"}},
        {"promotion single", promotion, "price.singlePrice", {"EUR 9.72"}},
        {"promotion rebate: no old price", promotion, "price.rebatePrice", {"EUR 9.72"}},
        {"rebate total", rebate, "price.totalPrice", {"EUR 8.64"}},
        {"rebate rebate", rebate, "price.rebatePrice", {"EUR 10.80"}},
        {"scale total", scale, "price.totalPrice", {"EUR 10.80"}},
        {"scale single", scale, "price.singlePrice", {"EUR 10.80"}},
        {"scale steps", scale, "price", {"+10 9.72", "+50 8.64"}},
        {"scale steps under rebate", scale, "price.rebatePrice", {"+10 9.72", "+50 8.64"}},
        {"warehouse total", warehouse, "price.totalPrice", {"EUR 21.60"}},
        {"warehouse price", warehouse, "price", {"EUR 21.60"}},
        {"warehouse single: the entry's", warehouse, "price.singlePrice", {"EUR 21.60"}},
        {"unknown key path", plain, "checkoutPrice", {}},
        {"unknown kind total", unknownKind, "price.totalPrice", {}},
        {"unknown kind price", unknownKind, "price", {}},
        {"unknown kind single", unknownKind, "price.singlePrice", {}},
        {"unknown kind at the warehouse", unknownAtWarehouse, "price", {}},
        {"no price", nullptr, "price.totalPrice", {}},
    };
    for (const auto& c : cases) {
        PricedAggregate aggregate(c.price);
        EXPECT_EQ(AggregateUtil::priceLines(aggregate, c.keyPath), c.lines) << c.name;
    }

    // The preferred warehouse's entry decides; its scale steps apply, and without an entry the price is 0.
    preferWarehouse(1);
    PricedAggregate atScaleWarehouse(warehouse);
    EXPECT_EQ(AggregateUtil::formattedTotalPrice(warehouse.get(), 10, false), "97.20");
    EXPECT_EQ(AggregateUtil::priceLines(atScaleWarehouse, "price.totalPrice"), (Lines{"EUR 10.80"}));
    EXPECT_EQ(AggregateUtil::priceLines(atScaleWarehouse, "price.singlePrice"), (Lines{"EUR 10.80"}));
    preferWarehouse(7);
    EXPECT_EQ(AggregateUtil::priceLines(atScaleWarehouse, "price.totalPrice"), Lines{});
    EXPECT_EQ(AggregateUtil::priceLines(atScaleWarehouse, "price.singlePrice"), Lines{});
    EXPECT_EQ(AggregateUtil::priceLines(atScaleWarehouse, "price"), (Lines{"EUR 0.00"}));
    EXPECT_EQ(AggregateUtil::formattedSinglePrice(warehouse.get(), false), "0.00");

    // Nor does the basket count an unreadable price as 0: its line is left without a value.
    EXPECT_EQ(AggregateUtil::formattedSinglePrice(unknownKind.get(), false), std::nullopt);
    EXPECT_TRUE(AggregateUtil::totalPrice(unknownKind.get(), 2).isNaN());
    EXPECT_TRUE(AggregateUtil::billedTotalPrice(unknownKind.get(), 2).isNaN());
}

TEST_F(AggregateUtilTest, VatRulesByAccountTypeAndCatalogSwitches) {
    struct Case {
        int32_t accountType;
        bool showPrivate, showCompany, inclusive;
        const char* shown;
        bool vatIncludedText;
    } cases[] = {
        // The four combinations of the account's switch and stored prices with VAT, for each account type: the
        // label says what the price shown is; stored prices with VAT stay with VAT, also where none is added.
        {0, false, true, false, "10.00", false}, {0, false, true, true, "10.00", true},
        {0, true, false, false, "10.80", true},  {0, true, false, true, "10.00", true},
        {1, true, false, false, "10.00", false}, {1, true, false, true, "10.00", true},
        {1, false, true, false, "10.80", true},  {1, false, true, true, "10.00", true},
        {2, false, false, false, "10.80", true}, {2, false, false, true, "10.00", true},
    };
    auto price = std::make_shared<const RPrice>(1000u, uint8_t(80));
    for (const auto& c : cases) {
        auto flag = [](const char* name, bool on) {
            return std::string("<boolean name=\"") + name + "\" value=\"" + (on ? "true" : "false") + "\"/>";
        };
        services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>",
                             flag("showPrivateAccountVat", c.showPrivate) + flag("showCompanyAccountVat", c.showCompany) +
                                 flag("isPriceInclusiveVat", c.inclusive));
        services->user->setAccountType(c.accountType);
        std::string trace = "account " + std::to_string(c.accountType) + " private " + std::to_string(c.showPrivate) +
                            " company " + std::to_string(c.showCompany) + " inclusive " + std::to_string(c.inclusive);
        EXPECT_EQ(AggregateUtil::formattedSinglePrice(price.get(), false), c.shown) << trace;
        EXPECT_EQ(AggregateUtil::vatText(), ZDRLocalizedString(c.vatIncludedText ? "vat_incl" : "vat_excl")) << trace;
    }
    // Without the switches (a shop configuration that names none) a private or company account sees net prices,
    // and the label says so: "exkl." with the net price, never "inkl." beside a price without VAT.
    services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>");
    for (int32_t type : {0, 1}) {
        services->user->setAccountType(type);
        EXPECT_EQ(AggregateUtil::formattedSinglePrice(price.get(), false), "10.00") << type;
        EXPECT_EQ(AggregateUtil::vatText(), ZDRLocalizedString("vat_excl")) << type;
    }
}

TEST_F(AggregateUtilTest, ScaleStepsOldPricesAndCurrencies) {
    auto scale = RPrice::makeScale(0, 1000, {RScalePrice(10, 900), RScalePrice(50, 800)});
    services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>");  // no VAT shown
    struct Case {
        uint64_t quantity;
        const char* unit;
    } steps[] = {{1, "10.00"}, {9, "10.00"}, {10, "9.00"}, {49, "9.00"}, {50, "8.00"}, {70000, "8.00"}};
    for (const auto& s : steps)
        EXPECT_EQ(AggregateUtil::formattedPrice(scale.get(), s.quantity, false), s.unit) << s.quantity;

    // The old flag takes the old price where there is one.
    auto promo = RPrice::makeRebate(0, 1000, 1200, std::nullopt);
    EXPECT_EQ(AggregateUtil::formattedPrice(promo.get(), 1, true), "12.00");
    EXPECT_EQ(AggregateUtil::formattedPrice(promo.get(), 1, false), "10.00");

    // Currency index 1 at a rate of 2: half; a rate of 0 or an index past the list: unchanged.
    auto plain = std::make_shared<const RPrice>(1000u);
    services->user->setCurrencyIndex(1);
    EXPECT_EQ(AggregateUtil::formattedSinglePrice(plain.get(), false), "5.00");
    services->user->setCurrencyIndex(2);
    EXPECT_EQ(AggregateUtil::formattedSinglePrice(plain.get(), false), "10.00");
    services->user->setCurrencyIndex(9);
    EXPECT_EQ(AggregateUtil::formattedSinglePrice(plain.get(), false), "10.00");

    // No divisor configured: undivided. No record: none.
    services->setEntries("");
    EXPECT_EQ(AggregateUtil::formattedSinglePrice(plain.get(), false), "1,000.00");
    EXPECT_EQ(AggregateUtil::formattedSinglePrice(nullptr, false), std::nullopt);
    EXPECT_EQ(AggregateUtil::formattedTotalPrice(nullptr, 3, false), std::nullopt);
    EXPECT_TRUE(AggregateUtil::priceForQuantity(nullptr, 1).isZero());
}

TEST_F(AggregateUtilTest, TotalsAreExactForTheLargestPricesAndQuantities) {
    services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>");
    // 32-bit floats lost cents above about 16 million units, and the quantity was cut to 16 bits.
    auto price = std::make_shared<const RPrice>(1677721701u);  // 16,777,217.01
    EXPECT_EQ(AggregateUtil::formattedTotalPrice(price.get(), 1, false), "16,777,217.01");
    EXPECT_EQ(AggregateUtil::formattedTotalPrice(price.get(), 70000, false), "1,174,405,190,700.00");
    auto largest = std::make_shared<const RPrice>(4294967295u);
    EXPECT_EQ(AggregateUtil::formattedTotalPrice(largest.get(), 2147483647u, false), "92,233,720,304,123,248.65");

    // A position counts its own quantity; with invisible steps an article counts one step.
    auto plain = std::make_shared<const RPrice>(250u);
    PricedAggregate position(plain, 70000u);
    services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>");
    EXPECT_EQ(AggregateUtil::priceLines(position, "price.totalPrice"), (std::vector<std::string>{"EUR 175,000.00"}));
    services->setEntries("<float name=\"priceDivisor\" value=\"100\"/><boolean name=\"invisibleQtyStep\" value=\"true\"/>");
    auto article = AggregateArticle::make(3, aggregatetest::article("Screws", 6));
    deliverFromStoreThread([&] { article->setPrice(plain, 3, false); });
    EXPECT_EQ(article->priceLinesWithKeyPath("price.totalPrice"), (std::vector<std::string>{"EUR 15.00"}));
    EXPECT_EQ(article->priceLinesWithKeyPath("price"), (std::vector<std::string>{"EUR 15.00"}));
}

// The chain (VAT, divisor, exchange rate) is exact and the total is rounded once, after the quantity: a unit
// price rounded first would be multiplied with its rounding error.
TEST_F(AggregateUtilTest, TotalsAreRoundedOnceAfterTheQuantity) {
    auto flags = [](const char* divisor, bool vat) {
        return std::string("<float name=\"priceDivisor\" value=\"") + divisor + "\"/>" +
               (vat ? "<boolean name=\"showPrivateAccountVat\" value=\"true\"/>" : "");
    };
    struct Case {
        const char* name;
        uint32_t price;
        uint8_t vat;
        const char* divisor;
        uint32_t currency;  // index into EUR (1), USD (2), and CHF at 0.93 below
        uint64_t quantity;
        const char* total;
    } cases[] = {
        {"19.99 at 7.7 % VAT, 1 piece", 1999, 77, "100", 0, 1, "21.53"},
        {"19.99 at 7.7 % VAT, 3 pieces", 1999, 77, "100", 0, 3, "64.59"},
        {"19.99 at 7.7 % VAT, 1000 pieces", 1999, 77, "100", 0, 1000, "21,529.23"},
        {"a third of a cent, 1 piece", 1, 0, "300", 0, 1, "0.00"},
        {"a third of a cent, 1500 pieces", 1, 0, "300", 0, 1500, "5.00"},
        {"a third of a cent, 3000 pieces", 1, 0, "300", 0, 3000, "10.00"},
        {"half a cent rounds away from zero", 5385, 0, "1000", 0, 1, "5.39"},
        {"10.00 in CHF at 0.93, 1 piece", 1000, 0, "100", 3, 1, "10.75"},
        {"10.00 in CHF at 0.93, 93 pieces", 1000, 0, "100", 3, 93, "1,000.00"},
        {"VAT, divisor and rate together", 1999, 77, "7", 3, 651, "215,292.30"},
        {"exact already: 2.50 × 3", 250, 0, "100", 0, 3, "7.50"},
        // The bill divides the same amount by the same divisor to the same figure (CheckoutProcessorTest).
        {"a divisor too long to be a ratio", 4294967295u, 0, "1e19", 0, 2147483647u, "0.92"},
    };
    services->shop = shopWithCurrencies({RCurrency("EUR", std::nullopt, 1.0f), RCurrency("USD", std::string("$"), 2.0f),
                                         RCurrency("XXX", std::nullopt, 0.0f), RCurrency("CHF", std::nullopt, 0.93f)});
    for (const auto& c : cases) {
        services->setEntries(flags(c.divisor, c.vat != 0));
        services->user->setCurrencyIndex(c.currency);
        auto price = std::make_shared<const RPrice>(c.price, c.vat);
        EXPECT_EQ(AggregateUtil::formattedTotalPrice(price.get(), c.quantity, false), c.total) << c.name;
        PricedAggregate position(price, uint32_t(c.quantity));
        EXPECT_EQ(AggregateUtil::priceLines(position, "price.totalPrice"),
                  (std::vector<std::string>{std::string(c.currency == 3 ? "CHF" : "EUR") + " " + c.total}))
            << c.name;
    }
    // The unit price is rounded once too, to four places.
    services->setEntries(flags("100", true));
    services->user->setCurrencyIndex(0);
    auto price = std::make_shared<const RPrice>(1999u, uint8_t(77));
    EXPECT_EQ(AggregateUtil::priceForQuantity(price.get(), 1).toString(), "21.5292");
    EXPECT_EQ(AggregateUtil::totalPrice(price.get(), 1000).toString(), "21529.23");
}

// The chain's exact value is rounded to the cent once: kept to four places first, a value just below a half cent
// (4.68495) would become one (4.6850) and then round up to a cent the price does not reach. So for the unit
// price, the total and the billed line alike.
TEST_F(AggregateUtilTest, AValueJustBelowAHalfCentRoundsDown) {
    struct Case {
        const char* name;
        uint32_t price;
        uint8_t vat;
        uint32_t currency;  // EUR, or CHF at 1.17
        uint64_t quantity;
        const char* shown;
    } cases[] = {
        {"4.35 at 7.7 % VAT is 4.68495", 435, 77, 0, 1, "4.68"},
        {"0.31 at 1.17 is 0.264957...", 31, 0, 1, 1, "0.26"},
        {"twice 4.35 at 7.7 % VAT is 9.3699", 435, 77, 0, 2, "9.37"},
        {"4.35 at 7.7 % VAT, 1000 pieces", 435, 77, 0, 1000, "4,684.95"},
    };
    services->shop = shopWithCurrencies({RCurrency("EUR", std::nullopt, 1.0f), RCurrency("CHF", std::nullopt, 1.17f)});
    for (const auto& c : cases) {
        services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>",
                             c.vat ? "<boolean name=\"showPrivateAccountVat\" value=\"true\"/>" : "");
        services->user->setCurrencyIndex(c.currency);
        auto price = std::make_shared<const RPrice>(c.price, c.vat);
        EXPECT_EQ(AggregateUtil::formattedTotalPrice(price.get(), c.quantity, false), c.shown) << c.name;
        if (c.quantity == 1) {
            EXPECT_EQ(AggregateUtil::formattedPrice(price.get(), 1, false), c.shown) << c.name;
            EXPECT_EQ(AggregateUtil::formattedAmount(AggregateUtil::billedTotalPrice(price.get(), 1)),
                      c.vat ? "4.35" : c.shown) << c.name;
        }
    }
}

// The divisor divides as it was written, however small or long; where the quotient is beyond what an amount of
// money holds, the price is missing (nothing shown, no line), never "NaN".
TEST_F(AggregateUtilTest, EveryDivisorGivesAFinitePriceOrNone) {
    struct Case {
        const char* divisor;
        uint32_t price;
        uint64_t quantity;
        std::optional<std::string> total;  // none: no price
    } cases[] = {
        {"1.2345678e-12", 1, 1, "810,000,066,420.01"},
        {"1.2345678e-12", 1999, 1, "1,619,190,132,773,590.89"},
        {"1e-21", 1, 1, "1,000,000,000,000,000,000,000.00"},
        {"1e-30", 1000, 1, std::nullopt},
        {"1e-38", 1, 1, std::nullopt},
        {"1.5e-45", 4294967295u, 2147483647u, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.divisor);
        testsupport::LogCapture log;
        services->setEntries(std::string("<float name=\"priceDivisor\" value=\"") + c.divisor + "\"/>");
        auto price = std::make_shared<const RPrice>(c.price, uint8_t(0));
        EXPECT_EQ(AggregateUtil::formattedTotalPrice(price.get(), c.quantity, false), c.total);
        PricedAggregate position(price, uint32_t(c.quantity));
        EXPECT_EQ(AggregateUtil::priceLines(position, "price.totalPrice"),
                  c.total ? std::vector<std::string>{"EUR " + *c.total} : std::vector<std::string>{});
        auto divided = AggregateUtil::dividedPrice(DecimalFraction(int64_t(c.price)), std::strtof(c.divisor, nullptr));
        EXPECT_EQ(divided.has_value(), c.total.has_value());
        EXPECT_EQ(AggregateUtil::formattedAmount(AggregateUtil::dividedPrice(c.price, 0).rounded()).empty(), !c.total);
        // A divisor that leaves prices missing is named in the log, once.
        auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.find("\"priceDivisor\"") != std::string::npos; }),
                  c.total ? 0 : 1);
    }
}

TEST_F(AggregateUtilTest, FormattingFollowsTheLocale) {
    auto price = std::make_shared<const RPrice>(123456789u);
    services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>");
    struct Case {
        const char* locale;
        const char* total;
        const char* half;
    } cases[] = {
        {"en_US", "1,234,567.89", "0.01"},
        {"de_DE", "1.234.567,89", "0,01"},
        {"de_CH", "1’234’567.89", "0.01"},
    };
    auto halfCent = std::make_shared<const RPrice>(5u);
    for (const auto& c : cases) {
        services->formattingLocale = platform::Locale(c.locale);
        services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>");
        EXPECT_EQ(AggregateUtil::formattedSinglePrice(price.get(), false), c.total) << c.locale;
        // Half a cent rounds away from zero.
        services->setEntries("<float name=\"priceDivisor\" value=\"1000\"/>");
        EXPECT_EQ(AggregateUtil::formattedSinglePrice(halfCent.get(), false), c.half) << c.locale;
    }
}

TEST_F(AggregateUtilTest, SizeArgumentsAndDefaultIconArguments) {
    auto profile = platform::DeviceProfile::phone();
    profile.scale = 2.0;
    platform::DeviceProfile::setCurrent(profile);
    EXPECT_EQ(AggregateUtil::dictionaryForWidth(60, 45), (ZDRIdentArgs{{"x", "120"}, {"y", "90"}}));
    profile.scale = 1.0;
    platform::DeviceProfile::setCurrent(profile);
    EXPECT_EQ(AggregateUtil::dictionaryForWidth(10.7f, 10.7f), (ZDRIdentArgs{{"x", "10"}, {"y", "10"}}));

    // Missing icon sizes fall back with a log line instead of ending the process; then they are kept.
    testsupport::LogCapture log;
    EXPECT_EQ(AggregateUtil::defaultIconArgs(), (ZDRIdentArgs{{"x", "50"}, {"y", "50"}}));
    EXPECT_TRUE(log.contains("No iconArgWidth configured"));
    EXPECT_TRUE(log.contains("No iconArgHeight configured"));
    services->setEntries("<float name=\"iconArgWidth\" value=\"40\"/><float name=\"iconArgHeight\" value=\"30\"/>");
    EXPECT_EQ(AggregateUtil::defaultIconArgs(), (ZDRIdentArgs{{"x", "40"}, {"y", "30"}}));
}

// A shop keeping its prices without VAT bills a line at its stored price and the VAT apart, while the row shows
// it with the VAT added: the billed amount goes through the scale, divisor and currency as the row does, VAT aside.
TEST_F(AggregateUtilTest, TheBilledLineIsTheShownLineWithoutTheAddedVat) {
    auto plain = std::make_shared<const RPrice>(1000u, uint8_t(80));
    auto scale = RPrice::makeScale(80, 1000, {RScalePrice(10, 900)});
    struct Case {
        const RPrice* price;
        uint64_t quantity;
        uint32_t currency;
        const char* shown;
        const char* billed;
    } cases[] = {
        {plain.get(), 3, 0, "32.40", "30.00"},
        {scale.get(), 10, 0, "97.20", "90.00"},
        {plain.get(), 3, 1, "16.20", "15.00"},  // at a rate of 2
    };
    for (const auto& c : cases) {
        services->user->setCurrencyIndex(c.currency);
        EXPECT_EQ(AggregateUtil::totalPrice(c.price, c.quantity).toString(2), c.shown) << c.quantity;
        EXPECT_EQ(AggregateUtil::billedTotalPrice(c.price, c.quantity).toString(2), c.billed) << c.quantity;
    }
    // Stored with VAT, nothing is added, and the shop bills the line as shown.
    services->user->setCurrencyIndex(0);
    services->setEntries("<float name=\"priceDivisor\" value=\"100\"/>",
                         "<boolean name=\"showPrivateAccountVat\" value=\"true\"/><boolean name=\"isPriceInclusiveVat\" value=\"true\"/>");
    EXPECT_EQ(AggregateUtil::billedTotalPrice(plain.get(), 3), AggregateUtil::totalPrice(plain.get(), 3));
}
