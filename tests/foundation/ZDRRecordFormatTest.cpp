// The binary record format: golden bytes of every value type, the UTF-8-safe cut, dates, short
// data, the generic writer's call pattern, the file writer and ZDR1BString.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include "ZDRRecordTestSupport.h"
#include "foundation/ZDR1BString.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRInMemoryBuffer.h"

using namespace zdrtest;

namespace {

// One value to write and the bytes it must give. The bytes are hex text rather than a C string of
// raw bytes, so zero bytes need no separate length.
struct GoldenRow {
    const char* what;
    std::function<void(ZDRWriter&)> write;
    const char* bytes;
};

// Test names and failure messages show the row's name, never its bytes (which hold addresses).
void PrintTo(const GoldenRow& row, std::ostream* out) { *out << row.what; }

// gtest accepts only letters, digits and underscores in a parameter name and wants each name
// unique within the suite. "double -2.5" becomes "double__2_5", so two rows must not differ in
// punctuation alone. The cast to uint8_t matters because isalnum is undefined for negative char
// values.
std::string rowName(const ::testing::TestParamInfo<GoldenRow>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c) name += std::isalnum(uint8_t(*c)) ? *c : '_';
    return name;
}

class ZDRRecordFormatGolden : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(ZDRRecordFormatGolden, WritesTheseBytes) {
    const GoldenRow& row = GetParam();
    // The expected text is parsed and printed again, so both sides are spelled alike and a failure
    // shows readable hex instead of raw bytes.
    EXPECT_EQ(toHex(written(row.write)), toHex(hex(row.bytes))) << row.what;
}

