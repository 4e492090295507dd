/*
 * Covers the dynamic side of the object model: key lookup along dotted paths, choosing and
 * creating classes by name, converting loosely typed values, and describing errors. Two small
 * classes supply the keys for the path tests and also serve as registered types for the registry
 * tests. A recurring distinction is between a known key without a value, which gives an empty
 * value, and an unknown key, which raises.
 */
#include <gtest/gtest.h>
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/Exception.h"
#include "platform/Object.h"

using namespace platform;

namespace {
// "missing" is a known key with an empty value, unlike keys passed on to the base class, which
// raises for those it does not know.
struct Leaf : Object {
    Value valueForKey(std::string_view key) const override {
        if (key == "name") return "leaf";
        if (key == "missing") return {};
        return Object::valueForKey(key);
    }
};
struct Branch : Object {
    std::shared_ptr<Leaf> leaf = std::make_shared<Leaf>();
    Value valueForKey(std::string_view key) const override {
        // The cast to the base pointer stores the leaf as an object, so that a path can go on into
        // it.
        if (key == "leaf") return Value(std::static_pointer_cast<Object>(leaf));
        if (key == "props") return Value(Value::Dictionary{{"colour", "red"}, {"size", 3}});
        if (key == "number") return 7;
        return Object::valueForKey(key);
    }
};
}  // namespace

TEST(ObjectTest, ClassNameDropsNamespaces) {
    EXPECT_EQ(Branch().className(), "Branch");
    EXPECT_EQ(Object().className(), "Object");
}

TEST(ObjectTest, KeyPathsWalkObjectsAndDictionaries) {
    Branch b;
    EXPECT_EQ(b.valueForKeyPath("leaf.name"), Value("leaf"));
    EXPECT_EQ(b.valueForKeyPath("props.colour"), Value("red"));
    EXPECT_EQ(b.valueForKeyPath("props.absent"), Value());
    // The walk ends at the empty value of "missing", so "deeper" is never looked up and nothing is
    // raised.
    EXPECT_EQ(b.valueForKeyPath("leaf.missing.deeper"), Value());
    EXPECT_EQ(b.valueForKeyPath("number").toInt(), 7);
}

TEST(ObjectTest, UnknownKeysAreTestableErrors) {
    Branch b;
    // The three ways to fail are an unknown key on the first object, one on a nested object, and a
    // further key asked of a plain number.
    for (const char* path : {"nothing", "leaf.nothing", "number.more"}) {
        try {
            b.valueForKeyPath(path);
            ADD_FAILURE() << path << " did not raise";
        } catch (const std::exception& e) {
            EXPECT_TRUE(Object::isUnknownKey(e)) << path << ": " << e.what();
        }
    }
}

// For a phone the order is CustomCellIPhone, CellIPhone, CustomCell, Cell: the device counts for
// more than the Custom prefix. Classes for the other device are passed over, so a tablet with all
// four phone rows registered gets CustomCell. If nothing fits, the result is an empty name.
TEST(ClassRegistryTest, OverrideOrder) {
    auto make = [] { return std::make_shared<Object>(); };
    // Each row: classes registered, device, expected pick.
    struct Row {
        std::vector<std::string> classes;
        DeviceKind device;
        std::string expected;
    } rows[] = {
        {{"Cell"}, DeviceKind::Phone, "Cell"},
        {{"Cell", "CustomCell"}, DeviceKind::Phone, "CustomCell"},
        {{"Cell", "CustomCell", "CellIPhone"}, DeviceKind::Phone, "CellIPhone"},
        {{"Cell", "CustomCell", "CellIPhone", "CustomCellIPhone"}, DeviceKind::Phone, "CustomCellIPhone"},
        {{"Cell", "CustomCell", "CellIPhone", "CustomCellIPhone"}, DeviceKind::Tablet, "CustomCell"},
        {{"Cell", "CellIPad", "CustomCell"}, DeviceKind::Tablet, "CellIPad"},
        {{"CustomCellIPad"}, DeviceKind::Tablet, "CustomCellIPad"},
        {{"Other"}, DeviceKind::Phone, ""},
    };
    for (const auto& row : rows) {
        ClassRegistry r;
        for (const auto& c : row.classes) r.registerClass(c, make);
        EXPECT_EQ(r.resolve("Cell", row.device), row.expected);
    }
}

