#include "screens/checkout/CheckoutStepViewController.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"

void CheckoutStepViewController::initWithModel(std::shared_ptr<CustomCheckoutModel> model,
                                               const std::shared_ptr<CheckoutProcessor>& processor) {
    initWithProcessor(processor);
    model_ = std::move(model);
    checkoutProcessor_ = processor;
    didInitWithModel();
}

void CheckoutStepViewController::abortButtonAction() {
    if (auto processor = checkoutProcessor()) processor->abort();
}
