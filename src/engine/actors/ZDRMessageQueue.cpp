#include "engine/actors/ZDRMessageQueue.h"
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>
#include "platform/Exception.h"
#include "platform/ThreadChecker.h"

namespace {
// How long a reader of an empty queue (or a writer of a full one) spins before it parks. Long enough to catch
// the next message of a producer that is itself busy waking somebody, or the answer of a quick actor, without
// a kernel call on either side; short enough that a thread going idle costs nothing worth counting, and that
// on a machine with more runnable threads than processors the spinning does not keep the other side from
// running. (Spinning longer, or yielding the processor between looks, measured slower there: a yield gives
// it away for milliseconds.)
constexpr auto kSpinTime = std::chrono::microseconds(20);

// A reader parked this long counts as idle. Its wake-up is the start of a round through threads that have all
// gone to sleep: each hop wakes the next, and what follows is worth nothing until that thread runs. So for
// kIdleTime after a thread has come out of such a park, or has woken a reader that had been parked this long,
// its waits park at once instead of spinning: on a machine with more runnable threads than processors the
// spin would take the processor the woken thread needs (the scheduler often puts it on the waker's own), and
// the answer of a thread that first has to wake up comes later than a spin could wait anyway. Threads handing
// messages back and forth without pause never park this long, so they keep spinning.
constexpr auto kIdleTime = std::chrono::milliseconds(1);

// Until when this thread's waits skip the spin (see kIdleTime).
thread_local std::chrono::steady_clock::time_point tNoSpinUntil;

int64_t nowTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// A park that began at `parkedAt` (ticks) and lasted until `now` was idle: this thread skips its spins for a while.
void skipSpinsAfterIdle(int64_t parkedAt, std::chrono::steady_clock::time_point now) {
    if (now.time_since_epoch().count() - parkedAt >=
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(kIdleTime).count())
        tNoSpinUntil = now + kIdleTime;
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins while `waiting` holds, at most kSpinTime (the clock is read every 64 rounds).
template <class Waiting>
void spinWhile(Waiting waiting) {
    auto now = std::chrono::steady_clock::now();
    if (now < tNoSpinUntil) return;
    auto deadline = now + kSpinTime;
    for (unsigned i = 1; waiting(); ++i) {
        cpuRelax();
        if ((i & 63) == 0 && std::chrono::steady_clock::now() >= deadline) return;
    }
}

void waitOn(sem_t& sem) {
    while (sem_wait(&sem) != 0 && errno == EINTR) {
    }
}
}  // namespace

ZDRMessageQueue::ZDRMessageQueue(uint8_t sizeBits) {
    if (sizeBits > kMaxSizeBits)
        throw platform::Exception(platform::kInvalidArgumentException,
                                  "ZDRMessageQueue: " + std::to_string(sizeBits) + " size bits, at most " +
                                      std::to_string(kMaxSizeBits) + " allowed");
    sizeMask_ = (2u << sizeBits) - 1;
    buffer_ = std::make_unique<std::shared_ptr<ZDRMessage>[]>(sizeMask_ + 1);
    if (sem_init(&rSem_, 0, 0) != 0)
        throw platform::Exception(platform::kInvalidArgumentException, "ZDRMessageQueue: cannot make a semaphore");
    if (sem_init(&wSem_, 0, 0) != 0) {
        sem_destroy(&rSem_);
        throw platform::Exception(platform::kInvalidArgumentException, "ZDRMessageQueue: cannot make a semaphore");
    }
}

ZDRMessageQueue::~ZDRMessageQueue() {
    close();
    drain();
    sem_destroy(&rSem_);
    sem_destroy(&wSem_);
}

void ZDRMessageQueue::wakeAll(sem_t& sem, const std::atomic<int32_t>& waiters) {
    // A counting semaphore has no "wake all": post once per announced waiter. A surplus post only makes a
    // later waiter re-check once.
    for (int32_t n = waiters.load(); n > 0; --n) sem_post(&sem);
}

void ZDRMessageQueue::wakeOne(sem_t& sem, const std::atomic<int32_t>& waiters, std::atomic<bool>& wakePending) {
    // One post per parked period: while a wake is pending, the thread it wakes has yet to clear the flag and
    // look at the queue again, and that look sees whatever was done before this call.
    if (waiters.load() > 0 && !wakePending.exchange(true)) sem_post(&sem);
}

void ZDRMessageQueue::wakeReader() {
    if (rCritical_.load() <= 0 || rWakePending_.exchange(true)) return;
    skipSpinsAfterIdle(rParkedAt_.load(std::memory_order_relaxed), std::chrono::steady_clock::now());
    sem_post(&rSem_);
}

bool ZDRMessageQueue::send(std::shared_ptr<ZDRMessage> message) {
    if (!message) return false;  // an empty slot would read as "no message" on the other side
    auto mustWait = [this] { return isFull() && !closed_.load(); };
    wLock_.lock();
    if (mustWait()) {
        // The main thread sends to the actors without bound (a load per row that comes into view, say), so it can
        // find a queue full; it then waits for the actor's thread like any synchronous call does.
        SC_ASSERT_MAY_WAIT();
        // The mirror of receive(): spin briefly without the lock, then park. A reader frees its slot before it
        // reads the writer-waiter count, this writer announces itself before it reads the indexes.
        wLock_.unlock();
        spinWhile(mustWait);
        wLock_.lock();
        if (mustWait()) {
            wCritical_.fetch_add(1);
            while (mustWait()) {
                wLock_.unlock();
                waitOn(wSem_);
                wWakePending_.store(false);
                wLock_.lock();
            }
            wCritical_.fetch_sub(1);
        }
    }
    bool queued = false, roomLeft = false;
    if (!closed_.load() && !isFull()) {
        uint32_t w = wIndex_.load();
        buffer_[w] = std::move(message);
        wIndex_.store((w + 1) & sizeMask_);
        queued = true;
        roomLeft = !isFull();
    }
    wLock_.unlock();
    wakeReader();
    // One wake-up was spent on this writer; another parked writer can use the room that is left.
    if (roomLeft) wakeOne(wSem_, wCritical_, wWakePending_);
    return queued;
}

std::shared_ptr<ZDRMessage> ZDRMessageQueue::receive() {
    rLock_.lock();
    auto mustWait = [this] { return isEmpty() && !immediateReaderReturn_.load(); };
    if (mustWait()) {
        // Spin briefly without the lock, then park: announce the wait in the reader-waiter count and look
        // once more before sleeping. A writer stores its message before it reads the count, this reader
        // announces itself before it reads the indexes (both sequentially consistent), so either the writer
        // sees the announcement and wakes a reader, or this reader sees the message: no wake-up is lost, and
        // a writer makes no kernel call while nobody is parked. The woken reader clears the wake-pending flag
        // before it looks again, so writers that found the flag set are seen by that look.
        rLock_.unlock();
        spinWhile(mustWait);
        rLock_.lock();
        if (mustWait()) {
            const int64_t parkedAt = nowTicks();
            rParkedAt_.store(parkedAt, std::memory_order_relaxed);
            rCritical_.fetch_add(1);
            while (mustWait()) {
                rLock_.unlock();
                waitOn(rSem_);
                rWakePending_.store(false);
                rLock_.lock();
            }
            rCritical_.fetch_sub(1);
            skipSpinsAfterIdle(parkedAt, std::chrono::steady_clock::now());
        }
    }
    std::shared_ptr<ZDRMessage> message;
    if (immediateReaderReturn_.load()) {
        if (!closed_.load()) immediateReaderReturn_.store(false);
    } else if (!isEmpty()) {
        uint32_t r = rIndex_.load();
        message = std::move(buffer_[r]);
        taken_.fetch_add(1);
        rIndex_.store((r + 1) & sizeMask_);
    }
    bool moreLeft = !isEmpty() && !closed_.load();
    rLock_.unlock();
    if (message) wakeOne(wSem_, wCritical_, wWakePending_);
    // Writers wake one parked reader per parked period: with several readers, the one that got the wake-up
    // passes it on while messages remain.
    if (moreLeft) wakeReader();
    return message;
}

std::shared_ptr<ZDRMessage> ZDRMessageQueue::tryReceive() {
    std::shared_ptr<ZDRMessage> message;
    bool moreLeft = false;
    rLock_.lock();
    if (!closed_.load() && !isEmpty()) {
        uint32_t r = rIndex_.load();
        message = std::move(buffer_[r]);
        taken_.fetch_add(1);
        rIndex_.store((r + 1) & sizeMask_);
        moreLeft = !isEmpty();
    }
    rLock_.unlock();
    if (message) wakeOne(wSem_, wCritical_, wWakePending_);
    if (moreLeft) wakeReader();
    return message;
}

bool ZDRMessageQueue::hasMessage() const { return !isEmpty() && !closed_.load(); }

bool ZDRMessageQueue::hasSpace() const { return !isFull(); }

void ZDRMessageQueue::breakReader() {
    // Only one receive() answers none, so one parked reader is enough (it passes the wake-up on when messages
    // are left).
    immediateReaderReturn_.store(true);
    wakeReader();
}

void ZDRMessageQueue::close() {
    {
        std::lock_guard lock(wLock_);
        closed_.store(true);
    }
    immediateReaderReturn_.store(true);
    wakeAll(wSem_, wCritical_);
    wakeAll(rSem_, rCritical_);
}

void ZDRMessageQueue::drain() {
    // The messages are released after the lock: their destruction may run anything (a command lets go of the
    // actors on its delegate stack).
    std::vector<std::shared_ptr<ZDRMessage>> released;
    {
        std::lock_guard lock(rLock_);
        uint32_t w = wIndex_.load();
        for (uint32_t r = rIndex_.load(); r != w; r = (r + 1) & sizeMask_) released.push_back(std::move(buffer_[r]));
        rIndex_.store(w);
    }
    wakeAll(wSem_, wCritical_);
    released.clear();
}
