// Positions and position lists: the record layouts against fixtures of an independent writer
// (write_position_fixtures.py), damaged records, the ident index, timestamps, limits and keys too long to keep.
#include <gtest/gtest.h>

#include "PositionTestSupport.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/ListPosition.h"
#include "model/RecordContext.h"
#include "support/LogCapture.h"

using namespace positiontest;

namespace {

// Kinds are registered with the Position class and not with one object, so the article kind would
// stay behind for later tests if TearDown() did not remove it.
class PositionsTest : public ::testing::Test {
protected:
    void SetUp() override { TestArticlePosition::registerKind(); }
    void TearDown() override { Position::unregisterKind(Position::kArticlePositionKind); }

    // The list is read inside its constructor, so damaged bytes show as an exception from this
    // call. The buffer is local, and some callers pass a temporary vector that is gone before they
    // use the list.
    static std::shared_ptr<PositionList> readList(const std::vector<uint8_t>& bytes) {
        ZDRInMemoryBuffer reader{std::span<const uint8_t>(bytes)};
        return std::make_shared<PositionList>(reader);
    }
};

std::string keyText(const PositionPtr& p) { return std::string(p->ident()->data().view()); }

TEST_F(PositionsTest, ListsFromFixturesReadAndWriteTheSameBytes) {
    auto empty = readList(fixture("position_list_empty.bin"));
    EXPECT_EQ(empty->count(), 0u);
    // An empty list is nothing but its count, a u32 of zero.
    EXPECT_EQ(written(*empty), (std::vector<uint8_t>{0, 0, 0, 0}));

    auto bytes = fixture("position_list_two.bin");
    auto list = readList(bytes);
    ASSERT_EQ(list->count(), 2u);
    auto first = std::dynamic_pointer_cast<TestArticlePosition>(list->positions()[0]);
    auto second = std::dynamic_pointer_cast<TestArticlePosition>(list->positions()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ident()->identifier(), TestArticlePosition::identForArticleId(17)->identifier());
    EXPECT_EQ(first->number(), 3u);
    EXPECT_EQ(first->articleId(), 17u);
    // This key is text and has nothing to do with article 4000017, which shows that key and
    // article id are stored separately.
    EXPECT_EQ(keyText(second), "line-b");
    EXPECT_EQ(second->number(), 250u);
    EXPECT_EQ(second->articleId(), 4000017u);
    EXPECT_EQ(second->getPolymorphicId(), Position::kArticlePositionKind);
    // Read without a timestamp block: the time of reading.
    EXPECT_NEAR(list->timestamp(), platform::Date::now().seconds, 60);
    // The time of reading must not appear in this output: the fixture has no timestamp block, and
    // the bytes have to be the same.
    EXPECT_EQ(written(*list), bytes);

    // One position record on its own, as a stored basket line holds it.
    auto record = fixture("position_article.bin");
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(record)};
    auto position = std::dynamic_pointer_cast<TestArticlePosition>(Position::fromReader(reader));
    ASSERT_TRUE(position);
    EXPECT_EQ(position->number(), 7u);
    // 258 is 0x0102, so taking the bytes in the wrong order would give a different id.
    EXPECT_EQ(position->articleId(), 258u);
    EXPECT_EQ(written(*position), record);
}

TEST_F(PositionsTest, DamagedListsFailCleanly) {
    auto good = fixture("position_list_two.bin");
    // Cut at every length short of the whole record.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_THROW(readList(cut), ZDRReaderException) << "cut at " << n;
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A list is a u32 count, then for each position a key with its length byte, the kind and the
    // fields. The first case claims 4294967295 positions and holds one; kinds 7 and 1 have no
    // reader here, since SetUp() registers the article kind alone; the last announces 200 key
    // bytes and has one.
    const Case cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 'k', 0, 1, 0, 0, 0, 9, 0, 0, 0}},
        {"unknown kind", {1, 0, 0, 0, 1, 'k', 7, 1, 0, 0, 0}},
        {"list kind nobody reads", {1, 0, 0, 0, 1, 'k', 1, 1, 0, 0, 0}},
        {"key longer than the record", {1, 0, 0, 0, 200, 'k'}},
    };
    for (const auto& c : cases) EXPECT_THROW(readList(c.bytes), ZDRReaderException) << c.name;

    // A single record of an unknown kind gives none.
    std::vector<uint8_t> unknown{9, 1, 0, 0, 0};
    // On its own an unknown kind gives null, whereas inside a list it is an error, as the cases
    // above show.
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(unknown)};
    EXPECT_FALSE(Position::fromReader(reader));
}

