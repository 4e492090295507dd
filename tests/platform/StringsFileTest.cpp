/*
 * Pins the key-and-value text format of a strings file, the encodings it may arrive in, the XML
 * property list accepted in its place, and the errors for broken input. parse takes raw bytes and
 * returns a table with UTF-8 keys and values, or something that tests false. The error argument
 * may be left out, as several calls do.
 */
#include <gtest/gtest.h>
#include "platform/StringsFile.h"

using namespace platform;

TEST(StringsFileTest, ReadsEntriesCommentsAndEscapes) {
    std::string error;
    auto table = StringsFile::parse(R"(/* A comment
   over two lines */
"hello" = "Hallo";   // trailing comment
"quote" = "say \"hi\"\n\tbye \\ \'x\'";
"unicode" = "\U00FC\U20AC \UD83D\UDE00";
"octal" = "\101";
bareKey = bare.value;
"same";
"multi
line" = "a//b /* not a comment */";
"hello" = "Servus";
)",
                                    &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->at("hello"), "Servus");  // the later entry wins
    // The input is a raw literal, so its backslashes reach the parser as written and the escapes
    // are resolved there, not by the compiler.
    EXPECT_EQ(table->at("quote"), "say \"hi\"\n\tbye \\ 'x'");
    // The last two escapes form one surrogate pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    EXPECT_EQ(table->at("unicode"), "ü€ 😀");
    // Octal 101 is 64 + 1 = 65, the letter A.
    EXPECT_EQ(table->at("octal"), "A");
    EXPECT_EQ(table->at("bareKey"), "bare.value");
    // An entry without a value takes its key as the value.
    EXPECT_EQ(table->at("same"), "same");
    EXPECT_EQ(table->at("multi\nline"), "a//b /* not a comment */");
    // Eight entries are written, but hello appears twice.
    EXPECT_EQ(table->size(), 7u);
}

TEST(StringsFileTest, ReadsEveryEncoding) {
    // Writes the byte order mark, then each 16-bit unit in the chosen order: U+00FC becomes 00 FC
    // or FC 00. The emoji is already two units in the source string.
    auto utf16 = [](const std::u16string& s, bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : s) {
            char hi = char(c >> 8), lo = char(c & 0xFF);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        }
        return out;
    };
    std::u16string source = u"\"k\" = \"Grüße 😀\";";
    for (const std::string& bytes : {std::string("\xEF\xBB\xBF\"k\" = \"Grüße 😀\";"), std::string("\"k\" = \"Grüße 😀\";"),
                                     utf16(source, false), utf16(source, true)}) {
        std::string error;
        auto table = StringsFile::parse(bytes, &error);
        ASSERT_TRUE(table) << error;
        EXPECT_EQ(table->at("k"), "Grüße 😀");
    }
}

TEST(StringsFileTest, ReadsTheXmlFormAndEmptyFiles) {
    auto table = StringsFile::parse("<plist><dict><key>a</key><string>b</string></dict></plist>");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("a"), "b");
    // A strings table holds text only, so an integer value refuses the whole input.
    EXPECT_FALSE(StringsFile::parse("<plist><dict><key>a</key><integer>1</integer></dict></plist>"));
    // The XML form in UTF-16, declared so: read after it is turned into UTF-8, whatever its declaration says.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\"><dict><key>a</key>"
                              "<string>b</string></dict></plist>"))
        utf16 += std::string{c, '\0'};
    std::string error;
    auto wide = StringsFile::parse(utf16, &error);
    ASSERT_TRUE(wide) << error;
    EXPECT_EQ(wide->at("a"), "b");
    // Mended fault: the XML form in ISO 8859-1, declared so, was refused as "neither UTF-8 nor UTF-16".
    auto latin = StringsFile::parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist version=\"1.0\"><dict>"
                                    "<key>city</key><string>Z\xFCrich</string></dict></plist>", &error);
    ASSERT_TRUE(latin) << error;
    // The single byte FC is ü in ISO 8859-1 and not valid UTF-8; it comes out as the two bytes C3
    // BC.
    EXPECT_EQ(latin->at("city"), "Z\xC3\xBCrich");
    for (const char* empty : {"", "  \n", "/* nothing */ // here", "{ }"}) {
        // Input without entries is a valid empty table, not an error.
        auto t = StringsFile::parse(empty);
        ASSERT_TRUE(t) << empty;
        EXPECT_TRUE(t->empty());
    }
}

TEST(StringsFileTest, RefusesBrokenInputWithLineAndReason) {
    struct Row {
        // A std::string and not a char pointer, because the UTF-16 row contains a zero byte. Its
        // three bytes are the byte order mark and half a unit.
        std::string bytes;
        const char* reason;
    } rows[] = {
        {"\"a\" = \"b\"\n\"c\" = \"d\";", "line 2: expected ';'"},
        {"\"a\" = \"b", "line 1: unterminated quoted text"},
        {"\n/* open", "line 2: unterminated comment"},
        {"\"a\" = ;", "expected a text"},
        {"\"a\" = \"\\UD800\";", "lone high surrogate"},
        {"\"a\" = \"\\UDC00x\";", "lone low surrogate"},
        {"\"a\" = \"\\U12\";", "hexadecimal"},
        {"\"a\" = \"\\UZZZZ\";", "hexadecimal"},
        {"= \"b\";", "expected a key"},
        {"\"a\" \"b\";", "expected ';'"},
        {std::string("\xFF\xFE\x00", 3), "UTF-16"},
        {"\"a\" = \"\xC3\";", "UTF-8"},
        {"{ \"a\" = \"b\";", "missing closing"},
        {"bplist00", "binary"},
    };
    for (const auto& row : rows) {
        std::string error;
        EXPECT_FALSE(StringsFile::parse(row.bytes, &error)) << row.bytes;
        EXPECT_NE(error.find(row.reason), std::string::npos) << row.bytes << " -> " << error;
    }
}

TEST(StringsFileTest, ReadFileNamesTheFile) {
    std::string error;
    EXPECT_FALSE(StringsFile::readFile("/nonexistent/Localizable.strings", &error));
    EXPECT_NE(error.find("Localizable.strings"), std::string::npos);
}
