#include "foundation/ZDRInMemoryBuffer.h"
#include <semaphore.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include "foundation/ZDRData.h"
#include "platform/Log.h"

// The kernel counting semaphores of ring mode (initial count 0).
struct ZDRInMemoryBuffer::Semaphores {
    sem_t reader;
    sem_t writer;
    Semaphores() {
        if (sem_init(&reader, 0, 0) != 0 || sem_init(&writer, 0, 0) != 0) throw std::bad_alloc();
    }
    ~Semaphores() {
        sem_destroy(&reader);
        sem_destroy(&writer);
    }
    static void wait(sem_t* s) {
        while (sem_wait(s) != 0 && errno == EINTR) {
        }
    }
};

namespace {
// Looks before sleeping, without giving the CPU away: a hand-over often takes only microseconds. Yielding
// instead would hand the CPU to whatever else runs there (on a loaded machine, for a whole time slice) and
// sleeping in fixed steps would add their length to every hand-over; a side that has to wait longer parks
// on its semaphore and is woken by the other side's next move.
constexpr int kSpins = 256;
constexpr uint32_t kCopyPiece = 65536;

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}
}  // namespace

void ZDRInMemoryBuffer::readerFail(const char* reason) { throw ZDRReaderException(reason); }
void ZDRInMemoryBuffer::writerFail(const char* reason) { throw ZDRWriterException(reason); }

