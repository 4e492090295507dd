#pragma once
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include "platform/Date.h"
#include "platform/Exception.h"

class ZDRData;

// The writer side of the binary record format. Little-endian fixed-width values, length-prefixed
// strings and byte blocks, no tags, no padding.
//
// The operations are non-virtual and encode their value; every writer implements three primitives:
//   writeRaw       one fixed-width value (one request),
//   writePrefixed  a length prefix and its payload (one request for a buffer; two pieces for a stream),
//   writeBytes     raw bytes, streamed (may be larger than a ring buffer's capacity).
class ZDRWriterException : public platform::Exception {
public:
    explicit ZDRWriterException(std::string reason) : Exception("ZDRWriterException", std::move(reason)) {}
};

class ZDRWriter {
public:
    static_assert(std::endian::native == std::endian::little, "the record format is written as host bytes");

    virtual ~ZDRWriter() = default;

    // Returns the byte written as a BOOL (so an optional field's presence flag is written and tested at once).
    bool writeBOOL(bool value) { uint8_t b = value ? 1 : 0; writeRaw(&b, 1); return value; }
    void writeChar(int8_t v) { writeRaw(&v, 1); }
    void writeByte(uint8_t v) { writeRaw(&v, 1); }
    void writeShort(int16_t v) { writeRaw(&v, 2); }
    void writeUShort(uint16_t v) { writeRaw(&v, 2); }
    void writeInt(int32_t v) { writeRaw(&v, 4); }
    void writeUInt(uint32_t v) { writeRaw(&v, 4); }
    // The low three bytes of the value.
    void writeUInt24(uint32_t v) { writeRaw(&v, 3); }
    void writeLongLong(int64_t v) { writeRaw(&v, 8); }
    void writeULongLong(uint64_t v) { writeRaw(&v, 8); }
    void writeFloat(float v) { writeRaw(&v, 4); }
    void writeDouble(double v) { writeRaw(&v, 8); }
    // u32 length, then the bytes.
    void writeBlob(const void* bytes, uint32_t length) { writePrefixed(&length, 4, bytes, length); }
    // u32 length of the text up to its terminating zero, then the bytes without the zero.
    void writeCString(const char* text);
    // u8 / u16 length as given, then that many bytes: no cut, no check.
    void write1BString(const void* bytes, uint8_t length) { writePrefixed(&length, 1, bytes, length); }
    void write2BString(const void* bytes, uint16_t length) { writePrefixed(&length, 2, bytes, length); }
    // UTF-8 text (empty = missing). Text that is not valid UTF-8 is written as length 0; the text ends at an
    // embedded zero byte. 1B and 2B strings are cut at 255 / 65,535 bytes on a character boundary;
    // writeNSString writes the whole text with a u32 length.
    void write1BString(std::string_view text);
    void write2BString(std::string_view text);
    void writeNSString(std::string_view text);
    // u64 milliseconds since 1970: seconds * 1000 + 0.5, truncated; before 1970 and missing give 0.
    void writeDate(std::optional<platform::Date> date);
    // Short data: u8 length, then the bytes. Data of 256 bytes or more is refused with a ZDRWriterException:
    // a length byte taken modulo 256 would store a truncated record that reads back as something else.
    void writeData(std::span<const uint8_t> data);
    void writeData(const ZDRData& data);
    // u32 length, then the bytes.
    void write4BData(std::span<const uint8_t> data);
    void write4BData(const ZDRData& data);

    // The primitives.
    virtual void writeRaw(const void* bytes, uint32_t length) = 0;
    virtual void writePrefixed(const void* prefix, uint32_t prefixLength, const void* payload,
                               uint32_t payloadLength) {
        writeRaw(prefix, prefixLength);
        if (payloadLength > 0) writeRaw(payload, payloadLength);
    }
    // writeBytes:length: streams raw bytes without a length.
    virtual void writeBytes(const void* bytes, uint32_t length) {
        if (length > 0) writeRaw(bytes, length);
    }
};

// Reasons of the writer exception.
inline constexpr const char* kZDRBufferClosed = "Buffer closed.";
inline constexpr const char* kZDRBufferExceeded = "Buffer exceeded.";
inline constexpr const char* kZDRDataTooLong = "Data too long for a 1-byte length.";
// A key or variant text that a 1-byte length cannot hold: cut, it would come back as another key.
inline constexpr const char* kZDRKeyTextTooLong = "Key text too long for a 1-byte length.";

// UTF-8-safe cut: the number of bytes of `text` (up to `limit`) that end on a
// character boundary.
uint32_t ZDRUTF8SafeCut(std::string_view text, uint32_t limit);
// Whether the bytes are well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, at most U+10FFFF).
bool ZDRIsValidUTF8(std::string_view bytes);
