#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "model/ModelRecord.h"
#include "model/Position.h"
#include "platform/Date.h"
#include "platform/Subscription.h"

class PositionList;
namespace webservice {
class types_Position;
}

// Told when a list's timestamp changes.
class TimestampListener {
public:
    virtual ~TimestampListener() = default;
    virtual void updatedTimestamp(double timestamp, PositionList& list) = 0;
};

// An ordered list of positions with a lookup from ident to index and a timestamp (seconds since 1970 of the
// last change of the list as a whole). The base of the mutable lists (basket, shopping lists, favourites) and
// of orders.
//
// Record: a u32 count, then per position its ident (u8 length and bytes) and its position record. The record
// holds no timestamp; kinds that keep one append the optional timestamp block (a BOOL YES and the i64
// milliseconds), and a list read without one takes the time of reading. A damaged record raises the reader's
// exception (ZDRReaderException) and makes no list: a count is never trusted to size anything, and a
// position of a kind that no class reads ends the read.
//
// The ident index is built on the first lookup, extended while positions are only appended at the end and
// dropped after any other change. A list is used on one thread at a time.
class PositionList : public ModelRecord {
public:
    static constexpr uint32_t kNotFound = 0x7FFFFFFF;

    // Empty, timestamp now.
    PositionList();
    // The given positions (the same objects) in their order.
    explicit PositionList(std::vector<PositionPtr> positions);
    // The positions that the SOAP positions stand for, in order; messages of no known kind, and positions
    // whose key is too long to be kept, are left out.
    static std::vector<PositionPtr> positionsFromSoapPositions(
        const std::vector<std::shared_ptr<webservice::types_Position>>& soapPositions);
    explicit PositionList(ZDRReader& reader);
    ~PositionList() override;
    PositionList(const PositionList&) = delete;
    PositionList& operator=(const PositionList&) = delete;

    // The count and each position's ident and record. A position without a storable ident (none, or longer
    // than 255 bytes) is refused with ZDRWriterException.
    void writeToWriter(ZDRWriter& writer) const override;
    // Optional: a BOOL first, and the milliseconds only when it is YES.
    void readTimestampFromReader(ZDRReader& reader, bool optional);
    void writeTimestampToWriter(ZDRWriter& writer, bool optional) const;

    double timestamp() const { return timestamp_; }
    // A different value is kept and the timestamp listeners hear it.
    void setTimestamp(double timestamp);
    void updateTimestamp();
    platform::Date date() const { return platform::Date(timestamp_); }
    void setDate(platform::Date date) { setTimestamp(date.seconds); }
    std::optional<platform::Date> sortDate() const override { return date(); }

    [[nodiscard]] platform::Subscription addTimestampListener(const std::shared_ptr<TimestampListener>& listener);

    const std::vector<PositionPtr>& positions() const { return positions_; }
    uint32_t count() const { return uint32_t(positions_.size()); }
    virtual std::string description() const;

    // The index of the position with that ident (the later one when two share it), else kNotFound.
    uint32_t indexForIdent(const ZDRIdentPtr& ident) const;
    // None when the ident is not there.
    PositionPtr positionForIdent(const ZDRIdentPtr& ident) const;
    // The position's quantity, 0 when there is none.
    uint32_t quantityForIdent(const ZDRIdentPtr& ident) const;

    using IdentIndex = std::unordered_map<ZDRIdentPtr, uint32_t, ZDRIdentHash, ZDRIdentEqual>;
    // The ident index, built when missing.
    const IdentIndex& indexForIdLookup() const;
    // Drops the index; the next lookup builds it again.
    void setRebuildIndexForIdLookup() { identIndex_.reset(); }

protected:
    // For subclasses that change the list: the index after appending at the end, when it exists.
    void extendIndexForIdLookup(const PositionPtr& position, uint32_t index);
    bool hasIndexForIdLookup() const { return identIndex_.has_value(); }

    std::vector<PositionPtr> positions_;

private:
    double timestamp_;
    mutable std::optional<IdentIndex> identIndex_;
    std::unique_ptr<ZDRListeners<TimestampListener>> timestampListeners_;
};

using PositionListPtr = std::shared_ptr<PositionList>;
