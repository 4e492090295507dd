// The ring buffer between one writing and one reading thread, under stress: small capacities,
// streaming writes much larger than the ring, mixed records, and close while either side sleeps. Every test
// ends in bounded time (each side runs under a deadline); run them under ThreadSanitizer too.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include "ZDRRecordTestSupport.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRInMemoryBuffer.h"

using namespace zdrtest;
using namespace std::chrono_literals;

namespace {

// Limit of a single wait_for, counted from that call, so a test that waits for both sides may take
// twice this long before it fails. ASSERT_EQ leaves the test on a time-out, so a get() below it is
// reached only when a result is ready.
constexpr auto kDeadline = 60s;

// A hand-over of a tiny ring may cost a poll of 400 µs, so the volume scales with the capacity: about
// 20,000 ring-fulls, at most 4 MiB.
uint32_t volumeFor(uint32_t capacity) { return std::min<uint32_t>(4u << 20, capacity * 20000); }

// Expected byte at stream position i, which both sides compute for themselves. As 131 is odd, the
// first term runs through 256 different values before it repeats; the second adds 17 for each
// block of 256, so data displaced by a whole block is noticed too. Position 0 gives 0, position 1
// gives 131 and position 256 gives 17. The pattern starts again after 65,536 bytes.
uint8_t patternByte(uint64_t i) { return uint8_t((i * 131 + (i >> 8) * 17) & 0xFF); }

// The parameter is the ring's capacity; each TEST_P runs once for each value given to
// INSTANTIATE_TEST_SUITE_P.
class ZDRRingBufferStress : public ::testing::TestWithParam<uint32_t> {};

// Writer and reader cut one stream into chunks of unrelated random sizes, so the borders of their
// requests meet the end of the ring at ever different places. Both must stop at the same total, or
// the reader would wait for bytes that never come.
TEST_P(ZDRRingBufferStress, StreamingWritesLargerThanTheRingArriveInOrder) {
    const uint32_t capacity = GetParam();
    const uint32_t total = volumeFor(capacity);
    ZDRInMemoryBuffer ring(capacity, true);
    auto writer = std::async(std::launch::async, [&] {
        std::vector<uint8_t> chunk;
        // Seeded by the capacity, so the chunk sizes repeat from run to run, though the
        // interleaving of the threads does not. The reader's seed is one higher and gives another
        // sequence.
        std::mt19937 random(capacity);
        for (uint64_t done = 0; done < total;) {
            // Sizes run from 1 to 3 * capacity + 5000 (5,003 for a capacity of 1, 17,288 for
            // 4,096), cut to what is left so that the last chunk ends exactly at total.
            uint32_t n = std::min<uint32_t>(total - uint32_t(done), 1 + random() % (3 * capacity + 5000));
            chunk.resize(n);
            for (uint32_t i = 0; i < n; ++i) chunk[i] = patternByte(done + i);
            ring.writeBytes(chunk.data(), n);
            done += n;
        }
    });
    auto reader = std::async(std::launch::async, [&] {
        std::vector<uint8_t> chunk;
        std::mt19937 random(capacity + 1);
        uint64_t errors = 0;
        for (uint64_t done = 0; done < total;) {
            uint32_t n = std::min<uint32_t>(total - uint32_t(done), 1 + random() % (2 * capacity + 3000));
            chunk.resize(n);
            ring.readBytes(chunk.data(), n);
            // done + i is the position in the whole stream, so one lost or doubled byte also makes
            // the bytes after it count as errors.
            for (uint32_t i = 0; i < n; ++i) errors += chunk[i] != patternByte(done + i);
            done += n;
        }
        return errors;
    });
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    // get() rethrows an exception that ended the writer's thread; without this call it would stay
    // unnoticed in the future.
    writer.get();
    EXPECT_EQ(reader.get(), 0u);
    EXPECT_EQ(ring.length(), 0u);
}

// Both sides derive every field from the record number i, so the reader needs no copy of what was
// sent. It must read the fields in the order they were written, since it chooses the type of each
// read itself.
TEST_P(ZDRRingBufferStress, RecordsPassThroughTheRing) {
    const uint32_t capacity = GetParam();
    // A capacity of 1 gives 100 records, a capacity of 4,096 gives 20,971.
    const int records = int(volumeFor(capacity) / 200);
    ZDRInMemoryBuffer ring(capacity, true);
    auto writer = std::async(std::launch::async, [&] {
        for (int i = 0; i < records; ++i) {
            ring.writeUInt(uint32_t(i));
            ring.write1BString(std::string(size_t(i % 40), char('a' + i % 26)));
            ring.writeDouble(i * 0.5);
            // The lengths include 0: the blob is empty at i = 0 and 300, the string above at i =
            // 0, 40 and 80.
            std::string blob(size_t(i % 300), char(i));
            ring.writeBlob(blob.data(), uint32_t(blob.size()));
            ring.writeBOOL(i % 2);
        }
    });
    auto reader = std::async(std::launch::async, [&] {
        int errors = 0;
        for (int i = 0; i < records; ++i) {
            errors += ring.readUInt() != uint32_t(i);
            errors += ring.copy1BString() != std::string(size_t(i % 40), char('a' + i % 26));
            // Halves of an int are exact in a double, so comparing without a tolerance is right
            // here.
            errors += ring.readDouble() != i * 0.5;
            errors += ring.readBlob().view() != std::string(size_t(i % 300), char(i));
            errors += ring.readBOOL() != bool(i % 2);
        }
        return errors;
    });
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    writer.get();
    EXPECT_EQ(reader.get(), 0);
}

// One writeBytes call meets one copyBytesToWriter call, both far larger than the ring: 6,666 bytes
// through a capacity of 1, 1,398,101 through 4,096.
TEST_P(ZDRRingBufferStress, CopyBytesToWriterDrainsAStream) {
    const uint32_t capacity = GetParam();
    const uint32_t total = volumeFor(capacity) / 3;
    ZDRInMemoryBuffer ring(capacity, true);
    auto writer = std::async(std::launch::async, [&] {
        std::vector<uint8_t> all(total);
        for (uint32_t i = 0; i < total; ++i) all[i] = patternByte(i);
        ring.writeBytes(all.data(), total);
    });
    // Declared before the reader's future, as its thread fills it by reference; the test looks at
    // it only after reader.get().
    ZDRNSMutableDataWriter out;
    auto reader = std::async(std::launch::async, [&] { ring.copyBytesToWriter(out, total); });
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    reader.get();
    // Must stop the test on a wrong size, because the loop below indexes up to total.
    ASSERT_EQ(out.data().size(), total);
    uint32_t errors = 0;
    for (uint32_t i = 0; i < total; ++i) errors += out.data()[i] != patternByte(i);
    EXPECT_EQ(errors, 0u);
}

TEST_P(ZDRRingBufferStress, SidesThatStallSleepAndWakeWithoutLoss) {
    // Either side stalls now and then for longer than the polling, so the other falls asleep on its
    // semaphore in the middle of requests of every kind.
    const uint32_t capacity = GetParam();
    const int rounds = 60;
    ZDRInMemoryBuffer ring(capacity, true);
    auto writer = std::async(std::launch::async, [&] {
        // Each side has its own generator and seed, so their pauses do not fall into step. About
        // one round in four starts with a sleep of 1 to 12 ms, at most 720 ms for a side in 60
        // rounds.
        std::mt19937 random(capacity * 3);
        for (int i = 0; i < rounds; ++i) {
            if (random() % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 12));
            ring.writeUInt(uint32_t(i));
            // From 0 to 2 * capacity + 9 bytes, so a single blob can be empty or larger than the
            // ring.
            std::vector<uint8_t> blob(random() % (2 * capacity + 10), uint8_t(i));
            ring.writeBlob(blob.data(), uint32_t(blob.size()));
            std::vector<uint8_t> raw(random() % (3 * capacity + 10), uint8_t(i + 1));
            // Raw bytes carry no length, so it goes ahead as a number and the reader sizes its
            // vector from it. They are filled with i + 1 where the blob has i, which shows up
            // bytes that slip from one into the other.
            ring.writeUInt(uint32_t(raw.size()));
            ring.writeBytes(raw.data(), uint32_t(raw.size()));
        }
    });
    auto reader = std::async(std::launch::async, [&] {
        std::mt19937 random(capacity * 5);
        int errors = 0;
        for (int i = 0; i < rounds; ++i) {
            if (random() % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 12));
            errors += ring.readUInt() != uint32_t(i);
            ZDRData blob = ring.readBlob();
            for (uint8_t b : blob) errors += b != uint8_t(i);
            uint32_t n = ring.readUInt();
            std::vector<uint8_t> raw(n);
            ring.readBytes(raw.data(), n);
            for (uint8_t b : raw) errors += b != uint8_t(i + 1);
        }
        return errors;
    });
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    writer.get();
    EXPECT_EQ(reader.get(), 0);
}

