#pragma once
#include <cstdint>
#include <memory>
#include "model/Position.h"

namespace webservice {
class types_ArticlePosition;
}

// One article with a quantity: a line of the basket, a shopping list, an order or the favourites. Its key is
// the 4 bytes of the article id, most significant first (passed through the id generator, which keeps the
// bytes), so every position of one article has the same key and a list finds an article's line by it.
//
// Record (kind 0): the kind byte, the u32 quantity, the u32 article id. Registered with Position as kind 0
// by registerKind() (registerModelClasses calls it).
class ArticlePosition : public Position {
public:
    static PositionIdent identForArticleId(uint32_t articleId);
    static void registerKind();

    // A new position; its key from the id generator.
    ArticlePosition(uint32_t articleId, uint32_t number);
    // Keeps the key given.
    ArticlePosition(PositionIdent ident, uint32_t articleId, uint32_t number);
    // The kind's reader (the kind byte has been read).
    ArticlePosition(ZDRReader& reader, uint8_t polymorphicId);
    // The position of a message: the server's key, the article id from up to 4 bytes (least significant
    // first, missing bytes 0), the quantity (0 when absent or negative).
    static std::shared_ptr<ArticlePosition> fromSoapArticlePosition(const webservice::types_ArticlePosition& message);

    uint32_t articleId() const { return articleId_; }
    uint8_t getPolymorphicId() const override { return kArticlePositionKind; }
    std::optional<uint32_t> positionArticleId() const override { return articleId_; }
    // A copy with the same key and article and another quantity.
    std::shared_ptr<Position> positionWithNumber(uint32_t number) const override;
    // A new AggregateArticlePosition on this position (which must be held by a shared pointer).
    std::shared_ptr<AggregatePosition> aggregatePosition() const override;
    // The article id as 4 bytes, least significant first.
    ZDRData dataForIdent() const override;
    std::shared_ptr<webservice::types_Position> soapPosition() const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    uint32_t articleId_ = 0;
};
