/*
 * Checks the stock records and the per-warehouse values against byte fixtures. Bytes go through a
 * reader into a record, the record's answers are compared with hand-written figures, and several
 * records are written again and must give the same bytes. Two 16-bit figures carry a meaning:
 * 32766 is unknown and 32767 is unlimited, or a total too large for the figure. Truncated or
 * inconsistent bytes must end in an exception instead of a half-read record.
 */
#include <gtest/gtest.h>
#include "model/RStockFull.h"
#include "model/RecordContext.h"
#include "UsersideFixtures.h"

using namespace userside;

namespace {

// Both readers return the base type, so full and compact records pass through the same checks in
// the table below.
std::shared_ptr<RStock> readFull(ZDRReader& r) { return std::make_shared<RStockFull>(r); }
std::shared_ptr<RStock> readCompact(ZDRReader& r) { return std::make_shared<RStockDefault>(r); }

// One fixture with its expected answers. A figure alone cannot tell an unlimited total from a
// capped one, which is why the StockTotal values are listed as well.
struct StockCase {
    const char* fixture;
    bool compact;
    bool locked;
    uint32_t warehouses;
    std::vector<int16_t> stockAt;  // indexes 0.. (one beyond the count included)
    int16_t stockFigure, orderedFigure;
    StockTotal stock, ordered;
};

// Figures and totals of the stock records. The totals are kept at full width with their own "unknown" flag, so
// a running sum that happens to equal 32766 goes on counting and a large ordered total is never negative;
// the 16-bit figures hold a total at 32767 instead of wrapping.
TEST(StockRecordsTest, FiguresAndTotals) {
    // The members are the amount, the unknown flag and the unlimited flag, in that order.
    const StockTotal unknown{0, true, false}, unlimited{0, false, true};
    // In stock_mixed the unknown entry is skipped, 5 + 7 = 12, while one unlimited entry makes the
    // whole total unlimited. In stock_sum_32766 the sum passes through 32000 + 766 = 32766 and
    // must still reach 32771. The 40000 of stock_large would wrap to -25536 in 16 bits, so its
    // figure stays at 32767.
    const std::vector<StockCase> cases = {
        {"stock_locked_empty", false, true, 0, {32766}, 32766, 32766, unknown, unknown},
        {"stock_mixed", false, false, 3, {5, 32766, 7, 32766}, 12, 3, {12, false, false}, {3, false, false}},
        {"stock_unlimited", false, false, 2, {5, 32767, 32766}, 32767, 0, unlimited, {0, false, false}},
        {"stock_large", false, false, 2, {30000, 10000}, 32767, 32767, {40000, false, false}, {40000, false, false}},
        {"stock_sum_32766", false, false, 3, {32000, 766, 5}, 32767, 32767, {32771, false, false}, {32771, false, false}},
        {"stock_all_unknown", false, false, 2, {32766, 32766}, 32766, 32766, unknown, unknown},
        {"stock_negative", false, false, 2, {-5, 3}, -2, 0, {-2, false, false}, {0, false, false}},
        {"stock_compact", true, false, 3, {10, 32766, 32767, 32766}, 32767, 32767, unlimited, unlimited},
        {"stock_compact_counted", true, false, 3, {10, 32766, 20}, 30, 32767, {30, false, false}, unlimited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Naming std::function on one branch gives both branches that type; otherwise the result
        // would be a plain function pointer.
        auto read = c.compact ? std::function<std::shared_ptr<RStock>(ZDRReader&)>(readCompact) : readFull;
        auto stock = readWhole(usersideFixture(c.fixture), read);
        EXPECT_EQ(stock->deliveryStateId(), 7u);
        EXPECT_EQ(stock->isLocked(), c.locked);
        EXPECT_EQ(stock->warehouseCount(), c.warehouses);
        for (uint32_t i = 0; i < c.stockAt.size(); ++i) EXPECT_EQ(stock->stockAtIndex(i), c.stockAt[i]) << i;
        // The largest index catches a bounds check that adds to the index and wraps round to a
        // valid entry.
        EXPECT_EQ(stock->stockAtIndex(UINT32_MAX), 32766);
        EXPECT_EQ(stock->stockForAllWarehouses(), c.stockFigure);
        EXPECT_EQ(stock->orderedForAllWarehouses(), c.orderedFigure);
        EXPECT_EQ(stock->stockTotal(), c.stock);
        EXPECT_EQ(stock->orderedTotal(), c.ordered);
    }
}

TEST(StockRecordsTest, OrderedFiguresByIndex) {
    auto stock = readWhole(usersideFixture("stock_mixed"), std::function(readFull));
    EXPECT_EQ(stock->orderedAtIndex(0), 0);
    EXPECT_EQ(stock->orderedAtIndex(2), 3);
    // Three warehouses end at index 2, so index 3 is already unknown, not zero.
    EXPECT_EQ(stock->orderedAtIndex(3), 32766);
    auto compact = readWhole(usersideFixture("stock_compact"), std::function(readCompact));
    EXPECT_EQ(compact->orderedAtIndex(0), 32767);  // the compact record has no ordered figures
    EXPECT_FALSE(compact->isLocked());
}

// The base has no figures of its own: even index 0 with a warehouse count of 0 is unlimited,
// whereas the full and compact records answer unknown beyond their count.
TEST(StockRecordsTest, BaseAnswersAsUnlimited) {
    RStock base(3);
    EXPECT_FALSE(base.isLocked());
    EXPECT_EQ(base.warehouseCount(), 0u);
    EXPECT_EQ(base.stockAtIndex(0), 32767);
    EXPECT_EQ(base.stockForAllWarehouses(), 32767);
    EXPECT_EQ(base.orderedForAllWarehouses(), 32767);
}

TEST(StockRecordsTest, WrittenLikeTheFixturesAndBuiltLikeThem) {
    for (const char* name : {"stock_locked_empty", "stock_mixed", "stock_large"}) {
        auto bytes = usersideFixture(name);
        EXPECT_EQ(written(*readWhole(bytes, std::function(readFull))), bytes) << name;
    }
    // The entry of -2 is the stored form of unknown: the same fixture reads back as 32766 at index
    // 1.
    RStockFull built(7, 0, {{5, 0}, {-2, 0}, {7, 3}});
    EXPECT_EQ(written(built), usersideFixture("stock_mixed"));
    // The compact record has one number per warehouse; 254 reads back as 32766 and 255 as 32767.
    RStockDefault compact(7, {10, 254, 255});
    EXPECT_EQ(written(compact), usersideFixture("stock_compact"));
}

TEST(StockRecordsTest, CutRecordsAreRefused) {
    // The locked record has no warehouses, so its cuts fall in the fields ahead of the entries,
    // while those of stock_mixed also fall inside them.
    for (const char* name : {"stock_mixed", "stock_locked_empty"})
        expectEveryCutRefused(usersideFixture(name), std::function(readFull), name);
    expectEveryCutRefused(usersideFixture("stock_compact"), std::function(readCompact), "compact");
    // An entry count beyond the bytes.
    auto bytes = usersideFixture("stock_mixed");
    // Only three entries follow, so a count raised to 200 has to run out of bytes and throw.
    bytes[5] = 200;
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    EXPECT_THROW(RStockFull{buffer}, ZDRReaderException);
}

// Per-warehouse values: the first entry with the same id bytes wins, else the default.
struct ValueCase {
    const char* fixture;
    std::vector<std::pair<std::string, uint32_t>> lookups;  // "-" stands for no warehouse
};

template <class T>
uint32_t lookup(const RWarehouseValue<T>& v, const std::string& id) {
    // The result is widened to uint32_t so that one helper serves each value type; a boolean
    // arrives as 0 or 1.
    return id == "-" ? v.value(ZDRData()) : v.value(ZDRData::copyOf(std::string_view(id)));
}

TEST(WarehouseValuesTest, LookupsByWarehouseId) {
    auto intValue = readWhole(usersideFixture("value_int_multi"), std::function([](ZDRReader& r) { return RIntValue(r); }));
    // C has no entry and gets the default 5. AB gets it too, because an id must match in full and
    // not just begin like A.
    for (auto [id, expected] : std::vector<std::pair<std::string, uint32_t>>{
             {"A", 7}, {"B", 9}, {"C", 5}, {"-", 5}, {"AB", 5}, {"", 5}})
        EXPECT_EQ(lookup(intValue, id), expected) << id;
    EXPECT_TRUE(intValue.isPerWarehouse());

    // No warehouse is the default, even where an entry has an empty id.
    RIntValue emptyEntry(5);
    // Comparing bytes alone would match this entry and return 9, so a missing warehouse has to be
    // settled before the entries are searched.
    emptyEntry.addEntry(ZDRData(), 9);
    emptyEntry.addEntry(ZDRData::copyOf(std::string_view("A")), 7);
    EXPECT_EQ(lookup(emptyEntry, "-"), 5u);
    EXPECT_EQ(lookup(emptyEntry, "A"), 7u);

    auto empty = readWhole(usersideFixture("value_int_multi_empty"), std::function([](ZDRReader& r) { return RIntValue(r); }));
    EXPECT_EQ(lookup(empty, "A"), 5u);
    EXPECT_EQ(lookup(empty, "-"), 5u);

    auto single = readWhole(usersideFixture("value_bool_single"), std::function([](ZDRReader& r) { return RBooleanValue(r); }));
    // A single value holds for whatever id is asked, including none.
    for (const char* id : {"A", "W1", "-"}) EXPECT_TRUE(lookup(single, id)) << id;

    auto boolMulti = readWhole(usersideFixture("value_bool_multi"), std::function([](ZDRReader& r) { return RBooleanValue(r); }));
    EXPECT_TRUE(lookup(boolMulti, "W1"));
    // W is shorter than the stored W1 and W12 is longer; neither may match it.
    EXPECT_FALSE(lookup(boolMulti, "W"));
    EXPECT_FALSE(lookup(boolMulti, "W12"));

    auto shortValue = readWhole(usersideFixture("value_short_multi"), std::function([](ZDRReader& r) { return RShortValue(r); }));
    EXPECT_EQ(lookup(shortValue, "W2"), 6u);
    EXPECT_EQ(lookup(shortValue, "W1"), 1u);
    auto byteValue = readWhole(usersideFixture("value_byte_multi"), std::function([](ZDRReader& r) { return RUnsignedByteValue(r); }));
    EXPECT_EQ(lookup(byteValue, "W1"), 20u);
    // 255 must stay 255: read as a signed byte it would be -1 and widen to 4294967295.
    EXPECT_EQ(lookup(byteValue, "W2"), 255u);
}

TEST(WarehouseValuesTest, UnknownTypeAndCutValuesAreBroken) {
    // A type byte of 2 followed by a four-byte 5, so the type is the only thing wrong with the
    // record.
    std::vector<uint8_t> type2 = {2, 5, 0, 0, 0};
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(type2)};
    EXPECT_THROW(RIntValue{buffer}, ZDRReaderException);
    EXPECT_EQ(buffer.readAllBytes().size(), 4u);  // only the type byte was taken
    expectEveryCutRefused(usersideFixture("value_int_multi"), std::function([](ZDRReader& r) { return RIntValue(r); }),
                          "int multi");
    auto bytes = usersideFixture("value_int_multi");
    EXPECT_EQ(written(readWhole(bytes, std::function([](ZDRReader& r) { return RIntValue(r); }))), bytes);
}

}  // namespace
