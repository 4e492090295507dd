/*
 * Checks how an article position moves between its three forms: the object, its stored record and
 * the web service message. Records are read through the kind registered in the fixture and written
 * back to the same bytes, and messages are converted in both directions. Running through the tests
 * is the question of which key a position ends up with: the one sent by the server, or one derived
 * from the article id. The last test takes both sorts of key through a whole order, from message
 * to stored bytes and back.
 */
#include <gtest/gtest.h>
#include "model/ArticlePosition.h"
#include "model/ModelClasses.h"
#include "model/Order.h"
#include "webservice/TypesSchema.h"
#include "UsersideFixtures.h"

using namespace userside;

namespace {

class ArticlePositionTest : public ::testing::Test {
protected:
    // The registration is shared by the whole process, so each test adds the kind before it runs
    // and TearDown removes it again, leaving nothing behind for other tests.
    void SetUp() override { ArticlePosition::registerKind(); }
    void TearDown() override { Position::unregisterKind(Position::kArticlePositionKind); }
};

TEST_F(ArticlePositionTest, KeysAreTheArticleIdMostSignificantFirst) {
    auto key = ArticlePosition::identForArticleId(258);
    // 258 is 0x0102, hence 00 00 01 02. The length 4 must be given: without it the view would end
    // at the first zero byte and be empty.
    EXPECT_EQ(key->data(), ZDRData::copyOf(std::string_view("\x00\x00\x01\x02", 4)));
    ArticlePosition a(258, 1), b(258, 7);
    EXPECT_EQ(a.ident()->data(), b.ident()->data());  // one key per article
    // The content bytes are the other way round: least significant first.
    EXPECT_EQ(a.dataForIdent(), ZDRData::copyOf(std::string_view("\x02\x01\x00\x00", 4)));
}

TEST_F(ArticlePositionTest, RecordReadThroughItsKindAndWrittenBack) {
    auto bytes = usersideFixture("article_position");
    // A null result is turned into an exception, so that a record yielding no position counts as a
    // failed read and not as a success.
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

    // Only the number changes, from 5 to 9; article and key carry over. The source is a temporary
    // gone after this statement, so the copy must not depend on it.
    auto copy = std::dynamic_pointer_cast<ArticlePosition>(ArticlePosition(258, 5).positionWithNumber(9));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->number(), 9u);
    EXPECT_EQ(copy->articleId(), 258u);
    EXPECT_EQ(copy->ident()->data(), ArticlePosition::identForArticleId(258)->data());
}

TEST_F(ArticlePositionTest, ThroughMessagesTheServersKeyIsKept) {
    webservice::types_ArticlePosition message;
    message.setId_(std::vector<uint8_t>{'s', 'r', 'v'});
    // Least significant byte first: 2 + 1 × 256 = 258. On the way back the id is written at its
    // full four bytes.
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

    // A quantity beyond the message's signed 32 bits goes as the largest it can carry, never as a negative one.
    for (uint32_t number : {uint32_t(INT32_MAX), uint32_t(INT32_MAX) + 1u, UINT32_MAX}) {
        // Converted plainly, the second and third numbers would arrive as -2147483648 and -1.
        auto large = std::dynamic_pointer_cast<webservice::types_ArticlePosition>(ArticlePosition(258, number).soapPosition());
        ASSERT_TRUE(large);
        EXPECT_EQ(large->quantity(), INT32_MAX) << number;
    }

    // A message of the base type names no article and gives null, not an exception.
    webservice::types_Position notAnArticle;
    EXPECT_EQ(Position::positionFromSoapPosition(notAnArticle), nullptr);
    EXPECT_NE(position->description().find("articleId=258"), std::string::npos);
}

// A shop whose lines come without a key, or with one longer than a stored key may be: each line is keyed by
// its article, so the placed order holding them is made, written and read back with every line.
TEST_F(ArticlePositionTest, ThroughMessagesALineWithoutAKeepableKeyIsKeyedByItsArticle) {
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> key;
        // True expects the sent key unchanged, false the key made from article 258. The lengths
        // 255 and 256 sit on either side of the limit.
        bool keptAsSent;
    } cases[] = {
        {"no key", std::nullopt, false},
        {"a key of 256 bytes", std::vector<uint8_t>(256, 'k'), false},
        {"a key of 255 bytes", std::vector<uint8_t>(255, 'k'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = [&](uint8_t articleId, int32_t quantity) {
            auto message = std::make_shared<webservice::types_ArticlePosition>();
            message->setId_(c.key);
            // Article 2 becomes the bytes 2, 1, 0, 0, which is 258; article 3 stays 3.
            message->setArticleId(std::vector<uint8_t>{articleId, uint8_t(articleId == 2 ? 1 : 0), 0, 0});
            message->setQuantity(quantity);
            return message;
        };
        std::shared_ptr<Position> position;
        ASSERT_NO_THROW(position = Position::positionFromSoapPosition(*line(2, 4)));
        ASSERT_TRUE(position && position->ident());
        EXPECT_EQ(position->positionArticleId(), 258u);
        EXPECT_EQ(position->number(), 4u);
        EXPECT_EQ(position->ident()->data(),
                  c.keptAsSent ? ZDRData::copyOf(std::span<const uint8_t>(*c.key)) : ArticlePosition::identForArticleId(258)->data());

        webservice::types_Order soap;
        soap.setId_(platform::XmlData{'o', '-', '7'});
        soap.setDate(platform::Date(1000));
        soap.addPosition(line(2, 4));
        // Both lines carry the same key from the case, so with the kept 255-byte key the order
        // holds two lines under one key, and neither may replace the other.
        soap.addPosition(line(3, 1));
        std::shared_ptr<Order> order;
        ASSERT_NO_THROW(order = std::make_shared<Order>(soap));
        std::vector<uint8_t> bytes;
        ASSERT_NO_THROW(bytes = written(*order));
        auto back = readWhole(bytes, std::function([](ZDRReader& r) { return std::make_shared<Order>(r); }));
        // Stops the test on a wrong count, before the lines are indexed below; their order must
        // also survive.
        ASSERT_EQ(back->count(), 2u);
        EXPECT_EQ(back->positions()[0]->positionArticleId(), 258u);
        EXPECT_EQ(back->positions()[0]->number(), 4u);
        EXPECT_EQ(back->positions()[1]->positionArticleId(), 3u);
    }
}

}  // namespace
