// Foundation additions: the class-override lookup, key paths, errors, byte blocks and strings.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include "ZDRRecordTestSupport.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRDataAdditions.h"
#include "foundation/ZDRErrorAdditions.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRObjectAdditions.h"
#include "foundation/ZDRStringAdditions.h"
#include "platform/ClassRegistry.h"
#include "platform/DeviceProfile.h"
#include "platform/Log.h"

using namespace zdrtest;
using namespace ZDRAdditions;

namespace {

// One C++ type stands in for every registered class: className() answers the name field, so an
// object tells which registration created it.
class OverrideBase : public platform::Object {
public:
    std::string className() const override { return name; }
    std::string name = "ZDRTestWidget";
};

// Registers the named classes (all as OverrideBase objects that answer their registered name) for a test.
class ClassOverrides : public ::testing::Test {
protected:
    void registerClasses(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            std::string name = n;
            // The factory captures the name by value because it runs later, when an object is
            // allocated, and the loop variable is gone by then.
            platform::ClassRegistry::shared().registerClass(name, [name] {
                auto o = std::make_shared<OverrideBase>();
                o->name = name;
                return std::static_pointer_cast<platform::Object>(o);
            });
            registered_.push_back(name);
        }
    }
    // The class registry and the current device profile are shared by the whole process. Without
    // this clean-up a class registered by one test could win the lookup in another.
    void TearDown() override {
        for (auto& n : registered_) platform::ClassRegistry::shared().unregisterClass(n);
        platform::DeviceProfile::resetCurrent();
    }
    // Names to unregister in TearDown(); registerClasses() may be called several times in one test
    // and adds to them.
    std::vector<std::string> registered_;
};

// With all variants registered, the customer's class for the device wins, then the plain class for
// the device, and only then the customer's class without a device. The second registration in this
// test moves the result from ZDRTestWidgetIPhone to CustomZDRTestWidgetIPhone.
TEST_F(ClassOverrides, PhoneLookupOrder) {
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    registerClasses({"ZDRTestWidget", "ZDRTestWidgetIPhone", "CustomZDRTestWidget"});
    EXPECT_EQ(zdrClass("ZDRTestWidget"), "ZDRTestWidgetIPhone");
    registerClasses({"CustomZDRTestWidgetIPhone"});
    EXPECT_EQ(zdrClass("ZDRTestWidget"), "CustomZDRTestWidgetIPhone");
    auto object = allocZDR("ZDRTestWidget");
    ASSERT_TRUE(object);
    // Shows that allocation follows the same lookup, since the object answers the name its factory
    // was registered under.
    EXPECT_EQ(object->className(), "CustomZDRTestWidgetIPhone");
    EXPECT_EQ(allocZDRAs<OverrideBase>("ZDRTestWidget")->name, "CustomZDRTestWidgetIPhone");
}

TEST_F(ClassOverrides, OtherDeviceVariantIsNeverTaken) {
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    registerClasses({"ZDRTestGadget", "ZDRTestGadgetIPad"});
    EXPECT_EQ(zdrClass("ZDRTestGadget"), "ZDRTestGadget");
    // A device kind passed in takes precedence over the current profile, which is still the phone
    // here.
    EXPECT_EQ(zdrClass("ZDRTestGadget", platform::DeviceKind::Tablet), "ZDRTestGadgetIPad");
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
    EXPECT_EQ(allocZDR("ZDRTestGadget")->className(), "ZDRTestGadgetIPad");
}

// The lookup runs once. If its result were looked up again, CustomZDRTestThing would lead on to
// CustomCustomZDRTestThing.
TEST_F(ClassOverrides, CustomerVariantAndNoLookupOnTheResult) {
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::phone());
    registerClasses({"ZDRTestThing", "CustomZDRTestThing", "CustomCustomZDRTestThing"});
    EXPECT_EQ(zdrClass("ZDRTestThing"), "CustomZDRTestThing");
    EXPECT_EQ(zdrClass("ZDRTestUnknown"), "ZDRTestUnknown");  // never fails
    // A name without any registration comes back from zdrClass() unchanged, but there is no
    // factory behind it, so allocation returns null.
    EXPECT_EQ(allocZDR("ZDRTestUnknown"), nullptr);
}

