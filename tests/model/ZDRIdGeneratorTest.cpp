// Local ids: their form, and that only that form counts as local.
#include <gtest/gtest.h>

#include "model/ZDRIdGenerator.h"
#include "platform/ClassRegistry.h"

namespace {

// The length travels with the pointer, so a zero byte inside an id is kept and does not end the
// copy.
ZDRData generatorBytes(std::initializer_list<uint8_t> b) { return ZDRData::copyOf(std::data(b), b.size()); }

TEST(ZDRIdGeneratorTest, ALocalListIdIsTheTagARandomWordAndTheNumber) {
    auto generator = ZDRIdGenerator::instance();
    ZDRData first = generator->generateShoppingListId(3);
    ZDRData second = generator->generateShoppingListId(3);
    ASSERT_EQ(first.size(), 12u);
    auto b = first.span();
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 4), (std::vector<uint8_t>{'L', 'I', 'D', 1}));
    // One non-zero byte is enough, but there must be one: a tag followed by a zero random word is
    // not taken as local, so such an id would not be recognised by isLocalId.
    EXPECT_TRUE(b[4] || b[5] || b[6] || b[7]);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.end()), (std::vector<uint8_t>{0, 0, 0, 3}));
    EXPECT_NE(first, second);  // the random words differ (a chance of 1 in 2^32 to fail)
    // Eight bytes of tag and random word are skipped. Four different digits show the byte order,
    // high byte first: 0x01020304 ends in 01 02 03 04.
    EXPECT_EQ(generator->localIdFromUInteger(0x01020304).view().substr(8), std::string_view("\x01\x02\x03\x04", 4));
    // The prefix takes 8 bytes and the data 2, so a local id's length depends on what it carries;
    // 12 holds just for the four-byte number.
    EXPECT_EQ(generator->localIdFromData(generatorBytes({7, 8})).size(), 10u);
}

// The rejected rows break one part at a time: the tag, its last byte, the random word, or the
// length, as with five bytes that stop inside the random word.
TEST(ZDRIdGeneratorTest, OnlyTheGeneratorsFormIsLocal) {
    auto generator = ZDRIdGenerator::instance();
    struct Case {
        const char* name;
        ZDRData id;
        bool local;
    } cases[] = {
        {"generated", generator->generateShoppingListId(1), true},
        {"generated from data", generator->localIdFromData(generatorBytes({9})), true},
        {"server id with a non-zero first word", generatorBytes({0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1}), false},
        {"server id with a zero first word", generatorBytes({0, 0, 0, 0, 7, 8}), false},
        {"tag but a zero random word", generatorBytes({'L', 'I', 'D', 1, 0, 0, 0, 0, 0, 0, 0, 1}), false},
        {"another tag version", generatorBytes({'L', 'I', 'D', 2, 1, 1, 1, 1, 0, 0, 0, 1}), false},
        {"cut after the tag", generatorBytes({'L', 'I', 'D', 1, 5}), false},
        {"empty", ZDRData(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ZDRIdGenerator::isLocalId(c.id), c.local) << c.name;
}

TEST(ZDRIdGeneratorTest, PositionIdsAreCopiesOfTheKeyBytes) {
    auto generator = ZDRIdGenerator::instance();
    // The key starts with a zero byte, so its length is passed as 3; measured as a C string it
    // would be empty.
    auto key = ZDRIdentByteArray::make("\x00\x01\x02", 3);
    auto made = generator->generatePositionId(key);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->data(), key->data());
    EXPECT_TRUE(made->isEqual(*key));
    EXPECT_EQ(generator->generatePositionId(ZDRIdent::make("42"))->data().view(), "42");
    // A null key gives an id object with no bytes, not a null pointer, so the result can be
    // dereferenced.
    EXPECT_EQ(generator->generatePositionId(nullptr)->data().size(), 0u);
}

class CustomIdGenerator : public ZDRIdGenerator {
public:
    ZDRData generateShoppingListId(uint32_t) const override { return generatorBytes({1, 2, 3}); }
};

TEST(ZDRIdGeneratorTest, ACustomerClassReplacesTheGenerator) {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<CustomIdGenerator>("CustomIdGenerator");
    // The instance is kept between calls, so registering a class is not enough: the kept one must
    // be dropped before the new class can answer.
    ZDRIdGenerator::resetInstance();
    EXPECT_EQ(ZDRIdGenerator::instance()->generateShoppingListId(1), generatorBytes({1, 2, 3}));
    EXPECT_EQ(ZDRIdGenerator::instance(), ZDRIdGenerator::instance());
    // The registry is shared by the whole process. Without removing the class and dropping its
    // instance, later tests would get three-byte ids.
    registry.unregisterClass("CustomIdGenerator");
    ZDRIdGenerator::resetInstance();
    EXPECT_EQ(ZDRIdGenerator::instance()->generateShoppingListId(1).size(), 12u);
}

}  // namespace
