// The in-memory buffer in fixed and ring mode (single-thread behaviour and the edge cases; the
// two-thread stress tests are in ZDRRingBufferStressTest.cpp).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include "ZDRRecordTestSupport.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRInMemoryBuffer.h"

using namespace zdrtest;

namespace {

template <class F>
std::string readerFailure(F f) {
    try {
        f();
    } catch (const ZDRReaderException& e) {
        EXPECT_EQ(e.name(), "ZDRReaderException");
        return e.reason();
    }
    return "no exception";
}

template <class F>
std::string writerFailure(F f) {
    try {
        f();
    } catch (const ZDRWriterException& e) {
        EXPECT_EQ(e.name(), "ZDRWriterException");
        return e.reason();
    }
    return "no exception";
}

TEST(ZDRInMemoryBuffer, SizesOfTheConstructors) {
    ZDRInMemoryBuffer owned(100, false);
    EXPECT_EQ(owned.size(), 100u);
    EXPECT_EQ(owned.length(), 0u);
    auto made = ZDRInMemoryBuffer::make(100, true);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), 100u);
    uint8_t block[100];
    std::memset(block, 1, sizeof block);
    ZDRInMemoryBuffer fixed(block, 100, 100, false, false);
    EXPECT_EQ(fixed.size(), 100u);
    EXPECT_EQ(fixed.length(), 100u);
    ZDRInMemoryBuffer ring(block, 100, 99, false, true);
    EXPECT_EQ(ring.size(), 99u);
    EXPECT_EQ(ring.length(), 99u);
    EXPECT_EQ(ring.bytes(), block);
    EXPECT_FALSE(ring.hasSpace());
    EXPECT_TRUE(ring.hasData());
}

TEST(ZDRInMemoryBuffer, MakeAnswersMissingWhenStorageCannotBeHad) {
    EXPECT_EQ(ZDRInMemoryBuffer::make(UINT32_MAX, false), nullptr);
}

TEST(ZDRInMemoryBuffer, FixedReadPastTheEndRaisesAndReadsNothing) {
    Bytes bytes = hex("01 00 00 00 02 00 00 00 03 00");
    ZDRInMemoryBuffer r(bytes);
    EXPECT_EQ(r.readInt(), 1);
    EXPECT_EQ(r.readInt(), 2);
    EXPECT_EQ(readerFailure([&] { r.readInt(); }), kZDRBufferExceeded);
    EXPECT_EQ(r.length(), 2u);
    EXPECT_EQ(r.readUShort(), 3);
}

TEST(ZDRInMemoryBuffer, FixedWritePastTheBlockRaisesAndWritesNothing) {
    uint8_t block[12];
    std::memset(block, 0xCC, sizeof block);
    ZDRInMemoryBuffer w(block + 2, 8, 0, false, false);
    w.writeInt(1);
    w.writeInt(2);
    EXPECT_EQ(writerFailure([&] { w.writeInt(3); }), kZDRBufferExceeded);
    EXPECT_EQ(w.length(), 8u);
    EXPECT_EQ(toHex(Bytes(block, block + 12)), "CC CC 01 00 00 00 02 00 00 00 CC CC");
    // A one-request prefix and payload that does not fit writes nothing either.
    ZDRInMemoryBuffer w2(block + 2, 8, 0, false, false);
    EXPECT_EQ(writerFailure([&] { w2.writeNSString("12345"); }), kZDRBufferExceeded);
    EXPECT_EQ(w2.length(), 0u);
    // A streaming write writes what fits, then fails.
    EXPECT_EQ(writerFailure([&] { w2.writeBytes("abcdefghij", 10); }), kZDRBufferExceeded);
    EXPECT_EQ(w2.length(), 8u);
    EXPECT_EQ(toHex(Bytes(block, block + 12)), "CC CC 61 62 63 64 65 66 67 68 CC CC");
}

TEST(ZDRInMemoryBuffer, FixedReaderOverRecordsRefusesWrites) {
    Bytes bytes = hex("01");
    ZDRInMemoryBuffer r(bytes);
    EXPECT_EQ(writerFailure([&] { r.writeByte(2); }), kZDRBufferExceeded);
    EXPECT_EQ(r.readByte(), 1);
}