std::unique_ptr<ZDRInMemoryBuffer> ZDRInMemoryBuffer::make(uint32_t capacity, bool wrap) {
    try {
        return std::make_unique<ZDRInMemoryBuffer>(capacity, wrap);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZDRInMemoryBuffer::ZDRInMemoryBuffer(uint32_t capacity, bool wrap) : wrap_(wrap) {
    if (capacity == UINT32_MAX) throw std::bad_alloc();
    if (wrap && capacity == 0) throw std::invalid_argument("ZDRInMemoryBuffer: a ring needs a capacity");
    buffer_ = static_cast<uint8_t*>(std::malloc(size_t(capacity) + 1));
    if (!buffer_) throw std::bad_alloc();
    freeWhenDone_ = true;
    size_ = capacity + 1;
    if (wrap) {
        try {
            sems_ = std::make_unique<Semaphores>();
        } catch (...) {
            std::free(buffer_);
            throw;
        }
    }
}

ZDRInMemoryBuffer::ZDRInMemoryBuffer(void* bytes, uint32_t n, uint32_t filled, bool freeWhenDone, bool wrap)
    : buffer_(static_cast<uint8_t*>(bytes)), wrap_(wrap) {
    if (wrap) {
        if (n < 2 || filled >= n) throw std::invalid_argument("ZDRInMemoryBuffer: bad ring block");
        size_ = n;
        sems_ = std::make_unique<Semaphores>();
    } else {
        if (n == UINT32_MAX || filled > n) throw std::invalid_argument("ZDRInMemoryBuffer: bad block");
        size_ = n + 1;
    }
    freeWhenDone_ = freeWhenDone;
    wIndex_.store(filled, std::memory_order_relaxed);
}

namespace {
uint32_t checkedBlockSize(size_t n) {
    if (n >= UINT32_MAX) throw std::invalid_argument("ZDRInMemoryBuffer: block too large");
    return uint32_t(n);
}
}  // namespace

ZDRInMemoryBuffer::ZDRInMemoryBuffer(std::span<const uint8_t> bytes)
    : ZDRInMemoryBuffer(const_cast<uint8_t*>(bytes.data()), checkedBlockSize(bytes.size()), uint32_t(bytes.size()),
                        false, false) {}

ZDRInMemoryBuffer::ZDRInMemoryBuffer(const ZDRData& data) : ZDRInMemoryBuffer(data.span()) {}

ZDRInMemoryBuffer::~ZDRInMemoryBuffer() {
    if (freeWhenDone_) std::free(buffer_);
}

uint32_t ZDRInMemoryBuffer::length() const {
    uint32_t r = rIndex_.load(std::memory_order_acquire);
    uint32_t w = wIndex_.load(std::memory_order_acquire);
    return unreadCount(r, w);
}

bool ZDRInMemoryBuffer::hasData() const { return length() > 0; }
bool ZDRInMemoryBuffer::hasSpace() const { return canWrite(1); }

bool ZDRInMemoryBuffer::canRead(uint32_t n) const {
    uint32_t r = rIndex_.load(std::memory_order_relaxed);  // own position
    uint32_t w = wIndex_.load(std::memory_order_acquire);
    return unreadCount(r, w) >= n;
}

bool ZDRInMemoryBuffer::canWrite(uint32_t n) const {
    uint32_t w = wIndex_.load(std::memory_order_relaxed);  // own position
    if (!wrap_) return size_ - 1 - w >= n;
    uint32_t r = rIndex_.load(std::memory_order_acquire);
    return size_ - 1 - unreadCount(r, w) >= n;
}

// A side may go on when its whole request can be served, or when at least one byte can move and the other
// side sleeps (then it moves what it can: two requests that together exceed the ring can never both be
// served whole, and waiting for that would deadlock).
bool ZDRInMemoryBuffer::readerMayGoOn(uint32_t n) const {
    uint32_t r = rIndex_.load(std::memory_order_relaxed);
    uint32_t unread = unreadCount(r, wIndex_.load(std::memory_order_acquire));
    return unread >= n || (unread > 0 && wCritical_.load(std::memory_order_seq_cst) > 0) ||
           closed_.load(std::memory_order_seq_cst);
}

bool ZDRInMemoryBuffer::writerMayGoOn(uint32_t n) const {
    uint32_t w = wIndex_.load(std::memory_order_relaxed);
    uint32_t space = size_ - 1 - unreadCount(rIndex_.load(std::memory_order_acquire), w);
    return space >= n || (space > 0 && rCritical_.load(std::memory_order_seq_cst) > 0) ||
           closed_.load(std::memory_order_seq_cst);
}

void ZDRInMemoryBuffer::waitRead(uint32_t n) {
    for (int i = 0; i < kSpins; ++i) {
        if (readerMayGoOn(n)) return;
        cpuRelax();
    }
    rWanted_.store(n, std::memory_order_relaxed);
    rCritical_.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    // A writer asleep meanwhile must look again: it may now go on with what fits.
    if (wCritical_.load(std::memory_order_seq_cst) > 0) sem_post(&sems_->writer);
    while (!readerMayGoOn(n)) {
        Semaphores::wait(&sems_->reader);
        rPosted_.store(false, std::memory_order_seq_cst);
    }
    rCritical_.fetch_sub(1, std::memory_order_seq_cst);
}

void ZDRInMemoryBuffer::waitWrite(uint32_t n) {
    for (int i = 0; i < kSpins; ++i) {
        if (writerMayGoOn(n)) return;
        cpuRelax();
    }
    wWanted_.store(n, std::memory_order_relaxed);
    wCritical_.fetch_add(1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (rCritical_.load(std::memory_order_seq_cst) > 0) sem_post(&sems_->reader);
    while (!writerMayGoOn(n)) {
        Semaphores::wait(&sems_->writer);
        wPosted_.store(false, std::memory_order_seq_cst);
    }
    wCritical_.fetch_sub(1, std::memory_order_seq_cst);
}

// A side that moved its position: full barrier, then look for a sleeper on the other side. It is woken when
// what it waits for is there, and once until it has woken (a reader taking small pieces from a full ring
// would otherwise post its sleeping writer at every piece). When the other side goes to sleep itself, it
// wakes the sleeper on its own (waitRead, waitWrite), so that a sleeper that may go on with less is never
// left waiting.
void ZDRInMemoryBuffer::wakeReader() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (rCritical_.load(std::memory_order_relaxed) == 0) return;
    uint32_t unread = unreadCount(rIndex_.load(std::memory_order_acquire), wIndex_.load(std::memory_order_relaxed));
    if (unread < rWanted_.load(std::memory_order_relaxed)) return;
    if (!rPosted_.exchange(true, std::memory_order_seq_cst)) sem_post(&sems_->reader);
}

void ZDRInMemoryBuffer::wakeWriter() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (wCritical_.load(std::memory_order_relaxed) == 0) return;
    uint32_t space = size_ - 1 - unreadCount(rIndex_.load(std::memory_order_relaxed), wIndex_.load(std::memory_order_acquire));
    if (space < wWanted_.load(std::memory_order_relaxed)) return;
    if (!wPosted_.exchange(true, std::memory_order_seq_cst)) sem_post(&sems_->writer);
}

void ZDRInMemoryBuffer::close() {
    closed_.store(true, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (sems_) {
        sem_post(&sems_->reader);
        sem_post(&sems_->writer);
    }
}

void ZDRInMemoryBuffer::reset() {
    rIndex_.store(0, std::memory_order_relaxed);
    wIndex_.store(0, std::memory_order_relaxed);
    closed_.store(false, std::memory_order_seq_cst);
}

void ZDRInMemoryBuffer::setPositionsForTesting(uint32_t position) {
    rIndex_.store(position % size_, std::memory_order_relaxed);
    wIndex_.store(position % size_, std::memory_order_relaxed);
}

void ZDRInMemoryBuffer::copyOut(uint32_t from, void* destination, uint32_t n) const {
    uint32_t first = std::min(n, size_ - from);
    std::memcpy(destination, buffer_ + from, first);
    if (n > first) std::memcpy(static_cast<uint8_t*>(destination) + first, buffer_, n - first);
}

void ZDRInMemoryBuffer::copyIn(uint32_t at, const void* bytes, uint32_t n) {
    if (n == 0) return;
    uint32_t first = std::min(n, size_ - at);
    std::memcpy(buffer_ + at, bytes, first);
    if (n > first) std::memcpy(buffer_, static_cast<const uint8_t*>(bytes) + first, n - first);
}

// ---- reading

void ZDRInMemoryBuffer::readRaw(void* destination, uint32_t n) {
    if (n == 0) return;
    if (!wrap_) {
        if (closed_.load(std::memory_order_relaxed)) readerFail(kZDRBufferClosed);
        uint32_t r = rIndex_.load(std::memory_order_relaxed);
        uint32_t w = wIndex_.load(std::memory_order_relaxed);
        if (w - r < n) readerFail(kZDRBufferExceeded);
        std::memcpy(destination, buffer_ + r, n);
        rIndex_.store(r + n, std::memory_order_relaxed);
        return;
    }
    readRing(static_cast<uint8_t*>(destination), n);
}

// One request: normally served whole; in pieces when it exceeds the ring (then in halves of it) or when the
// writer sleeps.
void ZDRInMemoryBuffer::readRing(uint8_t* destination, uint32_t n) {
    const uint32_t capacity = size_ - 1;
    const uint32_t half = std::max<uint32_t>(1, size_ / 2);
    while (n > 0) {
        waitRead(n <= capacity ? n : std::min(n, half));
        if (closed_.load(std::memory_order_acquire)) readerFail(kZDRBufferClosed);
        uint32_t r = rIndex_.load(std::memory_order_relaxed);
        uint32_t take = std::min(n, unreadCount(r, wIndex_.load(std::memory_order_acquire)));
        copyOut(r, destination, take);
        rIndex_.store(uint32_t((uint64_t(r) + take) % size_), std::memory_order_release);
        wakeWriter();
        destination += take;
        n -= take;
    }
}

void ZDRInMemoryBuffer::checkPayload(uint32_t n) {
    if (closed_.load(std::memory_order_acquire)) readerFail(kZDRBufferClosed);
    if (!wrap_ && length() < n) readerFail(kZDRBufferExceeded);
}

ZDRData ZDRInMemoryBuffer::readAllBytes() {
    uint32_t n = length();
    if (n == 0) return {};
    if (closed_.load(std::memory_order_acquire)) readerFail(kZDRBufferClosed);
    auto* block = static_cast<uint8_t*>(std::malloc(n));
    if (!block) {
        SC_LOG_ERR(kZDRReaderOutOfMemory);
        readerFail(kZDRReaderOutOfMemory);
    }
    ZDRData data(block, n);
    uint32_t r = rIndex_.load(std::memory_order_relaxed);
    copyOut(r, block, n);
    rIndex_.store(uint32_t((uint64_t(r) + n) % size_), std::memory_order_release);
    if (wrap_) wakeWriter();
    return data;
}

void ZDRInMemoryBuffer::copyBytesToWriter(ZDRWriter& writer, uint32_t n) {
    while (n > 0) {
        uint32_t piece = std::min(kCopyPiece, n);
        if (wrap_) {
            // At most half the ring, so that the writer can fill one half while this side drains the other.
            piece = std::min(piece, std::max<uint32_t>(1, size_ / 2));
            waitRead(piece);
        }
        if (closed_.load(std::memory_order_acquire)) readerFail(kZDRBufferClosed);
        uint32_t r = rIndex_.load(std::memory_order_relaxed);
        uint32_t unread = unreadCount(r, wIndex_.load(std::memory_order_acquire));
        if (!wrap_ && unread < piece) readerFail(kZDRBufferExceeded);
        piece = std::min(piece, unread);  // less than the piece only while the writer sleeps
        uint32_t first = std::min(piece, size_ - r);
        writer.writeBytes(buffer_ + r, first);
        if (piece > first) writer.writeBytes(buffer_, piece - first);
        rIndex_.store(uint32_t((uint64_t(r) + piece) % size_), std::memory_order_release);
        if (wrap_) wakeWriter();
        n -= piece;
    }
}

// ---- writing

void ZDRInMemoryBuffer::writeRaw(const void* bytes, uint32_t length) { writePrefixed(bytes, length, nullptr, 0); }

void ZDRInMemoryBuffer::writePrefixed(const void* prefix, uint32_t prefixLength, const void* payload,
                                      uint32_t payloadLength) {
    uint64_t total = uint64_t(prefixLength) + payloadLength;
    if (total == 0) return;
    if (!wrap_) {
        if (closed_.load(std::memory_order_relaxed)) writerFail(kZDRBufferClosed);
        uint32_t w = wIndex_.load(std::memory_order_relaxed);
        if (size_ - 1 - w < total) writerFail(kZDRBufferExceeded);
        std::memcpy(buffer_ + w, prefix, prefixLength);
        if (payloadLength) std::memcpy(buffer_ + w + prefixLength, payload, payloadLength);
        wIndex_.store(uint32_t(w + total), std::memory_order_relaxed);
        return;
    }
    writeRing(static_cast<const uint8_t*>(prefix), prefixLength, static_cast<const uint8_t*>(payload),
              payloadLength, false);
}

void ZDRInMemoryBuffer::writeBytes(const void* bytes, uint32_t length) {
    if (length == 0) return;
    if (wrap_) {
        writeRing(static_cast<const uint8_t*>(bytes), length, nullptr, 0, true);
        return;
    }
    // Fixed mode: what fits, then "Buffer exceeded." (nothing drains a fixed buffer).
    if (closed_.load(std::memory_order_relaxed)) return;
    uint32_t w = wIndex_.load(std::memory_order_relaxed);
    uint32_t take = std::min(length, size_ - 1 - w);
    std::memcpy(buffer_ + w, bytes, take);
    wIndex_.store(w + take, std::memory_order_relaxed);
    if (take < length) writerFail(kZDRBufferExceeded);
}

// Writes the two parts one after the other. A request (streaming false) waits for room for all of it (for
// half the ring when it is larger than the ring) and raises on close; a streaming write writes what fits,
// waits for room for half the ring (or the rest) only when nothing fits, and returns quietly on close.
// Either moves what fits while the reader sleeps.
void ZDRInMemoryBuffer::writeRing(const uint8_t* first, uint32_t firstLength, const uint8_t* second,
                                  uint32_t secondLength, bool streaming) {
    const uint32_t capacity = size_ - 1;
    const uint32_t half = std::max<uint32_t>(1, size_ / 2);
    uint64_t remaining = uint64_t(firstLength) + secondLength;
    while (remaining > 0) {
        if (closed_.load(std::memory_order_acquire)) {
            if (streaming) return;
            writerFail(kZDRBufferClosed);
        }
        uint32_t want = 0;
        if (!streaming) want = remaining <= capacity ? uint32_t(remaining) : uint32_t(std::min<uint64_t>(half, remaining));
        else if (!canWrite(1)) want = uint32_t(std::min<uint64_t>(half, remaining));
        if (want > 0) {
            waitWrite(want);
            if (closed_.load(std::memory_order_acquire)) continue;
        }
        uint32_t w = wIndex_.load(std::memory_order_relaxed);
        uint32_t space = capacity - unreadCount(rIndex_.load(std::memory_order_acquire), w);
        uint32_t take = uint32_t(std::min<uint64_t>(space, remaining));
        for (uint32_t left = take; left > 0;) {
            if (firstLength == 0) {
                first = second;
                firstLength = secondLength;
                second = nullptr;
                secondLength = 0;
            }
            uint32_t part = std::min(left, firstLength);
            copyIn(w, first, part);
            w = uint32_t((uint64_t(w) + part) % size_);
            first += part;
            firstLength -= part;
            left -= part;
        }
        wIndex_.store(w, std::memory_order_release);
        wakeReader();
        remaining -= take;
    }
}
