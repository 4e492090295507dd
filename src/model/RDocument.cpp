#include "model/RDocument.h"
#include <stdexcept>
#include <string_view>
#include "foundation/ZDRMIMETypeUtil.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

namespace {
// Why the bytes are no whole PDF: a PDF names itself near its start and ends with "%%EOF" (a few bytes of
// line ends may follow); a document cut short has no end, garbage no name.
std::optional<std::string> documentDamage(const ZDRData& blob) {
    std::string_view bytes(reinterpret_cast<const char*>(blob.data()), blob.size());
    if (bytes.empty()) return std::nullopt;  // an empty document
    if (bytes.substr(0, 1024).find("%PDF-") == std::string_view::npos)
        return "no PDF document (" + std::to_string(bytes.size()) + " bytes)";
    if (bytes.substr(bytes.size() > 1024 ? bytes.size() - 1024 : 0).find("%%EOF") == std::string_view::npos)
        return "a PDF document cut short (" + std::to_string(bytes.size()) + " bytes)";
    return std::nullopt;
}
}  // namespace

// A record that is no whole document is damaged: reading it fails, so that a stored one is set aside and fetched
// again (the file store does so for every record it cannot read) instead of showing a blank page for ever.
RDocument::RDocument(ZDRReader& reader) : blob_(reader.readAllBytes()) {
    if (auto damage = documentDamage(blob_)) throw std::runtime_error("document record: " + *damage);
}

void RDocument::writeToWriter(ZDRWriter& writer) const { writer.writeBytes(blob_.data(), blob_.size()); }

RExternalResource::RExternalResource(ZDRReader& reader) : data_(reader.readBlob()) {}

std::optional<std::string> RExternalResource::mimeTypeWithIdentifier(const std::string& identifier) const {
    return ZDRMIMETypeUtil::mimeTypeWithPath(identifier);
}

void RExternalResource::writeHTTPData(ZDRHTTPOutput& output) const { output.writeHeld(data_.data(), data_.size()); }

void RExternalResource::writeToWriter(ZDRWriter& writer) const { writer.write4BData(data_); }
