#include "model/RDocument.h"
#include "foundation/ZDRMIMETypeUtil.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

RDocument::RDocument(ZDRReader& reader) : blob_(reader.readAllBytes()) {}

void RDocument::writeToWriter(ZDRWriter& writer) const { writer.writeBytes(blob_.data(), blob_.size()); }

RExternalResource::RExternalResource(ZDRReader& reader) : data_(reader.readBlob()) {}

std::optional<std::string> RExternalResource::mimeTypeWithIdentifier(const std::string& identifier) const {
    return ZDRMIMETypeUtil::mimeTypeWithPath(identifier);
}

void RExternalResource::writeHTTPData(ZDRHTTPOutput& output) const { output.writeHeld(data_.data(), data_.size()); }

void RExternalResource::writeToWriter(ZDRWriter& writer) const { writer.write4BData(data_); }
