#pragma once
#include <cstdint>
#include <string_view>

// A string object over a caller's byte block (a 1-byte-length string's raw bytes). It answers
// its byte count and bytes; character access is not supported (raises kInternalInconsistencyException).
class ZDR1BString {
public:
    ZDR1BString(const uint8_t* data, uint32_t length, bool freeWhenDone)
        : data_(data), length_(length), freeWhenDone_(freeWhenDone) {}
    ZDR1BString(const ZDR1BString&) = delete;
    ZDR1BString& operator=(const ZDR1BString&) = delete;
    ~ZDR1BString();

    uint32_t length() const { return length_; }
    const uint8_t* data() const { return data_; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data_), length_}; }
    [[noreturn]] char16_t characterAtIndex(uint32_t index) const;
    [[noreturn]] void getCharacters(char16_t* buffer, uint32_t location, uint32_t length) const;

private:
    const uint8_t* data_;
    uint32_t length_;
    bool freeWhenDone_;
};