TEST(ZDRInMemoryBuffer, FixedWriteThenRead) {
    ZDRInMemoryBuffer b(32, false);
    b.writeNSString("hello");
    b.writeUInt24(0xABCDEF);
    EXPECT_EQ(b.length(), 12u);
    EXPECT_EQ(b.copyString(), "hello");
    EXPECT_EQ(b.readUInt24(), 0xABCDEFu);
    EXPECT_FALSE(b.hasData());
    // Fixed mode only moves forward: consumed bytes do not make room.
    EXPECT_EQ(writerFailure([&] { b.writeBytes(std::string(21, 'x').data(), 21); }), kZDRBufferExceeded);
}

TEST(ZDRInMemoryBuffer, ReadBlobInFixedMode) {
    Bytes bytes = hex("03 00 00 00 41 42 43");
    ZDRInMemoryBuffer r(bytes);
    ZDRData blob = r.readBlob();
    EXPECT_EQ(blob.size(), 3u);
    EXPECT_EQ(blob.view(), "ABC");
    EXPECT_TRUE(blob.ownsBytes());
    EXPECT_EQ(r.length(), 0u);
}

TEST(ZDRInMemoryBuffer, GarbageLengthsRaiseBeforeAllocating) {
    // A blob, string or data whose length exceeds what the record holds raises "Buffer exceeded." (this is
    // how decrypted garbage is caught) without allocating the claimed block.
    for (const char* record : {"FF FF FF FF 41", "FE FF FF 7F 41 42"}) {
        Bytes bytes = hex(record);
        ZDRInMemoryBuffer a(bytes);
        EXPECT_EQ(readerFailure([&] { a.readBlob(); }), kZDRBufferExceeded);
        ZDRInMemoryBuffer b(bytes);
        EXPECT_EQ(readerFailure([&] { b.copyString(); }), kZDRBufferExceeded);
        ZDRInMemoryBuffer c(bytes);
        EXPECT_EQ(readerFailure([&] { c.copy4BData(); }), kZDRBufferExceeded);
        ZDRInMemoryBuffer d(bytes);
        EXPECT_EQ(readerFailure([&] { d.readCString(); }), kZDRBufferExceeded);
    }
    Bytes shortData = hex("05 01 02");
    ZDRInMemoryBuffer e(shortData);
    EXPECT_EQ(readerFailure([&] { e.copyData(); }), kZDRBufferExceeded);
    EXPECT_EQ(e.length(), 2u);  // the length byte was read, the payload was not
}

TEST(ZDRInMemoryBuffer, ClosedBufferRaisesAndResetReopens) {
    ZDRInMemoryBuffer b(16, true);
    b.writeInt(5);
    b.close();
    EXPECT_TRUE(b.isClosed());
    EXPECT_EQ(readerFailure([&] { b.readInt(); }), kZDRBufferClosed);  // even though the bytes are there
    EXPECT_EQ(writerFailure([&] { b.writeInt(1); }), kZDRBufferClosed);
    EXPECT_EQ(writerFailure([&] { b.writeNSString("x"); }), kZDRBufferClosed);
    b.writeBytes("quiet", 5);  // a streaming write after close returns without writing
    EXPECT_EQ(b.length(), 4u);
    EXPECT_EQ(readerFailure([&] { b.readAllBytes(); }), kZDRBufferClosed);
    b.reset();
    EXPECT_FALSE(b.isClosed());
    EXPECT_EQ(b.length(), 0u);
    b.writeInt(6);
    EXPECT_EQ(b.readInt(), 6);

    ZDRInMemoryBuffer f(16, false);
    f.writeInt(5);
    f.close();
    EXPECT_EQ(readerFailure([&] { f.readInt(); }), kZDRBufferClosed);
    EXPECT_EQ(writerFailure([&] { f.writeInt(1); }), kZDRBufferClosed);
    f.reset();
    EXPECT_EQ(f.length(), 0u);
}

TEST(ZDRInMemoryBuffer, RingReadAndWriteWrapAroundTheEnd) {
    ZDRInMemoryBuffer ring(10, true);  // S = 11
    ring.setPositionsForTesting(8);
    ring.writeNSString("abcdef");  // 10 bytes from position 8: wraps after 3
    EXPECT_EQ(ring.length(), 10u);
    EXPECT_FALSE(ring.hasSpace());
    EXPECT_EQ(ring.copyString(), "abcdef");
    EXPECT_EQ(ring.length(), 0u);
    // A fixed-width read across the end.
    ring.setPositionsForTesting(9);
    ring.writeULongLong(0x1122334455667788ull);
    EXPECT_EQ(ring.readULongLong(), 0x1122334455667788ull);
    // readAllBytes across the end.
    ring.setPositionsForTesting(7);
    ring.writeBytes("0123456", 7);
    EXPECT_EQ(ring.readAllBytes().view(), "0123456");
}

