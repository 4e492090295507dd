#include "screens/common/ListCellAggregate.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/RStock.h"

namespace listcell {

namespace {
AggregateArticle* asArticle(AggregateObject& a) { return dynamic_cast<AggregateArticle*>(&a); }
AggregateArticlePosition* asPosition(AggregateObject& a) { return dynamic_cast<AggregateArticlePosition*>(&a); }
const AggregateArticle* asArticle(const AggregateObject& a) { return dynamic_cast<const AggregateArticle*>(&a); }
const AggregatePosition* asPosition(const AggregateObject& a) { return dynamic_cast<const AggregatePosition*>(&a); }
}  // namespace

RecordPtr<RArticle> article(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->article();
    if (auto* p = asPosition(aggregate)) return p->article();
    return nullptr;
}

RecordPtr<RPrice> price(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->price();
    if (auto* p = asPosition(aggregate)) return p->price();
    return nullptr;
}

RecordPtr<RStock> stock(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->stock();
    if (auto* p = asPosition(aggregate)) return p->stock();
    return nullptr;
}

RecordPtr<RImage> icon(AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->icon();
    if (auto* p = asPosition(aggregate)) return p->icon();
    return nullptr;
}

uint32_t articleId(const AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->articleId();
    if (auto* p = dynamic_cast<const AggregateArticlePosition*>(&aggregate)) return p->articleId();
    return 0;
}

uint32_t quantityStep(const AggregateObject& aggregate) {
    int64_t step = 1;
    if (auto* a = asArticle(aggregate)) step = a->quantityStep();
    else if (auto* p = asPosition(aggregate)) step = p->quantityStep();
    return step > 0 ? uint32_t(step) : 1;
}

std::shared_ptr<Position> position(const AggregateObject& aggregate) {
    auto* p = asPosition(aggregate);
    return p ? p->position() : nullptr;
}

uint32_t quantityInBasket(const AggregateObject& aggregate) {
    if (auto* a = asArticle(aggregate)) return a->quantityInBasket();
    if (auto* p = dynamic_cast<const AggregateArticlePosition*>(&aggregate)) return p->quantityInBasket();
    return 0;
}

bool stockIsLocked(AggregateObject& aggregate) {
    auto record = stock(aggregate);
    return record && record->isLocked();
}

void setAmount(AggregateObject& aggregate, int32_t amount) {
    if (auto* a = asArticle(aggregate)) a->setAmount(amount);
    else if (auto* p = dynamic_cast<AggregatePosition*>(&aggregate)) p->setAmount(amount);
}

}  // namespace listcell
