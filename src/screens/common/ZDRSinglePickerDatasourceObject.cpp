/*
 * Answers the picker's questions by passing each to the wrapped article or position aggregate,
 * with a fixed fallback when the pointer is null.
 */
#include "screens/common/ZDRSinglePickerDatasourceObject.h"
#include <type_traits>
#include "model/AggregateArticle.h"
#include "model/AggregatePosition.h"

template <class Aggregate>
std::string ZDRPickerAggregateObject<Aggregate>::name() {
    if (!aggregate_) return {};
    // A position's name is optional, so none becomes an empty string. The choice is made at
    // compile time because value_or would not compile on the article's plain string.
    if constexpr (std::is_same_v<Aggregate, AggregatePosition>) return aggregate_->name().value_or("");
    else return aggregate_->name();
}

template <class Aggregate>
RecordPtr<RStock> ZDRPickerAggregateObject<Aggregate>::stock() {
    return aggregate_ ? aggregate_->stock() : nullptr;
}

template <class Aggregate>
int32_t ZDRPickerAggregateObject<Aggregate>::quantityStep() {
    return aggregate_ ? int32_t(aggregate_->quantityStep()) : 1;
}

template <class Aggregate>
int32_t ZDRPickerAggregateObject<Aggregate>::maxQuantity() {
    return aggregate_ ? aggregate_->maxQuantity() : 0;
}

template <class Aggregate>
std::optional<int32_t> ZDRPickerAggregateObject<Aggregate>::maximumPerOrder() {
    return aggregate_ ? std::optional<int32_t>(int32_t(aggregate_->maximumPerOrder())) : std::nullopt;
}

template <class Aggregate>
int32_t ZDRPickerAggregateObject<Aggregate>::amount() {
    return aggregate_ ? aggregate_->amount() : 0;
}

template <class Aggregate>
void ZDRPickerAggregateObject<Aggregate>::setAmount(int32_t amount) {
    if (aggregate_) aggregate_->setAmount(amount);
}

// The header declares these two instantiations extern and the bodies are only here, so another
// aggregate type needs its own line or linking fails.
template class ZDRPickerAggregateObject<AggregateArticle>;
template class ZDRPickerAggregateObject<AggregatePosition>;
