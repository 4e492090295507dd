/*
 * Passes the loader's questions on to the checkout model and brings the shop's answer back to it.
 * The model is locked anew for each call; once it is gone, the reads give nothing and the answer
 * is not passed on. Both outcomes end in earlierOrderAnswered(), where a null order stands for the
 * refusal.
 */
#include "screens/checkout/CheckoutEarlierOrderQuery.h"
#include "platform/ThreadChecker.h"
#include "screens/checkout/CheckoutModel.h"

CheckoutEarlierOrderQuery::CheckoutEarlierOrderQuery(std::weak_ptr<CheckoutModel> model, SoapData checkoutId)
    : model_(std::move(model)), checkoutId_(std::move(checkoutId)) {}

std::shared_ptr<webservice::types_Device> CheckoutEarlierOrderQuery::device() const {
    auto model = model_.lock();
    return model ? model->device() : nullptr;
}

std::shared_ptr<webservice::types_Order> CheckoutEarlierOrderQuery::order() const {
    auto model = model_.lock();
    return model ? model->order() : nullptr;
}

std::optional<webservice::SoapData> CheckoutEarlierOrderQuery::sessionId() const {
    auto model = model_.lock();
    return model ? model->sessionId() : std::nullopt;
}

void CheckoutEarlierOrderQuery::shopRefusedIt() {
    SC_ASSERT_MAIN_THREAD();
    if (auto model = model_.lock()) model->earlierOrderAnswered(checkoutId_, nullptr);
}

void CheckoutEarlierOrderQuery::finalizeWithSoapOrder(std::shared_ptr<webservice::types_Order> order) {
    SC_ASSERT_MAIN_THREAD();
    // A missing order must not be passed on, since the model would receive the same call as for a
    // refusal.
    if (!order) return;
    // Kept before the model is looked up, so heldOrder() has the answer even when the model is
    // gone.
    heldOrder_ = order;
    if (auto model = model_.lock()) model->earlierOrderAnswered(checkoutId_, order);
}