// With 1, a number of several bytes never fits whole; with 4, a four-byte one fills the ring
// exactly; 7 is no multiple of 4 or 8, so such numbers keep crossing the ring's end at changing
// offsets.
INSTANTIATE_TEST_SUITE_P(Capacities, ZDRRingBufferStress, ::testing::Values(1u, 4u, 7u, 64u, 4096u));

TEST(ZDRRingBufferClose, WakesASleepingReader) {
    ZDRInMemoryBuffer ring(16, true);
    std::atomic<bool> entered{false};
    auto reader = std::async(std::launch::async, [&] {
        // Lets the test count its 50 ms from the start of this thread and not from the call of
        // async, which may be well before.
        entered = true;
        try {
            ring.readInt();
        } catch (const ZDRReaderException& e) {
            return e.reason();
        }
        // Returned only if readInt() did not raise, so the failed comparison tells what happened
        // instead.
        return std::string("read a value");
    });
    while (!entered) std::this_thread::yield();
    std::this_thread::sleep_for(50ms);  // past the polling: asleep on the semaphore
    ring.close();
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(reader.get(), kZDRBufferClosed);
}

// Nobody reads, so the first 8 bytes fill the ring and 92 still wait when close() comes.
// writeBytes() then returns without an exception, and the 8 bytes stay counted in length().
TEST(ZDRRingBufferClose, StreamingWriterAsleepInAFullRingReturnsQuietly) {
    ZDRInMemoryBuffer ring(8, true);
    auto writer = std::async(std::launch::async, [&] {
        std::string data(100, 'x');
        ring.writeBytes(data.data(), 100);  // blocks after 8 bytes
        return ring.length();
    });
    std::this_thread::sleep_for(50ms);
    ring.close();
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(writer.get(), 8u);
}

