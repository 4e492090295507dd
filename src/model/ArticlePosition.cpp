#include "model/ArticlePosition.h"
#include <algorithm>
#include <cstdint>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/AggregateArticlePosition.h"
#include "platform/Exception.h"
#include "webservice/TypesSchema.h"

using webservice::types_ArticlePosition;

PositionIdent ArticlePosition::identForArticleId(uint32_t articleId) {
    uint8_t bytes[4] = {uint8_t(articleId >> 24), uint8_t(articleId >> 16), uint8_t(articleId >> 8), uint8_t(articleId)};
    return ZDRIdentByteArray::make(bytes, 4);
}

void ArticlePosition::registerKind() {
    Position::registerKind(
        kArticlePositionKind,
        [](ZDRReader& reader, uint8_t kind) -> std::shared_ptr<Position> {
            return std::make_shared<ArticlePosition>(reader, kind);
        },
        [](const webservice::types_Position& message) -> std::shared_ptr<Position> {
            auto* article = dynamic_cast<const types_ArticlePosition*>(&message);
            return article ? fromSoapArticlePosition(*article) : nullptr;
        });
}

ArticlePosition::ArticlePosition(uint32_t articleId, uint32_t number)
    : Position(identForArticleId(articleId), number, true), articleId_(articleId) {}

ArticlePosition::ArticlePosition(PositionIdent ident, uint32_t articleId, uint32_t number)
    : Position(std::move(ident), number, false), articleId_(articleId) {}

ArticlePosition::ArticlePosition(ZDRReader& reader, uint8_t polymorphicId)
    : Position(reader, polymorphicId), articleId_(reader.readUInt()) {}

std::shared_ptr<ArticlePosition> ArticlePosition::fromSoapArticlePosition(const types_ArticlePosition& message) {
    uint32_t articleId = 0;
    if (message.articleId()) {
        const auto& bytes = *message.articleId();
        for (size_t i = 0; i < bytes.size() && i < 4; ++i) articleId |= uint32_t(bytes[i]) << (8 * i);
    }
    // The server's key when it can be kept. A line without one, or with one longer than a stored key may be,
    // is keyed by its article as a line made here is: otherwise the order holding it could not be stored (and
    // a key too long would fail the whole answer, after the shop took the order).
    PositionIdent ident;
    if (message.id_() && message.id_()->size() <= kMaxIdentLength)
        ident = ZDRIdentByteArray::make(message.id_()->data(), uint32_t(message.id_()->size()));
    else ident = identForArticleId(articleId);
    int32_t quantity = message.quantity().value_or(0);
    return std::make_shared<ArticlePosition>(std::move(ident), articleId, quantity > 0 ? uint32_t(quantity) : 0);
}

std::shared_ptr<Position> ArticlePosition::positionWithNumber(uint32_t number) const {
    return std::make_shared<ArticlePosition>(ident(), articleId_, number);
}

std::shared_ptr<AggregatePosition> ArticlePosition::aggregatePosition() const {
    // The aggregate works on this very position (a quantity it takes over shows in the list holding it).
    auto self = std::const_pointer_cast<Position>(std::static_pointer_cast<const Position>(weak_from_this().lock()));
    if (!self)
        throw platform::Exception(platform::kInvalidArgumentException,
                                  "An aggregate needs a position held by a shared pointer.");
    return AggregateArticlePosition::make(std::static_pointer_cast<ArticlePosition>(self));
}

ZDRData ArticlePosition::dataForIdent() const {
    uint8_t bytes[4] = {uint8_t(articleId_), uint8_t(articleId_ >> 8), uint8_t(articleId_ >> 16), uint8_t(articleId_ >> 24)};
    return ZDRData::copyOf(bytes, 4);
}

std::shared_ptr<webservice::types_Position> ArticlePosition::soapPosition() const {
    auto message = std::make_shared<types_ArticlePosition>();
    if (ident()) message->setId_(std::vector<uint8_t>(ident()->data().data(), ident()->data().data() + ident()->data().size()));
    ZDRData id = dataForIdent();
    message->setArticleId(std::vector<uint8_t>(id.data(), id.data() + id.size()));
    // The message's quantity is a signed 32-bit number: a larger one is sent as its largest, never wrapped to a
    // negative quantity.
    message->setQuantity(int32_t(std::min<uint32_t>(number(), uint32_t(INT32_MAX))));
    return message;
}

std::string ArticlePosition::description() const {
    return Position::description() + " articleId=" + std::to_string(int32_t(articleId_)) + " ";
}

void ArticlePosition::writeToWriter(ZDRWriter& writer) const {
    Position::writeToWriter(writer);
    writer.writeUInt(articleId_);
}