TEST_F(PositionsTest, IdentIndexFindsTheLaterOfTwoAndNothingForUnknownKeys) {
    // Three positions share two keys. The index keeps the later of the doubles, so key 1 leads to
    // place 2 with number 9, and the index has two entries.
    PositionList list({article(1, 2), article(2, 5), std::make_shared<TestArticlePosition>(
                                                         TestArticlePosition::identForArticleId(1), 1, 9)});
    EXPECT_EQ(list.indexForIdent(TestArticlePosition::identForArticleId(1)), 2u);
    EXPECT_EQ(list.quantityForIdent(TestArticlePosition::identForArticleId(1)), 9u);
    EXPECT_EQ(list.indexForIdent(TestArticlePosition::identForArticleId(99)), PositionList::kNotFound);
    // A quantity of 0 therefore does not tell an unknown key from a position whose number is 0;
    // indexForIdent() does.
    EXPECT_EQ(list.quantityForIdent(TestArticlePosition::identForArticleId(99)), 0u);
    EXPECT_FALSE(list.positionForIdent(nullptr));
    EXPECT_EQ(list.indexForIdLookup().size(), 2u);
}

// Keeps the times in the order heard, so a test can also see that a notification was not sent.
class RecordingTimestampListener : public TimestampListener {
public:
    void updatedTimestamp(double t, PositionList&) override { heard.push_back(t); }
    std::vector<double> heard;
};

TEST_F(PositionsTest, TimestampsAreStoredAsRoundedMilliseconds) {
    struct Case {
        double seconds;
        int64_t milliseconds;
    };
    // 0.0004 s is 0.4 ms and rounds down to 0, 0.0005 s is 0.5 ms and rounds up to 1. The last
    // value does not fit 32 bits, so the upper half of the field is tested too.
    for (const Case& c : {Case{1.25, 1250}, Case{0.0004, 0}, Case{0.0005, 1}, Case{1765540800.25, 1765540800250}}) {
        PositionList list;
        list.setTimestamp(c.seconds);
        testsupport::VectorWriter writer;
        list.writeTimestampToWriter(writer, true);
        // A flag byte of 1 says that a timestamp follows, then come 64 bits of milliseconds, least
        // significant byte first: 1250 is 0x04E2 and starts E2 04.
        std::vector<uint8_t> expected{1};
        for (int i = 0; i < 8; ++i) expected.push_back(uint8_t(uint64_t(c.milliseconds) >> (8 * i)));
        EXPECT_EQ(writer.data, expected) << c.seconds;

        PositionList back;
        ZDRInMemoryBuffer reader{std::span<const uint8_t>(writer.data)};
        back.readTimestampFromReader(reader, true);
        // What is finer than a millisecond is lost on the way: 0.0004 comes back as 0.
        EXPECT_EQ(back.timestamp(), double(c.milliseconds) / 1000.0);
    }
    // Optional and absent: the timestamp stays.
    PositionList list;
    list.setTimestamp(5);
    std::vector<uint8_t> absent{0};
    ZDRInMemoryBuffer reader{std::span<const uint8_t>(absent)};
    list.readTimestampFromReader(reader, true);
    EXPECT_EQ(list.timestamp(), 5);

    auto listener = std::make_shared<RecordingTimestampListener>();
    auto timestampListening = list.addTimestampListener(listener);
    // Setting the time the list already has tells nobody. The change to 7 through setDate() is the
    // one call heard.
    list.setTimestamp(5);
    list.setDate(platform::Date(7));
    EXPECT_EQ(listener->heard, std::vector<double>{7});
}

TEST_F(PositionsTest, ClampedNumberFollowsTheShopSetting) {
    {
        auto shopServices = std::make_shared<TestServices>(maxNumberPerArticle(10));  // held: the context holds it weakly
        // The inner braces end this context before the next block installs its own, and as the
        // later local it goes before the services it refers to.
        ScopedAggregateContext context(AggregateContext::overStore(shopServices));
        EXPECT_EQ(Position::clampedNumber(12), 10u);
        EXPECT_EQ(Position::clampedNumber(9), 9u);
        auto p = article(1, 12);
        p->clampNumber();
        EXPECT_EQ(p->number(), 10u);
    }
    {
        auto shopServices = std::make_shared<TestServices>();  // held: the context holds it weakly
        ScopedAggregateContext context(AggregateContext::overStore(shopServices));
        // Without an entry for the maximum there is no limit, so 12 stays 12.
        EXPECT_EQ(Position::clampedNumber(12), 12u);
    }
    EXPECT_EQ(Position::clampedNumber(12), 12u);  // no context at all
}

TEST_F(PositionsTest, KeysLongerThan255BytesAreRefusedNeverCut) {
    testsupport::LogCapture log;
    // One byte more than a one-byte length can express; 255 bytes of the same text are accepted
    // further down.
    std::string longKey(256, 'k');
    auto tooLong = ZDRIdentByteArray::make(longKey.data(), uint32_t(longKey.size()));
    auto p = article(1, 1);
    // setIdent() reports a key that is too long by returning false and keeps the old key, while
    // the constructor, having no old key to keep, throws.
    EXPECT_FALSE(p->setIdent(tooLong));
    EXPECT_EQ(p->ident()->identifier(), TestArticlePosition::identForArticleId(1)->identifier());
    EXPECT_TRUE(p->setIdent(ZDRIdentByteArray::make(longKey.data(), 255)));
    EXPECT_THROW(TestArticlePosition(tooLong, 1, 1), platform::Exception);

    // A position without a key cannot be written into a list.
    PositionList keyless({std::make_shared<TestArticlePosition>(nullptr, 1, 1)});
    testsupport::VectorWriter writer;
    EXPECT_THROW(keyless.writeToWriter(writer), ZDRWriterException);
    // The refusal comes before the first byte, the count included, so no half-written list is left
    // in the writer.
    EXPECT_TRUE(writer.data.empty());

    // A message position with such a key is left out of the list made from the message.
    auto soap = std::make_shared<webservice::types_ArticlePosition>();
    soap->setId_(platform::XmlData(longKey.begin(), longKey.end()));
    soap->setArticleId(platform::XmlData{5, 0, 0, 0});
    soap->setQuantity(2);
    auto good = std::static_pointer_cast<webservice::types_ArticlePosition>(article(6, 3)->soapPosition());
    auto positions = PositionList::positionsFromSoapPositions({soap, good});
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0]->positionArticleId(), 6u);
}

