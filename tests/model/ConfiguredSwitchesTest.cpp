#include "AggregateTestSupport.h"
#include "model/Position.h"
#include "platform/DeviceProfile.h"
#include "support/LogCapture.h"

using namespace aggregatetest;

namespace {

class ConfiguredSwitchesTest : public AggregateFixture {
protected:
    void TearDown() override {
        platform::DeviceProfile::resetCurrent();
        AggregateFixture::TearDown();
    }
};

// A host whose local user's shop configuration a test changes, as choosing another shop does.
class ChosenShopHost : public config::ConfigHost {
public:
    std::string chosen;
    std::optional<std::string> localUserShopConfig() override { return chosen; }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
};

// Settings the catalogue reads once and keeps follow the configuration in force: after another shop's
// configuration is loaded (no test reset in between), its quantities count as that shop counts them.
TEST_F(ConfiguredSwitchesTest, KeptSettingsFollowTheNextShopsConfiguration) {
    testsupport::TempDir dir{"shopclient-switches"};
    auto write = [&](const std::string& name, const std::string& entries) {
        std::ofstream(std::filesystem::path(dir.path()) / (name + ".xml"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop><body>" << entries << "</body></shop>\n";
    };
    write("pieces", R"(<float name="imageArgWidth" value="100"/><float name="imageArgHeight" value="100"/>)");
    write("packs", R"(<boolean name="invisibleQtyStep" value="true"/><boolean name="greyIconsForAnonymousUsers" value="true"/>
        <float name="imageArgWidth" value="300"/><float name="imageArgHeight" value="200"/>)");
    auto host = std::make_shared<ChosenShopHost>();
    host->chosen = "pieces";
    services->shopConfig = std::make_shared<config::ZDRShopConfig>(host, [&](const std::string& file) {
        auto path = std::filesystem::path(dir.path()) / file;
        return std::filesystem::exists(path) ? std::optional<std::string>(path.string()) : std::nullopt;
    });
    auto profile = platform::DeviceProfile::current();
    profile.scale = 1.0;
    platform::DeviceProfile::setCurrent(profile);

    auto screws = AggregateArticle::make(2, article("Screws", 6));
    basket->byArticle[2] = 12;
    auto seen = [&] {
        auto args = AggregateArticle::imageArgs();
        return std::to_string(screws->quantityInBasket()) + " " +
               (AggregateArticle::greyIconsForAnonymousUsers() ? "grey" : "coloured") + " " + args["x"] + "x" + args["y"];
    };
    EXPECT_EQ(seen(), "12 coloured 100x100");
    for (const char* shop : {"packs", "pieces", "packs"}) {
        host->chosen = shop;
        ASSERT_FALSE(services->shopConfig->updateConfig());
        EXPECT_EQ(seen(), std::string(shop) == "packs" ? "2 grey 300x200" : "12 coloured 100x100") << shop;
    }
}

// What a shop shows and lets a user take under the money and quantity switches, each set to a value that has no
// meaning for it: the figures are those of the switch left unset, never negative, zero or endless ones, and the
// log names the entry that was left out.
TEST_F(ConfiguredSwitchesTest, ASwitchOutsideItsRangeActsAsUnset) {
    auto price = std::make_shared<const RPrice>(1000u, uint8_t(80));
    auto shownPrice = [&] { return AggregateUtil::formattedSinglePrice(price.get(), false).value_or("none"); };
    auto freeArticle = AggregateArticle::make(1, article("Bolt", 1, 255));
    auto limits = [&] {
        return std::to_string(freeArticle->maxQuantity()) + " / " + std::to_string(Position::clampedNumber(12));
    };
    services->user->setAccountType(0);  // a private account shown no VAT: the price is the stored one, divided

    services->setEntries("");
    const std::string unsetPrice = shownPrice(), unsetLimits = limits();
    EXPECT_EQ(unsetPrice, "1,000.00");
    EXPECT_EQ(unsetLimits, "2147483647 / 12");

    struct Case {
        const char* entry;
        bool limitsQuantities;  // else it divides prices
    } cases[] = {
        {R"(<float name="priceDivisor" value="-100"/>)", false},
        {R"(<float name="priceDivisor" value="1e39"/>)", false},
        {R"(<float name="priceDivisor" value="1e400"/>)", false},
        {R"(<integer name="maxNumberPerArticle" value="0"/>)", true},
        {R"(<integer name="maxNumberPerArticle" value="-1"/>)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        testsupport::LogCapture log;
        services->setEntries(c.entry);
        EXPECT_EQ(shownPrice(), unsetPrice);
        EXPECT_EQ(limits(), unsetLimits);
        freeArticle->setAmount(5);
        freeArticle->verifyAmountIndex();
        EXPECT_EQ(freeArticle->amount(), 5);
        EXPECT_EQ(services->shopConfig->skippedEntries().size(), 1u);
        EXPECT_TRUE(log.contains(c.limitsQuantities ? "maxNumberPerArticle" : "priceDivisor"));
    }

    // The edges of the ranges are taken.
    services->setEntries(R"(<float name="priceDivisor" value="0"/><integer name="maxNumberPerArticle" value="1"/>)");
    EXPECT_EQ(shownPrice(), unsetPrice);  // a divisor of 0 leaves prices undivided
    EXPECT_EQ(limits(), "1 / 1");
    EXPECT_TRUE(services->shopConfig->skippedEntries().empty());
}

}  // namespace
