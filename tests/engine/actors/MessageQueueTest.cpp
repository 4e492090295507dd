#include "engine/actors/ZDRMessageQueue.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>
#include "ActorTestSupport.h"
#include "platform/Exception.h"
#include "platform/ThreadChecker.h"
#include "support/RecordedThreadChecks.h"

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

// Wake-ups. A reader of an empty queue spins briefly, then parks on the read semaphore; a writer posts only
// when a reader has announced that it parks. These tests fail by hanging if a wake-up is lost, so each is
// guarded: a watchdog closes the queues, which makes every receive() answer none (and lets the threads of a
// failed test end).
namespace {
class Watchdog {
public:
    explicit Watchdog(std::vector<ZDRMessageQueue*> queues, std::chrono::milliseconds limit = 20s)
        : thread_([this, queues, limit] {
              if (!done_.wait(limit)) {
                  fired = true;
                  for (auto* q : queues) q->close();
              }
          }) {}
    ~Watchdog() {
        done_.open();
        thread_.join();
    }
    std::atomic<bool> fired{false};

private:
    Gate done_;
    std::thread thread_;
};

void busyWaitMicros(int micros) {
    auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (std::chrono::steady_clock::now() < end) {
    }
}
}  // namespace

TEST(MessageQueue, ParkedReaderIsWokenBySend) {
    ZDRMessageQueue q(2);
    Watchdog watchdog({&q});
    std::atomic<uint32_t> got{0};
    std::jthread reader([&] {
        if (auto m = q.receive()) got = m->type();
    });
    ASSERT_TRUE(eventually([&] { return q.parkedReaders() == 1; }));
    std::this_thread::sleep_for(20ms);  // well past any spinning: the reader sleeps on the semaphore
    q.send(msg(7));
    reader.join();
    EXPECT_FALSE(watchdog.fired.load());
    EXPECT_EQ(got.load(), 7u);
    EXPECT_EQ(q.parkedReaders(), 0);
}

// Two threads play ping-pong over two queues with random pauses around each send, so that sends meet the
// other side spinning, about to park, and parked. A lost wake-up stops the game.
TEST(MessageQueue, NoWakeUpIsLostBetweenSpinningAndParking) {
    ZDRMessageQueue ping(2), pong(2);
    Watchdog watchdog({&ping, &pong});
    constexpr uint32_t kRounds = 2000;
    std::jthread partner([&] {
        std::mt19937 random(3);
        while (auto m = ping.receive()) {
            busyWaitMicros(int(random() % 60));
            pong.send(msg(m->type()));
        }
    });
    std::mt19937 random(5);
    uint32_t round = 1;
    for (; round <= kRounds; ++round) {
        busyWaitMicros(int(random() % 60));
        ping.send(msg(round));
        auto answer = pong.receive();
        if (!answer) break;
        ASSERT_EQ(answer->type(), round);
    }
    ping.close();
    partner.join();
    EXPECT_FALSE(watchdog.fired.load()) << "stuck in round " << round;
    EXPECT_EQ(round, kRounds + 1);
}

// Four producers wake a parked reader at the start of every round and race each other; each producer's
// messages arrive complete and in its order.
TEST(MessageQueue, ManyProducersWakeTheReaderAndKeepTheirOrder) {
    ZDRMessageQueue q(4);  // 32 slots: the producers also meet a full queue
    Watchdog watchdog({&q});
    constexpr uint32_t kProducers = 4, kRounds = 10, kPerRound = 300;
    std::atomic<uint32_t> received{0};
    std::vector<uint32_t> next(kProducers, 0);
    std::atomic<bool> inOrder{true};
    std::jthread reader([&] {
        while (auto m = q.receive()) {
            uint32_t producer = m->type() / 1000000, seq = m->type() % 1000000;
            if (producer >= kProducers || seq != next[producer]) inOrder = false;
            else ++next[producer];
            ++received;
        }
    });
    for (uint32_t round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(eventually([&] { return q.parkedReaders() == 1; })) << round;
        std::vector<std::thread> producers;
        for (uint32_t p = 0; p < kProducers; ++p)
            producers.emplace_back([&q, p, round] {
                for (uint32_t i = 0; i < kPerRound; ++i) q.send(msg(p * 1000000 + round * kPerRound + i));
            });
        for (auto& t : producers) t.join();
        ASSERT_TRUE(eventually([&] { return received.load() == (round + 1) * kProducers * kPerRound; })) << round;
    }
    q.close();
    reader.join();
    EXPECT_FALSE(watchdog.fired.load());
    EXPECT_TRUE(inOrder.load());
    EXPECT_EQ(next, std::vector<uint32_t>(kProducers, kRounds * kPerRound));
}

