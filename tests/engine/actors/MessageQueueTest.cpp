#include "engine/actors/ZDRMessageQueue.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "ActorTestSupport.h"
#include "platform/Exception.h"

using namespace actortest;

namespace {
std::shared_ptr<ZDRMessage> msg(uint32_t type) { return std::make_shared<ZDRMessage>(type, int32_t(type)); }
}  // namespace

TEST(MessageQueue, DeliversInOrder) {
    ZDRMessageQueue q(3);
    for (uint32_t i = 1; i <= 10; ++i) {
        ASSERT_TRUE(q.send(msg(i)));
        ASSERT_EQ(q.receive()->type(), i);
    }
    for (uint32_t i = 1; i <= 15; ++i) q.send(msg(i));
    for (uint32_t i = 1; i <= 15; ++i) EXPECT_EQ(q.receive()->type(), i);
    EXPECT_FALSE(q.hasMessage());
}

TEST(MessageQueue, FullQueueBlocksItsWriterUntilAReaderMakesRoom) {
    ZDRMessageQueue q;  // 10 bits: 2048 slots, one always empty
    EXPECT_EQ(q.slotCount(), 2048u);
    for (uint32_t i = 0; i < 2047; ++i) ASSERT_TRUE(q.send(msg(i)));
    EXPECT_FALSE(q.hasSpace());

    std::atomic<bool> sent{false};
    std::thread writer([&] {
        q.send(msg(9999));
        sent = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(sent.load());
    EXPECT_EQ(q.receive()->type(), 0u);
    writer.join();
    EXPECT_TRUE(sent.load());
    for (uint32_t i = 1; i < 2047; ++i) ASSERT_EQ(q.receive()->type(), i);
    EXPECT_EQ(q.receive()->type(), 9999u);
}

TEST(MessageQueue, BreakReaderMakesExactlyOneReceiveReturnNothing) {
    ZDRMessageQueue q(2);
    q.send(msg(1));
    q.breakReader();
    EXPECT_EQ(q.receive(), nullptr);  // even with a message queued
    EXPECT_EQ(q.receive()->type(), 1u);

    // A reader blocked on the empty queue wakes up.
    std::atomic<bool> returned{false};
    std::thread reader([&] {
        EXPECT_EQ(q.receive(), nullptr);
        returned = true;
    });
    std::this_thread::sleep_for(40ms);  // past the staged sleeps: the reader waits on the semaphore
    EXPECT_FALSE(returned.load());
    q.breakReader();
    reader.join();
    q.send(msg(2));
    EXPECT_EQ(q.receive()->type(), 2u);
}

TEST(MessageQueue, CloseStopsTheQueueForGood) {
    ZDRMessageQueue q(2);
    q.send(msg(1));
    {
        // A reader waiting on an empty queue and a writer waiting on a full one both wake up.
        ZDRMessageQueue full(1);
        for (int i = 0; i < 3; ++i) full.send(msg(i));
        ZDRMessageQueue empty(1);
        std::atomic<int> woken{0};
        std::thread w([&] {
            EXPECT_FALSE(full.send(msg(7)));
            ++woken;
        });
        std::thread r([&] {
            EXPECT_EQ(empty.receive(), nullptr);
            ++woken;
        });
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(woken.load(), 0);
        full.close();
        empty.close();
        w.join();
        r.join();
        EXPECT_EQ(woken.load(), 2);
    }
    q.close();
    EXPECT_TRUE(q.isClosed());
    EXPECT_FALSE(q.hasMessage());  // though one is still in it
    EXPECT_EQ(q.receive(), nullptr);
    EXPECT_EQ(q.receive(), nullptr);
    auto kept = msg(2);
    EXPECT_FALSE(q.send(kept));
    EXPECT_EQ(kept.use_count(), 1);  // the queue did not keep it
    EXPECT_EQ(q.tryReceive(), nullptr);
}

TEST(MessageQueue, DrainReleasesQueuedMessagesAndWakesWriters) {
    ZDRMessageQueue q(1);  // 4 slots, 3 messages
    std::weak_ptr<ZDRMessage> first;
    {
        auto m = msg(1);
        first = m;
        q.send(std::move(m));
    }
    q.send(msg(2));
    q.send(msg(3));
    std::thread writer([&] { EXPECT_TRUE(q.send(msg(4))); });
    std::this_thread::sleep_for(30ms);
    q.drain();
    writer.join();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(q.receive()->type(), 4u);  // the writer got in after the drain
    EXPECT_FALSE(q.hasMessage());
}

TEST(MessageQueue, TooManySizeBitsIsAClearError) {
    EXPECT_THROW(ZDRMessageQueue q(ZDRMessageQueue::kMaxSizeBits + 1), platform::Exception);
    ZDRMessageQueue small(0);
    EXPECT_EQ(small.slotCount(), 2u);
}

TEST(MessageQueue, ManyWritersAndReadersLoseNothing) {
    ZDRMessageQueue q(4);
    constexpr int kWriters = 4, kReaders = 3, kPerWriter = 3000;
    std::atomic<long> sum{0};
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&] {
            while (auto m = q.receive()) {
                sum += m->type();
                ++count;
            }
        });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&] {
            for (int i = 1; i <= kPerWriter; ++i) q.send(msg(uint32_t(i)));
        });
    for (auto& t : writers) t.join();
    ASSERT_TRUE(eventually([&] { return count.load() == kWriters * kPerWriter; }));
    q.close();
    for (auto& t : threads) t.join();
    EXPECT_EQ(sum.load(), long(kWriters) * kPerWriter * (kPerWriter + 1) / 2);
}
