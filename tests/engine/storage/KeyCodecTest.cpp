/*
 * Checks two reversible mappings, from identifiers to record keys and from identifiers to file
 * names, and the bucket directories computed from an identifier. The list-driven tests encode an
 * identifier, decode the result and expect the original back. Where distinctness matters, a set
 * gathers the encoded results, so two identifiers sharing one fail the test. Literal expected
 * values pin the encoded forms, because data stored under one form cannot be found under another.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/storage/ZDRFileNameCodec.h"
#include "engine/storage/ZDRRecordKeyCodec.h"

using namespace engine;

TEST(RecordKeyCodecTest, NumericKeysAreFourBytesLittleEndian) {
    EXPECT_EQ(recordkey::forId32(0x01020304), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(recordkey::id32From(std::string("\x04\x03\x02\x01", 4)), 0x01020304u);
    // Three bytes are too few for a 32-bit number, so the key is refused, not padded.
    EXPECT_FALSE(recordkey::id32From("abc"));
}

TEST(RecordKeyCodecTest, Latin9KeysStayAsTheyWere) {
    // Literals such as "\xA4" "5" are split because a hex escape takes in all hex digits that
    // follow it.
    struct Case { std::string identifier, key; } cases[] = {
        {"1234_x=40&y=50", "1234_x=40&y=50"},
        {"\xE2\x82\xAC" "5", "\xA4" "5"},          // euro sign
        {"caf\xC3\xA9", "caf\xE9"},                // e acute, as in Latin-1
        {"\xC5\x92uvre", "\xBCuvre"},              // OE ligature
        {"", ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(recordkey::forIdentifier(c.identifier), c.key) << c.identifier;
        EXPECT_EQ(recordkey::identifierFrom(c.key), c.identifier) << c.identifier;
    }
}

TEST(RecordKeyCodecTest, IdentifiersOutsideLatin9StayDistinct) {
    // A lossy conversion would turn all of these into the same key "?x" or similar.
    std::vector<std::string> ids = {"\xE4\xB8\xADx", "\xE6\x97\xA5x", "?x",  "\xC2\xA4x",  // U+00A4 is not Latin-9
                                    std::string("a\0b", 3), "\x01" "abc", "abc", "\xFF\xFEx", "\x01\x02"};
    // Shared by all iterations, so each key is compared with those of all earlier identifiers.
    std::set<std::string> keys;
    for (auto& id : ids) {
        std::string key = recordkey::forIdentifier(id);
        EXPECT_TRUE(keys.insert(key).second) << "collision for " << id;
        EXPECT_EQ(key.find('\0'), std::string::npos) << "zero byte in key of " << id;
        EXPECT_EQ(recordkey::identifierFrom(key), id);
    }
    EXPECT_FALSE(recordkey::identifierFrom("\x01\x01"));  // broken second form
}

TEST(FileNameCodecTest, PlainIdentifiersKeepTheirNames) {
    // A percent sign is plain when it is not the first character, as in "50%".
    for (std::string id : {"1234", "1234_x=40&y=50", "a b", "50%", ".hidden", "x.dat"}) {
        EXPECT_EQ(filename::encode(id), id);
        EXPECT_EQ(filename::decode(id), id);
    }
}

TEST(FileNameCodecTest, OtherIdentifiersAreEncodedReversiblyAndStayInTheDirectory) {
    std::vector<std::string> ids = {"..", ".", "/etc/passwd", "../../x", "a/b", "%41", "A", "caf\xC3\xA9",
                                    std::string("n\0l", 3), "http://host/img.png?w=10&h=20", std::string(500, 'z'),
                                    "line\nbreak"};
    std::set<std::string> names;
    for (auto& id : ids) {
        std::string name = filename::encode(id);
        EXPECT_TRUE(names.insert(name).second) << id;
        // Every component is an ordinary name of bounded length.
        size_t start = 0;
        while (true) {
            size_t slash = name.find('/', start);
            std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            // An empty part would reveal a leading, doubled or trailing slash.
            EXPECT_FALSE(part.empty() || part == "." || part == "..") << id;
            EXPECT_LE(part.size(), filename::kMaxPlainLength);
            EXPECT_EQ(part.find('\0'), std::string::npos);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        EXPECT_EQ(filename::decode(filename::join(name)), id);
    }
    // The leading percent marks an encoded name. The identifier's own slash becomes %2F, so it
    // cannot act as a directory separator.
    EXPECT_EQ(filename::encode("a/b"), "%a%2Fb");
    EXPECT_FALSE(filename::decode("%41"));   // would decode to the plain "A": not made by encode
    EXPECT_FALSE(filename::decode("%4"));
    EXPECT_FALSE(filename::decode("%zz"));
}

TEST(FileNameCodecTest, BucketsFollowTheSumOfCodeUnits) {
    EXPECT_EQ(filename::bucketPath("1"), "d/1");           // 49: 49 mod 36 = 13, 49 div 36 = 1
    EXPECT_EQ(filename::bucketPath(""), "0/0");
    // 'z' is 122: eleven of them make 1342 >= 1296, so the twelfth and later do not count.
    EXPECT_EQ(filename::bucketPath(std::string(11, 'z')), filename::bucketPath(std::string(40, 'z')));
    // The second character wraps as well: 37 mod 36 = 1.
    EXPECT_EQ(filename::bucketPath(std::string(11, 'z')), "a/1");  // 1342 = 37 * 36 + 10
    // Summing the three UTF-8 bytes instead would give 226 + 130 + 172 = 528, a different bucket.
    EXPECT_EQ(filename::bucketPath("\xE2\x82\xAC"), "c/g");      // one unit 8364 = 232 * 36 + 12
}