// A small object graph for key paths: child answers a new Keyed at each request, so a path can go
// to any depth without a cycle of owners. Other keys go to the base class.
class Keyed : public platform::Object {
public:
    platform::Value valueForKey(std::string_view key) const override {
        if (key == "name") return platform::Value("n");
        if (key == "leaf") return platform::Value(1);
        if (key == "child") return platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<Keyed>()));
        return Object::valueForKey(key);
    }
};

TEST(ZDRObjectAdditions, RespondsToKeyPath) {
    Keyed k;
    EXPECT_TRUE(respondsToKeyPath(k, "name"));
    EXPECT_FALSE(respondsToKeyPath(k, "nothing"));
    EXPECT_TRUE(respondsToKeyPath(k, "child.leaf"));
    EXPECT_TRUE(respondsToKeyPath(k, "child.child.name"));
    EXPECT_FALSE(respondsToKeyPath(k, "child.missing"));
    // (A path through a dictionary value is not tested here: platform::Object::valueForKeyPath assigns a
    // value from inside itself, `current = current[key]`, a use after free that the sanitizers report.)
    EXPECT_FALSE(respondsToKeyPath(k, "name.length"));
    // A missing first part makes the whole path unanswered.
    EXPECT_FALSE(respondsToKeyPath(k, "nothing.x"));
}

TEST(ZDRErrorAdditions, Errors) {
    // A domain and a code are enough; message and cause are optional.
    auto cause = errorWithDomain("inner", 5);
    auto full = errorWithDomain("d", 7, "message", cause);
    EXPECT_EQ(full->domain(), "d");
    EXPECT_EQ(full->code(), 7);
    EXPECT_EQ(full->message(), "message");
    EXPECT_EQ(full->underlying(), cause);
    // The message and the cause can be read in two ways, through their accessors and under the
    // userInfo keys, and both must agree.
    EXPECT_EQ(full->userInfo()[kNSLocalizedDescriptionKey].string(), "message");
    EXPECT_EQ(full->userInfo()[kNSUnderlyingErrorKey].error(), cause);
    // Mended fault: a cause without a message is kept.
    auto noMessage = errorWithDomain("d", 8, "", cause);
    EXPECT_EQ(noMessage->underlying(), cause);
    EXPECT_EQ(noMessage->userInfo()[kNSUnderlyingErrorKey].error(), cause);
    // An empty message leaves the description key out instead of storing an empty string.
    EXPECT_TRUE(noMessage->userInfo()[kNSLocalizedDescriptionKey].isNone());
    auto withMessage = errorWithDomain("d", 9, "m");
    EXPECT_EQ(withMessage->userInfo().size(), 1u);
    EXPECT_EQ(withMessage->underlying(), nullptr);
    // A message given without a code sets the code to 1.
    EXPECT_EQ(errorWithDomain("d", std::string("m"))->code(), 1);
    auto bare = errorWithDomain("d", 3L, "");
    // With neither message nor cause, userInfo is none, not an empty dictionary.
    EXPECT_TRUE(bare->userInfo().isNone());
    EXPECT_TRUE(errorWithDomain("d", 4)->userInfo().isNone());
}

// Numbers are four bytes with the lowest first: 258 is 0x0102 and becomes 02 01 00 00. Reading
// accepts other lengths: missing high bytes count as zero, so 01 02 is 1 + 2 * 256 = 513, and
// bytes after the fourth are ignored.
TEST(ZDRDataAdditions, Numbers) {
    EXPECT_EQ(dataWithUInteger(258).toVector(), hex("02 01 00 00"));
    EXPECT_EQ(unsignedIntegerValue(hex("01 02")), 513u);
    EXPECT_EQ(unsignedIntegerValue(Bytes()), 0u);
    EXPECT_EQ(unsignedIntegerValue(hex("01 00 00 00 09 09 09 09")), 1u);
    EXPECT_EQ(unsignedIntegerValue(dataWithUInteger(0xDEADBEEF).span()), 0xDEADBEEFu);
}

