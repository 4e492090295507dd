// ZDRData: ownership, release rules, hex, Latin-1 text, AES-256-CBC and HMAC, checked against
// the openssl command-line tool.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include "ZDRRecordTestSupport.h"
#include "support/Shell.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRInMemoryBuffer.h"

using namespace zdrtest;

namespace {

using testsupport::run;

// Keeps bytes in a file for as long as the object lives, so that a shell command can read them by
// path. A short write clears the path, which a test can check before it uses the file.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes) {
        // mkstemp writes the chosen name over the X characters, so the name must be a writable
        // array and may be copied into path_ only after the call.
        char name[] = "/tmp/zdrdatatestXXXXXX";
        int fd = mkstemp(name);
        path_ = name;
        if (fd >= 0) {
            if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) path_.clear();
            close(fd);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Gives the openssl tool the key that ZDRData is expected to use: the bytes zero-padded, or cut,
// to 32 and written as hex. "abcd" becomes 61626364 followed by 56 zero digits. The input is taken
// as raw bytes, with no UTF-8 conversion.
std::string keyHex(const std::string& latin1Key) {
    std::string bytes = latin1Key;
    bytes.resize(32, '\0');
    return ZDRData::copyOf(bytes).hexString();
}

// The shell prints where the command is found and nothing otherwise, so looking for the name in
// the output is enough.
bool haveOpenSSL() { return run("command -v openssl").find("openssl") != std::string::npos; }

TEST(ZDRData, OwnershipAndReleaseRules) {
    // Must come from malloc and is not freed here, because the owning ZDRData below takes it over
    // and releases it.
    auto* bytes = static_cast<uint8_t*>(std::malloc(4));
    std::memcpy(bytes, "abcd", 4);
    {
        ZDRData owned(bytes, 4);
        EXPECT_TRUE(owned.ownsBytes());
        EXPECT_EQ(owned.view(), "abcd");
    }  // freed (AddressSanitizer would report a leak otherwise)
    uint8_t stack[3] = {1, 2, 3};
    {
        // The third argument leaves ownership with the caller; without it the destructor would try
        // to free an array on the stack.
        ZDRData borrowed(stack, 3, false);
        EXPECT_FALSE(borrowed.ownsBytes());
        ZDRData copy = borrowed;  // a deep copy owns its bytes
        EXPECT_TRUE(copy.ownsBytes());
        EXPECT_NE(copy.data(), stack);
        // The addresses differ and the objects still compare equal, so equality is about content.
        EXPECT_TRUE(copy == borrowed);
        // From here on the object may no longer rely on the stack array, which it could never
        // free; it has to hold bytes of its own.
        borrowed.makeOwned();
        EXPECT_TRUE(borrowed.ownsBytes());
    }
    int calls = 0;
    uint8_t* seen = nullptr;
    {
        ZDRData withCallback(stack, 3, [&](uint8_t* p) {
            ++calls;
            seen = p;
        });
        // The callback travels with the bytes. The count is 0 after the move and 1 once both
        // objects are gone, so the moved-from object does not release a second time.
        ZDRData moved = std::move(withCallback);  // moving does not release
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(moved.size(), 3u);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, stack);
    // The callback also runs before the bytes are replaced (encryption).
    calls = 0;
    {
        uint8_t plain[5] = {1, 2, 3, 4, 5};
        ZDRData data(plain, 5, [&](uint8_t*) { ++calls; });
        // Encryption puts a new, owned buffer in place of the 5 bytes. The callback belonged to
        // the old ones, so it runs once here and not again when data goes out of scope.
        ASSERT_TRUE(data.encryptWithKey("key"));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(data.ownsBytes());
    }
    EXPECT_EQ(calls, 1);
    ZDRData empty;
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_TRUE(ZDRData::copyOf("", 0).empty());
}

TEST(ZDRData, HexTexts) {
    EXPECT_EQ(ZDRData::copyOf(hex("0A FF")).hexString(), "0aff");
    EXPECT_EQ(ZDRData().hexString(), "");
    EXPECT_EQ(ZDRData::fromHexString("0aFF").toVector(), hex("0A FF"));
    // A last digit without a partner is dropped: "abc" gives the single byte AB.
    EXPECT_EQ(ZDRData::fromHexString("abc").toVector(), hex("AB"));
    EXPECT_TRUE(ZDRData::fromHexString("").empty());
    EXPECT_TRUE(ZDRData::fromHexString("0aFF").ownsBytes());
}

TEST(ZDRData, NonPrintableStringIsLatin1) {
    // E4 and FF become two UTF-8 bytes each and the zero byte is kept, so the result has 1 + 2 + 2
    // + 1 = 6 bytes. The expected string needs its explicit length because a plain literal would
    // end at the zero.
    EXPECT_EQ(ZDRData::copyOf(hex("41 E4 FF 00")).nonPrintableStringCopy(), std::string("A\xC3\xA4\xC3\xBF\0", 6));
}

TEST(ZDRData, SerialisedAsABlob) {
    ZDRData data = ZDRData::copyOf(hex("01 02"));
    Bytes bytes = written([&](ZDRWriter& w) { data.writeToWriter(w); });
    // A blob is its length in four bytes, lowest byte first, followed by the bytes themselves.
    EXPECT_EQ(toHex(bytes), "02 00 00 00 01 02");
    ZDRInMemoryBuffer reader(bytes);
    ZDRData back(reader);
    EXPECT_TRUE(back == data);
    EXPECT_TRUE(back.ownsBytes());
}

TEST(ZDRData, EncryptionSizes) {
    // Padding adds 1 to 16 bytes, so the size grows to the next multiple of 16 and a full block
    // gains another one: 0 gives 16, 16 gives 32, and 1000 gives 63 * 16 = 1008.
    for (auto [plain, cipher] : {std::pair{0u, 16u}, {1u, 16u}, {15u, 16u}, {16u, 32u}, {17u, 32u}, {1000u, 1008u}}) {
        ZDRData data = ZDRData::copyOf(Bytes(plain, 0x5A));
        // Encryption and decryption both work in place, so the same object goes there and back.
        ASSERT_TRUE(data.encryptWithKey("secret"));
        EXPECT_EQ(data.size(), cipher) << plain;
        ASSERT_TRUE(data.decryptWithKey("secret"));
        EXPECT_EQ(data.toVector(), Bytes(plain, 0x5A));
    }
}

TEST(ZDRData, WrongKeyAnswersNoAndKeepsTheBytes) {
    ZDRData data = ZDRData::copyOf(std::string("a record of some length, say 40 bytes.."));
    ASSERT_TRUE(data.encryptWithKey("right"));
    Bytes encrypted = data.toVector();
    int passed = 0;
    for (int i = 0; i < 200; ++i) {
        // Each key gets a fresh copy, since a key that passes the padding check replaces the
        // bytes.
        ZDRData attempt = ZDRData::copyOf(encrypted);
        if (attempt.decryptWithKey("wrong" + std::to_string(i))) {
            ++passed;  // padding happened to look right: garbage plaintext (about 1 in 256)
        } else {
            EXPECT_EQ(attempt.toVector(), encrypted);
        }
    }
    // At 1 in 256, 200 keys should give about one false pass; 10 leaves ample room.
    EXPECT_LT(passed, 10);
    // Bytes that are no multiple of the block size never decrypt.
    ZDRData odd = ZDRData::copyOf(hex("01 02 03"));
    EXPECT_FALSE(odd.decryptWithKey("right"));
    EXPECT_EQ(odd.toVector(), hex("01 02 03"));
}

TEST(ZDRData, GarbagePlaintextIsCaughtByItsReader) {
    // Find a wrong key that passes the padding check, then read the garbage as the record it should be:
    // the reader raises ZDRReaderException (caught by the caller) instead of misbehaving.
    ZDRNSMutableDataWriter w;
    // The order matters: the reading loop below asks for a string, a number and a blob in the same
    // sequence.
    w.writeNSString("an article title");
    w.writeUInt(42);
    w.writeBlob("payload bytes", 13);
    ZDRData record = w.copyZDRData();
    ASSERT_TRUE(record.encryptWithKey("good key"));
    Bytes encrypted = record.toVector();
    int garbageRecords = 0, caught = 0;
    // Five false passes take about 5 * 256 = 1280 keys, so the cap of 20000 is there only to end
    // the loop.
    for (int i = 0; i < 20000 && garbageRecords < 5; ++i) {
        ZDRData attempt = ZDRData::copyOf(encrypted);
        if (!attempt.decryptWithKey("bad key " + std::to_string(i))) continue;
        ++garbageRecords;
        try {
            ZDRInMemoryBuffer reader(attempt);
            // The values are of no interest. What counts is that one of the three reads throws; a
            // garbage record that got through them all would leave caught behind garbageRecords.
            auto title = reader.copyString();
            reader.readUInt();
            reader.readBlob();
        } catch (const ZDRReaderException&) {
            ++caught;
        }
    }
    // Without this the comparison below would also hold at 0 and 0, with nothing tested.
    EXPECT_GT(garbageRecords, 0);
    EXPECT_EQ(caught, garbageRecords);
}

TEST(ZDRData, KeyIsLatin1ZeroPadded) {
    // "päss" in Latin-1 is 70 E4 73 73, then 28 zero bytes; the same ciphertext as that raw key.
    ZDRData a = ZDRData::copyOf(std::string("hello"));
    ZDRData b = ZDRData::copyOf(std::string("hello"));
    // C3 A4 is "ä" in UTF-8 and shrinks to the one byte E4 before the key is padded.
    ASSERT_TRUE(a.encryptWithKey("p\xC3\xA4ss"));
    ASSERT_TRUE(b.encryptWithKey(std::string("p\xE4ss", 4)));  // bytes that are not UTF-8 are taken as they are
    EXPECT_TRUE(a == b);
    // A character outside Latin-1 counts as "?".
    ZDRData c = ZDRData::copyOf(std::string("hello"));
    ZDRData d = ZDRData::copyOf(std::string("hello"));
    // The three UTF-8 bytes are one character and so give one "?", not three.
    ASSERT_TRUE(c.encryptWithKey("k\xE2\x82\xAC"));
    ASSERT_TRUE(d.encryptWithKey("k?"));
    EXPECT_TRUE(c == d);
}

TEST(ZDRData, MatchesOpenSSLAes256Cbc) {
    if (!haveOpenSSL()) GTEST_SKIP() << "openssl command-line tool not found";
    // A fixed seed gives the same plaintexts on every run.
    std::mt19937 random(42);
    struct Case {
        std::string key;
        size_t length;
    };
    // Covers no data, a whole block, one byte over, a key that fills all 32 bytes, and many
    // blocks. A key here must be ASCII or invalid UTF-8, because keyHex pads the raw bytes while
    // encryptWithKey would first convert valid UTF-8 to Latin-1.
    for (const Case& c : {Case{"abcd", 0}, Case{"abcd", 16}, Case{"abcd", 17}, Case{"0123456789abcdef0123456789abcdef", 100},
                          Case{std::string("\xE4\xF6\xFC", 3), 33}, Case{"k", 4096}}) {
        Bytes plain(c.length);
        for (auto& b : plain) b = uint8_t(random());
        TempFile in(plain);
        ASSERT_FALSE(in.path().empty());
        // od turns the binary output into text that can be compared; its -v stops it from
        // shortening repeated lines to an asterisk.
        std::string cmd = "openssl enc -aes-256-cbc -nosalt -K " + keyHex(c.key) +
                          " -iv 00000000000000000000000000000000 -in " + in.path() + " | od -An -v -tx1";
        std::string expected = run(cmd);
        ZDRData data = ZDRData::copyOf(plain);
        ASSERT_TRUE(data.encryptWithKey(c.key));
        std::string got;
        for (size_t i = 0; i < data.size(); ++i) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%02x", data[i]);
            got += buffer;
        }
        std::string expectedCompact;
        // od puts spaces and line breaks between the bytes, so only the hex digits are kept.
        for (char ch : expected)
            if (std::isxdigit(uint8_t(ch))) expectedCompact += ch;
        EXPECT_EQ(got, expectedCompact) << "key " << c.key << " length " << c.length;
        // And openssl decrypts what we encrypted.
        TempFile enc(data.toVector());
        std::string decrypted = run("openssl enc -d -aes-256-cbc -nosalt -K " + keyHex(c.key) +
                                    " -iv 00000000000000000000000000000000 -in " + enc.path() + " | od -An -v -tx1");
        std::string plainHex;
        for (char ch : decrypted)
            if (std::isxdigit(uint8_t(ch))) plainHex += ch;
        EXPECT_EQ(plainHex, ZDRData::copyOf(plain).hexString());
    }
}

