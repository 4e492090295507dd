#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include "platform/Mutex.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "platform/SequenceChecker.h"

// The end of the answer came before the reader had what it asked for: the answer is cut short.
class ZDRSyncEndOfInput : public ZDRReaderException {
public:
    ZDRSyncEndOfInput() : ZDRReaderException("End of sync answer.") {}
};

// The sync answer as the reader thread sees it while it arrives: the connection thread writes the body
// into a ring buffer, the reader reads the record format from it.
//
// Unlike the bare ring buffer, the stream knows where the body ends. When the connection has delivered
// everything (end()), the reader gets the remaining bytes and then ZDRSyncEndOfInput instead of waiting
// for bytes that never come, so a valid answer without Content-Length is read whole, and a body cut short
// ends the exchange with an error. The reader only takes bytes that are already in the ring, in pieces, so
// a record larger than the ring passes through it. close() (a cancel) wakes both sides; reads then raise
// "Buffer closed.".
class ZDRSyncAnswerStream final : public ZDRReader {
public:
    // A ring of `capacity` bytes (std::bad_alloc when it cannot be had).
    explicit ZDRSyncAnswerStream(uint32_t capacity);

    // Connection thread: blocks while the ring is full; returns quietly once the stream is closed.
    void write(const uint8_t* bytes, size_t length);
    // Connection thread: the body is complete.
    void end();
    // Any thread: stops both sides for good.
    void close();
    bool isClosed() const { return ring_->isClosed(); }

    // Reader thread: bytes taken so far.
    uint64_t consumed() const;
    // The body's length when the answer announced it (-1: not known). Set before the first read.
    void setExpectedLength(int64_t length) { expected_.store(length); }
    // Reader thread: bytes the answer still holds after what was read, when known (-1 otherwise).
    int64_t remaining() const;

    void readRaw(void* destination, uint32_t length) override;
    void checkPayload(uint32_t length) override;
    ZDRData readAllBytes() override;
    void copyBytesToWriter(ZDRWriter& writer, uint32_t length) override;

private:
    // Waits until at least one unread byte is there; answers how many.
    uint64_t waitAvailable();

    std::unique_ptr<ZDRInMemoryBuffer> ring_;
    const uint32_t piece_;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> ended_{false};
    std::atomic<int64_t> expected_{-1};
    // Reader thread only: the one thread that reads the answer (bound to the first that reads).
    platform::SequenceChecker readerSequence_;
    uint64_t consumed_ = 0;
    platform::Mutex mutex_;
    std::condition_variable_any cv_;
};