TEST(ZDRDataAdditions, TextsAndRecords) {
    EXPECT_EQ(hexadecimalString(hex("0A FF")), "0aff");
    EXPECT_EQ(hexadecimalString(Bytes()), "");
    EXPECT_EQ(base64EncodedString(hex("01 02 03")), "AQID");
    EXPECT_TRUE(isEqualToBase64EncodedString(hex("01 02 03"), "AQID"));
    EXPECT_FALSE(isEqualToBase64EncodedString(hex("01 02 04"), "AQID"));
    // Text that does not decode equals nothing, not even empty data.
    EXPECT_FALSE(isEqualToBase64EncodedString(Bytes(), "A*ID"));
    Bytes record = written([](ZDRWriter& w) { writeDataToWriter(hex("AA"), w); });
    // A record is a four-byte length, lowest byte first, followed by the bytes themselves.
    EXPECT_EQ(toHex(record), "01 00 00 00 AA");
    ZDRInMemoryBuffer reader(record);
    EXPECT_EQ(dataWithReader(reader).toVector(), hex("AA"));
    ZDRData original = ZDRData::copyOf(hex("05"));
    ZDRData copy = dataWithZDRData(original);
    // The copy must have its own memory, so the addresses differ while the contents are equal.
    EXPECT_NE(copy.data(), original.data());
    EXPECT_TRUE(copy == original);
}

TEST(ZDRStringAdditions, Latin9) {
    ZDRData bytes = copyCStringLatin9("\xE2\x82\xAC 5 \xC3\xA4");  // "€ 5 ä"
    EXPECT_EQ(bytes.toVector(), hex("A4 20 35 20 E4"));
    // A character that Latin-9 lacks becomes a question mark, 3F. The currency sign is one of
    // them, as the euro took its place at A4.
    EXPECT_EQ(copyCStringLatin9("\xC2\xA4\xC5\x92\xE4\xB8\xAD").toVector(), hex("3F BC 3F"));  // ¤ Œ 中
    EXPECT_TRUE(copyCStringLatin9("").empty());
    // The first eight bytes are the positions where Latin-9 differs from Latin-1, so decoding them
    // as Latin-1 would fail here. E9 and 41 are the same in both.
    Bytes latin9 = hex("A4 A6 A8 B4 B8 BC BD BE E9 41");
    std::string text = initFromLatin9Copy(latin9.data(), uint32_t(latin9.size()));
    // The literal is split before A because a hex escape takes in every hex digit that follows,
    // and \xA9A would be read as one.
    EXPECT_EQ(text, "\xE2\x82\xAC\xC5\xA0\xC5\xA1\xC5\xBD\xC5\xBE\xC5\x92\xC5\x93\xC5\xB8\xC3\xA9" "A");
    EXPECT_EQ(copyCStringLatin9(text).toVector(), latin9);  // round trip
    EXPECT_EQ(initFromLatin9NoCopy(latin9.data(), 1), "\xE2\x82\xAC");
    // The buffer must come from malloc and is not freed here, because ownership passes to
    // initFromLatin9NoCopyFree().
    auto* owned = static_cast<uint8_t*>(std::malloc(2));
    std::memcpy(owned, "\xE4x", 2);
    EXPECT_EQ(initFromLatin9NoCopyFree(owned, 2), "\xC3\xA4x");
}

TEST(ZDRStringAdditions, StringRecord) {
    Bytes record = written([](ZDRWriter& w) { writeStringToWriter("abc", w); });
    EXPECT_EQ(toHex(record), "03 00 00 00 61 62 63");
    ZDRInMemoryBuffer reader(record);
    EXPECT_EQ(stringWithReader(reader), "abc");
}

TEST(ZDRStringAdditions, HTMLEncode) {
    EXPECT_EQ(HTMLEncode("a&b\"c'd<e>f"), "a&amp;b&quot;c&#039;d&lt;e&gt;f");
    // Text that already holds an entity is encoded again, so encoding twice changes the result.
    // Within one call, though, the ampersands the encoder writes are left alone: a < gives &lt;
    // and not &amp;lt;.
    EXPECT_EQ(HTMLEncode("&lt;"), "&amp;lt;");
    EXPECT_EQ(HTMLEncode(""), "");
    EXPECT_EQ(HTMLEncode("\xC3\xA4 plain"), "\xC3\xA4 plain");
}