TEST_F(PositionsTest, SoapPositionsOfOtherKindsAreLeftOut) {
    auto plain = std::make_shared<webservice::types_Position>();
    plain->setId_(platform::XmlData{1, 2});
    plain->setQuantity(4);
    EXPECT_FALSE(Position::positionFromSoapPosition(*plain));
    // Three entries give one position: the plain one has no registered kind, and the null pointer
    // is skipped.
    auto positions = PositionList::positionsFromSoapPositions({plain, article(258, 4)->soapPosition(), nullptr});
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0]->positionArticleId(), 258u);
    EXPECT_EQ(positions[0]->number(), 4u);
    // The length is given because the expected text holds zero bytes and would otherwise end at
    // the first of them.
    EXPECT_EQ(positions[0]->dataForIdent().view(), std::string_view("\x02\x01\x00\x00", 4));
}

TEST_F(PositionsTest, TheBaseAnswersNoKindOperations) {
    Position base(ZDRIdentByteArray::make("k", 1), 3);
    EXPECT_EQ(base.getPolymorphicId(), Position::kAbstractKind);
    EXPECT_THROW(base.positionWithNumber(1), platform::Exception);
    EXPECT_THROW(base.aggregatePosition(), platform::Exception);
    EXPECT_THROW(base.dataForIdent(), platform::Exception);
    EXPECT_THROW(base.soapPosition(), platform::Exception);
    // "aw==" is the Base64 form of the single byte 'k'.
    EXPECT_NE(base.description().find("ident=aw== number=3"), std::string::npos) << base.description();
    // Generated keys have the bytes of the key given; none gives a key of no bytes.
    Position generated(ZDRIdentByteArray::make("k", 1), 0, true);
    EXPECT_EQ(generated.ident()->identifier(), "aw==");
    Position keyless(nullptr, 0);
    ASSERT_TRUE(keyless.ident());
    EXPECT_EQ(keyless.ident()->data().size(), 0u);
}

}  // namespace

namespace {

// A list position holding one list position, `depth` deep, the innermost holding one article line.
std::vector<uint8_t> nestedListRecord(size_t depth) {
    // kind, number 1, empty name (u16 length), empty part list id (u8 length), then the member count.
    const std::vector<uint8_t> list{Position::kListPositionKind, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    // Kind, number 2, article id 9. Members follow their list's count directly, without the key
    // that a PositionList puts before each position.
    const std::vector<uint8_t> article{Position::kArticlePositionKind, 2, 0, 0, 0, 9, 0, 0, 0};
    std::vector<uint8_t> bytes;
    bytes.reserve(depth * list.size() + article.size());
    // As each list has one member, appending the records one after another nests them: depth 3
    // takes 3 * 12 + 9 = 45 bytes.
    for (size_t i = 0; i < depth; ++i) bytes.insert(bytes.end(), list.begin(), list.end());
    bytes.insert(bytes.end(), article.begin(), article.end());
    return bytes;
}

}  // namespace

TEST_F(PositionsTest, ListPositionsNestedPastTheRecordLimitAreRefusedNotFollowedDownTheStack) {
    // TearDown() removes the article kind alone, so this test has to take the list kind out again
    // itself.
    ListPosition::registerKind();
    // A depth of exactly the limit still reads; the loop below starts one past it.
    for (size_t depth : {size_t(1), size_t(kMaxRecordNesting)}) {
        auto bytes = nestedListRecord(depth);
        ZDRInMemoryBuffer reader{std::span<const uint8_t>(bytes)};
        auto read = Position::fromReader(reader);
        ASSERT_TRUE(read) << depth;
        EXPECT_EQ(written(*read), bytes) << depth;
    }
    // A damaged store's record nesting lists without end: refused as broken, not a crash of the store's thread.
    for (size_t depth : {size_t(kMaxRecordNesting + 1), size_t(200000)}) {
        auto bytes = nestedListRecord(depth);
        ZDRInMemoryBuffer reader{std::span<const uint8_t>(bytes)};
        // The bytes are well formed at both depths, about 2.4 MB of them at 200000, so the depth
        // is the one reason for refusing them.
        EXPECT_THROW(Position::fromReader(reader), ZDRReaderException) << depth;
    }
    Position::unregisterKind(Position::kListPositionKind);
}
