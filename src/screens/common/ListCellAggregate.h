#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include "model/Receivers.h"

class AggregateObject;
class Position;

// What the list cells and the basket button read of the element they show, whether it is an article or an
// article position: the two aggregates answer the same questions under different classes. Any other element
// answers none, 0 or "not locked". Main thread only (the getters start loads of slots not yet loaded).
namespace listcell {

RecordPtr<RArticle> article(AggregateObject& aggregate);
RecordPtr<RPrice> price(AggregateObject& aggregate);
RecordPtr<RStock> stock(AggregateObject& aggregate);
RecordPtr<RImage> icon(AggregateObject& aggregate);
// The article id of an article or an article position; 0 for anything else.
uint32_t articleId(const AggregateObject& aggregate);
// The article's quantity step (1 before the article is there); 1 for anything else.
uint32_t quantityStep(const AggregateObject& aggregate);
// The position the element stands for; none for an article.
std::shared_ptr<Position> position(const AggregateObject& aggregate);
// The article aggregate's or the position's own quantity in the basket (the aggregate's rule); 0 otherwise.
uint32_t quantityInBasket(const AggregateObject& aggregate);
// The stock record marks the article as not orderable; false without a stock record.
bool stockIsLocked(AggregateObject& aggregate);
// Sets the amount the quantity picker starts from.
void setAmount(AggregateObject& aggregate, int32_t amount);

}  // namespace listcell
