/*
 * Exercises reading and writing of XML property lists, in memory and on disk, plus Base64 coding.
 * Parsing and serializing give a result that tests false on refusal and put the reason in an error
 * string, which the assertions print. The reading test pins exact values for a hand-written
 * document; the round trip then uses the reader to judge the writer. The other tests cover what
 * each side must refuse and what a write leaves on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cmath>
#include <filesystem>
#include "platform/PropertyList.h"
#include "support/TempDir.h"

using namespace platform;

TEST(PropertyListTest, ReadsEveryElementKind) {
    std::string error;
    auto v = PropertyList::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>name</key><string>Kaffee &amp; Kuchen &lt;3</string>
	<key>count</key><integer>-42</integer>
	<key>hex</key><integer>0x1F</integer>
	<key>ratio</key><real>2.5</real>
	<key>on</key><true/>
	<key>off</key><false/>
	<key>when</key><date>2001-01-01T00:00:00Z</date>
	<key>blob</key><data>
		AAEC
		/w==
	</data>
	<key>list</key><array><string>a</string><integer>1</integer><array/></array>
	<key>empty</key><dict/>
	<key>blank</key><string/>
</dict>
</plist>)",
                                 &error);
    ASSERT_TRUE(v) << error;
    const Value& d = *v;
    EXPECT_EQ(d["name"], Value("Kaffee & Kuchen <3"));
    EXPECT_EQ(d["count"], Value(-42));
    // Hexadecimal is accepted beside decimal: 0x1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(d["hex"], Value(31));
    EXPECT_EQ(d["ratio"], Value(2.5));
    EXPECT_EQ(d["on"], Value(true));
    EXPECT_EQ(d["off"], Value(false));
    // Date counts seconds from 1970, not from 2001: the 31 years between hold 11323 days, and
    // 11323 * 86400 = 978307200.
    EXPECT_EQ(d["when"], Value(Date(978307200)));
    // The encoded text is broken over two indented lines, so whitespace inside it has to be
    // skipped: AAEC gives 0, 1, 2 and /w== gives 255.
    EXPECT_EQ(d["blob"], Value(Value::Bytes{0, 1, 2, 255}));
    EXPECT_EQ(d["list"].size(), 3u);
    EXPECT_EQ(d["list"].at(1), Value(1));
    EXPECT_TRUE(d["empty"].isDictionary());
    EXPECT_EQ(d["blank"], Value(""));
}

TEST(PropertyListTest, WritesWhatItReads) {
    Value::Dictionary inner{{"k", Value(Value::Array{Value(1), Value("x"), Value(Value::Array{})})}};
    // The values sit at the edges of what the format can carry. XML readers turn a literal CR LF
    // into LF, so the carriage return survives only if it is written as a character reference.
    // INT64_MIN has no positive counterpart in 64 bits, so its digits cannot be read as a positive
    // int64_t and negated afterwards.
    Value original(Value::Dictionary{
        {"text", Value("a < b & \"c\"\r\n\tü€😀")},
        {"int", Value(int64_t(INT64_MIN))},
        {"big", Value(int64_t(INT64_MAX))},
        {"real", Value(0.1)},
        {"inf", Value(-INFINITY)},
        {"yes", Value(true)},
        {"date", Value(Date(1700000000.25))},
        {"bytes", Value(Value::Bytes{'s', 'e', 'c', 0, 0xfe})},
        {"nested", Value(inner)},
        {"", Value(Value::Dictionary{})},
    });
    std::string error;
    auto text = PropertyList::serialize(original, &error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(text->find("DOCTYPE"), std::string::npos);
    auto back = PropertyList::parse(*text, &error);
    ASSERT_TRUE(back) << error << "\n" << *text;
    // Compares values and not text, so the writer is free in its layout but must keep each type
    // apart.
    EXPECT_EQ(*back, original) << *text;
}

TEST(PropertyListTest, RefusesBrokenInputWithAReason) {
    // Each row pairs a label for the failure message with one input that has to be refused. The
    // overflow row is INT64_MAX + 1, the first integer that does not fit. The internal-subset row
    // carries the same identifiers as the accepted document above, so it is the bracketed part
    // that must be turned down.
    struct Row {
        const char* what;
        const char* xml;
    } rows[] = {
        {"not xml", "plist"},
        {"other doctype", "<!DOCTYPE plist SYSTEM \"file:///etc/passwd\"><plist><true/></plist>"},
        {"doctype with internal subset",
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\" "
         "[<!ENTITY x \"y\">]><plist><string>&x;</string></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"bad integer", "<plist><integer>12abc</integer></plist>"},
        {"integer overflow", "<plist><integer>9223372036854775808</integer></plist>"},
        {"bad real", "<plist><real>1,5</real></plist>"},
        {"bad date", "<plist><date>2001-13-01T00:00:00Z</date></plist>"},
        {"bad data", "<plist><data>AA*=</data></plist>"},
        {"unknown element", "<plist><set/></plist>"},
        {"two values", "<plist><true/><false/></plist>"},
        {"empty plist", "<plist></plist>"},
        {"text in true", "<plist><true>no</true></plist>"},
        {"binary", "bplist00\x01\x02"},
    };
    for (const auto& row : rows) {
        // Fresh for each row; a shared string would let the message of an earlier row satisfy the
        // check below.
        std::string error;
        EXPECT_FALSE(PropertyList::parse(row.xml, &error)) << row.what;
        EXPECT_FALSE(error.empty()) << row.what;
    }
}

TEST(PropertyListTest, RefusesToWriteWhatItCannotHold) {
    // In turn: a default Value, the same one nested in an array, a control character XML 1.0 does
    // not allow, a byte that cannot occur in UTF-8, and a date that is not a number.
    for (const Value& v : {Value(), Value(Value::Array{Value()}), Value("bell\x07"), Value("bad\xff utf8"),
                           Value(Date(NAN))}) {
        std::string error;
        EXPECT_FALSE(PropertyList::serialize(v, &error)) << v.debugDescription();
        EXPECT_FALSE(error.empty());
    }
}

TEST(PropertyListTest, WritesFilesAtomicallyWithTheGivenMode) {
    testsupport::TempDir tmp("plist");
    std::filesystem::path dir = tmp.path();
    // Nothing here creates sub, so writeFile has to make the missing directory.
    std::string path = (dir / "sub/x.plist").string(), error;
    ASSERT_TRUE(PropertyList::writeFile(path, Value(Value::Dictionary{{"a", Value(1)}}), &error, 0600)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(PropertyList::writeFile(path, Value(), &error));  // refused before touching the file
    auto back = PropertyList::readFile(path, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ((*back)["a"], Value(1));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 1);  // no temporary left
    EXPECT_FALSE(PropertyList::readFile((dir / "missing.plist").string(), &error));
    EXPECT_NE(error.find("missing.plist"), std::string::npos);
}

TEST(PropertyListTest, Base64) {
    // One, two and three bytes need two, one and no padding signs. The last row reaches the two
    // symbols outside letters and digits: 0xfb 0xff splits into 62, 63 and 60, which are +, / and
    // 8.
    struct Row {
        Value::Bytes bytes;
        const char* text;
    } rows[] = {{{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{0xfb, 0xff}, "+/8="}};
    for (const auto& row : rows) {
        EXPECT_EQ(PropertyList::base64Encode(row.bytes), row.text);
        EXPECT_EQ(PropertyList::base64Decode(row.text), row.bytes) << row.text;
    }
    // In turn: padding left out, a character after the padding, too few bits for one byte, and a
    // character outside the alphabet.
    for (const char* bad : {"Zg", "Zg=a", "Z===", "Zm9v!"}) EXPECT_FALSE(PropertyList::base64Decode(bad)) << bad;
}
