// The aggregates as the configured cells' data objects: key paths read through an aggregate into its records,
// the image keys give image holders, and the interface the configured views use.
#include <thread>

#include "AggregateTestSupport.h"
#include "config/ConfiguredDataObject.h"
#include "foundation/ZDRFileUtil.h"
#include "model/AggregateImage.h"
#include "model/AggregateLongtailArticle.h"
#include "model/RArticleDetail.h"
#include "model/ResourceIds.h"
#include "platform/Exception.h"

using namespace aggregatetest;
using config::configuredValue;

namespace {

RecordPtr<RImage> pngRecord() {
    auto bytes = ZDRFileUtil::readFileAtPath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo/shop.png");
    return std::make_shared<const RImage>(bytes.value_or(ZDRData()));
}

class Properties : public RArticleConfig {
public:
    std::vector<std::pair<std::string, int>> properties() const override { return {{"organic", 0}, {"colour", 2}}; }
};

using AggregateKeyValueTest = AggregateFixture;

}  // namespace

TEST_F(AggregateKeyValueTest, KeyPathsReadThroughTheAggregateIntoItsRecordsAndStartNoLoad) {
    auto aggregate = AggregateArticle::make(42);
    loads->clear();
    for (const char* path : {"article", "article.name", "name", "price", "price.price", "stock.deliveryStateId",
                             "properties"})
        EXPECT_TRUE(configuredValue(aggregate.get(), path).isNone()) << path;
    EXPECT_EQ(loads->count(), 0u);
    // The detail loads on demand, as its getter does: reading its image ids asks for it once.
    EXPECT_TRUE(configuredValue(aggregate.get(), "imageIds").isNone());
    EXPECT_TRUE(configuredValue(aggregate.get(), "articleDetail.imageIds").isNone());
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"5 42"}));
    deliverFromStoreThread([&] {
        aggregate->setArticleDetail(std::make_shared<const RArticleDetail>(std::vector<uint32_t>{70, 71},
                                                                           std::vector<RCellGroupPtr>{},
                                                                           std::vector<std::string>{}, std::nullopt,
                                                                           std::nullopt),
                                    42, false);
    });
    EXPECT_EQ(configuredValue(aggregate.get(), "imageIds"), platform::Value(platform::Value::Array{70, 71}));
    loads->clear();

    deliverFromStoreThread([&] { aggregate->setArticle(article("Bolt", 6), 42, false); });
    deliverFromStoreThread([&] { aggregate->setPrice(RPrice::makeRebate(0, 900, 1200, std::nullopt), 42, false); });
    deliverFromStoreThread([&] { aggregate->setStock(std::make_shared<const StockStub>(5, 5, 0, false, 2), 42, false); });
    basket->byArticle[42] = 3;
    struct Case {
        const char* path;
        platform::Value expected;
    } cases[] = {
        {"article.name", "Bolt"},       {"name", "Bolt"},
        {"article.quantityStep", 6},    {"quantityStep", 6},
        {"price.price", 900},           {"price.oldPrice", 1200},
        {"price.salesPrice.price", 900}, {"price.isRebate", true},
        {"rebate", 25},                 {"stock.deliveryStateId", 2},
        {"basketQuantity", 3},          {"articleId", 42},
    };
    for (const auto& c : cases) EXPECT_EQ(configuredValue(aggregate.get(), c.path), c.expected) << c.path;
    EXPECT_EQ(loads->count(), 0u);
    // The same record reads as the same object (an unchanged button value keeps its image).
    EXPECT_EQ(configuredValue(aggregate.get(), "price"), configuredValue(aggregate.get(), "price"));
    try {
        aggregate->valueForKeyPath("price.colour");
        ADD_FAILURE() << "a key the price does not know was answered";
    } catch (const std::exception& e) {
        EXPECT_TRUE(platform::Object::isUnknownKey(e));
    }
}

