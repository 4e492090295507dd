#pragma once
#include <memory>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/Position.h"

// A part list in a position list: a named group of article positions ordered together, counting as one line.
// List positions come only from stored records (and copies of them): the SOAP conversion makes none, and the
// basket value leaves them out.
//
// Record (kind 1): the kind byte and quantity of every position, then the name (u16 length and UTF-8), the
// part list id (u8 length and bytes) and the members: a u32 count, then each member's complete position
// record, without key. A member of a kind nobody reads ends the read (its fields cannot be skipped); the count
// sizes nothing; list positions nested inside each other more than kMaxRecordNesting deep are refused as broken. Names longer than 65,535 bytes and part list ids longer than 255 bytes cannot be written and
// are refused (ZDRWriterException), never cut.
//
// A copy with another quantity (positionWithNumber) shares the member array with the list position it was
// made from. Main thread.
class ListPosition : public Position {
public:
    using Members = std::vector<PositionPtr>;

    ListPosition();
    ListPosition(PositionIdent ident, uint32_t number);
    ListPosition(ZDRReader& reader, uint8_t polymorphicId);
    // Reads list positions of the record family (kind 1).
    static void registerKind();

    uint8_t getPolymorphicId() const override { return kListPositionKind; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const ZDRData& partListId() const { return partListId_; }
    void setPartListId(ZDRData id) { partListId_ = std::move(id); }
    // The member array (shared with copies).
    const std::shared_ptr<Members>& positions() const { return members_; }
    void setPositions(std::shared_ptr<Members> members) { members_ = members ? std::move(members) : std::make_shared<Members>(); }

    std::shared_ptr<Position> positionWithNumber(uint32_t number) const override;
    // A new AggregateListPosition on this position (which must be held by a shared pointer).
    std::shared_ptr<AggregatePosition> aggregatePosition() const override;
    // The key's bytes.
    ZDRData dataForIdent() const override;
    uint32_t quantityStep() const { return 1; }
    uint32_t maximumPerOrder() const { return 255; }
    uint32_t maximumPerOrderForWarehouse(int32_t) const { return 255; }

    // "<Position: ...> ident=... number=... name=<name> partListId=<Base64> positions=(<member>, ...)".
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string name_;
    ZDRData partListId_;
    std::shared_ptr<Members> members_ = std::make_shared<Members>();
};
