#pragma once
#include <semaphore.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include "engine/actors/ZDRMessage.h"
#include "engine/actors/ZDRSpinLock.h"

// The bounded queue between actors: any number of writers, any number of readers, each side serialised by a
// spin lock of its own. A queue made with size bits b has 2 << b slots and holds at most (2 << b) - 1
// messages: it is empty when the read index equals the write index and full when the write index plus one
// (masked) equals the read index.
//
// A reader of an empty queue spins briefly (a few microseconds), then parks: it announces itself in the
// reader-waiter count and waits on the read semaphore. A writer posts that semaphore only when a reader has
// announced itself, and only once per parked period: a wake-pending flag, set by the post and cleared by the
// woken reader before it looks at the queue again, keeps the writers that come meanwhile from posting. So a
// message or an answer wakes a parked reader at once, a busy queue, whose reader finds the next message while
// it spins, makes no kernel call, and a reader that keeps parking costs one post per wake-up, not one per
// message. With several readers, a woken reader that leaves messages behind passes the wake-up on to another
// parked reader. A writer of a full queue does the same the other way round: it spins, then parks on the
// write semaphore, which a reader that has taken a message posts (once per parked period) when a writer has
// announced itself in the writer-waiter count.
//
// After an idle pause the spin is skipped: for a millisecond after a thread has come out of a park of a
// millisecond or more, or has woken a reader parked that long, its waits park at once. Such a round goes
// through threads that all have to wake up first; spinning would only take the processor a woken thread
// needs. Threads passing messages without pause keep spinning.
class ZDRMessageQueue {
public:
    static constexpr uint8_t kDefaultSizeBits = 10;
    // Larger queues would take memory in the gigabytes; more bits is a programming error.
    static constexpr uint8_t kMaxSizeBits = 24;

    // Exception (NSInvalidArgumentException) for more than kMaxSizeBits, or when no semaphore can be made.
    explicit ZDRMessageQueue(uint8_t sizeBits = kDefaultSizeBits);
    // Closes, drains and frees everything.
    ~ZDRMessageQueue();
    ZDRMessageQueue(const ZDRMessageQueue&) = delete;
    ZDRMessageQueue& operator=(const ZDRMessageQueue&) = delete;

    // Blocking put: waits while the queue is full and open. Answers whether the message was queued: a closed
    // queue keeps nothing (the caller's reference is then the only one), and no message is never queued.
    bool send(std::shared_ptr<ZDRMessage> message);
    // Blocking take: the next message, or none right after breakReader() and for ever after close().
    std::shared_ptr<ZDRMessage> receive();
    // Non-blocking take: the next message, or none when the queue is empty or closed.
    std::shared_ptr<ZDRMessage> tryReceive();

    // Unlocked reads: whether a message is queued (never on a closed queue) / whether a slot is free.
    bool hasMessage() const;
    bool hasSpace() const;

    // The next receive() answers none at once, even when messages are queued; wakes waiting readers.
    void breakReader();
    // Stops the queue for good: nothing more is accepted, receive() answers none, waiting writers and readers
    // wake up.
    void close();
    // Releases every queued message unprocessed.
    void drain();

    bool isClosed() const { return closed_.load(); }
    // Readers parked on the read semaphore (or about to park): a writer posts only while this is above 0.
    int32_t parkedReaders() const { return rCritical_.load(); }
    // Writers parked on the write semaphore (or about to park).
    int32_t parkedWriters() const { return wCritical_.load(); }
    // Messages taken by receive() and tryReceive() so far. Counted before the read index moves: a thread that
    // finds the queue empty and then reads the count has every message queued before it counted.
    uint64_t takenCount() const { return taken_.load(); }
    // Number of slots (2 << size bits); one of them always stays empty.
    uint32_t slotCount() const { return sizeMask_ + 1; }

private:
    bool isEmpty() const { return rIndex_.load() == wIndex_.load(); }
    bool isFull() const { return ((wIndex_.load() + 1) & sizeMask_) == rIndex_.load(); }
    static void wakeAll(sem_t& sem, const std::atomic<int32_t>& waiters);
    // Posts once when a waiter has announced itself and no wake-up is pending yet.
    static void wakeOne(sem_t& sem, const std::atomic<int32_t>& waiters, std::atomic<bool>& wakePending);
    // wakeOne() for the readers; a waker that finds the reader idle (parked a millisecond or more) skips its
    // own spins for a while (kIdleTime in the source).
    void wakeReader();

    // The two indexes on cache lines of their own, the fields that change rarely on a third, and each side's
    // lock, waiter count and wake-up state on a line of that side's: a reader taking its lock does not take
    // the line from under a writer spinning on the other lock.
    alignas(64) std::atomic<uint32_t> rIndex_{0};
    alignas(64) std::atomic<uint32_t> wIndex_{0};
    alignas(64) std::unique_ptr<std::shared_ptr<ZDRMessage>[]> buffer_;
    uint32_t sizeMask_;
    std::atomic<bool> immediateReaderReturn_{false};
    std::atomic<bool> closed_{false};
    alignas(64) ZDRSpinLock rLock_;
    std::atomic<int32_t> rCritical_{0};
    std::atomic<uint64_t> taken_{0};
    // Set by the post that wakes a parked reader (writer), cleared by the woken thread.
    std::atomic<bool> rWakePending_{false};
    // When the last reader parked (steady clock ticks).
    std::atomic<int64_t> rParkedAt_{0};
    sem_t rSem_;
    alignas(64) ZDRSpinLock wLock_;
    std::atomic<int32_t> wCritical_{0};
    std::atomic<bool> wWakePending_{false};
    sem_t wSem_;
};