// Numbers and length prefixes are little-endian, and uint24 drops the top byte: 0x12345678 gives
// 78 56 34. Text that is not valid UTF-8 is written as an empty string, and text passed as a
// string_view ends at its first zero byte, whereas the pointer-and-length forms keep it. Dates are
// milliseconds since 1970, rounded: 1.2344 s is 1234 ms, 0x04D2, so D2 04. Missing, NaN and
// earlier dates are written as 0.
const GoldenRow kGolden[] = {
    {"BOOL NO", [](ZDRWriter& w) { w.writeBOOL(false); }, "00"},
    {"BOOL YES", [](ZDRWriter& w) { w.writeBOOL(true); }, "01"},
    {"char -1", [](ZDRWriter& w) { w.writeChar(-1); }, "FF"},
    {"byte 0xAB", [](ZDRWriter& w) { w.writeByte(0xAB); }, "AB"},
    {"short -2", [](ZDRWriter& w) { w.writeShort(-2); }, "FE FF"},
    {"ushort 0x1234", [](ZDRWriter& w) { w.writeUShort(0x1234); }, "34 12"},
    {"int -2", [](ZDRWriter& w) { w.writeInt(-2); }, "FE FF FF FF"},
    {"uint 0x01020304", [](ZDRWriter& w) { w.writeUInt(0x01020304); }, "04 03 02 01"},
    {"uint24 0x12345678", [](ZDRWriter& w) { w.writeUInt24(0x12345678); }, "78 56 34"},
    {"longlong -2", [](ZDRWriter& w) { w.writeLongLong(-2); }, "FE FF FF FF FF FF FF FF"},
    {"ulonglong", [](ZDRWriter& w) { w.writeULongLong(0x0102030405060708ull); }, "08 07 06 05 04 03 02 01"},
    {"float 1.0", [](ZDRWriter& w) { w.writeFloat(1.0f); }, "00 00 80 3F"},
    {"double 1.0", [](ZDRWriter& w) { w.writeDouble(1.0); }, "00 00 00 00 00 00 F0 3F"},
    {"double -2.5", [](ZDRWriter& w) { w.writeDouble(-2.5); }, "00 00 00 00 00 00 04 C0"},
    {"blob", [](ZDRWriter& w) { w.writeBlob("AB", 2); }, "02 00 00 00 41 42"},
    {"empty blob", [](ZDRWriter& w) { w.writeBlob(nullptr, 0); }, "00 00 00 00"},
    {"raw bytes", [](ZDRWriter& w) { w.writeBytes("xyz", 3); }, "78 79 7A"},
    {"C string", [](ZDRWriter& w) { w.writeCString("hi"); }, "02 00 00 00 68 69"},
    {"empty C string", [](ZDRWriter& w) { w.writeCString(""); }, "00 00 00 00"},
    {"1B raw", [](ZDRWriter& w) { w.write1BString("ab\0c", 4); }, "04 61 62 00 63"},
    {"2B raw", [](ZDRWriter& w) { w.write2BString("ab", 2); }, "02 00 61 62"},
    {"1B string", [](ZDRWriter& w) { w.write1BString(std::string_view("abc")); }, "03 61 62 63"},
    {"2B string", [](ZDRWriter& w) { w.write2BString(std::string_view("abc")); }, "03 00 61 62 63"},
    {"NSString abc", [](ZDRWriter& w) { w.writeNSString("abc"); }, "03 00 00 00 61 62 63"},
    {"NSString umlaut", [](ZDRWriter& w) { w.writeNSString("\xC3\xA4"); }, "02 00 00 00 C3 A4"},
    {"missing 1B string", [](ZDRWriter& w) { w.write1BString(std::string_view()); }, "00"},
    {"empty 2B string", [](ZDRWriter& w) { w.write2BString(std::string_view("")); }, "00 00"},
    {"empty NSString", [](ZDRWriter& w) { w.writeNSString(""); }, "00 00 00 00"},
    {"1B unpaired surrogate", [](ZDRWriter& w) { w.write1BString(std::string_view("\xED\xA0\x80")); }, "00"},
    {"2B not UTF-8", [](ZDRWriter& w) { w.write2BString(std::string_view("a\xFF")); }, "00 00"},
    {"NSString not UTF-8", [](ZDRWriter& w) { w.writeNSString("\xC3"); }, "00 00 00 00"},
    {"1B embedded zero", [](ZDRWriter& w) { w.write1BString(std::string_view("ab\0cd", 5)); }, "02 61 62"},
    {"NSString embedded zero", [](ZDRWriter& w) { w.writeNSString(std::string_view("ab\0cd", 5)); }, "02 00 00 00 61 62"},
    {"date epoch", [](ZDRWriter& w) { w.writeDate(platform::Date(0)); }, "00 00 00 00 00 00 00 00"},
    {"date .0004", [](ZDRWriter& w) { w.writeDate(platform::Date(0.0004)); }, "00 00 00 00 00 00 00 00"},
    {"date .0006", [](ZDRWriter& w) { w.writeDate(platform::Date(0.0006)); }, "01 00 00 00 00 00 00 00"},
    {"date 1.2344", [](ZDRWriter& w) { w.writeDate(platform::Date(1.2344)); }, "D2 04 00 00 00 00 00 00"},
    {"date 1969", [](ZDRWriter& w) { w.writeDate(platform::Date(-86400 * 100)); }, "00 00 00 00 00 00 00 00"},
    {"date 1969 last ms", [](ZDRWriter& w) { w.writeDate(platform::Date(-0.0001)); }, "00 00 00 00 00 00 00 00"},
    {"date missing", [](ZDRWriter& w) { w.writeDate(std::nullopt); }, "00 00 00 00 00 00 00 00"},
    {"date NaN", [](ZDRWriter& w) { w.writeDate(platform::Date(std::nan(""))); }, "00 00 00 00 00 00 00 00"},
    {"date 2020", [](ZDRWriter& w) { w.writeDate(platform::Date(1600000000.123)); }, "7B 80 6E 87 74 01 00 00"},
    {"short data", [](ZDRWriter& w) { w.writeData(ZDRData::copyOf(hex("01 02 03"))); }, "03 01 02 03"},
    {"empty short data", [](ZDRWriter& w) { w.writeData(ZDRData()); }, "00"},
    {"4B data", [](ZDRWriter& w) { w.write4BData(ZDRData::copyOf(hex("01 02"))); }, "02 00 00 00 01 02"},
    {"empty 4B data", [](ZDRWriter& w) { w.write4BData(ZDRData()); }, "00 00 00 00"},
    {"ZDRData as record", [](ZDRWriter& w) { ZDRData::copyOf(hex("AA BB")).writeToWriter(w); }, "02 00 00 00 AA BB"},
};

INSTANTIATE_TEST_SUITE_P(Table, ZDRRecordFormatGolden, ::testing::ValuesIn(kGolden), rowName);

