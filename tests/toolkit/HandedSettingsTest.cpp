// What the toolkit reads of the running application without asking a process-wide locator: the lists' shop
// configuration comes from the source the application hands in (a configuration set for a scope wins), and
// pictures made without a resource access load where the aggregates' loads go, failing at once when nothing
// can be sent.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ListTestSupport.h"
#include "model/AggregateObject.h"
#include "model/ResourceIds.h"
#include "platform/RunLoop.h"
#include "platform/ui/UiTestSupport.h"
#include "toolkit/AsyncImage.h"
#include "toolkit/AsyncImageLoader.h"
#include "toolkit/ListShopConfig.h"

namespace {

// Loads that note each single load by resource and key and take it or refuse it.
class HandedSettingsLoads : public AggregateLoads {
public:
    bool load(uint32_t resourceId, const ZDRIdentPtr& key, const std::shared_ptr<Receiver>&) override {
        asked.push_back(std::to_string(resourceId) + ":" + (key ? key->identifier() : std::string("-")));
        return accepting;
    }
    bool loadBulk(uint32_t, const std::vector<uint32_t>&, const std::shared_ptr<Receiver>&) override { return false; }
    bool accepting = true;
    std::vector<std::string> asked;
};

// Installs the loads for the test's lifetime, and removes them at its end.
class HandedSettingsTest : public uitest::UiTest {
protected:
    void SetUp() override { AggregateLoads::setShared(loads); }
    void TearDown() override {
        AggregateLoads::setShared(nullptr);
        ListShopConfig::setApplicationSource(nullptr);
        ListShopConfig::set(nullptr);
    }
    std::shared_ptr<HandedSettingsLoads> loads = std::make_shared<HandedSettingsLoads>();
};

class HandedSettingsImageLog : public AsyncImageDelegate, public AsyncImageLoaderDelegate {
public:
    void didFailLoadImageWithId(uint32_t id, const platform::ErrorPtr&, AsyncImage&) override {
        failed.push_back(std::to_string(id));
    }
    void didFailLoadImage(uint32_t id, const platform::ErrorPtr&, size_t index, AsyncImageLoader&) override {
        failed.push_back(std::to_string(id) + "@" + std::to_string(index));
    }
    std::vector<std::string> failed;
};

TEST_F(HandedSettingsTest, TheListsReadTheHandedConfigurationUnlessOneIsSetForAScope) {
    using config::kScopeShop;
    // Nothing handed in: the configuration's default for a missing entry.
    bool present = true;
    EXPECT_FALSE(ListShopConfig::getBoolean(kScopeShop, "suppressSectionHeadersGlobal", &present));
    EXPECT_FALSE(present);

    listtest::ScopedListConfig application(R"(<boolean name="suppressSectionHeadersGlobal" value="true"/>)");
    auto handed = application.config();
    ListShopConfig::set(nullptr);
    int asked = 0;
    ListShopConfig::setApplicationSource([handed, &asked]() -> std::shared_ptr<const config::ZDRShopConfig> {
        ++asked;
        return handed;
    });
    EXPECT_TRUE(ListShopConfig::getBoolean(kScopeShop, "suppressSectionHeadersGlobal", &present));
    EXPECT_TRUE(present);
    EXPECT_EQ(asked, 1);  // asked at each read, never kept

    {
        listtest::ScopedListConfig scoped(R"(<boolean name="suppressSectionHeadersGlobal" value="false"/>)");
        EXPECT_FALSE(ListShopConfig::getBoolean(kScopeShop, "suppressSectionHeadersGlobal", &present));
        EXPECT_TRUE(present);
    }
    EXPECT_TRUE(ListShopConfig::getBoolean(kScopeShop, "suppressSectionHeadersGlobal"));

    ListShopConfig::setApplicationSource(nullptr);
    EXPECT_FALSE(ListShopConfig::getBoolean(kScopeShop, "suppressSectionHeadersGlobal", &present));
    EXPECT_FALSE(present);
}

TEST_F(HandedSettingsTest, APictureWithoutAResourceAccessLoadsWhereTheAggregatesLoad) {
    auto log = std::make_shared<HandedSettingsImageLog>();
    auto icon = AsyncImage::make(std::weak_ptr<AsyncImageDelegate>(log), kResourceIcon, 42, {{"x", "60"}});
    auto images = AsyncImageLoader::make(std::weak_ptr<AsyncImageLoaderDelegate>(log), kResourceImage, {5, 7}, {},
                                         std::shared_ptr<ResourceAccess>());
    platform::RunLoop::main()->runPending();
    EXPECT_EQ(loads->asked, (std::vector<std::string>{"18:42_x=60", "7:5", "7:7"}));
    EXPECT_TRUE(log->failed.empty());
    EXPECT_EQ(icon->status(), AsyncImage::kLoading);
    EXPECT_EQ(images->statusAtIndex(0), AsyncImageLoader::kWaiting);
}

TEST_F(HandedSettingsTest, APictureThatNothingCanLoadFailsAtOnce) {
    loads->accepting = false;
    auto log = std::make_shared<HandedSettingsImageLog>();
    auto icon = AsyncImage::make(std::weak_ptr<AsyncImageDelegate>(log), kResourceIcon, 42, {});
    auto images = AsyncImageLoader::make(std::weak_ptr<AsyncImageLoaderDelegate>(log), kResourceImage, {5, 7}, {},
                                         std::shared_ptr<ResourceAccess>());
    platform::RunLoop::main()->runPending();
    EXPECT_EQ(log->failed, (std::vector<std::string>{"42", "5@0", "7@1"}));
    EXPECT_EQ(icon->status(), AsyncImage::kFailed);
    EXPECT_EQ(images->statusAtIndex(0), AsyncImageLoader::kFailed);
    EXPECT_EQ(images->statusAtIndex(1), AsyncImageLoader::kFailed);
}

}  // namespace
