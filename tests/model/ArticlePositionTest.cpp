#include <gtest/gtest.h>
#include "model/ArticlePosition.h"
#include "model/ModelClasses.h"
#include "webservice/TypesSchema.h"
#include "UsersideFixtures.h"

using namespace userside;

namespace {

class ArticlePositionTest : public ::testing::Test {
protected:
    void SetUp() override { ArticlePosition::registerKind(); }
    void TearDown() override { Position::unregisterKind(Position::kArticlePositionKind); }
};

TEST_F(ArticlePositionTest, KeysAreTheArticleIdMostSignificantFirst) {
    auto key = ArticlePosition::identForArticleId(258);
    EXPECT_EQ(key->data(), ZDRData::copyOf(std::string_view("\x00\x00\x01\x02", 4)));
    ArticlePosition a(258, 1), b(258, 7);
    EXPECT_EQ(a.ident()->data(), b.ident()->data());  // one key per article
    // The content bytes are the other way round: least significant first.
    EXPECT_EQ(a.dataForIdent(), ZDRData::copyOf(std::string_view("\x02\x01\x00\x00", 4)));
}

TEST_F(ArticlePositionTest, RecordReadThroughItsKindAndWrittenBack) {
    auto bytes = usersideFixture("article_position");
    auto read = std::function([](ZDRReader& r) {
        auto p = Position::fromReader(r);
        if (!p) throw ZDRReaderException("no position");
        return p;
    });
    auto position = std::dynamic_pointer_cast<ArticlePosition>(readWhole(bytes, read));
    ASSERT_TRUE(position);
    EXPECT_EQ(position->number(), 5u);
    EXPECT_EQ(position->articleId(), 258u);
    EXPECT_EQ(position->positionArticleId(), 258u);
    EXPECT_EQ(written(*position), bytes);
    expectEveryCutRefused(bytes, read, "article position");

    auto copy = std::dynamic_pointer_cast<ArticlePosition>(ArticlePosition(258, 5).positionWithNumber(9));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->number(), 9u);
    EXPECT_EQ(copy->articleId(), 258u);
    EXPECT_EQ(copy->ident()->data(), ArticlePosition::identForArticleId(258)->data());
}

TEST_F(ArticlePositionTest, ThroughMessagesTheServersKeyIsKept) {
    webservice::types_ArticlePosition message;
    message.setId_(std::vector<uint8_t>{'s', 'r', 'v'});
    message.setArticleId(std::vector<uint8_t>{0x02, 0x01});  // short: missing bytes are 0
    message.setQuantity(3);
    auto position = std::dynamic_pointer_cast<ArticlePosition>(Position::positionFromSoapPosition(message));
    ASSERT_TRUE(position);
    EXPECT_EQ(position->articleId(), 258u);
    EXPECT_EQ(position->number(), 3u);
    EXPECT_EQ(position->ident()->data(), ZDRData::copyOf(std::string_view("srv")));

    auto back = std::dynamic_pointer_cast<webservice::types_ArticlePosition>(position->soapPosition());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->id_(), (std::vector<uint8_t>{'s', 'r', 'v'}));
    EXPECT_EQ(back->articleId(), (std::vector<uint8_t>{0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(back->quantity(), 3);

    webservice::types_Position notAnArticle;
    EXPECT_EQ(Position::positionFromSoapPosition(notAnArticle), nullptr);
    EXPECT_NE(position->description().find("articleId=258"), std::string::npos);
}

}  // namespace
