#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

class ZDRData;

// The reader of the binary record format, and a writer of it, over memory.
//
// Fixed mode: a buffer over bytes that are there (a stored record) or are to be written once. Reading past
// the filled bytes or writing past the capacity raises "Buffer exceeded."; nothing is synchronised.
//
// Ring mode: a bounded byte queue between exactly one writing and one reading thread (plus any thread that
// calls close). The writer blocks while the ring is full and the reader while it lacks the bytes it asks
// for; close wakes both (the reader then raises "Buffer closed.", a streaming writeBytes returns quietly,
// any other write raises). Positions are atomics with release/acquire ordering. A side that cannot go on
// looks again for a few microseconds without giving its CPU away, then parks on a kernel counting semaphore,
// with a Dekker-style handshake (sleeping count, full fences) so that no wake-up is lost; it never yields
// nor sleeps for a fixed time, which on a loaded machine would cost a time slice of another thread at every
// hand-over.
//
// Two waits that could last for ever are avoided: requests larger than the capacity (which could never be
// served in ring mode) are moved in pieces; and a side whose request cannot be served whole
// moves what it can when the other side sleeps, so that two requests that together exceed the ring (a
// reader waiting for 3,000 bytes, a writer for room for 2,048 in a ring of 4,096 holding 2,100) cannot
// deadlock. A payload block is allocated uninitialised, so a garbage length commits memory only as bytes
// actually arrive.
class ZDRInMemoryBuffer final : public ZDRReader, public ZDRWriter {
public:
    // initWithSize:wrap: capacity C (S = C + 1 positions), storage owned. Missing (nullptr) when the storage
    // cannot be allocated.
    static std::unique_ptr<ZDRInMemoryBuffer> make(uint32_t capacity, bool wrap);
    // The same, raising std::bad_alloc when the storage cannot be allocated.
    ZDRInMemoryBuffer(uint32_t capacity, bool wrap);
    // initWithBytes:size:filledLength:freeWhenDone:wrap: the caller's block of n bytes, not copied; the first
    // `filled` bytes count as written. freeWhenDone: the buffer frees the block (with free()). Ring mode:
    // S = n (capacity n - 1, `filled` must be below n). Fixed mode: capacity n, bytes never leave the block.
    ZDRInMemoryBuffer(void* bytes, uint32_t n, uint32_t filled, bool freeWhenDone, bool wrap);
    // A fixed-mode reader over borrowed bytes, all filled (a stored record). Writes to it are refused.
    explicit ZDRInMemoryBuffer(std::span<const uint8_t> bytes);
    explicit ZDRInMemoryBuffer(const ZDRData& data);
    ZDRInMemoryBuffer(const ZDRInMemoryBuffer&) = delete;
    ZDRInMemoryBuffer& operator=(const ZDRInMemoryBuffer&) = delete;
    ~ZDRInMemoryBuffer() override;

    // The storage's first byte.
    uint8_t* bytes() const { return buffer_; }
    // Unread bytes.
    uint32_t length() const;
    // The capacity C.
    uint32_t size() const { return size_ - 1; }
    // At least one byte can be read / written now; neither waits.
    bool hasData() const;
    bool hasSpace() const;
    bool isRing() const { return wrap_; }
    bool isClosed() const { return closed_.load(std::memory_order_acquire); }
    // Closes for good (until reset): full barrier, then one signal to each side.
    void close();
    // Both positions 0, open again; the storage stays.
    void reset();

    // ZDRReader primitives.
    void readRaw(void* destination, uint32_t length) override;
    void checkPayload(uint32_t length) override;
    ZDRData readAllBytes() override;
    void copyBytesToWriter(ZDRWriter& writer, uint32_t length) override;

    // ZDRWriter primitives.
    void writeRaw(const void* bytes, uint32_t length) override;
    void writePrefixed(const void* prefix, uint32_t prefixLength, const void* payload,
                       uint32_t payloadLength) override;
    void writeBytes(const void* bytes, uint32_t length) override;

    // Tests: put both positions at `position` (empty ring), to exercise wrapping.
    void setPositionsForTesting(uint32_t position);

    struct Semaphores;

private:
    enum class Side { Reader, Writer };
    uint32_t unreadCount(uint32_t r, uint32_t w) const { return w >= r ? w - r : w + size_ - r; }
    bool canRead(uint32_t n) const;
    bool canWrite(uint32_t n) const;
    bool readerMayGoOn(uint32_t n) const;
    bool writerMayGoOn(uint32_t n) const;
    void waitRead(uint32_t n);
    void waitWrite(uint32_t n);
    void wakeReader();
    void wakeWriter();
    void copyOut(uint32_t from, void* destination, uint32_t n) const;
    void copyIn(uint32_t at, const void* bytes, uint32_t n);
    void readRing(uint8_t* destination, uint32_t n);
    void writeRing(const uint8_t* first, uint32_t firstLength, const uint8_t* second, uint32_t secondLength,
                   bool streaming);
    [[noreturn]] static void readerFail(const char* reason);
    [[noreturn]] static void writerFail(const char* reason);

    alignas(64) std::atomic<uint32_t> rIndex_{0};
    alignas(64) std::atomic<uint32_t> wIndex_{0};
    alignas(64) uint8_t* buffer_ = nullptr;
    uint32_t size_ = 1;  // S
    std::atomic<int32_t> rCritical_{0};
    std::atomic<int32_t> wCritical_{0};
    // What a sleeping side waits for (bytes to read, room to write), and whether it has been woken since it
    // last looked.
    std::atomic<uint32_t> rWanted_{0};
    std::atomic<uint32_t> wWanted_{0};
    std::atomic<bool> rPosted_{false};
    std::atomic<bool> wPosted_{false};
    std::unique_ptr<Semaphores> sems_;
    std::atomic<bool> closed_{false};
    bool freeWhenDone_ = false;
    bool wrap_ = false;
};
