/*
 * Builds, stores and copies list positions. The reading constructor and writeToWriter handle the
 * same fields in the same order, so they have to change together. Each member passes through
 * Position::fromReader, which comes back to this constructor for a member that is itself a list,
 * provided registerKind has run before. Copies share one member array: a member added through one
 * copy shows in the others, while setPositions swaps the array of a single object.
 */
#include "model/ListPosition.h"
#include "model/AggregateListPosition.h"
#include "foundation/ZDRBase64Util.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/RecordContext.h"
#include "platform/Exception.h"

namespace {
// How many list positions the reading thread is inside: members are complete position records, so a list may
// hold lists, and a damaged record could otherwise nest them until the thread's stack runs out.
thread_local int listNesting = 0;

class ListNesting {
public:
    ListNesting() {
        // Tested before the counter goes up: when a constructor throws, its destructor never runs,
        // so a count already raised would stay raised for this thread.
        if (listNesting >= kMaxRecordNesting) throwBrokenRecord("List positions nested too deep.");
        ++listNesting;
    }
    ~ListNesting() { --listNesting; }
    ListNesting(const ListNesting&) = delete;
    ListNesting& operator=(const ListNesting&) = delete;
};
}  // namespace

ListPosition::ListPosition() = default;

ListPosition::ListPosition(PositionIdent ident, uint32_t number) : Position(std::move(ident), number) {}

ListPosition::ListPosition(ZDRReader& reader, uint8_t polymorphicId) : Position(reader, polymorphicId) {
    name_ = reader.copy2BString().value_or(std::string());
    partListId_ = reader.copyData();
    uint32_t count = reader.readUInt();
    // Held until the constructor ends, so the depth covers the reading of all members and is given
    // back even when one of them throws.
    ListNesting nesting;
    for (uint32_t i = 0; i < count; ++i) {
        auto member = Position::fromReader(reader);
        // An unknown kind leaves the rest of the record unreadable: stop there, as the reader of a list does.
        if (!member) throw ZDRReaderException("list position member of an unknown kind");
        members_->push_back(std::move(member));
    }
}

void ListPosition::registerKind() {
    Position::registerKind(kListPositionKind,
                           [](ZDRReader& reader, uint8_t kind) { return std::make_shared<ListPosition>(reader, kind); });
}

std::shared_ptr<Position> ListPosition::positionWithNumber(uint32_t number) const {
    auto copy = std::make_shared<ListPosition>(ident(), number);
    copy->name_ = name_;
    copy->partListId_ = partListId_;
    copy->members_ = members_;
    return copy;
}

std::shared_ptr<AggregatePosition> ListPosition::aggregatePosition() const {
    // An object on the stack has no owner, which makes lock() return null. The const is cast away
    // because the aggregate takes a changeable position.
    auto self = std::const_pointer_cast<Position>(std::static_pointer_cast<const Position>(weak_from_this().lock()));
    if (!self)
        throw platform::Exception(platform::kInvalidArgumentException,
                                  "An aggregate needs a position held by a shared pointer.");
    return AggregateListPosition::make(std::static_pointer_cast<ListPosition>(self));
}

ZDRData ListPosition::dataForIdent() const {
    return ident() ? ZDRData::copyOf(ident()->data().span()) : ZDRData();
}

std::string ListPosition::description() const {
    std::string members;
    for (const auto& member : *members_) members += (members.empty() ? "" : ", ") + member->description();
    return Position::description() + " name=" + name_ + " partListId=" +
           ZDRBase64Util::encodeBase64WithData(partListId_) + " positions=(" + members + ")";
}

void ListPosition::writeToWriter(ZDRWriter& writer) const {
    // Comes before the first write, so a refused name leaves no bytes of this position in the
    // writer.
    if (name_.size() > 0xFFFF)
        throw ZDRWriterException("a part list name longer than 65535 bytes cannot be written");
    Position::writeToWriter(writer);
    writer.write2BString(name_);
    writer.writeData(partListId_);  // refuses more than 255 bytes
    writer.writeUInt(uint32_t(members_->size()));
    for (const auto& member : *members_) member->writeToWriter(writer);
}
