#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRListeners.h"
#include "model/ModelRecord.h"
#include "platform/Object.h"

class AggregatePosition;
class ZDRReader;
class ZDRWriter;
namespace webservice {
class types_Position;
}

// The small base of objects kept in sorted collections: a 32-bit id (0 unless given) and an ordering by name
// when both objects have one, else by id.
class ZDRObject {
public:
    ZDRObject() = default;
    explicit ZDRObject(uint32_t id) : id_(id) {}
    virtual ~ZDRObject() = default;

    uint32_t Id() const { return id_; }
    // The name the ordering uses; none for objects without one.
    virtual std::optional<std::string> comparableName() const { return std::nullopt; }
    // Negative, 0 or positive: the names as strings when both have one, else the ids as numbers.
    int compare(const ZDRObject& other) const;
    // The opposite order.
    int compareReverse(const ZDRObject& other) const { return other.compare(*this); }

private:
    uint32_t id_ = 0;
};

using PositionIdent = std::shared_ptr<const ZDRIdentByteArray>;

// Told when a position's quantity changes.
class PositionListener {
public:
    virtual ~PositionListener() = default;
    virtual void updatedPositionNumberWithIdent(const PositionIdent& ident) = 0;
};

// One line of a basket, an order or a list: a key (its ident, unique within one list and the key of a stored
// basket line) and a quantity (its number). The base of the kinds of positions: the article position (kind
// 0: one article) and the list position (kind 1: a part list), each a class of its own that registers how
// its records are read (registerKind).
//
// Record: the kind byte, the u32 quantity, then the kind's own fields. The ident is not part of it: a list
// writes it in front of each position, a stored basket line uses it as its key. An ident cannot be longer
// than 255 bytes (its length is one byte wherever it is written): such an ident is refused where it would
// enter (setIdent answers false, a list leaves the position out) and a record holding one is not written
// (ZDRWriterException), never cut.
//
// A position is used on one thread at a time (the main thread, or the engine's store thread that reads it).
//
// Key-value reading: "ident" (the key's identifier), "number", and "articleId" for a kind that stands for one
// article.
class Position : public ZDRObject, public ModelRecord, public platform::Object {
public:
    static constexpr uint8_t kArticlePositionKind = 0;
    static constexpr uint8_t kListPositionKind = 1;
    static constexpr uint8_t kAbstractKind = 255;
    static constexpr size_t kMaxIdentLength = 255;

    // No ident, quantity 0.
    Position();
    // With generate, the ident is the id generator's position id made from the given one (ZDRIdGenerator:
    // a key over the same bytes); without, the given ident is kept. The two-argument form generates exactly when no ident is given.
    Position(PositionIdent ident, uint32_t number, bool generate);
    Position(PositionIdent ident, uint32_t number) : Position(ident, number, !ident) {}
    // A kind's reader: the quantity (the kind byte has been read).
    Position(ZDRReader& reader, uint8_t polymorphicId);
    ~Position() override;
    Position(const Position&) = delete;
    Position& operator=(const Position&) = delete;

    // Reads one position record: the kind byte chooses the registered kind. None for a kind nobody
    // registered (its fields cannot be skipped, so what follows in the reader is lost as well).
    static std::shared_ptr<Position> fromReader(ZDRReader& reader);

    // How the records of a kind are read, and how a SOAP position becomes one (none when the message is not
    // of that kind). The kinds' classes register themselves once (registerModelClasses); registering a kind
    // again replaces it.
    using KindReader = std::function<std::shared_ptr<Position>(ZDRReader& reader, uint8_t polymorphicId)>;
    using SoapReader = std::function<std::shared_ptr<Position>(const webservice::types_Position& soapPosition)>;
    static void registerKind(uint8_t polymorphicId, KindReader reader, SoapReader fromSoap = {});
    static void unregisterKind(uint8_t polymorphicId);

    // The position that a SOAP position stands for, through the registered kinds (an article position for a
    // types_ArticlePosition); none for any other message.
    static std::shared_ptr<Position> positionFromSoapPosition(const webservice::types_Position& soapPosition);


    // The kind byte written first: 0 article, 1 list; 255 for the base.
    virtual uint8_t getPolymorphicId() const { return kAbstractKind; }

    const PositionIdent& ident() const { return ident_; }
    // False (and nothing changes) for an ident longer than 255 bytes.
    bool setIdent(PositionIdent ident);
    bool hasStorableIdent() const { return !ident_ || ident_->data().size() <= kMaxIdentLength; }
    uint32_t number() const { return number_; }
    // A different quantity is kept and the position listeners hear updatedPositionNumberWithIdent.
    void setNumber(uint32_t number);
    // The quantity limited by the shop's "maxNumberPerArticle", without telling anybody.
    void clampNumber() { number_ = clampedNumber(number_); }
    // The most a line holds: an order message carries a quantity of at most 2,147,483,647, so a line never
    // holds more than it can send, and the basket, its bill and the order agree.
    static constexpr uint32_t kMostALineHolds = 2147483647u;
    // The smaller of the number and the shop setting "maxNumberPerArticle" (shop scope) when it is set, and
    // never above kMostALineHolds.
    static uint32_t clampedNumber(uint32_t number);
    static std::optional<uint32_t> maxNumberPerArticle();

    [[nodiscard]] platform::Subscription addPositionListener(const std::shared_ptr<PositionListener>& listener) { return listeners_->addListener(listener); }

    // The article that a kind stands for when it stands for exactly one (article positions); none otherwise.
    virtual std::optional<uint32_t> positionArticleId() const { return std::nullopt; }

    // Answered by the kinds; the base raises platform::Exception (NSInvalidArgumentException, unrecognised
    // selector). A new position of the same kind and ident with another quantity; the aggregate that shows
    // it; the bytes that identify its content; its SOAP form (none for kinds that have none).
    virtual std::shared_ptr<Position> positionWithNumber(uint32_t number) const;
    virtual std::shared_ptr<AggregatePosition> aggregatePosition() const;
    virtual ZDRData dataForIdent() const;
    virtual std::shared_ptr<webservice::types_Position> soapPosition() const;

    // "<Position: 0x...> ident=<identifier> number=<n>".
    virtual std::string description() const;
    platform::Value valueForKey(std::string_view key) const override;

    // The kind byte and the quantity; the kinds append their fields.
    void writeToWriter(ZDRWriter& writer) const override;
    // A stored basket line gets its key back as its ident.
    void setStoredKey(const ZDRIdentPtr& key) override;

protected:
    [[noreturn]] void unrecognizedSelector(const char* selector) const;

private:
    PositionIdent ident_;
    uint32_t number_ = 0;
    std::unique_ptr<ZDRListeners<PositionListener>> listeners_;
};

using PositionPtr = std::shared_ptr<Position>;
