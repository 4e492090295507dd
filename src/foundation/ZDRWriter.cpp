/*
 * Encodes values into the record format on top of the writer's primitives, and holds the UTF-8
 * check and cut that the string writers need. Text runs through writableText first, which ends it
 * at a zero byte and empties it when malformed; then it is cut or measured, and prefix and payload
 * go out in one writePrefixed call. Lengths are checked before they are narrowed, so an oversized
 * block throws before a byte of it is written.
 */
#include "foundation/ZDRWriter.h"
#include <cmath>
#include <cstring>
#include "foundation/ZDRData.h"

// Looks only at the byte just after the limit. With limit 255 and a three-byte character at 253 to
// 255, byte 255 is a continuation byte, so the search goes back to the lead byte and answers 253.
uint32_t ZDRUTF8SafeCut(std::string_view text, uint32_t limit) {
    if (limit >= text.size()) return uint32_t(text.size());
    auto byte = [&](size_t i) { return uint8_t(text[i]); };
    uint8_t first = byte(limit);  // the first byte that does not fit
    if (first < 0x80 || first >= 0xC0) return limit;
    // A continuation byte: drop the split character whole.
    for (size_t i = limit; i-- > 0;)
        if (byte(i) >= 0xC0) return uint32_t(i);
    // No lead byte before the limit: the text was malformed, and nothing of it is kept.
    return 0;
}

bool ZDRIsValidUTF8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // ASCII fast path, eight bytes at a time.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            // One high bit per byte: a set bit means a non-ASCII byte among the eight, left to the
            // checks below.
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        uint8_t c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t need;
        uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so they are refused like a
        // stray continuation byte.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lo = 0xA0;       // no overlong forms
            else if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lo = 0x90;
            else if (c == 0xF4) hi = 0x8F;  // at most U+10FFFF
        } else {
            return false;
        }
        // The rest counts the lead byte too: a three-byte lead with two bytes left gives 2 <= 2
        // and is refused before p[2] is read.
        if (size_t(end - p) <= need) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (size_t i = 2; i <= need; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += need + 1;
    }
    return true;
}

namespace {
// The text up to its first zero byte, or "" when it is not valid UTF-8 (the unconvertible string).
std::string_view writableText(std::string_view text) {
    if (const void* zero = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<const char*>(zero) - text.data());
    // Checked after the cut at the zero, so malformed bytes behind it do not matter.
    return ZDRIsValidUTF8(text) ? text : std::string_view();
}
}  // namespace

void ZDRWriter::writeCString(const char* text) {
    // A null pointer is written like an empty text, as length 0.
    uint32_t length = text ? uint32_t(std::strlen(text)) : 0;
    writePrefixed(&length, 4, text, length);
}

void ZDRWriter::write1BString(std::string_view text) {
    text = writableText(text);
    uint8_t length = uint8_t(ZDRUTF8SafeCut(text, 255));
    writePrefixed(&length, 1, text.data(), length);
}

void ZDRWriter::write2BString(std::string_view text) {
    text = writableText(text);
    uint16_t length = uint16_t(ZDRUTF8SafeCut(text, 65535));
    writePrefixed(&length, 2, text.data(), length);
}

void ZDRWriter::writeNSString(std::string_view text) {
    text = writableText(text);
    if (text.size() > UINT32_MAX) throw ZDRWriterException("String too long.");
    uint32_t length = uint32_t(text.size());
    writePrefixed(&length, 4, text.data(), length);
}

void ZDRWriter::writeDate(std::optional<platform::Date> date) {
    uint64_t ms = 0;
    if (date) {
        double v = date->seconds * 1000.0 + 0.5;
        // Written as a negation because NaN fails every comparison; converting NaN or a negative
        // number to an unsigned integer is undefined.
        if (!(v > 0)) ms = 0;  // before 1970, NaN
        else if (v >= 18446744073709551615.0) ms = UINT64_MAX;
        else ms = uint64_t(v);
    }
    writeULongLong(ms);
}

void ZDRWriter::writeData(std::span<const uint8_t> data) {
    if (data.size() > 255) throw ZDRWriterException(kZDRDataTooLong);
    writeByte(uint8_t(data.size()));
    if (!data.empty()) writeBytes(data.data(), uint32_t(data.size()));
}

void ZDRWriter::writeData(const ZDRData& data) { writeData(data.span()); }

void ZDRWriter::write4BData(std::span<const uint8_t> data) {
    if (data.size() > UINT32_MAX) throw ZDRWriterException("Data too long.");
    writeUInt(uint32_t(data.size()));
    if (!data.empty()) writeBytes(data.data(), uint32_t(data.size()));
}

void ZDRWriter::write4BData(const ZDRData& data) { write4BData(data.span()); }