TEST(MessageQueue, ParkedWriterOfAFullQueueIsWokenByTheReader) {
    ZDRMessageQueue q(1);  // 4 slots, 3 messages
    Watchdog watchdog({&q});
    for (uint32_t i = 1; i <= 3; ++i) q.send(msg(i));
    std::atomic<bool> queued{false};
    std::jthread writer([&] { queued = q.send(msg(4)); });
    ASSERT_TRUE(eventually([&] { return q.parkedWriters() == 1; }));
    std::this_thread::sleep_for(20ms);  // well past any spinning: the writer sleeps on the semaphore
    EXPECT_EQ(q.receive()->type(), 1u);
    writer.join();
    EXPECT_FALSE(watchdog.fired.load());
    EXPECT_TRUE(queued.load());
    EXPECT_EQ(q.parkedWriters(), 0);
    for (uint32_t i = 2; i <= 4; ++i) EXPECT_EQ(q.receive()->type(), i);
}

// A writer wakes one parked reader per parked period. Each round, the readers are parked and as many messages
// as readers arrive back to back; a reader holds on to its message until the whole round has been received,
// so every reader must be woken: the first one passes the wake-up on, and so does the next.
TEST(MessageQueue, SeveralParkedReadersPassTheWakeUpOn) {
    ZDRMessageQueue q(3);
    Watchdog watchdog({&q});
    constexpr uint32_t kReaders = 3, kRounds = 100;
    std::atomic<uint32_t> received{0};
    std::vector<std::jthread> readers;
    for (uint32_t r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            while (auto m = q.receive()) {
                uint32_t roundEnd = (m->type() / kReaders + 1) * kReaders;
                ++received;
                while (received.load() < roundEnd && !q.isClosed()) std::this_thread::yield();
            }
        });
    uint32_t round = 0;
    for (; round < kRounds && !watchdog.fired.load(); ++round) {
        ASSERT_TRUE(eventually([&] { return q.parkedReaders() == int32_t(kReaders); })) << round;
        for (uint32_t i = 0; i < kReaders; ++i) q.send(msg(round * kReaders + i));
        while (received.load() < (round + 1) * kReaders && !watchdog.fired.load()) std::this_thread::yield();
    }
    q.close();
    readers.clear();
    EXPECT_FALSE(watchdog.fired.load()) << "stuck in round " << round;
    EXPECT_EQ(received.load(), kRounds * kReaders);
}

// The same for writers of a full queue: each round the writers are parked, the reader takes a full queue's
// worth back to back, and every writer must get in.
TEST(MessageQueue, SeveralParkedWritersPassTheWakeUpOn) {
    ZDRMessageQueue q(1);  // 4 slots, 3 messages: as many as writers
    Watchdog watchdog({&q});
    constexpr uint32_t kWriters = 3, kRounds = 100;
    for (uint32_t i = 0; i < kWriters; ++i) q.send(msg(0));
    std::atomic<uint32_t> round{0}, sent{0};
    std::vector<std::jthread> writers;
    for (uint32_t w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (uint32_t r = 0; r < kRounds; ++r) {
                while (round.load() < r && !q.isClosed()) std::this_thread::yield();
                if (!q.send(msg(w))) return;
                ++sent;
            }
        });
    for (uint32_t r = 0; r < kRounds && !watchdog.fired.load(); ++r) {
        ASSERT_TRUE(eventually([&] { return q.parkedWriters() == int32_t(kWriters); })) << r;
        for (uint32_t i = 0; i < kWriters; ++i) ASSERT_NE(q.tryReceive(), nullptr);
        while (sent.load() < (r + 1) * kWriters && !watchdog.fired.load()) std::this_thread::yield();
        round = r + 1;
    }
    EXPECT_FALSE(watchdog.fired.load()) << "stuck in round " << round.load();
    EXPECT_EQ(sent.load(), kRounds * kWriters);
    q.close();
}

// A send that finds the queue full waits for the reader: on the main thread that is a wait on an engine thread,
// which a checked build names; the send still waits and then queues. A send with room is no wait.
TEST(MessageQueue, TheMainThreadFindingAQueueFullIsAWaitOnAnEngineThread) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled in";
    ASSERT_TRUE(platform::threadcheck::isMainThread());
    ZDRMessageQueue q(0);  // two slots, one always empty
    testsupport::RecordedThreadChecks checks;
    const bool before = platform::threadcheck::mainThreadWaitsFail();
    platform::threadcheck::setMainThreadWaitsFail(true);
    ASSERT_TRUE(q.send(msg(1)));
    EXPECT_TRUE(checks.rules().empty());
    std::thread reader([&] {  // makes room once the writer has found the queue full
        while (checks.rules().empty()) std::this_thread::yield();
        q.receive();
    });
    EXPECT_TRUE(q.send(msg(2)));
    platform::threadcheck::setMainThreadWaitsFail(before);
    reader.join();
    EXPECT_EQ(checks.rules(), std::vector<std::string>{"main thread waits on an engine thread"});
    EXPECT_EQ(q.receive()->type(), 2u);
}
