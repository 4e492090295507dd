#pragma once
#include <cstdint>
#include <vector>
#include "foundation/ZDRWriter.h"

class ZDRData;

// A writer that hands every encoded piece to one primitive, writeDataSize (writeData:size:):
// once for a fixed-width value, once each for a length prefix and its payload. The base class fails that
// primitive as an unsupported operation (platform::Exception kInternalInconsistencyException); subclasses
// override it, and only it.
class ZDRGenericStreamWriter : public ZDRWriter {
public:
    virtual void writeDataSize(const void* bytes, uint32_t size);

    void writeRaw(const void* bytes, uint32_t length) override { writeDataSize(bytes, length); }
    void writePrefixed(const void* prefix, uint32_t prefixLength, const void* payload,
                       uint32_t payloadLength) override {
        writeDataSize(prefix, prefixLength);
        if (payloadLength > 0) writeDataSize(payload, payloadLength);
    }
    void writeBytes(const void* bytes, uint32_t length) override {
        if (length > 0) writeDataSize(bytes, length);
    }
};

// Appends to a growing byte buffer: its own (default) or the caller's (initWithNSMutableData:, which the
// caller keeps alive and keeps using).
class ZDRNSMutableDataWriter final : public ZDRGenericStreamWriter {
public:
    ZDRNSMutableDataWriter() : data_(&own_) { own_.reserve(kInitialCapacity); }
    explicit ZDRNSMutableDataWriter(std::vector<uint8_t>& external) : data_(&external) {}
    ZDRNSMutableDataWriter(const ZDRNSMutableDataWriter&) = delete;
    ZDRNSMutableDataWriter& operator=(const ZDRNSMutableDataWriter&) = delete;

    // The buffer itself (not a copy).
    std::vector<uint8_t>& data() { return *data_; }
    const std::vector<uint8_t>& data() const { return *data_; }
    // A new owned block with a copy of everything written so far (std::bad_alloc when it cannot be had).
    ZDRData copyZDRData() const;

    void writeDataSize(const void* bytes, uint32_t size) override { append(bytes, size); }
    void writeRaw(const void* bytes, uint32_t length) override { append(bytes, length); }
    void writePrefixed(const void* prefix, uint32_t prefixLength, const void* payload,
                       uint32_t payloadLength) override {
        append(prefix, prefixLength);
        append(payload, payloadLength);
    }
    void writeBytes(const void* bytes, uint32_t length) override { append(bytes, length); }

private:
    static constexpr size_t kInitialCapacity = 256;  // a typical record fits without growing
    void append(const void* bytes, uint32_t length) {
        auto* p = static_cast<const uint8_t*>(bytes);
        data_->insert(data_->end(), p, p + length);
    }
    std::vector<uint8_t> own_;
    std::vector<uint8_t>* data_;
};

// Writes each piece straight to a file descriptor at its current position, without copying it first. On
// destruction the file is synchronised (fsync) and, when the writer owns the descriptor, closed. A failed
// write raises platform::Exception "NSFileHandleOperationException" (not caught here).
class ZDRFileWriter final : public ZDRGenericStreamWriter {
public:
    explicit ZDRFileWriter(int fd, bool closeOnDestroy = true) : fd_(fd), close_(closeOnDestroy) {}
    ZDRFileWriter(const ZDRFileWriter&) = delete;
    ZDRFileWriter& operator=(const ZDRFileWriter&) = delete;
    ~ZDRFileWriter() override;

    int fileDescriptor() const { return fd_; }
    void writeDataSize(const void* bytes, uint32_t size) override;
    // The system's error number of the write that failed (ENOSPC for one that took nothing), 0 while none has.
    int failure() const { return failure_; }

private:
    int fd_;
    bool close_;
    int failure_ = 0;
};
