#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Date.h"
#include "webservice/CheckoutServiceMessages.h"
#include "webservice/TypesSchema.h"

namespace webservice {

// What the checkout loaders read from and write into the checkout model of the checkout screens, which
// implements it. The loaders hold the model weakly: a model that is gone during a call is left alone.
// Main thread only.
class CheckoutLoaderModel {
public:
    virtual ~CheckoutLoaderModel() = default;

    // Read when a request is built (so a request repeated after a re-login carries the new session id).
    virtual std::shared_ptr<types_Device> device() const = 0;
    virtual std::shared_ptr<types_Order> order() const = 0;
    virtual std::optional<SoapData> sessionId() const = 0;
    virtual std::optional<SoapData> checkoutId() const = 0;
    // The checkout a getSummary goes on with: the one of an order of this basket whose outcome is unknown, so
    // that the shop recognises a repeat; none for a new checkout.
    virtual std::optional<SoapData> summaryCheckoutId() const { return std::nullopt; }
    virtual std::optional<SoapData> selectedDeliveryAddressId() const = 0;
    virtual std::optional<SoapData> selectedDeliveryMethodId() const = 0;
    // The delivery address as the order sends it: its id when the shop knows the address, and the whole address
    // when the shop does not have it as it is (added or changed on the device).
    virtual std::optional<SoapData> deliveryAddressId() const { return selectedDeliveryAddressId(); }
    virtual std::shared_ptr<types_Address> deliveryAddress() const { return nullptr; }
    virtual std::optional<platform::Date> deliveryDate() const = 0;
    virtual std::vector<std::shared_ptr<types_OrderComment>> orderComments() const = 0;
    virtual bool partDeliverySelected() const = 0;
    virtual std::optional<std::string> voucher() const = 0;

    // Written from the replies.
    virtual void setCheckoutId(std::optional<SoapData> checkoutId) = 0;
    virtual void updateAddresses(const std::vector<std::shared_ptr<types_Address>>& addresses) = 0;
    virtual void setDeliveryMethods(const std::vector<std::shared_ptr<types_DeliveryMethod>>& methods) = 0;
    virtual void setSummary(std::shared_ptr<types_Summary> summary) = 0;
    virtual void updateWithSoapFullfillments(const std::vector<std::shared_ptr<CheckoutService_FullfillmentEntry>>& entries) = 0;
    virtual void setAcceptanceMessage(std::optional<std::string> message) = 0;
    // Stores the placed order and empties the basket.
    virtual void finalizeWithSoapOrder(std::shared_ptr<types_Order> order) = 0;
};

}  // namespace webservice
