#pragma once
#include <cstdint>
#include <vector>
#include "model/ModelRecord.h"

class ZDRReader;
class ZDRWriter;

// A list of article ids: a department's longtail (the articles its record does not list itself) and the
// answer of a remote article search. Layout: u32 count, then that many u32 ids. The count sizes nothing: ids
// are appended as read, and a record cut short raises the reader's exception.
class RIdList : public ModelRecord {
public:
    RIdList() = default;
    explicit RIdList(std::vector<uint32_t> ids) : ids_(std::move(ids)) {}
    explicit RIdList(ZDRReader& reader);

    const std::vector<uint32_t>& ids() const { return ids_; }

    // Writes the same layout back (the record is only ever read from the server; stores keep its bytes).
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::vector<uint32_t> ids_;
};
