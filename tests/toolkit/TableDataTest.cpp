// The sectioned table model: replacing keys keeps values of keys that stay, values are made on first read,
// keys of a row range with their section-end markers, and the range change check.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/Exception.h"
#include "toolkit/TableData.h"

namespace {

// A row value that says which key it was made for.
class Row : public platform::Object {
public:
    explicit Row(std::string name) : name(std::move(name)) {}
    std::string name;
};

// Makes "<key>@<section>" and counts the calls; answers none for the key "nil".
class Provider : public TableValueProvider {
public:
    std::shared_ptr<platform::Object> valForKey(const ZDRIdentPtr& key, uint64_t sectionKey) override {
        ++calls;
        if (key->identifier() == "nil") return nullptr;
        return std::make_shared<Row>(key->identifier() + "@" + std::to_string(sectionKey));
    }
    int calls = 0;
};

std::vector<ZDRIdentPtr> keys(std::initializer_list<const char*> names) {
    std::vector<ZDRIdentPtr> out;
    for (const char* name : names) out.push_back(name ? ZDRIdent::make(name) : nullptr);
    return out;
}

// The keys as text, "-" for a section end.
std::string text(const std::vector<ZDRIdentPtr>& list) {
    std::string out;
    for (const auto& key : list) out += (out.empty() ? "" : " ") + (key ? key->identifier() : std::string("-"));
    return out;
}

std::string name(const std::shared_ptr<platform::Object>& value) {
    auto row = std::dynamic_pointer_cast<Row>(value);
    return row ? row->name : "(none)";
}

}  // namespace

TEST(TableDataTest, AnEmptyModelCountsNothing) {
    Provider provider;
    TableData data(&provider);
    EXPECT_EQ(data.count(), 0u);
    EXPECT_EQ(data.sectionCount(), 0u);
    EXPECT_TRUE(data.keysInRange({0, 5}).empty());
    EXPECT_EQ(data.countForSection(7), 0u);
    EXPECT_EQ(data.sectionForKey(7), nullptr);
    EXPECT_FALSE(data.containsKey(ZDRIdent::make("a"), 7));
    try {
        data.sectionIndexForSectionKey(7);
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "ERROR");
        EXPECT_EQ(e.reason(), "Illegal section key: 7");
    }
}

TEST(TableDataTest, SectionsAreFoundByTheWholeSixtyFourBitKey) {
    Provider provider;
    TableData data(&provider);
    const uint64_t local = 1, remote = (uint64_t(1) << 32) | 1;
    data.addSection(local);
    data.addSection(remote);
    data.addSection(local);  // a second section with a key in use: lookups find the first
    data.setKeys(keys({"a", "b"}), remote);
    data.setKeys(keys({"c"}), local);
    data.setKeys(keys({"x"}), 99);  // no such section: nothing
    EXPECT_EQ(data.sectionCount(), 3u);
    EXPECT_EQ(data.count(), 3u);
    EXPECT_EQ(data.countForSection(remote), 2u);
    EXPECT_EQ(data.countForSectionIndex(0), 1u);
    EXPECT_EQ(data.countForSectionIndex(2), 0u);
    EXPECT_EQ(data.sectionIndexForSectionKey(remote), 1u);
    EXPECT_EQ(data.sectionKeyAtSectionIndex(1), remote);
    EXPECT_TRUE(data.containsKey(ZDRIdent::make("a"), remote));
    EXPECT_FALSE(data.containsKey(ZDRIdent::make("a"), local));
}

