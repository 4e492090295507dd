#include "model/RDocument.h"
#include <string_view>
#include "model/RDocumentCheck.h"
#include "foundation/ZDRMIMETypeUtil.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

RDocument::RDocument(ZDRReader& reader) : blob_(reader.readAllBytes()) {}

std::optional<std::string> storedDocumentDamage(const ZDRData& record) {
    // A PDF names itself within its first kilobyte and ends with "%%EOF", which a few line ends (or a short
    // trailer of a later update) may follow.
    constexpr size_t kWithin = 1024;
    std::string_view bytes = record.view();
    // Nothing at all is no document either: a file cut to nothing, or a transfer that ended before its first byte.
    if (bytes.empty()) return std::string("an empty document (0 bytes)");
    if (bytes.substr(0, kWithin).find("%PDF-") == std::string_view::npos)
        return "no PDF document (" + std::to_string(bytes.size()) + " bytes)";
    if (bytes.substr(bytes.size() > kWithin ? bytes.size() - kWithin : 0).find("%%EOF") == std::string_view::npos)
        return "a PDF document cut short (" + std::to_string(bytes.size()) + " bytes)";
    return std::nullopt;
}

void RDocument::writeToWriter(ZDRWriter& writer) const { writer.writeBytes(blob_.data(), blob_.size()); }

RExternalResource::RExternalResource(ZDRReader& reader) : data_(reader.readBlob()) {}

std::optional<std::string> RExternalResource::mimeTypeWithIdentifier(const std::string& identifier) const {
    return ZDRMIMETypeUtil::mimeTypeWithPath(identifier);
}

void RExternalResource::writeHTTPData(ZDRHTTPOutput& output) const { output.writeHeld(data_.data(), data_.size()); }

void RExternalResource::writeToWriter(ZDRWriter& writer) const { writer.write4BData(data_); }