// Reading the icon does what the icon getter does: on the main thread it asks once for the icon; once the
// icon is there the key gives the image record, which is the image holder an image element shows.
TEST_F(AggregateKeyValueTest, TheIconKeyAsksOnceAndThenGivesTheImageHolder) {
    auto aggregate = AggregateArticle::make(7, article("Nut", 1, 255, std::nullopt, 501));
    EXPECT_EQ(configuredValue(aggregate.get(), "article.name"), platform::Value("Nut"));  // made with its record
    loads->clear();
    EXPECT_TRUE(configuredValue(aggregate.get(), "icon").isNone());
    EXPECT_TRUE(configuredValue(aggregate.get(), "icon").isNone());
    ASSERT_EQ(loads->count(), 1u);
    EXPECT_EQ(loads->calls()[0].substr(0, 3), "18 ");

    // Off the main thread (where the aggregate's state does not live) the key reads as none and asks for nothing.
    auto other = AggregateArticle::make(8, article("Washer", 1, 255, std::nullopt, 502));
    loads->clear();
    bool none = false;
    std::thread([&] { none = configuredValue(other.get(), "icon").isNone(); }).join();
    EXPECT_TRUE(none);
    EXPECT_EQ(loads->count(), 0u);

    auto icon = pngRecord();
    deliverFromStoreThread([&] { aggregate->setIcon(icon, 501, false); });
    auto value = configuredValue(aggregate.get(), "icon");
    ASSERT_TRUE(value.isObject());
    auto holder = dynamic_cast<const config::ConfiguredImageHolder*>(value.object().get());
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->configuredImage(), nullptr);
    EXPECT_EQ(holder->configuredImage(), icon->image());
}

// An image aggregate is an image holder itself, with no picture until its image arrived.
TEST_F(AggregateKeyValueTest, AnImageAggregateHoldsItsPicture) {
    auto aggregate = AggregateImage::make(12, 100, 100);
    config::ConfiguredImageHolder& holder = *aggregate;
    EXPECT_EQ(holder.configuredImage(), nullptr);
    auto image = pngRecord();
    deliverFromStoreThread([&] { aggregate->setImage(image, 12, false); });
    ASSERT_NE(holder.configuredImage(), nullptr);
    EXPECT_EQ(holder.configuredImage(), image->image());
    EXPECT_EQ(configuredValue(aggregate.get(), "image").object().get(), static_cast<const platform::Object*>(image.get()));
}

TEST_F(AggregateKeyValueTest, TheConfiguredCellsInterface) {
    RArticle::setConfigProvider(std::make_shared<Properties>());
    auto aggregate = AggregateArticle::make(9, article("Rope", 5));
    deliverFromStoreThread([&] { aggregate->setPrice(RPrice::makeRebate(0, 900, 1200, std::nullopt), 9, false); });
    config::ConfiguredDataObject& data = *aggregate;

    EXPECT_EQ(data.configuredIdent(), aggregate->ident()->description());
    auto sales = data.priceLinesWithKeyPath("price.salesPrice");
    auto old = data.priceLinesWithKeyPath("price.rebatePrice");
    ASSERT_TRUE(sales && old);
    ASSERT_EQ(sales->size(), 1u);
    EXPECT_EQ(*sales, *data.priceLinesWithKeyPath("price"));
    EXPECT_NE(*sales, *old);  // the old price, struck through by the cell
    EXPECT_EQ(data.typeForPropertyKey("colour"), 2);
    EXPECT_EQ(data.typeForPropertyKey("weight"), -1);
    EXPECT_EQ(data.configuredQuantityStep(), 5u);
    auto position = data.configuredPositionWithNumber(10);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->valueForKey("articleId"), platform::Value(9));
    EXPECT_EQ(position->valueForKey("number"), platform::Value(10));
    aggregate->cartIconKey();
    data.setNeedsCartIconRefresh();
    EXPECT_TRUE(aggregate->needsCartIconRefresh());
    data.setSize(platform::CGSize{80, 40});
    EXPECT_EQ(aggregate->size(), (std::pair<float, float>{80, 40}));
    RArticle::setConfigProvider(nullptr);
}

// A longtail article is an article aggregate whose article, price and stock only the bulk answers fill.
TEST_F(AggregateKeyValueTest, ALongtailArticleAsksForNothingItself) {
    auto aggregate = AggregateLongtailArticle::make(11);
    std::shared_ptr<AggregateArticle> asArticle = aggregate;
    EXPECT_EQ(asArticle->article(), nullptr);
    EXPECT_EQ(asArticle->price(), nullptr);
    EXPECT_EQ(asArticle->stock(), nullptr);
    EXPECT_EQ(loads->count(), 0u);
    aggregate->setArticle(article("Chain", 2, 255, 44), 11, false);
    EXPECT_EQ(configuredValue(aggregate.get(), "name"), platform::Value("Chain"));
    EXPECT_EQ(aggregate->amount(), 2);
    aggregate->packaging();  // keyed with the article's packaging id, on demand
    EXPECT_EQ(loads->calls(), (std::vector<std::string>{"13 44"}));
}