TEST(ZDRRingBufferClose, OneRequestWriterAsleepInAFullRingRaises) {
    ZDRInMemoryBuffer ring(8, true);
    // Fills all 8 bytes beforehand, so the writeInt() below finds no room at all. Unlike the
    // streaming write above, that single request must end with an exception.
    ring.writeULongLong(1);
    auto writer = std::async(std::launch::async, [&] {
        try {
            ring.writeInt(2);
        } catch (const ZDRWriterException& e) {
            return e.reason();
        }
        return std::string("wrote");
    });
    std::this_thread::sleep_for(50ms);
    ring.close();
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(writer.get(), kZDRBufferClosed);
}

TEST(ZDRRingBufferClose, CloseInTheMiddleOfAStreamStopsBothSides) {
    // The connection is abandoned while both threads are busy: each ends, the reader with "Buffer closed.".
    for (int round = 0; round < 20; ++round) {
        ZDRInMemoryBuffer ring(32, true);
        std::atomic<uint64_t> read{0};
        auto writer = std::async(std::launch::async, [&] {
            std::vector<uint8_t> chunk(1000, 1);
            // The check of isClosed() is needed because writeBytes() returns quietly on a closed
            // ring: without it the loop would run through all its remaining rounds.
            for (int i = 0; i < 100000 && !ring.isClosed(); ++i) ring.writeBytes(chunk.data(), 1000);
        });
        auto reader = std::async(std::launch::async, [&] {
            try {
                // Left only through the exception, so the thread's result is always the reason of
                // a ZDRReaderException.
                for (;;) {
                    ring.readByte();
                    read.fetch_add(1, std::memory_order_relaxed);
                }
            } catch (const ZDRReaderException& e) {
                return e.reason();
            }
        });
        // Pauses of 0 to 4 ms move the close to different points of the stream; with 0 it may even
        // come before the threads have begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
        ring.close();
        ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
        ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
        EXPECT_EQ(reader.get(), kZDRBufferClosed);
    }
}

