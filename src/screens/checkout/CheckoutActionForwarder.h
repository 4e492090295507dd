#pragma once
#include <memory>
#include <string>
#include "platform/Object.h"
#include "screens/checkout/CheckoutActionTarget.h"

// An action row's target that hands the row's action on to its form screen, held weakly: a row record that
// names the screen itself would let the screen's own cells keep it alive. A screen makes one and keeps it.
// Main thread only.
class CheckoutActionForwarder : public platform::Object, public CheckoutActionTarget {
public:
    explicit CheckoutActionForwarder(std::weak_ptr<CheckoutActionTarget> target) : target_(std::move(target)) {}
    void performAction(const std::string& name, CheckoutTemplateTableViewCell& cell) override {
        if (auto target = target_.lock()) target->performAction(name, cell);
    }

private:
    std::weak_ptr<CheckoutActionTarget> target_;
};