TEST(TableDataTest, ReplacingKeysKeepsTheValuesOfKeysThatStay) {
    Provider provider;
    TableData data(&provider);
    data.addSection(4);
    auto values = std::vector<std::shared_ptr<platform::Object>>{std::make_shared<Row>("given a"), nullptr,
                                                                  std::make_shared<Row>("given c")};
    data.setKeys(keys({"a", "b", "c"}), values, 4);
    EXPECT_EQ(name(data.valForIndex(0, 0)), "given a");
    EXPECT_EQ(name(data.valForIndex(1, 0)), "b@4");  // no value given: the provider's, once
    EXPECT_EQ(name(data.valForIndex(1, 0)), "b@4");
    EXPECT_EQ(provider.calls, 1);

    // "a" and "b" stay: their values stay, also against a newly given one; "c" left and lost its value.
    auto newer = std::vector<std::shared_ptr<platform::Object>>{std::make_shared<Row>("new b"), std::make_shared<Row>("new a"),
                                                                 nullptr};
    data.setKeys(keys({"b", "a", "d"}), newer, 4);
    EXPECT_EQ(name(data.valForIndex(0, 0)), "b@4");
    EXPECT_EQ(name(data.valForIndex(1, 0)), "given a");
    EXPECT_EQ(name(data.valForIndex(2, 0)), "d@4");
    EXPECT_EQ(data.sectionForKey(4)->valForKey(ZDRIdent::make("c")), nullptr);
    data.setKeys(keys({"c"}), 4);
    EXPECT_EQ(name(data.valForIndex(0, 0)), "c@4");  // made anew
}

TEST(TableDataTest, AValueTheProviderDoesNotHaveIsAskedForAgain) {
    Provider provider;
    TableData data(&provider);
    data.addSection(1);
    data.setKeys(keys({"nil"}), 1);
    EXPECT_EQ(data.valForIndex(0, 0), nullptr);
    EXPECT_EQ(data.valForIndex(0, 0), nullptr);
    EXPECT_EQ(provider.calls, 2);
    // A value stored for a key that is not listed is not kept.
    data.sectionForKey(1)->setVal(std::make_shared<Row>("stray"), ZDRIdent::make("zz"));
    EXPECT_EQ(data.sectionForKey(1)->valForKey(ZDRIdent::make("zz")), nullptr);
}

TEST(TableDataTest, KeysInRangeMarkSectionEnds) {
    Provider provider;
    TableData data(&provider);
    data.addSection(1);
    data.addSection(2);
    data.setKeys(keys({"a", "b", "c"}), 1);
    data.setKeys(keys({"d", "e"}), 2);
    struct Case {
        uint32_t location, length;
        const char* expected;
    } cases[] = {
        {2, 3, "c - d e"},       // the third key, the first section's end, the second section's keys
        {0, 0, ""},              // nothing wanted
        {0, 3, "a b c"},         // the first section exactly: no marker
        {0, 5, "a b c - d e"},
        {3, 2, "d e"},           // the range starts in the second section
        {4, 4, "e -"},           // past the last section: ends with a marker
        {1, 9, "b c - d e -"},
        {9, 2, ""},              // beyond every row
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(data.keysInRange({c.location, c.length})), c.expected) << c.location << "+" << c.length;
}

TEST(TableDataTest, KeysChangedAnswersWhetherTheRangeLooksDifferent) {
    Provider provider;
    TableData data(&provider);
    data.addSection(1);
    data.setKeys(keys({"a", "b", "c"}), 1);
    const TableRange range{1, 2};
    EXPECT_TRUE(data.keysChanged(range));   // first look
    EXPECT_FALSE(data.keysChanged(range));  // nothing changed
    ASSERT_NE(data.rangeKeysForRange(range), nullptr);
    EXPECT_EQ(data.rangeKeysForRange({1, 3}), nullptr);
    data.setKeys(keys({"a", "x", "c"}), 1);
    EXPECT_TRUE(data.keysChanged(range));
    EXPECT_FALSE(data.keysChanged(range));
    data.setKeys(keys({"z", "x", "c"}), 1);  // outside the range
    EXPECT_FALSE(data.keysChanged(range));

    data.clearData();
    EXPECT_EQ(data.count(), 0u);
    EXPECT_EQ(data.sectionCount(), 1u);
    EXPECT_EQ(data.rangeKeysForRange(range), nullptr);
    data.setKeys(keys({"z", "x", "c"}), 1);
    EXPECT_TRUE(data.keysChanged(range));  // forgotten by clearData
}
