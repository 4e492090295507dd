/*
 * Implements what the kinds of positions share: the key, the quantity, the start of the record and
 * the change notice. A process-wide table maps a kind byte to the functions that build a position
 * from a record or a SOAP message, so a kind must be registered before either can produce it. The
 * mutex guards that table only, not the positions.
 */
#include "model/Position.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include "platform/Mutex.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/AggregateServices.h"
#include "model/ZDRIdGenerator.h"
#include "platform/Exception.h"
#include "platform/Log.h"

namespace {

struct Kind {
    Position::KindReader reader;
    Position::SoapReader fromSoap;
};

// A local static is built on first use, so a kind can register during static initialisation
// whatever the order of the source files.
platform::Mutex& registryMutex() {
    static platform::Mutex m;
    return m;
}
std::map<uint8_t, Kind>& kinds() {
    static std::map<uint8_t, Kind> k;
    return k;
}

}  // namespace

int ZDRObject::compare(const ZDRObject& other) const {
    auto a = comparableName(), b = other.comparableName();
    // Names compare byte by byte, so "Zebra" comes before "apple". When either object lacks a
    // name, the ids decide.
    if (a && b) return a->compare(*b) < 0 ? -1 : (*a == *b ? 0 : 1);
    if (id_ == other.id_) return 0;
    return id_ < other.id_ ? -1 : 1;
}

Position::Position() : listeners_(std::make_unique<ZDRListeners<PositionListener>>()) {}

Position::Position(PositionIdent ident, uint32_t number, bool generate) : Position() {
    // Generation comes before the length check in setIdent, so a generated key has to pass it too.
    // A constructor cannot answer false, hence the exception.
    if (generate) ident = ZDRIdGenerator::instance()->generatePositionId(ident);
    if (!setIdent(std::move(ident)))
        throw platform::Exception(platform::kInvalidArgumentException,
                                  "A position key cannot be longer than 255 bytes.");
    number_ = number;
}

Position::Position(ZDRReader& reader, uint8_t polymorphicId) : Position() {
    (void)polymorphicId;
    // The ident stays null here; whoever loads the position supplies it afterwards, for example
    // through setStoredKey.
    number_ = reader.readUInt();
}

Position::~Position() = default;

std::shared_ptr<Position> Position::fromReader(ZDRReader& reader) {
    uint8_t kind = reader.readByte();
    KindReader read;
    {
        platform::MutexLock lock(registryMutex());
        auto it = kinds().find(kind);
        // The function is copied so that it can run after the lock is released. A reader may then
        // use the table itself, and unregistering the kind meanwhile does not pull the function
        // away.
        if (it != kinds().end()) read = it->second.reader;
    }
    if (!read) return nullptr;
    return read(reader, kind);
}

void Position::registerKind(uint8_t polymorphicId, KindReader reader, SoapReader fromSoap) {
    platform::MutexLock lock(registryMutex());
    // Both functions are replaced together, so registering again without fromSoap also drops the
    // earlier SOAP reader.
    kinds()[polymorphicId] = Kind{std::move(reader), std::move(fromSoap)};
}

void Position::unregisterKind(uint8_t polymorphicId) {
    platform::MutexLock lock(registryMutex());
    kinds().erase(polymorphicId);
}

std::shared_ptr<Position> Position::positionFromSoapPosition(const webservice::types_Position& soapPosition) {
    std::vector<SoapReader> readers;
    {
        platform::MutexLock lock(registryMutex());
        for (const auto& [id, kind] : kinds())
            if (kind.fromSoap) readers.push_back(kind.fromSoap);
    }
    // The readers are asked in ascending order of kind byte, and the first one that returns a
    // position wins.
    for (const auto& read : readers)
        if (auto position = read(soapPosition)) return position;
    return nullptr;
}

bool Position::setIdent(PositionIdent ident) {
    // A null ident passes and clears the key.
    if (ident && ident->data().size() > kMaxIdentLength) {
        SC_LOG_WNG("A position key of " + std::to_string(ident->data().size()) +
                   " bytes was refused: keys are at most 255 bytes");
        return false;
    }
    ident_ = std::move(ident);
    return true;
}

void Position::setNumber(uint32_t number) {
    if (number == number_) return;
    number_ = number;
    // The copy keeps the key passed to the listeners unchanged even if one of them calls setIdent.
    // The quantity is already stored, so number() gives them the new value.
    auto ident = ident_;
    listeners_->notifyListeners([&ident](PositionListener& l) { l.updatedPositionNumberWithIdent(ident); });
}

std::optional<uint32_t> Position::maxNumberPerArticle() {
    auto config = aggregates::shopConfig();
    if (!config) return std::nullopt;
    // The flag tells a missing setting, which means no limit, from a stored 0, which limits every
    // line to 0.
    bool present = false;
    int32_t value = config->getInteger(config::kScopeShop, "maxNumberPerArticle", &present);
    if (!present) return std::nullopt;
    // Compared unsigned: a negative setting limits nothing.
    return uint32_t(value);
}

uint32_t Position::clampedNumber(uint32_t number) {
    // Also without (or with a larger) "maxNumberPerArticle".
    auto limit = maxNumberPerArticle();
    // With a limit of 10, 25 becomes 10. A setting of -1 reads as 4294967295 and leaves 25 alone,
    // while 3000000000 still drops to 2147483647 in the next step.
    uint32_t clamped = limit && *limit < number ? *limit : number;
    return std::min(clamped, kMostALineHolds);
}

void Position::unrecognizedSelector(const char* selector) const {
    throw platform::Exception(platform::kInvalidArgumentException,
                              std::string("-[Position ") + selector + "]: unrecognized selector sent to instance");
}

// These bodies need no return because unrecognizedSelector is declared noreturn.
std::shared_ptr<Position> Position::positionWithNumber(uint32_t) const { unrecognizedSelector("positionWithNumber:"); }
std::shared_ptr<AggregatePosition> Position::aggregatePosition() const { unrecognizedSelector("aggregatePosition"); }
ZDRData Position::dataForIdent() const { unrecognizedSelector("dataForIdent"); }
std::shared_ptr<webservice::types_Position> Position::soapPosition() const { unrecognizedSelector("soapPosition"); }

platform::Value Position::valueForKey(std::string_view key) const {
    if (key == "ident") return ident_ ? platform::Value(ident_->identifier()) : platform::Value();
    if (key == "number") return number_;
    if (key == "articleId") {
        auto id = positionArticleId();
        return id ? platform::Value(*id) : platform::Value();
    }
    return platform::Object::valueForKey(key);
}

std::string Position::description() const {
    char head[64];
    std::snprintf(head, sizeof head, "<Position: %p>", static_cast<const void*>(this));
    return std::string(head) + " ident=" + (ident_ ? ident_->identifier() : std::string("(null)")) +
           " number=" + std::to_string(number_);
}

void Position::writeToWriter(ZDRWriter& writer) const {
    // The call is virtual, so a derived kind gets its own byte written. The order must match
    // fromReader, which takes the byte, and the reader constructor, which takes the quantity.
    writer.writeByte(getPolymorphicId());
    writer.writeUInt(number_);
}

void Position::setStoredKey(const ZDRIdentPtr& key) {
    if (!key) return;
    if (auto bytes = std::dynamic_pointer_cast<const ZDRIdentByteArray>(key)) {
        setIdent(bytes);
        return;
    }
    // A key of another type is turned into the bytes of its identifier text. Here too setIdent
    // logs and refuses more than 255 bytes, leaving the earlier ident.
    setIdent(ZDRIdentByteArray::make(ZDRData::copyOf(std::string_view(key->identifier()))));
}
