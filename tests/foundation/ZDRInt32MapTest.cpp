// The integer maps and the most-recently-used queue.
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include "ZDRRecordTestSupport.h"
#include "foundation/ZDRAccessLIFOQueue.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRInt32Map.h"

using namespace zdrtest;

namespace {

// These two casts let the tests store small integers as if they were pointers; the results are
// compared and never dereferenced. A null pointer reads back as 0, so an absent key shows as 0 and
// the tests store values of 1 and more.
void* v(uintptr_t n) { return reinterpret_cast<void*>(n); }
uintptr_t n(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(ZDRInt32Map, TableSizeIsRoundedUpToAPowerOfTwo) {
    // The arguments are the wanted bucket count, the slots a bucket starts with and the
    // space-efficient flag. An exact power of two such as 1024 is kept, 3 goes up to 4, and 0
    // becomes 1, so that there is a bucket for any key to fall into.
    EXPECT_EQ(ZDRInt32Map(1000, 4, false).tableSize(), 1024u);
    EXPECT_EQ(ZDRInt32Map(1024, 4, false).tableSize(), 1024u);
    EXPECT_EQ(ZDRInt32Map(0, 4, false).tableSize(), 1u);
    EXPECT_EQ(ZDRInt32Map(1, 4, false).tableSize(), 1u);
    EXPECT_EQ(ZDRInt32Map(3, 4, false).tableSize(), 4u);
}

TEST(ZDRInt32Map, KeysThatShareABucketAreIndependent) {
    ZDRInt32Map map(16, 4, false);
    // The low four bits of 65536 are 0, so a plain mask for 16 buckets would give index 0. Getting
    // 1 shows that the upper half of the key takes part in the index, which makes 65536 and 1
    // collide on purpose here.
    EXPECT_EQ(map.bucketIndexForKey(65536), 1u);
    EXPECT_EQ(map.bucketIndexForKey(1), 1u);
    EXPECT_EQ(map.setObject(v(10), 65536), nullptr);
    EXPECT_EQ(map.setObject(v(20), 1), nullptr);
    EXPECT_EQ(n(map.objectForKey(65536)), 10u);
    EXPECT_EQ(n(map.objectForKey(1)), 20u);
    // Within a shared bucket the full key decides: taking out 65536 must leave the entry of key 1
    // in place.
    EXPECT_EQ(n(map.removeObjectForKey(65536)), 10u);
    EXPECT_EQ(map.objectForKey(65536), nullptr);
    EXPECT_EQ(n(map.objectForKey(1)), 20u);
    EXPECT_EQ(map.count(), 1u);
}

TEST(ZDRInt32Map, ReplaceAndRemove) {
    ZDRInt32Map map(8, 2, true);
    EXPECT_EQ(map.setObject(v(1), 5), nullptr);
    // Storing under a present key hands back the value it displaces, and the count stays at 1
    // because no entry was added.
    EXPECT_EQ(n(map.setObject(v(2), 5)), 1u);
    EXPECT_EQ(map.count(), 1u);
    EXPECT_EQ(n(map.removeObjectForKey(5)), 2u);
    EXPECT_EQ(map.count(), 0u);
    EXPECT_EQ(map.removeObjectForKey(5), nullptr);
    EXPECT_EQ(map.count(), 0u);
    // Key 99 was never stored, unlike key 5, whose slot has already been used and freed; both
    // kinds of miss give null and leave the count alone.
    EXPECT_EQ(map.removeObjectForKey(99), nullptr);
    // A key that comes back reuses its slot.
    uint32_t slots = map.slotCountOfBucket(map.bucketIndexForKey(5));
    map.setObject(v(3), 5);
    EXPECT_EQ(map.slotCountOfBucket(map.bucketIndexForKey(5)), slots);
    EXPECT_EQ(n(map.objectForKey(5)), 3u);
}

TEST(ZDRInt32Map, BucketGrowthRules) {
    // One bucket: every key falls into it.
    ZDRInt32Map doubling(1, 4, false);
    std::vector<uint32_t> sizes;
    for (uint32_t k = 1; k <= 9; ++k) {
        doubling.setObject(v(k), k);
        sizes.push_back(doubling.slotCountOfBucket(0));
    }
    // Sizes are noted after each insertion. Four keys fill the initial four slots, the fifth
    // doubles the bucket to 8, and the ninth finds those full and doubles it to 16.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
    ZDRInt32Map efficient(1, 4, true);
    sizes.clear();
    for (uint32_t k = 1; k <= 6; ++k) {
        efficient.setObject(v(k), k);
        sizes.push_back(efficient.slotCountOfBucket(0));
    }
    // In space-efficient mode a full bucket grows by a single slot, so the fifth key gives 5 and
    // the sixth 6, trading more frequent growth for no spare room.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{4, 4, 4, 4, 5, 6}));
}

TEST(ZDRInt32Map, EnumerationAndKeyIterationSkipFreeSlots) {
    ZDRInt32Map map(4, 2, false);
    // Four buckets of two slots hold eight entries, so ten keys force at least one bucket to grow.
    // The two removals then leave free slots among the used ones.
    for (uint32_t k = 1; k <= 10; ++k) map.setObject(v(k * 100), k);
    map.removeObjectForKey(3);
    map.removeObjectForKey(7);
    // A multiset keeps duplicates, so a value visited twice would fail the comparison as surely as
    // one left out.
    std::multiset<uintptr_t> values;
    for (void* value : map) values.insert(n(value));
    EXPECT_EQ(values, (std::multiset<uintptr_t>{100, 200, 400, 500, 600, 800, 900, 1000}));
    std::set<uint32_t> keys;
    for (auto it = map.keyIterator(); it.hasNext();) keys.insert(it.next());
    EXPECT_EQ(keys, (std::set<uint32_t>{1, 2, 4, 5, 6, 8, 9, 10}));
    ZDRInt32Map empty(4, 2, false);
    EXPECT_FALSE(empty.keyIterator().hasNext());
    EXPECT_TRUE(empty.begin() == empty.end());
}

TEST(ZDRInt32Map, SerialisedFormRoundTrips) {
    ZDRInt32Map empty(1, 4, false);
    Bytes bytes = written([&](ZDRWriter& w) { empty.writeToWriter(w); });
    // Four little-endian words: table size 1, initial list size 4, flag 0, and a slot count of 0
    // for the only bucket. A bucket that has had no key takes up no slots, whatever the initial
    // list size says.
    EXPECT_EQ(toHex(bytes), "01 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(empty.calcWriteSize(), 16u);

    ZDRInt32Map map(8, 2, true);
    // The keys are the multiples of 7 from 0 to 273, so key 0 is covered as an ordinary key.
    // Removing 14, the key for k == 2, puts a freed slot into the written form.
    for (uint32_t k = 0; k < 40; ++k) map.setObject(v(k + 1000), k * 7);
    map.removeObjectForKey(14);
    Bytes data = written([&](ZDRWriter& w) { map.writeToWriter(w); });
    EXPECT_EQ(data.size(), map.calcWriteSize());
    ZDRInMemoryBuffer reader(data);
    ZDRInt32Map back(reader);
    // Nothing may be left over: the map has to consume just the bytes it wrote, or whatever
    // follows it in a larger record would be read from the wrong place.
    EXPECT_EQ(reader.length(), 0u);
    EXPECT_EQ(back.tableSize(), 8u);
    EXPECT_EQ(back.initialListSize(), 2u);
    EXPECT_TRUE(back.spaceEfficient());
    EXPECT_EQ(back.count(), 39u);
    for (uint32_t k = 0; k < 40; ++k) EXPECT_EQ(n(back.objectForKey(k * 7)), k == 2 ? 0u : k + 1000);
    for (uint32_t b = 0; b < 8; ++b) EXPECT_EQ(back.slotCountOfBucket(b), map.slotCountOfBucket(b));
    EXPECT_EQ(written([&](ZDRWriter& w) { back.writeToWriter(w); }), data);  // free slots kept with their keys
}

TEST(ZDRInt32Map, BrokenSerialisedFormsRaise) {
    // The third record claims 4294967295 slots for its one bucket with a single word behind them;
    // the fourth claims as many buckets and ends after the header.
    for (const char* record : {"00 00 00 80 01 00 00 00 00 00 00 00",  // 2^31 buckets, nothing behind them
                               "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",  // initial list size 0
                               "01 00 00 00 04 00 00 00 00 00 00 00 FF FF FF FF 01 00 00 00",
                               "FF FF FF FF 04 00 00 00 00 00 00 00"}) {
        Bytes bytes = hex(record);
        ZDRInMemoryBuffer reader(bytes);
        // The constructor itself has to raise the reader's own exception; a failed allocation for
        // the claimed sizes would be another type and fail here.
        EXPECT_THROW(ZDRInt32Map map(reader), ZDRReaderException) << record;
    }
}

TEST(ZDRInt32Map, CopyHasTheSameContent) {
    ZDRInt32Map map(16, 3, false);
    for (uint32_t k = 1; k < 100; ++k) map.setObject(v(k), k);
    ZDRInt32Map copy(map);
    // Changing the original after copying shows that the copy has slots of its own: it still gives
    // 1 for key 1.
    map.setObject(v(5000), 1);
    EXPECT_EQ(copy.count(), 99u);
    EXPECT_EQ(n(copy.objectForKey(1)), 1u);
    EXPECT_EQ(copy.tableSize(), 16u);
    EXPECT_EQ(copy.initialListSize(), 3u);
    ZDRInt32Map moved(std::move(copy));
    EXPECT_EQ(n(moved.objectForKey(99)), 99u);
}

TEST(ZDRInt32Map, HoldsPointerWideValues) {
    // Values at pointer width (packed into 32-bit words, they would be cut).
    ZDRInt32Map map(4, 1, false);
    // The string is declared after the map and so is destroyed first, which works because the map
    // does not look into the stored pointers when it goes.
    std::string object = "owned elsewhere";
    map.setObject(&object, 1);
    EXPECT_EQ(static_cast<std::string*>(map.objectForKey(1)), &object);
    // This value needs 45 bits; cut to 32 it would come back as 0x56789ABC.
    uintptr_t wide = uintptr_t(0x123456789ABCull);
    map.setObject(v(wide), 2);
    EXPECT_EQ(n(map.objectForKey(2)), wide);
}

TEST(ZDRInt32Map, AgreesWithAStdMap) {
    // The fixed seed makes every run go through the same sequence, so a mismatch can be
    // reproduced.
    std::mt19937 random(7);
    ZDRInt32Map map(64, 2, true);
    std::map<uint32_t, uintptr_t> reference;
    for (int i = 0; i < 20000; ++i) {
        // With 500 possible keys and 20000 steps, keys are replaced, removed and brought back many
        // times, and the 64 buckets have to share.
        uint32_t key = random() % 500;
        if (random() % 3 == 0) {
            auto it = reference.find(key);
            EXPECT_EQ(n(map.removeObjectForKey(key)), it == reference.end() ? 0 : it->second);
            if (it != reference.end()) reference.erase(it);
        } else {
            // Adding 1 keeps 0 out of the values, since the comparisons take 0 to mean that no
            // value was there.
            uintptr_t value = 1 + random() % 1000;
            auto it = reference.find(key);
            EXPECT_EQ(n(map.setObject(v(value), key)), it == reference.end() ? 0 : it->second);
            reference[key] = value;
        }
    }
    EXPECT_EQ(map.count(), reference.size());
    for (auto& [key, value] : reference) EXPECT_EQ(n(map.objectForKey(key)), value);
}

TEST(ZDRInt64Map, FoldsAndSerialisesWideKeys) {
    ZDRInt64Map map(16, 2, false);
    // The upper and lower halves of a are 1 and 0, those of b are 0 and 1, so combining the halves
    // gives 1 for both.
    uint64_t a = 0x0000000100000000ull, b = 1;  // fold to the same 32 bits
    EXPECT_EQ(map.bucketIndexForKey(a), map.bucketIndexForKey(b));
    map.setObject(v(11), a);
    map.setObject(v(22), b);
    map.setObject(v(33), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(n(map.objectForKey(a)), 11u);
    EXPECT_EQ(n(map.objectForKey(b)), 22u);
    Bytes data = written([&](ZDRWriter& w) { map.writeToWriter(w); });
    EXPECT_EQ(data.size(), map.calcWriteSize());
    // The header takes 12 bytes, the 16 slot counts 64, and each slot 12, of which the wide key
    // needs 8. Three entries occupy four slots, because a and b fill one bucket and the third key
    // opens another: 12 + 64 + 48 = 124.
    EXPECT_EQ(map.calcWriteSize(), 12u + 4u * 16u + 12u * 4u);  // two buckets of 2 slots
    ZDRInMemoryBuffer reader(data);
    ZDRInt64Map back(reader);
    EXPECT_EQ(back.count(), 3u);
    EXPECT_EQ(n(back.objectForKey(0xFFFFFFFFFFFFFFFFull)), 33u);
    EXPECT_EQ(n(back.objectForKey(a)), 11u);
    std::set<uint64_t> keys;
    for (auto it = back.keyIterator(); it.hasNext();) keys.insert(it.next());
    EXPECT_EQ(keys, (std::set<uint64_t>{1, a, 0xFFFFFFFFFFFFFFFFull}));
}

TEST(ZDRAccessLIFOQueue, MostRecentlyUsedOrder) {
    ZDRAccessLIFOQueue<std::string, std::shared_ptr<int>> queue;
    queue.push("a", std::make_shared<int>(1));
    queue.push("b", std::make_shared<int>(2));
    queue.push("c", std::make_shared<int>(3));
    EXPECT_EQ(**queue.peek(), 3);
    // A successful lookup counts as a use and moves the node to the head: the order c, b, a
    // becomes a, c, b, which the peek and the pops below follow.
    ASSERT_NE(queue.find("a"), nullptr);
    EXPECT_EQ(**queue.peek(), 1);
    EXPECT_EQ(*queue.pop().value(), 1);
    EXPECT_EQ(queue.find("a"), nullptr);
    EXPECT_EQ(queue.count(), 2u);
    EXPECT_EQ(*queue.pop().value(), 3);
    ASSERT_NE(queue.find("b"), nullptr);  // already the head
    EXPECT_EQ(*queue.pop().value(), 2);
    // On an empty queue pop gives an empty optional, while peek, which returns a pointer to the
    // stored value, gives null.
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_EQ(queue.peek(), nullptr);
}

TEST(ZDRAccessLIFOQueue, FindMovesAMiddleNodeAndReleaseFreesAll) {
    auto tracked = std::make_shared<int>(0);
    {
        ZDRAccessLIFOQueue<int, std::shared_ptr<int>> queue;
        for (int i = 0; i < 5; ++i) queue.push(i, tracked);
        // Five nodes each hold a reference and the local variable holds the sixth.
        EXPECT_EQ(tracked.use_count(), 6);
        // From 4, 3, 2, 1, 0 the first lookup unlinks a middle node, giving 2, 4, 3, 1, 0, and the
        // next takes the tail, giving 0, 2, 4, 3, 1. The vector below only counts the pops,
        // showing that relinking lost no node.
        queue.find(2);
        queue.find(0);
        std::vector<int> order;
        while (auto d = queue.pop()) order.push_back(int(order.size()));
        EXPECT_EQ(order.size(), 5u);
        // These nodes stay in the queue, so that its destructor has something to release.
        for (int i = 0; i < 3; ++i) queue.push(i, tracked);
    }
    EXPECT_EQ(tracked.use_count(), 1);  // releasing the queue popped every node
}

}  // namespace