TEST(ZDRInMemoryBuffer, CopyBytesToWriterPassesBytesOn) {
    ZDRInMemoryBuffer ring(10, true);
    ring.setPositionsForTesting(6);
    ring.writeBytes("abcdefgh", 8);
    ZDRNSMutableDataWriter out;
    ring.copyBytesToWriter(out, 8);
    EXPECT_EQ(std::string(out.data().begin(), out.data().end()), "abcdefgh");

    Bytes big(200000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    ZDRInMemoryBuffer fixed(big);
    ZDRNSMutableDataWriter out2;
    fixed.copyBytesToWriter(out2, 150000);
    EXPECT_EQ(out2.data(), Bytes(big.begin(), big.begin() + 150000));
    EXPECT_EQ(fixed.length(), 50000u);
    ZDRNSMutableDataWriter out3;
    EXPECT_EQ(readerFailure([&] { fixed.copyBytesToWriter(out3, 60000); }), kZDRBufferExceeded);
}

TEST(ZDRInMemoryBuffer, RingWritesOfTenBytesThroughCapacityFour) {
    ZDRInMemoryBuffer ring(4, true);
    auto reader = std::async(std::launch::async, [&] {
        char got[10];
        ring.readBytes(got, 10);
        return std::string(got, 10);
    });
    ring.writeBytes("0123456789", 10);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reader.get(), "0123456789");
}

TEST(ZDRInMemoryBuffer, RingRequestsLargerThanTheCapacityMoveInPieces) {
    // A blob of 50 bytes and a u64 through a ring of capacity 5: served whole, it would wait for ever.
    ZDRInMemoryBuffer ring(5, true);
    auto reader = std::async(std::launch::async, [&] {
        ZDRData blob = ring.readBlob();
        uint64_t v = ring.readULongLong();
        auto s = ring.copyString();
        return std::make_tuple(blob.toVector(), v, s);
    });
    Bytes payload(50);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i);
    ring.writeBlob(payload.data(), 50);
    ring.writeULongLong(0xA1B2C3D4E5F60718ull);
    ring.writeNSString("a longer text than the ring");
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto [blob, v, s] = reader.get();
    EXPECT_EQ(blob, payload);
    EXPECT_EQ(v, 0xA1B2C3D4E5F60718ull);
    EXPECT_EQ(s, "a longer text than the ring");
}

TEST(ZDRInMemoryBuffer, RingConstructorsRejectDegenerateBlocks) {
    uint8_t block[4];
    EXPECT_THROW(ZDRInMemoryBuffer(block, 4, 4, false, true), std::invalid_argument);
    EXPECT_THROW(ZDRInMemoryBuffer(block, 1, 0, false, true), std::invalid_argument);
    EXPECT_THROW(ZDRInMemoryBuffer(0, true), std::invalid_argument);
}

TEST(ZDRInMemoryBuffer, FreesAnOwnedBlock) {
    auto* block = static_cast<uint8_t*>(std::malloc(16));
    { ZDRInMemoryBuffer b(block, 16, 0, true, false); b.writeInt(1); }
    // (AddressSanitizer reports a leak or a double free if the block is mishandled.)
    SUCCEED();
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZDR_SANITIZED 1
#endif

#ifndef ZDR_SANITIZED
void readHugeBlobWithLittleMemory() {
    ZDRInMemoryBuffer ring(64, true);
    ring.writeUInt(0xF0000000u);  // a 3.75 GiB blob, as garbage would claim
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = rlim_t(512) << 20;
    setrlimit(RLIMIT_AS, &limit);
    try {
        ring.readBlob();
    } catch (const ZDRReaderException& e) {
        std::_Exit(e.reason() == kZDRReaderOutOfMemory ? 3 : 4);
    }
    std::_Exit(5);
}

TEST(ZDRInMemoryBufferDeathTest, OutOfMemoryRaisesTheReaderException) {
    // Mended fault: a reader that cannot allocate a block left the payload unread (the stream misaligned)
    // and answered a null block. It now raises the reader exception. Memory is limited in a child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readHugeBlobWithLittleMemory(), ::testing::ExitedWithCode(3), "");
}
#endif

}  // namespace