TEST(ZDRRingBufferClose, ReaderThatSleepsBeforeTheWriterFinishes) {
    // The reader sleeps on the semaphore between each piece of a slow writer: no wake-up is lost.
    ZDRInMemoryBuffer ring(64, true);
    auto reader = std::async(std::launch::async, [&] {
        uint32_t sum = 0;
        for (int i = 0; i < 20; ++i) sum += ring.readUInt();
        return sum;
    });
    // The pauses come before 0, 5, 10 and 15. A lost value would leave the reader waiting for its
    // twentieth, a wrong one would change the sum 0 + 1 + ... + 19 = 190.
    for (uint32_t i = 0; i < 20; ++i) {
        if (i % 5 == 0) std::this_thread::sleep_for(15ms);
        ring.writeUInt(i);
    }
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(reader.get(), 190u);
}

TEST(ZDRRingBufferDeadlock, ReaderRequestAgainstAStreamingWriterWaitingForHalfTheRing) {
    // Ring of 4,096 full; the streaming writer sleeps until half of it is free; the reader takes 1,996
    // bytes and then asks for 3,707 while 2,100 are there. Each waiting to be served whole, both would wait
    // for ever.
    ZDRInMemoryBuffer ring(4096, true);
    const uint32_t total = 12000;
    auto writer = std::async(std::launch::async, [&] {
        std::vector<uint8_t> data(total);
        for (uint32_t i = 0; i < total; ++i) data[i] = patternByte(i);
        ring.writeBytes(data.data(), total);
    });
    while (ring.length() < 4096) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(30ms);  // the writer is asleep on its semaphore
    auto reader = std::async(std::launch::async, [&] {
        std::vector<uint8_t> got(total);
        // Frees 1,996 bytes, just under the 2,048 that are half the ring, so the writer has no
        // cause to wake yet.
        ring.readBytes(got.data(), 1996);
        // Needs 1,607 bytes more than the 2,100 present, so it can end only if what is there is
        // taken first and makes room for the writer.
        ring.readBytes(got.data() + 1996, 3707);
        ring.readBytes(got.data() + 1996 + 3707, total - 1996 - 3707);
        uint32_t errors = 0;
        for (uint32_t i = 0; i < total; ++i) errors += got[i] != patternByte(i);
        return errors;
    });
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    ASSERT_EQ(writer.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(reader.get(), 0u);
}

TEST(ZDRRingBufferDeadlock, TwoRequestsThatTogetherExceedTheRing) {
    // The writer's blob (one request of 3,004 bytes) and the reader's request of 3,000 bytes with 2,000
    // bytes in a ring of 4,096: neither can be served whole.
    ZDRInMemoryBuffer ring(4096, true);
    std::vector<uint8_t> first(2000), payload(3000);
    for (uint32_t i = 0; i < 2000; ++i) first[i] = patternByte(i);
    // Shifted by 7 so that the payload does not start like the first block: it begins with 149,
    // not 0.
    for (uint32_t i = 0; i < 3000; ++i) payload[i] = patternByte(i + 7);
    ring.writeBytes(first.data(), 2000);
    auto reader = std::async(std::launch::async, [&] {
        std::vector<uint8_t> got(3000);
        ring.readBytes(got.data(), 3000);
        // 2,000 + 3,004 bytes are written and 3,000 read, which leaves 2,004.
        std::vector<uint8_t> rest(2004);
        ring.readBytes(rest.data(), 2004);
        return std::make_pair(got, rest);
    });
    std::this_thread::sleep_for(30ms);  // the reader is asleep
    ring.writeBlob(payload.data(), 3000);
    ASSERT_EQ(reader.wait_for(kDeadline), std::future_status::ready);
    auto [got, rest] = reader.get();
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), {0xB8, 0x0B, 0, 0});  // the blob's length prefix
    // The first request holds 2,000 old bytes, the 4 of the prefix (0x0BB8 = 3,000, low byte
    // first) and 996 of the payload; the other 2,004 belong to the second.
    expected.insert(expected.end(), payload.begin(), payload.begin() + 996);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(rest, std::vector<uint8_t>(payload.begin() + 996, payload.end()));
}

}  // namespace
