/*
 * The constructors read the headers of a sync answer and of its domain sections field by field
 * from a ZDRReader. No field is tagged, so the order and width of the reads are the format; both
 * types refuse to be written.
 */
#include "engine/sync/ZDRSyncResponseHeader.h"

#include "foundation/ZDRReader.h"
#include "platform/Exception.h"

ZDRSyncResponseHeader::ZDRSyncResponseHeader(ZDRReader& reader) {
    majorVersion_ = reader.readUInt();
    minorVersion_ = reader.readUInt();
    serverState_ = reader.readByte();
    tenantId_ = reader.readUInt();
    syncType_ = reader.readByte();
    changeCount_ = reader.readUInt();
    payloadLength_ = reader.readULongLong();
    // A title that is absent becomes an empty string, so callers need not tell the two apart.
    syncTitle_ = reader.copy1BString().value_or("");
}

void ZDRSyncResponseHeader::writeToWriter(ZDRWriter&) const {
    throw platform::Exception(platform::kInternalInconsistencyException, "ZDRSyncResponseHeader is read only");
}

ZDRDomainResponseHeader::ZDRDomainResponseHeader(ZDRReader& reader) {
    domainId_ = reader.readUInt();
    syncStamp_ = reader.readULongLong();
    syncType_ = reader.readByte();
}

void ZDRDomainResponseHeader::writeToWriter(ZDRWriter&) const {
    throw platform::Exception(platform::kInternalInconsistencyException, "ZDRDomainResponseHeader is read only");
}