TEST(ZDRRecordFormat, WriteBOOLAnswersTheFlag) {
    ZDRNSMutableDataWriter w;
    EXPECT_TRUE(w.writeBOOL(true));
    EXPECT_FALSE(w.writeBOOL(false));
}

TEST(ZDRRecordFormat, OneByteStringCutsAt255) {
    // One length byte can state at most 255, so 300 characters give 1 + 255 = 256 bytes; the rest
    // is dropped without an error.
    std::string text(300, 'x');
    Bytes bytes = written([&](ZDRWriter& w) { w.write1BString(text); });
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.end()), std::string(255, 'x'));
}

TEST(ZDRRecordFormat, UTF8SafeCutKeepsCharactersWhole) {
    // Byte 254 ends a two-byte character, byte 255 starts a new one: cut at 255.
    std::string a = std::string(253, 'a') + "\xC3\xA4" + "\xC3\xA4";
    // The first byte left out decides the cut. If it is a continuation byte, cutting there would
    // split a character, so the cut moves back to that character's first byte. The length byte
    // must state the shortened size, which is why the written bytes are checked as well.
    EXPECT_EQ(ZDRUTF8SafeCut(a, 255), 255u);
    EXPECT_EQ(written([&](ZDRWriter& w) { w.write1BString(a); })[0], 255);
    // A two-byte character starting at 254: byte 255 is its continuation: cut at 254.
    std::string b = std::string(254, 'a') + "\xC3\xA4" + "z";
    EXPECT_EQ(ZDRUTF8SafeCut(b, 255), 254u);
    EXPECT_EQ(written([&](ZDRWriter& w) { w.write1BString(b); })[0], 254);
    // A three-byte character starting at 253: byte 255 is its third byte: cut at 253.
    std::string c = std::string(253, 'a') + "\xE2\x82\xAC" + "z";
    EXPECT_EQ(ZDRUTF8SafeCut(c, 255), 253u);
    Bytes bytes = written([&](ZDRWriter& w) { w.write1BString(c); });
    EXPECT_EQ(bytes[0], 253);
    // One length byte plus the 253 bytes kept; the two bytes of the euro sign that would still
    // have fitted are not written.
    EXPECT_EQ(bytes.size(), 254u);
    // Whole texts and exact fits.
    EXPECT_EQ(ZDRUTF8SafeCut("abc", 255), 3u);
    EXPECT_EQ(ZDRUTF8SafeCut(std::string(255, 'a'), 255), 255u);
}

TEST(ZDRRecordFormat, TwoByteStringCutsAt65535) {
    std::string text(70000, 'q');
    Bytes bytes = written([&](ZDRWriter& w) { w.write2BString(text); });
    ASSERT_EQ(bytes.size(), 2u + 65535u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    // A four-byte character across the limit is dropped whole.
    std::string emoji = std::string(65533, 'a') + "\xF0\x9F\x98\x80";
    // The text has 65533 + 4 = 65537 bytes. Cutting at 65535 would keep two bytes of the emoji, so
    // the cut goes back to 65533.
    Bytes cut = written([&](ZDRWriter& w) { w.write2BString(emoji); });
    // Puts the little-endian prefix together again: FD FF gives 0xFD | 0xFF << 8 = 65533.
    EXPECT_EQ(cut[0] | cut[1] << 8, 65533);
}

TEST(ZDRRecordFormat, NSStringIsNotCut) {
    std::string text(70000, 'q');
    Bytes bytes = written([&](ZDRWriter& w) { w.writeNSString(text); });
    ASSERT_EQ(bytes.size(), 4u + 70000u);
    // The prefix has four bytes here, so 70000, or 0x00011170, fits and the text stays whole.
    EXPECT_EQ(toHex(Bytes(bytes.begin(), bytes.begin() + 4)), "70 11 01 00");
}

TEST(ZDRRecordFormat, ShortDataOf256BytesOrMoreIsRefused) {
    // A length byte modulo 256 would write 300 bytes as the length byte 44 and the first 44 bytes, and 256
    // bytes as a single 0 byte. Such data is refused with the writer exception, and nothing is written.
    for (size_t n : {256u, 300u}) {
        // A fresh writer for each size, so that the empty buffer checked below proves that not
        // even the length byte went out before the exception.
        ZDRNSMutableDataWriter w;
        Bytes data(n, 7);
        try {
            w.writeData(data);
            // FAIL returns from the whole test, so the remaining size is not tried once one has
            // been accepted.
            FAIL() << n << " bytes were accepted";
        } catch (const ZDRWriterException& e) {
            EXPECT_EQ(e.name(), "ZDRWriterException");
            EXPECT_EQ(e.reason(), kZDRDataTooLong);
        }
        EXPECT_TRUE(w.data().empty());
    }
    // The largest size that one length byte can state is still accepted: the byte 255 and then the
    // data, 256 bytes in all.
    Bytes max(255, 9);
    Bytes bytes = written([&](ZDRWriter& w) { w.writeData(max); });
    EXPECT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes[0], 255);
}

