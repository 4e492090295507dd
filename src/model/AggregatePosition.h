#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "model/AggregateObject.h"
#include "model/Position.h"

class MutablePositionList;

// The aggregate of one basket or list position: it keeps the position, the amount that the quantity picker
// shows and edits, and the quantity and price that checkout confirmed for it. The base of the article-position
// and list-position aggregates, which join the position's article records and answer the picker's questions
// from them; on its own it answers with neutral values (step 1, no article, price, stock, image or name, a
// maximum of "maxNumberPerArticle" or else 255).
//
// Made by make() (a subclass by its own make, which calls reset() once built). Main thread only: the picker,
// the basket and list screens and checkout use it there.
class AggregatePosition : public AggregateObject {
public:
    static std::shared_ptr<AggregatePosition> make(PositionPtr position);

    const PositionPtr& position() const { return position_; }
    // When the other position's quantity differs, the held position takes it over; true then.
    bool updateWithPosition(const Position& other);
    bool updateWith(const AggregateObject& other) override;
    std::optional<uint32_t> positionNumber() const override;

    int32_t amount() const { return amount_; }
    // Rounded to the nearest multiple of the step (halves up) when the step is 2 or more, then limited by
    // maxQuantity; marks the cart icon for a refresh. An equal amount changes nothing.
    void setAmount(int32_t amount);
    // Lowers the amount to maxQuantity when it is above it.
    void verifyAmountIndex();

    // What the quantity picker reads; the subclasses answer from the article.
    virtual int32_t quantityStep() const { return 1; }
    virtual int32_t maxQuantity() const;
    virtual uint32_t maximumPerOrder() const { return 255; }
    virtual RecordPtr<RArticle> article() { return nullptr; }
    virtual RecordPtr<RPrice> price() { return nullptr; }
    virtual RecordPtr<RStock> stock() { return nullptr; }
    virtual RecordPtr<RImage> image() { return nullptr; }
    virtual RecordPtr<RImage> icon() { return nullptr; }
    virtual std::optional<std::string> name() const { return std::nullopt; }

    // Answered by the subclasses; the base raises platform::Exception (unrecognised selector).
    virtual std::shared_ptr<AggregatePosition> aggregatePosition() const;
    virtual RecordPtr<RImage> iconWithArgs(const ZDRIdentArgs& args);

    // The list that owns the position, read by the subclasses; none unless set.
    std::shared_ptr<MutablePositionList> saveList() const { return saveList_.lock(); }
    void setSaveList(const std::shared_ptr<MutablePositionList>& list) { saveList_ = list; }
    bool needsCartIconRefresh() const { return needsCartIconRefresh_; }
    void setNeedsCartIconRefresh(bool needed) { needsCartIconRefresh_ = needed; }
    // The configured basket button asks for this before it reloads.
    void setNeedsCartIconRefresh() override { needsCartIconRefresh_ = true; }

    const std::optional<uint32_t>& checkoutNumber() const { return checkoutNumber_; }
    void setCheckoutNumber(std::optional<uint32_t> number) { checkoutNumber_ = number; }
    const RecordPtr<RPrice>& checkoutPrice() const { return checkoutPrice_; }
    void setCheckoutPrice(RecordPtr<RPrice> price) { checkoutPrice_ = std::move(price); }

    explicit AggregatePosition(PositionPtr position);  // use make()

private:
    PositionPtr position_;
    int32_t amount_ = 0;
    std::weak_ptr<MutablePositionList> saveList_;
    bool needsCartIconRefresh_ = false;
    std::optional<uint32_t> checkoutNumber_;
    RecordPtr<RPrice> checkoutPrice_;
};
