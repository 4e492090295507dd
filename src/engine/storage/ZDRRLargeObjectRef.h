#pragma once
#include <memory>
#include <string>
#include "engine/core/ZDRResource.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRSerializable.h"

class ZDRReader;

// The record of an object kept in a file of its own (a resource with large objects): only the file's path.
// Layout: the path as a string with a 32-bit little-endian length and the UTF-8 bytes (empty: length 0).
class ZDRRLargeObjectRef : public ZDRSerializable {
public:
    explicit ZDRRLargeObjectRef(std::string filePath) : filePath_(std::move(filePath)) {}
    // initWithReader: ZDRReaderException on a broken record (too short, or a path that is not UTF-8).
    explicit ZDRRLargeObjectRef(ZDRReader& reader);

    const std::string& filePath() const { return filePath_; }
    void writeToWriter(ZDRWriter& writer) const override;
    // The record in a new block.
    ZDRData copyData() const;

    // The value class of resources with large objects ("ZDRRLargeObjectRef").
    static ZDRValueClassPtr valueClass();

private:
    std::string filePath_;
};