// The record carries no type tags, so the reads must repeat the writes in the same order and with
// matching types. One read of the wrong width would shift every value after it. Most values lie
// near the end of their range or are negative, to bring out sign and width mistakes.
TEST(ZDRRecordFormat, EveryValueRoundTrips) {
    ZDRNSMutableDataWriter w;
    w.writeBOOL(true);
    w.writeChar(-5);
    w.writeByte(200);
    w.writeShort(-30000);
    w.writeUShort(60000);
    w.writeInt(-2000000000);
    w.writeUInt(4000000000u);
    w.writeUInt24(0x12345678);
    w.writeLongLong(-9000000000000000000ll);
    w.writeULongLong(18000000000000000000ull);
    w.writeFloat(3.25f);
    w.writeDouble(-1e300);
    w.writeBlob("blob", 4);
    // Raw bytes get no length prefix; the reader has to know the count, as the readBytes call with
    // 3 does.
    w.writeBytes("RAW", 3);
    w.writeCString("cstr");
    w.write1BString("r1", 2);
    w.write1BString(std::string_view("\xC3\xA4 one"));
    w.write2BString("r2", 2);
    w.write2BString(std::string_view("two"));
    w.writeNSString("three");
    w.writeDate(platform::Date(1234.5678));
    w.writeData(ZDRData::copyOf(hex("0A 0B")));
    w.write4BData(ZDRData::copyOf(hex("0C")));
    // A last byte that no typed read takes, so that the count of what is left can be checked at
    // the end.
    w.writeByte(0x5A);

    ZDRData record = w.copyZDRData();
    ZDRInMemoryBuffer r(record);
    EXPECT_TRUE(r.readBOOL());
    EXPECT_EQ(r.readChar(), -5);
    EXPECT_EQ(r.readByte(), 200);
    EXPECT_EQ(r.readShort(), -30000);
    EXPECT_EQ(r.readUShort(), 60000);
    EXPECT_EQ(r.readInt(), -2000000000);
    EXPECT_EQ(r.readUInt(), 4000000000u);
    // Not the value written: three bytes hold only the low 24 bits, so the 0x12 of 0x12345678 is
    // lost.
    EXPECT_EQ(r.readUInt24(), 0x00345678u);
    EXPECT_EQ(r.readLongLong(), -9000000000000000000ll);
    EXPECT_EQ(r.readULongLong(), 18000000000000000000ull);
    EXPECT_EQ(r.readFloat(), 3.25f);
    EXPECT_EQ(r.readDouble(), -1e300);
    EXPECT_EQ(r.readBlob().view(), "blob");
    char raw[3];
    r.readBytes(raw, 3);
    EXPECT_EQ(std::string(raw, 3), "RAW");
    EXPECT_EQ(r.readCString(), "cstr");
    EXPECT_EQ(r.read1BString().view(), "r1");
    // Both 1-byte forms share one layout, a length and then bytes. read1BString hands the block
    // back as it is, while copy1BString makes text of it and can answer that there is none.
    EXPECT_EQ(r.copy1BString(), "\xC3\xA4 one");
    EXPECT_EQ(r.read2BString().view(), "r2");
    EXPECT_EQ(r.copy2BString(), "two");
    EXPECT_EQ(r.copyString(), "three");
    // Written from 1234.5678 s, which is rounded to 1234568 ms, so the fourth decimal does not
    // come back.
    EXPECT_DOUBLE_EQ(r.readDate().seconds, 1234.568);
    EXPECT_EQ(toHex(r.copyData().toVector()), "0A 0B");
    EXPECT_EQ(toHex(r.copy4BData().toVector()), "0C");
    // length() counts the bytes still unread, not the size of the record: only 5A is left here,
    // and nothing after readAllBytes.
    EXPECT_EQ(r.length(), 1u);
    EXPECT_EQ(toHex(r.readAllBytes().toVector()), "5A");
    EXPECT_EQ(r.length(), 0u);
}

