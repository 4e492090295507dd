#include "engine/actors/ZDRMessageQueue.h"
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "platform/Exception.h"

namespace {
using std::chrono::milliseconds;

// How long a reader of an empty queue spins before it parks. Long enough to catch the next message of a
// producer that is itself busy waking somebody, or the answer of a quick actor, without a kernel call on
// either side; short enough that a reader going idle costs nothing worth counting, and that on a machine
// with more runnable threads than processors the spinning does not keep the writer from running. (Spinning
// longer, or yielding the processor between looks, measured slower there: a yield gives it away for
// milliseconds.)
constexpr auto kSpinTime = std::chrono::microseconds(20);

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
    auto deadline = std::chrono::steady_clock::now() + kSpinTime;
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

bool ZDRMessageQueue::send(std::shared_ptr<ZDRMessage> message) {
    if (!message) return false;  // an empty slot would read as "no message" on the other side
    wLock_.lock();
    if (isFull() && !closed_.load()) {
        wLock_.unlock();
        std::this_thread::sleep_for(milliseconds(2));
        wLock_.lock();
        if (isFull() && !closed_.load()) {
            wCritical_.fetch_add(1);
            if (isFull()) {
                while (!closed_.load()) {
                    wLock_.unlock();
                    waitOn(wSem_);
                    wLock_.lock();
                    if (!isFull()) break;
                }
            }
            wCritical_.fetch_sub(1);
        }
    }
    bool queued = false;
    if (!closed_.load() && !isFull()) {
        uint32_t w = wIndex_.load();
        buffer_[w] = std::move(message);
        wIndex_.store((w + 1) & sizeMask_);
        queued = true;
    }
    wLock_.unlock();
    if (rCritical_.load() > 0) sem_post(&rSem_);
    return queued;
}

std::shared_ptr<ZDRMessage> ZDRMessageQueue::receive() {
    rLock_.lock();
    auto mustWait = [this] { return isEmpty() && !immediateReaderReturn_.load(); };
    if (mustWait()) {
        // Spin briefly without the lock, then park: announce the wait in the reader-waiter count and look
        // once more before sleeping. A writer stores its message before it reads the count, this reader
        // announces itself before it reads the indexes (both sequentially consistent), so either the writer
        // sees the announcement and posts, or this reader sees the message: no wake-up is lost, and a writer
        // makes no kernel call while nobody is parked.
        rLock_.unlock();
        spinWhile(mustWait);
        rLock_.lock();
        if (mustWait()) {
            rCritical_.fetch_add(1);
            while (mustWait()) {
                rLock_.unlock();
                waitOn(rSem_);
                rLock_.lock();
            }
            rCritical_.fetch_sub(1);
        }
    }
    std::shared_ptr<ZDRMessage> message;
    if (immediateReaderReturn_.load()) {
        if (!closed_.load()) immediateReaderReturn_.store(false);
    } else if (!isEmpty()) {
        uint32_t r = rIndex_.load();
        message = std::move(buffer_[r]);
        rIndex_.store((r + 1) & sizeMask_);
    }
    rLock_.unlock();
    if (wCritical_.load() > 0) sem_post(&wSem_);
    return message;
}

std::shared_ptr<ZDRMessage> ZDRMessageQueue::tryReceive() {
    std::shared_ptr<ZDRMessage> message;
    rLock_.lock();
    if (!closed_.load() && !isEmpty()) {
        uint32_t r = rIndex_.load();
        message = std::move(buffer_[r]);
        rIndex_.store((r + 1) & sizeMask_);
    }
    rLock_.unlock();
    if (message && wCritical_.load() > 0) sem_post(&wSem_);
    return message;
}

bool ZDRMessageQueue::hasMessage() const { return !isEmpty() && !closed_.load(); }

bool ZDRMessageQueue::hasSpace() const { return !isFull(); }

void ZDRMessageQueue::breakReader() {
    immediateReaderReturn_.store(true);
    wakeAll(rSem_, rCritical_);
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
