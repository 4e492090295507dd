#pragma once
#include <cstdint>
#include <vector>
#include "foundation/ZDRIdent.h"

// A range of rows counted over all sections of a TableData in order.
struct TableRange {
    uint32_t location = 0;
    uint32_t length = 0;
    bool operator==(const TableRange&) const = default;
};

// The keys a TableData last showed for one row range, kept to tell whether that range has changed. A null key
// in the list marks the end of a section inside the range. Owned by its TableData.
class RangeKeys {
public:
    RangeKeys(TableRange range, std::vector<ZDRIdentPtr> keys) : range_(range), keys_(std::move(keys)) {}

    TableRange range() const { return range_; }
    const std::vector<ZDRIdentPtr>& keys() const { return keys_; }
    void setKeys(std::vector<ZDRIdentPtr> keys) { keys_ = std::move(keys); }
    bool isEqualRange(TableRange range) const { return range_ == range; }
    // Equal element by element (keys by value, a section end only to a section end).
    bool isEqualKeys(const std::vector<ZDRIdentPtr>& keys) const;

private:
    TableRange range_;
    std::vector<ZDRIdentPtr> keys_;
};
