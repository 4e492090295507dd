// The Base64 codec, its edge cases and vectors checked against the base64 command-line tool.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <random>
#include <string>
#include "ZDRRecordTestSupport.h"
#include "support/Shell.h"
#include "foundation/ZDRBase64Util.h"

using namespace zdrtest;

namespace {

using testsupport::run;

// Reports a refused text and carries on with empty bytes, so the caller's comparison still runs.
Bytes decoded(const std::string& text) {
    auto data = ZDRBase64Util::decodeBase64WithString(text);
    EXPECT_TRUE(data.has_value()) << text;
    return data ? data->toVector() : Bytes();
}

TEST(ZDRBase64Util, Encoding) {
    EXPECT_EQ(ZDRBase64Util::encodeBase64WithBytes("\x01\x02\x03", 3), "AQID");
    EXPECT_EQ(ZDRBase64Util::encodeBase64WithBytes("A", 1), "QQ==");
    EXPECT_EQ(ZDRBase64Util::encodeBase64WithBytes("AB", 2), "QUI=");
    // A null pointer is accepted together with a length of zero.
    EXPECT_EQ(ZDRBase64Util::encodeBase64WithBytes(nullptr, 0), "");
    EXPECT_EQ(ZDRBase64Util::encodeBase64WithString("\xC3\xA4"), "w6Q=");
    // These bytes reach the last two characters of the alphabet, + and /, so the URL variant with
    // - and _ would fail.
    EXPECT_EQ(ZDRBase64Util::encodeBase64WithNSData(hex("FB FF")), "+/8=");
    EXPECT_EQ(ZDRBase64Util::encodeBase64WithData(ZDRData::copyOf(hex("00 00 00"))), "AAAA");
}

TEST(ZDRBase64Util, Decoding) {
    EXPECT_EQ(decoded("AQ ID"), hex("01 02 03"));
    EXPECT_EQ(decoded("QQ=="), hex("41"));
    EXPECT_EQ(decoded("QUI="), hex("41 42"));
    EXPECT_EQ(decoded("QUI"), hex("41 42"));  // padding is optional; left-over bits are dropped
    EXPECT_EQ(decoded("A\tQ\nI\rD\f"), hex("01 02 03"));
    EXPECT_EQ(decoded("+/8="), hex("FB FF"));
    // Refused are padding in the wrong place or number, foreign characters, empty text and a lone
    // last character, whose six bits cannot fill a byte.
    for (const char* bad : {"A=BC", "A==", "A*ID", "", "A", "====", "AQID\xC3\xA4", "AQIDA="})
        EXPECT_EQ(ZDRBase64Util::decodeBase64WithString(bad), std::nullopt) << bad;
    // This variant returns plain bytes, so a failure looks like empty data.
    EXPECT_EQ(ZDRBase64Util::decodeBase64ToNSDataWithString("A*ID"), Bytes());
    EXPECT_EQ(ZDRBase64Util::decodeBase64ToNSDataWithString("AQID"), hex("01 02 03"));
    EXPECT_EQ(decoded(std::string("AQID\0QUI=", 9)), hex("01 02 03"));  // ends at a zero byte
}

TEST(ZDRBase64Util, MatchesTheBase64Tool) {
    if (run("command -v base64").find("base64") == std::string::npos) GTEST_SKIP() << "base64 not found";
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(5);
    // The lengths cover each padding case and the line end: 57 bytes make exactly 76 characters,
    // one full line, and 58 spill into a second.
    for (size_t length : {1u, 2u, 3u, 4u, 57u, 58u, 59u, 1000u}) {
        Bytes bytes(length);
        for (auto& b : bytes) b = uint8_t(random());
        // A writable array, because mkstemp replaces the X characters in place.
        char name[] = "/tmp/zdrbase64XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
        // -w0 turns off line wrapping, as our encoder writes a single line.
        std::string expected = run(std::string("base64 -w0 ") + name);
        std::string text = ZDRBase64Util::encodeBase64WithNSData(bytes);
        EXPECT_EQ(text, expected) << length;
        // The tool decodes ours, and we decode the tool's wrapped output.
        std::string wrapped = run(std::string("base64 ") + name);  // lines of 76 characters
        EXPECT_EQ(decoded(wrapped), bytes);
        std::remove(name);
    }
}

}  // namespace
