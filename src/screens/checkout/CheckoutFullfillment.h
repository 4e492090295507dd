#pragma once
#include <memory>
#include <optional>
#include "platform/Date.h"
#include <string>
#include "platform/Object.h"

class Position;

// One fulfilment entry of a summary reply: a position of the order and the day it is delivered. Made from the
// reply by the checkout model and shown by the fulfilment step. Immutable; main thread only.
class CheckoutFullfillment : public platform::Object {
public:
    CheckoutFullfillment(std::shared_ptr<Position> position, std::optional<platform::Date> date)
        : position_(std::move(position)), date_(date) {}

    const std::shared_ptr<Position>& position() const { return position_; }
    const std::optional<platform::Date>& date() const { return date_; }

private:
    std::shared_ptr<Position> position_;
    std::optional<platform::Date> date_;
};