TEST(ClassRegistryTest, CreatesByNameAndKnowsSubclasses) {
    ClassRegistry r;
    r.add<Leaf>("Leaf", "Object");
    r.add<Branch>("Branch");
    r.registerClass("Object", [] { return std::make_shared<Object>(); });
    EXPECT_EQ(r.create("Leaf")->className(), "Leaf");
    EXPECT_EQ(r.create("Nope"), nullptr);
    EXPECT_TRUE(r.isSubclass("Leaf", "Object"));
    EXPECT_TRUE(r.isSubclass("Leaf", "Leaf"));
    // The relation comes from the parent name given on registration, not from C++ inheritance:
    // Branch derives from Object but was added without a parent.
    EXPECT_FALSE(r.isSubclass("Branch", "Object"));
    EXPECT_FALSE(r.isSubclass("Object", "Leaf"));
    EXPECT_NE(r.createAs<Leaf>("Leaf"), nullptr);
    // An object of the wrong type gives null, not a badly cast pointer.
    EXPECT_EQ(r.createAs<Branch>("Leaf"), nullptr);

    // Registering and removing move the generation on; looking up does not.
    const auto before = r.generation();
    r.create("Leaf");
    // A holder of looked-up results can compare this number to see whether they may be stale, so
    // plain lookups must leave it alone.
    EXPECT_EQ(r.generation(), before);
    r.add<Leaf>("Twig");
    EXPECT_GT(r.generation(), before);
    const auto added = r.generation();
    r.unregisterClass("Twig");
    EXPECT_GT(r.generation(), added);
}

TEST(ValueTest, ConversionsAndAccess) {
    EXPECT_EQ(Value("42").toInt(), 42);
    EXPECT_EQ(Value(" -3").toInt(), -3);
    EXPECT_DOUBLE_EQ(Value("2.5").toDouble(), 2.5);
    EXPECT_TRUE(Value("YES").toBool());
    EXPECT_TRUE(Value("true").toBool());
    EXPECT_FALSE(Value("NO").toBool());
    EXPECT_FALSE(Value("0").toBool());
    // An empty value gives back the default passed in.
    EXPECT_TRUE(Value(Value()).toBool(true));
    EXPECT_EQ(Value(2.5).toString(), "2.5");
    EXPECT_EQ(Value(3.0).toString(), "3");
    EXPECT_EQ(Value(int64_t(1) << 53).toInt(), int64_t(1) << 53);
    // Mended fault: a number beyond the 64-bit range was converted as it was (undefined; here the most negative
    // number, so a huge setting turned negative). It is the nearest end now.
    struct Row {
        Value value;
        int64_t expected;
    } rows[] = {
        {Value(1e20), INT64_MAX},
        {Value(-1e20), INT64_MIN},
        {Value(9223372036854775808.0), INT64_MAX},
        {Value(-9223372036854775808.0), INT64_MIN},
        {Value("99999999999999999999"), INT64_MAX},
        {Value("-99999999999999999999"), INT64_MIN},
        {Value("1e300"), 1},  // leading digits, as before
        {Value("2.5e30"), INT64_MAX},
        {Value("12.7"), 12},
        {Value("nan"), 0},
        {Value("-inf"), 0},
        {Value(std::string(400, '9')), INT64_MAX},
    };
    for (const auto& row : rows) EXPECT_EQ(row.value.toInt(), row.expected) << row.value.debugDescription();
    // Integers and doubles compare by number, but a number never equals its text here.
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value("1"));
    Value d(Value::Dictionary{{"a", Value::Array{1, "x"}}});
    EXPECT_EQ(d["a"].at(1), Value("x"));
    EXPECT_TRUE(d["b"].isNone());
    // A missing key or an index past the end gives an empty value; asking a dictionary for its
    // string, as below, throws.
    EXPECT_TRUE(d["a"].at(9).isNone());
    EXPECT_THROW(d.string(), Exception);
}

TEST(ErrorTest, DescriptionCarriesTheCause) {
    auto cause = makeError("POSIX", 2, "No such file");
    Error e("ZDRStorageError", 100100, "", {}, cause);
    EXPECT_EQ(e.underlying()->code(), 2);
    EXPECT_NE(e.description().find("caused by POSIX 2: No such file"), std::string::npos);
    // The error's own message is empty, and the cause's message does not count as one, even though
    // the description includes it.
    EXPECT_FALSE(e.hasMessage());
}
