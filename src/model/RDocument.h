#pragma once
#include <optional>
#include <string>
#include "engine/http/ZDRHTTPServable.h"
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"

// A data-sheet document (resource 27, a PDF fetched on demand): every byte of the record, to its end. A record
// of zero bytes is an empty document.
class RDocument final : public ModelRecord {
public:
    explicit RDocument(ZDRReader& reader);
    explicit RDocument(ZDRData blob) : blob_(std::move(blob)) {}
    const ZDRData& blob() const { return blob_; }
    uint32_t length() const { return blob_.size(); }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData blob_;
};

// Bytes that the local HTTP server can serve (a u32-length blob), typed by the extension of the key they are
// asked for. No resource of the shop's table uses it yet.
class RExternalResource final : public ModelRecord, public ZDRHTTPServable {
public:
    explicit RExternalResource(ZDRReader& reader);
    explicit RExternalResource(ZDRData data) : data_(std::move(data)) {}
    const ZDRData& data() const { return data_; }
    std::optional<std::string> mimeTypeWithIdentifier(const std::string& identifier) const override;
    // The held bytes, without a copy.
    void writeHTTPData(ZDRHTTPOutput& output) const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData data_;
};