TEST(ZDRStringAdditions, ReplacingKeys) {
    EXPECT_EQ(stringByReplacingKeysWithValues("Hello NAME, NAME!", std::map<std::string, std::string>{{"NAME", "Ann"}}), "Hello Ann, Ann!");
    // Applied one after the other: a value holding a later key is replaced again.
    std::vector<std::pair<std::string, std::string>> ordered{{"a", "b"}, {"b", "c"}};
    // The first pair turns ab into bb, the second turns that into cc.
    EXPECT_EQ(stringByReplacingKeysWithValues("ab", ordered), "cc");
    std::vector<std::pair<std::string, std::string>> reversed{{"b", "c"}, {"a", "b"}};
    // With the pairs swapped, ab becomes ac and then bc, so the order of the vector matters.
    EXPECT_EQ(stringByReplacingKeysWithValues("ab", reversed), "bc");
    // An empty key is passed over; it would otherwise match at every position.
    EXPECT_EQ(stringByReplacingKeysWithValues("x", std::map<std::string, std::string>{{"", "y"}}), "x");
}

// The last argument allows loss: characters the charset lacks become question marks, and without
// it the whole conversion gives no value. The result is still UTF-8, limited to what the charset
// can hold, as the two-byte ä shows.
TEST(ZDRStringAdditions, Encodings) {
    EXPECT_EQ(convertToEncoding("a\xC3\xA4\xE2\x82\xAC", "ISO-8859-1", true), "a\xC3\xA4?");
    EXPECT_EQ(convertToEncoding("a\xC3\xA4\xE2\x82\xAC", "ISO-8859-1", false), std::nullopt);
    EXPECT_EQ(convertToEncoding("a\xC3\xA4\xE2\x82\xAC", "ISO-8859-15", false), "a\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(convertToEncoding("\xC3\xA4", "US-ASCII", true), "?");
    // Allowing loss does not help with an unknown charset name.
    EXPECT_EQ(convertToEncoding("x", "NO-SUCH-CHARSET", true), std::nullopt);
    EXPECT_EQ(convertToEncoding("ok\xFF", "UTF-8", true), "ok?");
    EXPECT_EQ(convertToEncoding("ok\xFF", "UTF-8", false), std::nullopt);
    // Characters that structure a URL, such as & = / ? and #, stay as they are, so a whole address
    // can be passed. The percent sign is escaped, so text that is already escaped gets escaped a
    // second time.
    EXPECT_EQ(stringByAddingPercentEscapesUsingEncoding("a b&c=d/e?f#g%h\xC3\xA4", "UTF-8", false),
              "a%20b&c=d/e?f#g%25h%C3%A4");
    // The escapes hold the bytes of the chosen charset: ä is the single byte E4 here, but C3 A4 in
    // UTF-8.
    EXPECT_EQ(stringByAddingPercentEscapesUsingEncoding("\xC3\xA4+", "ISO-8859-1", false), "%E4+");
    EXPECT_EQ(stringByAddingPercentEscapesUsingEncoding("\"<>[]{}|\\^`", "UTF-8", false),
              "%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60");
}

// Counts insertions, deletions and replacements of UTF-16 units, and upper and lower case differ.
// From kitten to sitting there are three: k to s, e to i, and an added g.
TEST(ZDRStringAdditions, Levenshtein) {
    EXPECT_EQ(levenshteinDistanceToString("book", "back"), 2u);
    EXPECT_EQ(levenshteinDistanceToString("", "abc"), 3u);
    EXPECT_EQ(levenshteinDistanceToString("abc", ""), 3u);
    EXPECT_EQ(levenshteinDistanceToString("A", "a"), 1u);
    EXPECT_EQ(levenshteinDistanceToString("kitten", "sitting"), 3u);
    EXPECT_EQ(levenshteinDistanceToString("\xC3\xA4", "a"), 1u);                    // one UTF-16 unit each
    EXPECT_EQ(levenshteinDistanceToString("\xF0\x9F\x98\x80", ""), 2u);             // a surrogate pair
    EXPECT_EQ(levenshteinDistanceToString("\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81"), 1u);  // same high surrogate
}

// Made for a single component: everything but letters, digits and - . _ ~ is escaped, including
// the slash that the percent-escape function above keeps.
TEST(ZDRStringAdditions, URLEscaping) {
    EXPECT_EQ(urlEncodedString("a b'c/d~e"), "a%20b%27c%2Fd~e");
    EXPECT_EQ(urlEncodedString(""), "");
    EXPECT_EQ(urlEncodedString(":/?#[]@!$&'()*+,;=%"), "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%25");
    EXPECT_EQ(urlEncodedString("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(urlEncodedString("\xC3\xA4"), "%C3%A4");
    // A plus sign stays a plus sign; it is not read as a space, as form data would have it.
    EXPECT_EQ(urlDecodedString("a%20b+c%C3%A4"), "a b+c\xC3\xA4");
    EXPECT_EQ(urlDecodedString("%2f"), "/");
    // One broken escape refuses the whole text, with no partly decoded result.
    EXPECT_EQ(urlDecodedString("%"), std::nullopt);
    EXPECT_EQ(urlDecodedString("%4"), std::nullopt);
    EXPECT_EQ(urlDecodedString("%zz"), std::nullopt);
    EXPECT_EQ(urlDecodedString("%FF"), std::nullopt);  // not UTF-8
    EXPECT_EQ(urlDecodedString(urlEncodedString("any text \xE2\x82\xAC/?")), "any text \xE2\x82\xAC/?");
}

TEST(ZDRStringAdditions, Ellipsis) {
    // The index counts the UTF-16 units that are kept, and the dots come on top, so the result can
    // be longer than the input.
    EXPECT_EQ(ellipsisFromIndex("abcdefg", 5), "abcde...");
    EXPECT_EQ(ellipsisFromIndex("abc", 5), "abc");
    EXPECT_EQ(ellipsisFromIndex("abcde", 5), "abcde");
    EXPECT_EQ(ellipsisFromIndex("\xC3\xA4\xC3\xB6\xC3\xBC", 2), "\xC3\xA4\xC3\xB6...");
    // The emoji takes units 1 and 2, so a cut at 2 would fall inside it and moves back to 1.
    EXPECT_EQ(ellipsisFromIndex("a\xF0\x9F\x98\x80z", 2), "a...");  // the pair is not split
    EXPECT_EQ(ellipsisFromIndex("abc", 0), "...");
}

// The arguments are all strings, so each placeholder takes the next one unchanged, whatever its
// type letter: %u and %d do no number formatting. %% prints a percent sign and uses up no
// argument.
TEST(ZDRStringAdditions, FormatWithArray) {
    EXPECT_EQ(stringWithFormat("%@ and %@", {"a", "b"}), "a and b");
    EXPECT_EQ(stringWithFormat("http://h/%u/r/%@?x=%d%%", {"3", "key", "5"}), "http://h/3/r/key?x=5%");
    EXPECT_EQ(stringWithFormat("%lu-%lld-%s", {"1", "2", "3"}), "1-2-3");
    // A placeholder without an argument becomes empty text, while arguments left over are ignored.
    EXPECT_EQ(stringWithFormat("%@ %@", {"only"}), "only ");
    EXPECT_EQ(stringWithFormat("no placeholders", {"x"}), "no placeholders");
    EXPECT_EQ(stringWithFormat("trailing %", {}), "trailing %");
}

TEST(ZDRStringAdditions, Base64) {
    EXPECT_EQ(dataFromBase64EncodedString("AQID")->toVector(), hex("01 02 03"));
    EXPECT_EQ(dataFromBase64EncodedString("A*ID"), std::nullopt);
    // The text decodes to 02 01 00 00, which is 258 with the lowest byte first.
    EXPECT_EQ(unsignedIntegerValueFromBase64EncodedString("AgEAAA=="), 258u);
    // Undecodable text gives 0, which a caller cannot tell from an encoded zero.
    EXPECT_EQ(unsignedIntegerValueFromBase64EncodedString("A*ID"), 0u);
}

}  // namespace
