#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "model/Receivers.h"
#include "model/RStock.h"

class AggregateArticle;
class AggregatePosition;

// What the quantity picker counts for: an article (a catalogue list, the article detail, the scanner) or a
// basket or list position. Its name for the title bar, its stock record, its quantity rules (step, maximum per
// order, none when the object has no such limit) and the amount the picker starts from and saves. The two
// adapters below answer it from the model's aggregates. Main thread only.
class ZDRSinglePickerDatasourceObject {
public:
    virtual ~ZDRSinglePickerDatasourceObject() = default;
    virtual std::string name() = 0;
    virtual RecordPtr<RStock> stock() = 0;
    virtual int32_t quantityStep() = 0;
    virtual int32_t maxQuantity() = 0;
    virtual std::optional<int32_t> maximumPerOrder() = 0;
    virtual int32_t amount() = 0;
    virtual void setAmount(int32_t amount) = 0;
};

// An article aggregate (ZDRPickerArticleObject) or a position aggregate (ZDRPickerPositionObject, a basket or list
// line) as the picker's object; each answer is the aggregate's own.
template <class Aggregate>
class ZDRPickerAggregateObject : public ZDRSinglePickerDatasourceObject {
public:
    explicit ZDRPickerAggregateObject(std::shared_ptr<Aggregate> aggregate) : aggregate_(std::move(aggregate)) {}
    const std::shared_ptr<Aggregate>& aggregate() const { return aggregate_; }
    std::string name() override;
    RecordPtr<RStock> stock() override;
    int32_t quantityStep() override;
    int32_t maxQuantity() override;
    std::optional<int32_t> maximumPerOrder() override;
    int32_t amount() override;
    void setAmount(int32_t amount) override;

private:
    std::shared_ptr<Aggregate> aggregate_;
};

extern template class ZDRPickerAggregateObject<AggregateArticle>;
extern template class ZDRPickerAggregateObject<AggregatePosition>;
using ZDRPickerArticleObject = ZDRPickerAggregateObject<AggregateArticle>;
using ZDRPickerPositionObject = ZDRPickerAggregateObject<AggregatePosition>;
