// The price a catalogue row names for an article sold in steps, with and without quantities counted in packs: the
// rows of one list name their prices alike, whatever kind of price each article has. No demo article has a plain
// or rebate price and a quantity step, so the articles are made here.
#include <gtest/gtest.h>
#include <set>
#include "../ReadablePicture.h"
#include "../ScreensTestSupport.h"
#include "model/AggregateArticle.h"
#include "model/AggregateServices.h"
#include "model/RArticle.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RecordContext.h"
#include "platform/ui/RecordingContext.h"
#include "screens/common/CustomArticleCell.h"
#include "toolkit/ListShopConfig.h"

using namespace platform;

namespace {

// The price rules read the test's configuration.
class ConfigContext : public AggregateContext {
public:
    std::shared_ptr<config::ZDRShopConfig> shopConfig() override {
        return std::const_pointer_cast<config::ZDRShopConfig>(ListShopConfig::get());
    }
};

class PackPriceRowsTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        auto shop = std::make_shared<RShop>(std::vector<RCurrency>{RCurrency("CHF", std::nullopt, 1)},
                                            std::vector<RDeliveryState>{}, std::vector<uint32_t>{},
                                            std::vector<RWarehouse>{});
        RecordContext::setShopSource([shop] { return std::shared_ptr<const RShop>(shop); });
    }
    void TearDown() override {
        RecordContext::setShopSource(nullptr);
        ScreensTest::TearDown();
    }
    ScopedAggregateContext context{std::make_shared<ConfigContext>()};
    // A 320 × 80 catalogue row of an article sold in steps of `step` with that price.
    static std::shared_ptr<CustomArticleCell> row(std::shared_ptr<RPrice> price, uint16_t step, std::string name = "Nails 2 x 40",
                                                  uint32_t index = 0) {
        RArticle::Fields fields;
        fields.name = std::move(name);
        fields.quantityStep = RShortValue(step);
        auto article = AggregateArticle::make(42 + index, std::make_shared<const RArticle>(fields), nullptr, std::move(price));
        auto made = std::make_shared<CustomArticleCell>();
        made->setFrame(CGRectMake(0, 80 * index, 320, 80));
        made->setAggregateObject(article, index);
        return made;
    }
    static std::set<std::string> rowTexts(std::shared_ptr<RPrice> price, uint16_t step) {
        auto row = PackPriceRowsTest::row(std::move(price), step);
        RecordingContext recording;
        row->drawBackground(recording, CGRectMake(0, 0, 320, 80), 0, false);
        std::set<std::string> texts;
        for (const auto& op : recording.ops())
            if (op.name == "drawText") texts.insert(op.text);
        return texts;
    }
};

// Nails sold in tens at 0.50 a piece (prices kept in cents). Counted in pieces, every kind of price names what a
// piece costs; counted in packs (the quantity button and the basket count packs of ten), every kind names what a
// pack costs, as the basket bills it: a plain price and a rebate as the scale price already did. Nails sold by the
// piece name a piece's price either way.
TEST_F(PackPriceRowsTest, EveryKindOfPriceNamesOnePieceOrOnePackAlike) {
    const struct {
        const char* kind;
        std::shared_ptr<RPrice> price;
        bool packs;
        std::vector<const char*> inTens, singly;
    } cases[] = {
        {"plain", std::make_shared<RPrice>(50), false, {"CHF 0.50"}, {"CHF 0.50"}},
        {"plain", std::make_shared<RPrice>(50), true, {"CHF 5.00"}, {"CHF 0.50"}},
        {"rebate", RPrice::makeRebate(0, 40, 50, std::nullopt), false, {"CHF 0.40", "0.50"}, {"CHF 0.40", "0.50"}},
        {"rebate", RPrice::makeRebate(0, 40, 50, std::nullopt), true, {"CHF 4.00", "5.00"}, {"CHF 0.40", "0.50"}},
        {"scale", RPrice::makeScale(0, 50, {RScalePrice(100, 45)}), false, {"CHF 0.50"}, {"CHF 0.50"}},
        {"scale", RPrice::makeScale(0, 50, {RScalePrice(100, 45)}), true, {"CHF 5.00"}, {"CHF 0.50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.packs ? ", in packs" : ", in pieces"));
        useConfigBody(std::string("<float name=\"priceDivisor\" value=\"100\"/><boolean name=\"invisibleQtyStep\" value=\"") +
                      (c.packs ? "true" : "false") + "\"/>");
        const auto tens = rowTexts(c.price, 10);
        for (const char* shown : c.inTens) EXPECT_TRUE(tens.count(shown)) << shown << " sold in tens";
        const auto single = rowTexts(c.price, 1);
        for (const char* shown : c.singly) EXPECT_TRUE(single.count(shown)) << shown << " sold by the piece";
    }
}

// The rows as a person sees them in a shop counting in packs: nails, a rebate and screws, all sold in tens, each
// with its pack's price ("pack-price-rows.png").
TEST_F(PackPriceRowsTest, RowsOfOneListInPacksPicture) {
    screenstest::useFontMetrics();
    useConfigBody(R"(<float name="priceDivisor" value="100"/><boolean name="invisibleQtyStep" value="true"/>)");
    auto window = makeWindow();
    window->addSubview(row(std::make_shared<RPrice>(50), 10, "Nails 2 x 40", 0));
    window->addSubview(row(RPrice::makeRebate(0, 40, 50, std::nullopt), 10, "Nails 3 x 60", 1));
    window->addSubview(row(RPrice::makeScale(0, 50, {RScalePrice(100, 45)}), 10, "Wood screws 4 x 40", 2));
    window->layoutIfNeeded();
    ASSERT_TRUE(window->snapshotImage()->writePNG(toolkittest::pictureDir() + "/pack-price-rows.png"));
    screenstest::expectReadable(*window, "pack-price-rows.png");
}

}  // namespace