TEST(ZDRRecordFormat, ReaderEdgeCases) {
    // An empty C string: four 0 bytes; read back as an empty text whose C form is one 0 byte.
    Bytes empty = hex("00 00 00 00");
    ZDRInMemoryBuffer r1(empty);
    std::string text = r1.readCString();
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.c_str()[0], '\0');
    // read1BString of a 0 length: no block, length 0.
    Bytes zero = hex("00 00 00");
    // Each of the three zero bytes is the length prefix of one read below: the raw block, the
    // string and the data.
    ZDRInMemoryBuffer r2(zero);
    ZDRData block = r2.read1BString();
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(block.size(), 0u);
    // A 0 length gives empty strings and data, never missing ones.
    EXPECT_EQ(r2.copy1BString(), std::string());
    ZDRData data = r2.copyData();
    EXPECT_TRUE(data.empty());
    // A 1-byte string written missing reads back as an empty string.
    Bytes missing = written([](ZDRWriter& w) { w.write1BString(std::string_view()); });
    ZDRInMemoryBuffer r3(missing);
    // The format cannot tell a missing string from an empty one, since both are a single 0 byte.
    // Code that needs the difference has to record it separately.
    EXPECT_EQ(r3.copy1BString(), std::string());
}

TEST(ZDRRecordFormat, InvalidUTF8GivesAMissingStringAndIsConsumed) {
    // Four values in a row: 02 with C3 28, 03 00 with "abc", 04 00 00 00 with ED A0 80 41, and the
    // byte 07. A string that fails to decode must still be skipped by its stated length, or the
    // next read would start inside it. Getting "abc" and 7 shows that it is.
    Bytes bytes = hex("02 C3 28 03 00 61 62 63 04 00 00 00 ED A0 80 41 07");
    ZDRInMemoryBuffer r(bytes);
    EXPECT_EQ(r.copy1BString(), std::nullopt);
    EXPECT_EQ(r.copy2BString(), "abc");
    EXPECT_EQ(r.copyString(), std::nullopt);  // a surrogate encoded in UTF-8
    EXPECT_EQ(r.readByte(), 7);
}

TEST(ZDRRecordFormat, ReadDateDividesMilliseconds) {
    Bytes bytes = hex("D2 04 00 00 00 00 00 00");
    ZDRInMemoryBuffer r(bytes);
    // D2 04 is 0x04D2, or 1234 ms; a whole-number division would give 1 and lose the fraction.
    EXPECT_DOUBLE_EQ(r.readDate().seconds, 1.234);
}

