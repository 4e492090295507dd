#pragma once
#include <cstdint>
#include <string>
#include "foundation/ZDRSerializable.h"

class ZDRReader;

// The header block of a sync answer (read only; content after the known fields is skipped by the caller,
// which reads the block into a buffer of its own).
class ZDRSyncResponseHeader : public ZDRSerializable {
public:
    explicit ZDRSyncResponseHeader(ZDRReader& reader);
    // Refused: the client never writes an answer (Exception kInternalInconsistencyException).
    void writeToWriter(ZDRWriter& writer) const override;

    uint32_t majorVersion() const { return majorVersion_; }
    uint32_t minorVersion() const { return minorVersion_; }
    uint8_t serverState() const { return serverState_; }
    uint32_t tenantId() const { return tenantId_; }
    int syncType() const { return syncType_; }
    uint32_t changeCount() const { return changeCount_; }
    uint64_t payloadLength() const { return payloadLength_; }
    const std::string& syncTitle() const { return syncTitle_; }

private:
    uint32_t majorVersion_ = 0, minorVersion_ = 0;
    uint8_t serverState_ = 0;
    uint32_t tenantId_ = 0;
    int syncType_ = 0;
    uint32_t changeCount_ = 0;
    uint64_t payloadLength_ = 0;
    std::string syncTitle_;
};

// The header of one domain section of a sync answer.
class ZDRDomainResponseHeader : public ZDRSerializable {
public:
    explicit ZDRDomainResponseHeader(ZDRReader& reader);
    void writeToWriter(ZDRWriter& writer) const override;

    // A sync domain id (the server's).
    uint32_t domainId() const { return domainId_; }
    uint64_t syncStamp() const { return syncStamp_; }
    int syncType() const { return syncType_; }

private:
    uint32_t domainId_ = 0;
    uint64_t syncStamp_ = 0;
    int syncType_ = 0;
};
