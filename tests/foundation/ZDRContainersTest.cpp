// Sorted sets, number arrays, the fixed record array, the ordered dictionary, key-value lists and
// sorted insertion.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "foundation/ZDRCArray.h"
#include "foundation/ZDRConfigPropertyMap.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRInt32Array.h"
#include "foundation/ZDRKeyValues.h"
#include "foundation/ZDROrderedDictionary.h"
#include "foundation/ZDRSortedInsertion.h"
#include "foundation/ZDRSortedInt32Set.h"
#include "foundation/ZDRSortedSet.h"

namespace {

// The set holds plain uint32_t values, sorted and without duplicates; first and last read the two
// ends, while removeFirst and removeLast also take the value out and return it.
TEST(ZDRSortedInt32Set, OrderedDistinctUnsignedValues) {
    ZDRSortedInt32Set set;
    // The second 5 is dropped, so four adds leave 3, 5 and 9.
    for (uint32_t v : {5u, 3u, 5u, 9u}) set.add(v);
    EXPECT_EQ(set.count(), 3u);
    EXPECT_EQ(set.first(), 3u);
    EXPECT_EQ(set.last(), 9u);
    EXPECT_EQ(set.removeFirst(), 3u);
    EXPECT_EQ(set.first(), 5u);
    EXPECT_EQ(set.last(), 9u);
    // Read as a signed number this would be -1 and sort first; coming out last shows that the
    // order is unsigned.
    set.add(0xFFFFFFFFu);
    EXPECT_EQ(set.last(), 0xFFFFFFFFu);
    EXPECT_EQ(set.removeLast(), 0xFFFFFFFFu);
    set.clear();
    EXPECT_EQ(set.count(), 0u);
}

struct Item {
    int rank;
    int id;
};

// Looks at rank alone, so two items of the same rank are equal to the set even though their ids
// differ. The sets hold pointers, which lets the tests compare addresses to see which of two equal
// items was kept.
bool byRank(Item* const& a, Item* const& b) { return a->rank < b->rank; }

TEST(ZDRSortedSet, KeepsTheFirstOfEqualElements) {
    Item a{1, 1}, b{1, 2}, c{0, 3};
    ZDRSortedSet<Item*> set(byRank);
    set.add(&a);
    set.add(&b);
    set.add(&c);
    EXPECT_EQ(set.count(), 2u);
    EXPECT_EQ(set.first(), &c);
    // a and b tie at rank 1. The later add of b is dropped and does not replace a, hence &a here
    // and a count of 2.
    EXPECT_EQ(set.last(), &a);
    EXPECT_EQ(set.removeLast(), &a);
    EXPECT_EQ(set.removeFirst(), &c);
    EXPECT_EQ(set.count(), 0u);
}

TEST(ZDRSortedMultiset, KeepsEqualElementsInArrivalOrder) {
    Item a{1, 1}, b{1, 2}, c{2, 3};
    ZDRSortedMultiset<Item*> set(byRank);
    // c arrives first but has the highest rank, so it ends up last. a and b tie at rank 1 and
    // leave in the order they were added.
    set.add(&c);
    set.add(&a);
    set.add(&b);
    EXPECT_EQ(set.count(), 3u);
    EXPECT_EQ(set.removeFirst(), &a);
    EXPECT_EQ(set.removeFirst(), &b);
    EXPECT_EQ(set.last(), &c);
    set.clear();
    EXPECT_EQ(set.count(), 0u);
}

TEST(ZDRCArray, FixedCapacity) {
    struct Rec {
        int a;
        double b;
    };
    // The array is told only the size of a record, not its type. Records therefore go in by
    // address and come back as an untyped pointer that the caller must cast.
    ZDRCArray array(sizeof(Rec), 2);
    Rec r1{1, 1.5}, r2{2, 2.5}, r3{3, 3.5};
    EXPECT_TRUE(array.addLast(&r1));
    EXPECT_TRUE(array.addLast(&r2));
    // A full array refuses the record and answers false; it does not grow.
    EXPECT_FALSE(array.addLast(&r3));
    EXPECT_EQ(array.count(), 2u);
    EXPECT_EQ(array.capacity(), 2u);
    // An index equal to the count gives null here, where keyAtIndex of the ordered dictionary
    // throws.
    EXPECT_EQ(array.elementAtIndex(2), nullptr);
    r1.a = 99;  // copied by value
    EXPECT_EQ(static_cast<Rec*>(array.elementAtIndex(0))->a, 1);
    // Removal closes the gap: the second record moves down to index 0.
    array.removeElementAtIndex(0);
    EXPECT_EQ(array.count(), 1u);
    EXPECT_EQ(static_cast<Rec*>(array.elementAtIndex(0))->a, 2);
    // An index out of range is ignored and nothing is removed.
    array.removeElementAtIndex(5);
    EXPECT_EQ(array.count(), 1u);
}

TEST(ZDROrderedDictionary, KeepsInsertionOrder) {
    ZDROrderedDictionary<std::string, std::string> dict;
    // The value comes first and the key second. Setting "b" again below replaces its value but
    // keeps its place, so the order stays b, a.
    dict.setObject("1", "b");
    dict.setObject("2", "a");
    dict.setObject("3", "b");
    EXPECT_EQ(dict.keyEnumerator(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(*dict.objectForKey("b"), "3");
    EXPECT_EQ(dict.count(), 2u);
    // Inserting under a key that exists moves it: "a" goes from index 1 to 0 and its value from
    // "2" to "4", with the count still 2.
    dict.insertObject("4", "a", 0);
    EXPECT_EQ(dict.keyEnumerator(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*dict.objectForKey("a"), "4");
    EXPECT_EQ(dict.reverseKeyEnumerator(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(dict.keyAtIndex(1), "b");
    EXPECT_THROW(dict.keyAtIndex(2), platform::Exception);
    dict.setObject("5", "c");
    // The comparator answers negative, zero or positive. Swapping x and y turns the order round,
    // giving c, b, a.
    dict.sortUsingComparator([](const std::string& x, const std::string& y) { return y.compare(x); });
    EXPECT_EQ(dict.keyEnumerator(), (std::vector<std::string>{"c", "b", "a"}));
    dict.removeObjectForKey("b");
    EXPECT_EQ(dict.keyEnumerator(), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(dict.objectForKey("b"), nullptr);
    // The copy has its own keys and values, so adding to it leaves the count of dict at 2.
    auto copy = dict;
    copy.setObject("6", "d");
    EXPECT_EQ(dict.count(), 2u);
    EXPECT_EQ(copy.count(), 3u);
}

TEST(ZDROrderedDictionary, TextForm) {
    ZDROrderedDictionary<std::string, std::string> one;
    one.setObject("value", "key");
    // One level is four spaces: the braces stand at the given level and the entries one level
    // deeper.
    EXPECT_EQ(one.descriptionWithIndent(1), "    {\n        key = value;\n    }\n");
    // A nested dictionary describes itself at the same level.
    ZDROrderedDictionary<std::string, ZDROrderedDictionary<std::string, int>> outer;
    ZDROrderedDictionary<std::string, int> inner;
    inner.setObject(7, "n");
    outer.setObject(inner, "in");
    // The inner text ends with its own newline, which is why the outer semicolon lands on a line
    // by itself.
    EXPECT_EQ(outer.descriptionWithIndent(0), "{\n    in = {\n    n = 7;\n}\n;\n}\n");
}

TEST(ZDROrderedDictionary, KeysOfElementIdentities) {
    // The hash and equality types make keys match by the identity they stand for, so keys from
    // separate make calls, numeric or text, find the same entry.
    ZDROrderedDictionary<ZDRIdentPtr, int, ZDRIdentHash, ZDRIdentEqual> dict;
    dict.setObject(1, ZDRIdent32::make(2));
    dict.setObject(2, ZDRIdent32::make(1));
    dict.setObject(3, ZDRIdent::make("2"));  // equal to the first key
    EXPECT_EQ(dict.count(), 2u);
    EXPECT_EQ(*dict.objectForKey(ZDRIdent32::make(2)), 3);
    // The third set replaced 1 by 3 under the first key without moving it, so 2 is still listed
    // before 1.
    EXPECT_EQ(dict.description(), "{\n    2 = 3;\n    1 = 2;\n}\n");
    dict.removeObjectForKey(ZDRIdent::make("1"));
    EXPECT_EQ(dict.count(), 1u);
}

TEST(ZDRConfigPropertyMap, HoldsValues) {
    ZDRConfigPropertyMap map;
    map.setObject(platform::Value(3), "weight");
    map.setObject(platform::Value("red"), "colour");
    EXPECT_EQ(map.keyAtIndex(0), "weight");
    EXPECT_EQ(map.description(), "{\n    weight = 3;\n    colour = red;\n}\n");
}

TEST(ZDRInt32Array, Operations) {
    // kEnd closes the list and is not stored, so the count is 2.
    ZDRInt32Array a{3, 7, ZDRInt32Array::kEnd};
    EXPECT_EQ(a.count(), 2u);
    EXPECT_EQ(a.objectAtIndex(0), 3u);
    EXPECT_EQ(a.objectAtIndex(1), 7u);
    EXPECT_FALSE(a.removeObject(9));
    EXPECT_THROW(a.objectAtIndex(2), platform::Exception);
    // setObject only replaces. With two elements the valid indexes are 0 and 1, and index 2 throws
    // instead of appending.
    EXPECT_THROW(a.setObject(1, 2), platform::Exception);
    // Step by step: 3 7 9, then 1 3 7 9, then 1 3 7 8.
    a.addObject(9);
    a.insertObject(1, 0);
    a.setObject(8, 3);
    EXPECT_EQ(a.values(), (std::vector<uint32_t>{1, 3, 7, 8}));
    EXPECT_TRUE(a.containsObject(7));
    EXPECT_TRUE(a.removeObject(7));
    a.removeObjectAtIndex(0);
    EXPECT_EQ(a.values(), (std::vector<uint32_t>{3, 8}));
    uint32_t sum = 0;
    for (uint32_t v : a) sum += v;
    EXPECT_EQ(sum, 11u);
    a.removeAllObjects();
    EXPECT_EQ(a.count(), 0u);
    // Integer, floating-point and text values are all turned into numbers.
    auto fromValues = ZDRInt32Array::withArray({platform::Value(1), platform::Value(2.0), platform::Value("3")});
    EXPECT_EQ(fromValues.values(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(ZDRInt64Array, Operations) {
    // 1 << 40 needs more than 32 bits. The 6 stands after kEnd and is left out.
    ZDRInt64Array a{1ull << 40, 5, ZDRInt64Array::kEnd, 6};
    EXPECT_EQ(a.count(), 2u);
    EXPECT_EQ(a.objectAtIndex(0), 1ull << 40);
    EXPECT_TRUE(a.containsObject(5));
    EXPECT_THROW(a.objectAtIndex(5), platform::Exception);
}

TEST(ZDRKeyValues, PadsWithEmptyDictionaries) {
    ZDRKeyValues kv;
    // Writing at index 2 of an empty list first fills indexes 0 and 1 with empty dictionaries, so
    // that an entry's position is its index.
    kv.updateValue("x", 2);
    ASSERT_EQ(kv.values().size(), 3u);
    EXPECT_TRUE(kv.values()[0].empty());
    EXPECT_TRUE(kv.values()[1].empty());
    EXPECT_EQ(kv.values()[2].at("val"), "x");
    kv.updateKey({}, 0);
    EXPECT_EQ(kv.values()[0].at("key"), "");
    // Entry 2 exists already, so the key joins its value and the list does not grow.
    kv.updateKey("k", 2);
    EXPECT_EQ(kv.values()[2].at("key"), "k");
    EXPECT_EQ(kv.values().size(), 3u);
}

TEST(ZDRSortedInsertion, BinarySearchInsertion) {
    auto numeric = [](int a, int b) { return a < b ? -1 : a > b ? 1 : 0; };
    std::vector<int> array{1, 3, 3, 5};
    // Of the equal elements at indexes 1 and 2 the search gives the first. A value above all
    // others gives the size, 4, which is the place to append.
    EXPECT_EQ(ZDRSortedInsertion::indexToInsert(array, 3, numeric), 1u);
    EXPECT_EQ(ZDRSortedInsertion::indexToInsert(array, 6, numeric), 4u);
    EXPECT_EQ(ZDRSortedInsertion::insertObject(array, 0, numeric), 0u);
    EXPECT_EQ(array, (std::vector<int>{0, 1, 3, 3, 5}));
    // The batch need not be sorted, and both 2s are kept.
    ZDRSortedInsertion::insertObjects(array, {4, 2, 6, 2}, numeric);
    EXPECT_EQ(array, (std::vector<int>{0, 1, 2, 2, 3, 3, 4, 5, 6}));
    // A new element goes in front of the elements that compare the same.
    struct E {
        int key;
        int tag;
    };
    auto byKey = [](const E& a, const E& b) { return a.key - b.key; };
    std::vector<E> es{{1, 0}, {2, 0}};
    // The new element takes index 1 and pushes the old {2, 0} to index 2; the tag tells them
    // apart.
    ZDRSortedInsertion::insertObject(es, E{2, 1}, byKey);
    EXPECT_EQ(es[1].tag, 1);
}

}  // namespace
