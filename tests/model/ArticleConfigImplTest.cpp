// The customer's article configuration: found by name, answers no external id, no unit price multiplier and
// no properties, and is handed to the article record by nobody.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/ArticleConfigImpl.h"
#include "model/ModelClasses.h"
#include "model/RArticle.h"
#include "platform/ClassRegistry.h"
#include "support/VectorWriter.h"

namespace {

std::vector<uint8_t> articleFixture() {
    std::ifstream in(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/model/fixtures/article.bin", std::ios::binary);
    EXPECT_TRUE(in.good());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ArticleConfigImplTest, MadeByNameItAnswersNoAndNoProperties) {
    registerModelClasses();
    auto config = platform::ClassRegistry::shared().createAs<ArticleConfigImpl>("ArticleConfigImpl");
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->writeExternalId());
    EXPECT_FALSE(config->writeUnitPriceMultiplier());
    EXPECT_TRUE(config->properties().empty());
    // Registering the model's classes hands it to nobody: articles are read without a provider.
    EXPECT_FALSE(RArticle::config());
}

TEST(ArticleConfigImplTest, AnArticleReadWithItHasNoPropertiesAndKeepsItsBytes) {
    RArticle::setConfigProvider(std::make_shared<ArticleConfigImpl>());
    auto bytes = articleFixture();
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    RArticle article(buffer);
    EXPECT_FALSE(RArticle::propertyType("colour"));
    RArticle::setConfigProvider(nullptr);
    EXPECT_EQ(article.name(), "Cordless Drill");
    EXPECT_TRUE(article.properties().empty());
    testsupport::VectorWriter written;
    article.writeToWriter(written);
    EXPECT_EQ(written.data, bytes);
}

}  // namespace