TEST(ZDRRecordFormat, IsValidUTF8) {
    EXPECT_TRUE(ZDRIsValidUTF8(""));
    EXPECT_TRUE(ZDRIsValidUTF8("plain ascii text that is long enough for the word path"));
    EXPECT_TRUE(ZDRIsValidUTF8("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
    // A zero byte is valid UTF-8, so the writers' stop at an embedded zero is a rule of its own
    // and not a result of this check.
    EXPECT_TRUE(ZDRIsValidUTF8(std::string_view("a\0b", 3)));
    EXPECT_FALSE(ZDRIsValidUTF8("\xC0\x80"));          // overlong
    EXPECT_FALSE(ZDRIsValidUTF8("\xE0\x80\x80"));      // overlong
    EXPECT_FALSE(ZDRIsValidUTF8("\xED\xB0\x80"));      // surrogate
    EXPECT_FALSE(ZDRIsValidUTF8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(ZDRIsValidUTF8("abcdefgh\xC3"));      // truncated
    // A continuation byte with no lead byte before it.
    EXPECT_FALSE(ZDRIsValidUTF8("\x80"));
}

// A generic stream writer that records its primitive calls.
class RecordingWriter : public ZDRGenericStreamWriter {
public:
    // One entry for each call, holding a copy of its bytes, so a test sees where the pieces were
    // split and not just the joined output.
    std::vector<Bytes> calls;
    // The one primitive the typed write methods end in; overriding it is enough to send the whole
    // format elsewhere.
    void writeDataSize(const void* bytes, uint32_t size) override {
        auto* p = static_cast<const uint8_t*>(bytes);
        calls.emplace_back(p, p + size);
    }
};

TEST(ZDRGenericStreamWriter, HandsEachPieceToThePrimitive) {
    RecordingWriter w;
    w.writeInt(1);
    w.writeNSString("ab");
    w.writeBlob("c", 1);
    w.writeData(ZDRData::copyOf(hex("01")));
    w.write4BData(ZDRData());
    // One call for the int, two each for the string, the blob and the short data, and one for the
    // empty 4-byte data make eight. This is an ASSERT because the indexing below would run past
    // the end of a shorter list.
    ASSERT_EQ(w.calls.size(), 8u);
    EXPECT_EQ(toHex(w.calls[0]), "01 00 00 00");
    EXPECT_EQ(toHex(w.calls[1]), "02 00 00 00");  // prefix, then payload
    EXPECT_EQ(toHex(w.calls[2]), "61 62");
    EXPECT_EQ(toHex(w.calls[3]), "01 00 00 00");
    EXPECT_EQ(toHex(w.calls[4]), "63");
    EXPECT_EQ(toHex(w.calls[5]), "01");
    EXPECT_EQ(toHex(w.calls[6]), "01");
    EXPECT_EQ(toHex(w.calls[7]), "00 00 00 00");  // no payload call for 0 bytes
}

TEST(ZDRGenericStreamWriter, BaseClassPrimitiveIsUnsupported) {
    ZDRGenericStreamWriter w;
    // The base class can be constructed, but writeInt reaches its own writeDataSize, which throws;
    // a usable writer has to override that.
    EXPECT_THROW(w.writeInt(1), platform::Exception);
}

TEST(ZDRNSMutableDataWriter, AppendsToTheCallersBuffer) {
    std::vector<uint8_t> buffer = {0xEE};
    {
        // The writer works on the caller's vector itself, as the address check shows, and appends
        // after the EE already there. The vector must therefore outlive the writer.
        ZDRNSMutableDataWriter w(buffer);
        w.writeUShort(0x0102);
        EXPECT_EQ(&w.data(), &buffer);
    }
    EXPECT_EQ(toHex(buffer), "EE 02 01");
    ZDRNSMutableDataWriter own;
    EXPECT_TRUE(own.copyZDRData().empty());
    own.writeByte(1);
    // A snapshot with its own bytes: the byte written next does not show up in it, so its size
    // stays 1.
    ZDRData copy = own.copyZDRData();
    own.writeByte(2);
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_TRUE(copy.ownsBytes());
}

TEST(ZDRFileWriter, WritesAndSynchronises) {
    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/zdrfilewriterXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    {
        // The inner block ends the writer's life before the file is opened again for reading.
        ZDRFileWriter w(fd);
        w.writeNSString("file");
        w.writeUInt(7);
    }
    int in = open(path, O_RDONLY);
    ASSERT_GE(in, 0);
    uint8_t buffer[64];
    ssize_t n = read(in, buffer, sizeof buffer);
    close(in);
    // The bytes are already in the buffer, so the file can go before they are compared.
    unlink(path);
    EXPECT_EQ(toHex(Bytes(buffer, buffer + n)), "04 00 00 00 66 69 6C 65 07 00 00 00");
}

TEST(ZDRFileWriter, WriteFailureRaises) {
    // Descriptor -1 is never open, so the write is bound to fail, and the failure must reach the
    // caller as an exception.
    ZDRFileWriter w(-1, false);
    EXPECT_THROW(w.writeInt(1), platform::Exception);
}

TEST(ZDR1BString, AnswersBytesButNoCharacters) {
    auto* bytes = static_cast<uint8_t*>(std::malloc(3));
    std::memcpy(bytes, "abc", 3);
    ZDR1BString s(bytes, 3, true);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.view(), "abc");
    // Index 0 lies within the length of 3, so the exception comes from character access as such
    // and not from a range check.
    EXPECT_THROW(s.characterAtIndex(0), platform::Exception);
    char16_t out[3];
    EXPECT_THROW(s.getCharacters(out, 0, 3), platform::Exception);
}

}  // namespace