TEST(ZDRData, MatchesOpenSSLHmac) {
    if (!haveOpenSSL()) GTEST_SKIP() << "openssl command-line tool not found";
    struct Case {
        std::string key, message;
    };
    // The 100-byte key is longer than the 64-byte block of both hashes, so HMAC hashes it first;
    // the others are zero-padded.
    for (const Case& c : {Case{"key", "The quick brown fox jumps over the lazy dog"}, Case{"", ""},
                          Case{std::string(100, 'k'), "long key"}, Case{"user-id-1234", std::string(1000, 'm')}}) {
        TempFile in(Bytes(c.message.begin(), c.message.end()));
        ZDRData message = ZDRData::copyOf(c.message);
        ZDRData key = ZDRData::copyOf(c.key);
        for (auto [name, digest] : {std::pair{"md5", message.HMACMD5WithKey(key)},
                                    std::pair{"sha256", message.HMACSHA256WithKey(key)}}) {
            // The tool prints a label and then the digest, so the text after the last space is the
            // digest, with a line break still to trim.
            std::string out = run(std::string("openssl dgst -") + name + " -mac HMAC -macopt hexkey:" +
                                  (c.key.empty() ? std::string("00") : key.hexString()) + " " + in.path());
            // An empty key is the same as a single zero byte (both are zero-padded to the block size).
            std::string expected = out.substr(out.rfind(' ') + 1);
            while (!expected.empty() && std::isspace(uint8_t(expected.back()))) expected.pop_back();
            EXPECT_EQ(digest.hexString(), expected) << name << " key " << c.key;
            EXPECT_EQ(digest.size(), std::string(name) == "md5" ? 16u : 32u);
        }
    }
    // RFC 2202 / RFC 4231 vectors.
    ZDRData jefe = ZDRData::copyOf(std::string("Jefe"));
    ZDRData what = ZDRData::copyOf(std::string("what do ya want for nothing?"));
    EXPECT_EQ(what.HMACMD5WithKey(jefe).hexString(), "750c783e6ab0b503eaa86e310a5db738");
    EXPECT_EQ(what.HMACSHA256WithKey(jefe).hexString(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
