#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include "model/AggregateArticle.h"
#include "model/AggregatePosition.h"

std::string ZDRPickerArticleObject::name() { return article_ ? article_->name() : std::string(); }
RecordPtr<RStock> ZDRPickerArticleObject::stock() { return article_ ? article_->stock() : nullptr; }
int32_t ZDRPickerArticleObject::quantityStep() { return article_ ? int32_t(article_->quantityStep()) : 1; }
int32_t ZDRPickerArticleObject::maxQuantity() { return article_ ? article_->maxQuantity() : 0; }
std::optional<int32_t> ZDRPickerArticleObject::maximumPerOrder() {
    return article_ ? std::optional<int32_t>(int32_t(article_->maximumPerOrder())) : std::nullopt;
}
int32_t ZDRPickerArticleObject::amount() { return article_ ? article_->amount() : 0; }
void ZDRPickerArticleObject::setAmount(int32_t amount) {
    if (article_) article_->setAmount(amount);
}

std::string ZDRPickerPositionObject::name() { return position_ ? position_->name().value_or("") : std::string(); }
RecordPtr<RStock> ZDRPickerPositionObject::stock() { return position_ ? position_->stock() : nullptr; }
int32_t ZDRPickerPositionObject::quantityStep() { return position_ ? position_->quantityStep() : 1; }
int32_t ZDRPickerPositionObject::maxQuantity() { return position_ ? position_->maxQuantity() : 0; }
std::optional<int32_t> ZDRPickerPositionObject::maximumPerOrder() {
    return position_ ? std::optional<int32_t>(int32_t(position_->maximumPerOrder())) : std::nullopt;
}
int32_t ZDRPickerPositionObject::amount() { return position_ ? position_->amount() : 0; }
void ZDRPickerPositionObject::setAmount(int32_t amount) {
    if (position_) position_->setAmount(amount);
}
