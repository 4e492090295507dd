#pragma once
#include <cstdint>
#include <functional>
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

// The article of an element whose article load failed (a sync took the article out of the catalogue while a
// list, the favourites or an order still holds its line). The aggregate asks for a record once and tells only
// the listeners it has at that moment, so the failure is remembered here, for as long as the element lives,
// for a row made later for the same element (the generic tables make a new row each time one scrolls in).
// articleIsGone answers true only while the element still has no article record.
void noteArticleGone(AggregateObject& aggregate);
bool articleIsGone(AggregateObject& aggregate);
// For a line (a position) whose row binds before its article came: the aggregate asked for the article when it
// was made and may have heard of the failure before any row listened, so the store is asked once more, once per
// line; when the article is not there the line is noted as gone and whenGone runs on the main thread. Nothing
// for an element that is not a position (a catalogue row's article comes from the catalogue itself), for one
// already asked about or noted, and nothing without the aggregates' loads.
void askWhetherArticleIsGone(AggregateObject& aggregate, std::function<void()> whenGone);

}  // namespace listcell
