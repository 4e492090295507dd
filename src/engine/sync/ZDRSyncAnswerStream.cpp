/*
 * Passes an answer body from one writing thread to one reading thread through a ring buffer.
 * write() puts a piece into the ring and then raises written_; the read methods ask
 * waitAvailable(), which sets that count against consumed_, and take no more than it reports.
 * end() lets a waiting reader drain what is left, while close() makes it throw.
 */
#include "engine/sync/ZDRSyncAnswerStream.h"

#include <algorithm>
#include <vector>

#include "foundation/ZDRWriter.h"
#include "platform/ThreadChecker.h"
#include "platform/Mutex.h"

// At least 1, because with a capacity of 0 or 1 the half would be 0 and the loop in write() would
// never advance.
ZDRSyncAnswerStream::ZDRSyncAnswerStream(uint32_t capacity)
    : ring_(std::make_unique<ZDRInMemoryBuffer>(capacity, true)), piece_(std::max<uint32_t>(1, capacity / 2)) {}

void ZDRSyncAnswerStream::write(const uint8_t* bytes, size_t length) {
    // In pieces of at most half the ring, each counted as soon as it is in: the reader only takes counted
    // bytes, so a chunk larger than the ring cannot wait for a reader that waits for it.
    while (length > 0 && !ring_->isClosed()) {
        uint32_t n = uint32_t(std::min<size_t>(length, piece_));
        ring_->writeBytes(bytes, n);
        if (ring_->isClosed()) break;
        written_.fetch_add(n, std::memory_order_release);
        {
            // written_ changes outside the mutex, so the lock is taken once before notifying: a
            // reader that has just found nothing is then already in wait() and cannot miss the
            // wake-up.
            platform::MutexLock lock(mutex_);
        }
        cv_.notify_all();
        bytes += n;
        length -= n;
    }
}

void ZDRSyncAnswerStream::end() {
    {
        platform::MutexLock lock(mutex_);
        // Set under the mutex, so ended_ cannot turn true between the reader's look at written_
        // and its look at ended_, which would lose the last bytes.
        ended_.store(true);
    }
    cv_.notify_all();
}

void ZDRSyncAnswerStream::close() {
    ring_->close();
    {
        platform::MutexLock lock(mutex_);
    }
    cv_.notify_all();
}

uint64_t ZDRSyncAnswerStream::consumed() const {
    SC_ASSERT_SEQUENCE(readerSequence_);
    return consumed_;
}

int64_t ZDRSyncAnswerStream::remaining() const {
    SC_ASSERT_SEQUENCE(readerSequence_);
    int64_t expected = expected_.load();
    if (expected < 0) return -1;
    return std::max<int64_t>(0, expected - int64_t(consumed_));
}

uint64_t ZDRSyncAnswerStream::waitAvailable() {
    // Cannot underflow: consumed_ grows only by amounts reported here.
    uint64_t available = written_.load(std::memory_order_acquire) - consumed_;
    if (available > 0 && !ring_->isClosed()) return available;
    SC_ASSERT_MAY_WAIT();  // the reader is held until the answer's next bytes arrive
    platform::MutexLock lock(mutex_);
    for (;;) {
        if (ring_->isClosed()) throw ZDRReaderException(kZDRBufferClosed);
        available = written_.load(std::memory_order_acquire) - consumed_;
        if (available > 0) return available;
        if (ended_.load()) throw ZDRSyncEndOfInput();
        cv_.wait(lock);
    }
}

void ZDRSyncAnswerStream::readRaw(void* destination, uint32_t length) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    auto* out = static_cast<uint8_t*>(destination);
    while (length > 0) {
        // A request for 10 bytes with 4 available takes 4, then waits for the other 6.
        uint32_t take = uint32_t(std::min<uint64_t>(length, waitAvailable()));
        ring_->readRaw(out, take);
        consumed_ += take;
        out += take;
        length -= take;
    }
}

void ZDRSyncAnswerStream::checkPayload(uint32_t length) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    if (ring_->isClosed()) throw ZDRReaderException(kZDRBufferClosed);
    int64_t left = remaining();
    if (left >= 0 && length > left) throw ZDRReaderException(kZDRBufferExceeded);
}

ZDRData ZDRSyncAnswerStream::readAllBytes() {
    throw ZDRReaderException("A sync answer is read by its structure.");
}

void ZDRSyncAnswerStream::copyBytesToWriter(ZDRWriter& writer, uint32_t length) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    std::vector<uint8_t> piece(std::min<uint32_t>(length, 64 * 1024));
    while (length > 0) {
        uint32_t take = uint32_t(std::min<uint64_t>({length, piece.size(), waitAvailable()}));
        ring_->readRaw(piece.data(), take);
        consumed_ += take;
        writer.writeBytes(piece.data(), take);
        length -= take;
    }
}
