#pragma once
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include "foundation/ZDRData.h"
#include "platform/Date.h"
#include "platform/Exception.h"

class ZDRWriter;

// The reader side of the binary record format. The operations are non-virtual and decode; a
// reader implements the primitives (readRaw for one request, checkPayload before a payload is allocated,
// readAllBytes, copyBytesToWriter). Reading past the end of the bytes, or a closed stream, raises
// ZDRReaderException ("Buffer exceeded.", "Buffer closed."); so does a payload whose block cannot be
// allocated ("ZDRInMemoryBuffer out of memory.": going on would leave the stream misaligned).
class ZDRReaderException : public platform::Exception {
public:
    explicit ZDRReaderException(std::string reason) : Exception("ZDRReaderException", std::move(reason)) {}
};

inline constexpr const char* kZDRReaderOutOfMemory = "ZDRInMemoryBuffer out of memory.";

class ZDRReader {
public:
    static_assert(std::endian::native == std::endian::little, "the record format is read as host bytes");

    virtual ~ZDRReader() = default;

    bool readBOOL() { return readByte() != 0; }
    int8_t readChar() { return read<int8_t>(); }
    uint8_t readByte() { return read<uint8_t>(); }
    int16_t readShort() { return read<int16_t>(); }
    uint16_t readUShort() { return read<uint16_t>(); }
    int32_t readInt() { return read<int32_t>(); }
    uint32_t readUInt() { return read<uint32_t>(); }
    // Three bytes, zero-extended.
    uint32_t readUInt24() { uint32_t v = 0; readRaw(&v, 3); return v; }
    int64_t readLongLong() { return read<int64_t>(); }
    uint64_t readULongLong() { return read<uint64_t>(); }
    float readFloat() { return read<float>(); }
    double readDouble() { return read<double>(); }
    // u32 length, then that many bytes into a new owned block (its size is the length).
    ZDRData readBlob();
    // Exactly `length` bytes into the caller's buffer.
    void readBytes(void* destination, uint32_t length) { readRaw(destination, length); }
    // Every byte the reader still holds, in a new owned block.
    virtual ZDRData readAllBytes() = 0;
    // u32 length, then the bytes; the text (its c_str() is the zero-terminated block the format stores).
    std::string readCString();
    // u8 / u16 length, then the raw bytes in a new owned block; an empty block (null data) for length 0.
    ZDRData read1BString();
    ZDRData read2BString();
    // u8 / u16 / u32 length, then UTF-8: the text, "" for length 0, missing (nullopt) when the bytes are not
    // valid UTF-8 (they are consumed all the same).
    std::optional<std::string> copy1BString();
    std::optional<std::string> copy2BString();
    std::optional<std::string> copyString();
    // u64 milliseconds since 1970.
    platform::Date readDate();
    // Short data (u8 length) and data (u32 length) in new owned blocks.
    ZDRData copyData();
    ZDRData copy4BData();
    // Passes the next `length` bytes on to the writer's writeBytes, uninterpreted.
    virtual void copyBytesToWriter(ZDRWriter& writer, uint32_t length) = 0;

    // The primitives. readRaw reads exactly `length` bytes (one request). checkPayload is called with a
    // payload's length before its block is allocated: a reader that knows how many bytes it holds raises
    // "Buffer exceeded." there, so garbage lengths never cause large allocations.
    virtual void readRaw(void* destination, uint32_t length) = 0;
    virtual void checkPayload(uint32_t length) { (void)length; }

private:
    template <class T>
    T read() {
        T v;
        readRaw(&v, sizeof(T));
        return v;
    }
    ZDRData readPayload(uint32_t length);
    std::string readString(uint32_t length);
    std::optional<std::string> readText(uint32_t length);
};
