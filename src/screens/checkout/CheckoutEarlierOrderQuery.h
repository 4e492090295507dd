#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "webservice/CheckoutLoaderModel.h"

class CheckoutModel;

// Asks the shop about an earlier order whose answer was lost, before a checkout of a changed basket goes on.
// The question is a placeOrder under the earlier order's checkout id: a shop that holds that order answers
// with it, and one that does not refuses it, because the basket sent (the one now in the basket, changed since)
// is not the one that checkout was priced for. The request carries no delivery address, date, remark or
// voucher, so that nothing but the checkout decides the answer.
//
// It is the loader's model for that one request, reading the rest from the checkout model (held weakly). The
// answer goes to the checkout model: a held order joins the user's orders and the basket stays as it is; a
// refusal only clears the pending record. The caller keeps it while the request runs. Main thread only.
class CheckoutEarlierOrderQuery : public webservice::CheckoutLoaderModel {
public:
    using SoapData = webservice::SoapData;

    CheckoutEarlierOrderQuery(std::weak_ptr<CheckoutModel> model, SoapData checkoutId);

    const SoapData& earlierCheckoutId() const { return checkoutId_; }
    // The order the shop answered with; none until it did.
    const std::shared_ptr<webservice::types_Order>& heldOrder() const { return heldOrder_; }
    // The shop refused the order: it does not hold it, and it is no longer pending.
    void shopRefusedIt();

    // ---- CheckoutLoaderModel
    std::shared_ptr<webservice::types_Device> device() const override;
    std::shared_ptr<webservice::types_Order> order() const override;
    std::optional<SoapData> sessionId() const override;
    std::optional<SoapData> checkoutId() const override { return checkoutId_; }
    std::optional<SoapData> selectedDeliveryAddressId() const override { return std::nullopt; }
    std::optional<SoapData> selectedDeliveryMethodId() const override { return std::nullopt; }
    std::optional<SoapData> deliveryAddressId() const override { return std::nullopt; }
    std::shared_ptr<webservice::types_Address> deliveryAddress() const override { return nullptr; }
    std::optional<platform::Date> deliveryDate() const override { return std::nullopt; }
    std::vector<std::shared_ptr<webservice::types_OrderComment>> orderComments() const override { return {}; }
    bool partDeliverySelected() const override { return false; }
    std::optional<std::string> voucher() const override { return std::nullopt; }
    // A placeOrder answer writes only the order; the rest belongs to other requests.
    void setCheckoutId(std::optional<SoapData>) override {}
    void updateAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>&) override {}
    void setDeliveryMethods(const std::vector<std::shared_ptr<webservice::types_DeliveryMethod>>&) override {}
    void setSummary(std::shared_ptr<webservice::types_Summary>) override {}
    void updateWithSoapFullfillments(
        const std::vector<std::shared_ptr<webservice::CheckoutService_FullfillmentEntry>>&) override {}
    void setAcceptanceMessage(std::optional<std::string>) override {}
    // The shop holds the earlier order: it is stored among the user's orders; the basket is not emptied.
    void finalizeWithSoapOrder(std::shared_ptr<webservice::types_Order> order) override;

private:
    std::weak_ptr<CheckoutModel> model_;
    SoapData checkoutId_;
    std::shared_ptr<webservice::types_Order> heldOrder_;
};
