/*
 * Decodes length-prefixed payloads on top of the primitives that a concrete reader supplies. The
 * public calls read the prefix and hand it to one of three helpers, for raw bytes, text or checked
 * UTF-8. Prefix and payload are separate requests, so the order of calls must follow the record's
 * layout.
 */
#include "foundation/ZDRReader.h"
#include <cstdlib>
#include <new>
#include "foundation/ZDRWriter.h"
#include "platform/Log.h"

namespace {
[[noreturn]] void outOfMemory() {
    SC_LOG_ERR(kZDRReaderOutOfMemory);
    throw ZDRReaderException(kZDRReaderOutOfMemory);
}
}  // namespace

ZDRData ZDRReader::readPayload(uint32_t length) {
    if (length == 0) return {};
    checkPayload(length);
    auto* block = static_cast<uint8_t*>(std::malloc(length));
    if (!block) outOfMemory();
    // The block is handed over before the read, so that it has an owner if readRaw throws.
    ZDRData data(block, length);
    readRaw(block, length);
    return data;
}

std::string ZDRReader::readString(uint32_t length) {
    if (length == 0) return {};
    checkPayload(length);
    std::string text;
    if (length > 65536) {
        // Large texts go through an uninitialised block first, so that a length that the stream does not
        // back (garbage in a ring) commits no memory before the bytes arrive.
        ZDRData block = readPayload(length);
        try {
            // Block and text exist side by side here, so a large text briefly needs twice its
            // length.
            text.assign(block.view());
        } catch (const std::bad_alloc&) {
            outOfMemory();
        }
        return text;
    }
    try {
        text.resize(length);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    }
    readRaw(text.data(), length);
    return text;
}

std::optional<std::string> ZDRReader::readText(uint32_t length) {
    std::string text = readString(length);
    // The check follows the read, so the stream already stands at the next field when the text is
    // refused.
    if (!ZDRIsValidUTF8(text)) return std::nullopt;
    return text;
}

ZDRData ZDRReader::readBlob() { return readPayload(readUInt()); }

std::string ZDRReader::readCString() { return readString(readUInt()); }

ZDRData ZDRReader::read1BString() { return readPayload(readByte()); }
ZDRData ZDRReader::read2BString() { return readPayload(readUShort()); }
std::optional<std::string> ZDRReader::copy1BString() { return readText(readByte()); }
std::optional<std::string> ZDRReader::copy2BString() { return readText(readUShort()); }
std::optional<std::string> ZDRReader::copyString() { return readText(readUInt()); }

// Dividing as a double keeps the milliseconds: 1500 gives 1.5 seconds.
platform::Date ZDRReader::readDate() { return platform::Date(double(readULongLong()) / 1000.0); }

ZDRData ZDRReader::copyData() { return readPayload(readByte()); }
ZDRData ZDRReader::copy4BData() { return readPayload(readUInt()); }
