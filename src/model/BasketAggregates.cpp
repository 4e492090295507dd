// The basket's operations with aggregates: adding from a position aggregate within the order limit and step,
// and the quantity an aggregate counts. They stand on the aggregates, which enter the build with the record
// classes (src/model/CMakeLists.txt).
#include "model/AggregateArticle.h"
#include "model/AggregatePosition.h"
#include "model/Basket.h"
#include "model/BasketQuantityText.h"

BasketAddition Basket::increasePositionQuantityWithAggregatePosition(AggregatePosition& aggregate) {
    const PositionPtr& position = aggregate.position();
    uint64_t current = quantityForAggregateObject(aggregate);
    BasketAddition addition;
    addition.asked = position->number();
    uint32_t perOrder = aggregate.maximumPerOrder();
    uint64_t limit = perOrder == 255 ? uint64_t(INT32_MAX) : perOrder;
    if (auto configured = Position::maxNumberPerArticle(); configured && *configured < limit) limit = *configured;
    if (current + position->number() > limit) {
        // A basket that already holds the limit or more has no room (never a wrapped, huge one); a step of 0
        // or below counts as 1.
        uint64_t room = current >= limit ? 0 : limit - current;
        uint64_t step = aggregate.quantityStep() > 0 ? uint64_t(aggregate.quantityStep()) : 1;
        position->setNumber(uint32_t(room - room % step));
    }
    addition.added = position->number();
    addition.limit = limit;
    increasePositionQuantityWithPosition(position);
    addition.held = quantityForAggregateObject(aggregate);
    return addition;
}

std::optional<std::string> BasketAddition::toldText(const std::optional<std::string>& articleName) const {
    if (!wasCut()) return std::nullopt;
    // What the basket would have held, the most it may hold, and what it holds.
    uint64_t wanted = uint64_t(held) + (asked - added);
    std::string text = quantityAdjustedText("quantity_adjusted_maximum", int64_t(wanted), int64_t(limit), int64_t(held));
    return articleName && !articleName->empty() ? *articleName + ": " + text : text;
}

uint32_t Basket::quantityForAggregateObject(const AggregateObject& aggregate) const {
    if (auto* article = dynamic_cast<const AggregateArticle*>(&aggregate)) return quantityForArticleId(article->articleId());
    if (auto* position = dynamic_cast<const AggregatePosition*>(&aggregate)) return quantityForPosition(*position->position());
    return 0;
}
