#pragma once
#include <string>
#include "foundation/ZDRSerializable.h"

class ZDRReader;

// A plain text stored as a record (the STRING resource): a u32 byte count and the UTF-8 bytes. Bytes that are
// not UTF-8 read as the empty text.
class StringRecord : public ZDRSerializable {
public:
    explicit StringRecord(std::string text) : text_(std::move(text)) {}
    explicit StringRecord(ZDRReader& reader);
    const std::string& text() const { return text_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string text_;
};
