/*
 * Keeps an ordered vector of positions and answers lookups by ident through a hash index built on
 * demand. A list starts from given positions or from a binary record, and writeToWriter produces
 * the layout the reading constructor expects. Code that alters positions_ must extend or drop the
 * index, because lookups use it as it stands. Later timestamp changes go through setTimestamp,
 * which notifies the listeners; constructors set the field directly.
 */
#include "model/PositionList.h"
#include <cmath>
#include <cstdio>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/Log.h"
#include "webservice/TypesSchema.h"

namespace {
double nowSeconds() { return platform::Date::now().seconds; }
}  // namespace

PositionList::PositionList()
    : timestamp_(nowSeconds()), timestampListeners_(std::make_unique<ZDRListeners<TimestampListener>>()) {}

PositionList::PositionList(std::vector<PositionPtr> positions) : PositionList() {
    positions_ = std::move(positions);
}

std::vector<PositionPtr> PositionList::positionsFromSoapPositions(
    const std::vector<std::shared_ptr<webservice::types_Position>>& soapPositions) {
    std::vector<PositionPtr> out;
    for (const auto& soap : soapPositions) {
        if (!soap) continue;
        PositionPtr position;
        // Caught per message, so a key that cannot be kept costs only its own position and the
        // loop goes on.
        try {
            position = Position::positionFromSoapPosition(*soap);
        } catch (const platform::Exception& e) {
            // A key the record cannot hold (longer than 255 bytes): the position cannot be kept.
            SC_LOG_WNG(std::string("A position of the message was left out: ") + e.reason());
            continue;
        }
        if (position) out.push_back(std::move(position));
    }
    return out;
}

PositionList::PositionList(ZDRReader& reader) : PositionList() {
    // The count sizes nothing: positions are appended as they are read, and a cut record ends in the reader's
    // exception.
    uint32_t n = reader.readUInt();
    // The ident precedes its position in the record, so it is read first and attached afterwards.
    for (uint32_t i = 0; i < n; ++i) {
        auto ident = std::static_pointer_cast<const ZDRIdentByteArray>(ZDRIdentByteArray::keyClass().withReader(reader));
        auto position = Position::fromReader(reader);
        if (!position) throw ZDRReaderException("A position of an unknown kind cannot be read.");
        position->setIdent(ident);
        positions_.push_back(std::move(position));
    }
    timestamp_ = nowSeconds();
}

PositionList::~PositionList() = default;

void PositionList::writeToWriter(ZDRWriter& writer) const {
    // All positions are checked before the count goes out, so a refused list has put nothing into
    // the writer.
    for (const auto& position : positions_)
        if (!position || !position->ident() || !position->hasStorableIdent())
            throw ZDRWriterException("A position without a key of at most 255 bytes cannot be written.");
    writer.writeUInt(count());
    for (const auto& position : positions_) {
        position->ident()->writeToWriter(writer);
        position->writeToWriter(writer);
    }
}

void PositionList::readTimestampFromReader(ZDRReader& reader, bool optional) {
    if (optional && !reader.readBOOL()) return;
    setTimestamp(double(reader.readLongLong()) / 1000.0);
}

void PositionList::writeTimestampToWriter(ZDRWriter& writer, bool optional) const {
    if (optional) writer.writeBOOL(true);
    // Rounds to the nearest millisecond: 12.3456 seconds is written as 12346 and read back as
    // 12.346.
    writer.writeLongLong(std::llround(timestamp_ * 1000.0));
}

void PositionList::setTimestamp(double timestamp) {
    if (timestamp == timestamp_) return;
    // Stored before the listeners are called, so one that asks the list for its timestamp gets the
    // value it was passed.
    timestamp_ = timestamp;
    timestampListeners_->notifyListeners([this, timestamp](TimestampListener& l) { l.updatedTimestamp(timestamp, *this); });
}

void PositionList::updateTimestamp() { setTimestamp(nowSeconds()); }

platform::Subscription PositionList::addTimestampListener(const std::shared_ptr<TimestampListener>& listener) {
    return timestampListeners_->addListener(listener);
}

std::string PositionList::description() const {
    char head[64];
    std::snprintf(head, sizeof head, "<PositionList: %p>", static_cast<const void*>(this));
    std::string text = std::string(head) + " date=" + std::to_string(timestamp_) + " count=" + std::to_string(count()) +
                       " positions=(";
    for (size_t i = 0; i < positions_.size(); ++i)
        text += (i ? ", " : "") + (positions_[i] ? positions_[i]->description() : std::string("(null)"));
    return text + ")";
}

const PositionList::IdentIndex& PositionList::indexForIdLookup() const {
    if (!identIndex_) {
        // Filled as a local map first, so identIndex_ stays empty if building throws. Later
        // entries overwrite earlier ones: idents A, B, A give A index 2 and B index 1.
        IdentIndex index(positions_.size());
        for (uint32_t i = 0; i < positions_.size(); ++i)
            if (positions_[i] && positions_[i]->ident()) index[positions_[i]->ident()] = i;
        identIndex_ = std::move(index);
    }
    return *identIndex_;
}

// Without an index there is nothing to extend, as the next lookup builds one from the whole of
// positions_. An ident already present moves to the new index, just as in a full build.
void PositionList::extendIndexForIdLookup(const PositionPtr& position, uint32_t index) {
    if (identIndex_ && position && position->ident()) (*identIndex_)[position->ident()] = index;
}

uint32_t PositionList::indexForIdent(const ZDRIdentPtr& ident) const {
    if (!ident) return kNotFound;
    const auto& index = indexForIdLookup();
    auto it = index.find(ident);
    return it == index.end() ? kNotFound : it->second;
}

PositionPtr PositionList::positionForIdent(const ZDRIdentPtr& ident) const {
    uint32_t i = indexForIdent(ident);
    // kNotFound is 2147483647, so the range test also turns a miss into null.
    return i < count() ? positions_[i] : nullptr;
}

// When two positions share the ident, this is the quantity of the later one, not a sum.
uint32_t PositionList::quantityForIdent(const ZDRIdentPtr& ident) const {
    auto position = positionForIdent(ident);
    return position ? position->number() : 0;
}
