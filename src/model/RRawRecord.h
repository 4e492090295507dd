#pragma once
#include <memory>
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"

class ZDRReader;

// A record whose layout is not decoded here: its bytes as stored or synced, written back unchanged. It stands
// in for every record class of the resource table whose decoder is not built yet (see RecordTypes.h), so that
// such records travel, are stored and come back byte for byte.
class RRawRecord : public ModelRecord {
public:
    explicit RRawRecord(ZDRReader& reader);
    explicit RRawRecord(ZDRData bytes) : bytes_(std::move(bytes)) {}

    const ZDRData& bytes() const { return bytes_; }
    // The key the resource access gave back, if any.
    const ZDRIdentPtr& storedKey() const { return storedKey_; }

    void writeToWriter(ZDRWriter& writer) const override;
    void setStoredKey(const ZDRIdentPtr& key) override { storedKey_ = key; }

private:
    ZDRData bytes_;
    ZDRIdentPtr storedKey_;
};
