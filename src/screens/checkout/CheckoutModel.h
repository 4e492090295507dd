#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/KeyValueObserving.h"
#include "foundation/ZDRListeners.h"
#include "platform/Subscription.h"
#include "webservice/CheckoutLoaderModel.h"
#include "webservice/TypesSchema.h"

class CheckoutModelHost;
class AddressesListener;
class RAddress;

// Told when the delivery methods of the model change.
class CheckoutDeliveryMethodsListener {
public:
    virtual ~CheckoutDeliveryMethodsListener() = default;
    virtual void deliveryMethodsDidChange() = 0;
};

// What one checkout collects and receives, shared by the checkout processor, its step screens and the checkout
// request loaders (which read their requests from it and write the replies into it, CheckoutLoaderModel): the
// device description, the order built from the basket, the delivery methods of the delivery information, and
// the account values. The session, the login, the addresses and the remembered selections are the
// application's, reached through the CheckoutModelHost. Form rows read and write it by key path.
//
// The generic model; CustomCheckoutModel adds the fields of the customer's step screens. The checkout processor
// makes one and keeps it for the life of the process, so clear() forgets a checkout's values when the
// checkout ends or the user logs out. Main thread only.
class CheckoutModel : public platform::KeyValueObservable, public webservice::CheckoutLoaderModel {
public:
    using SoapData = webservice::SoapData;

    // Without a host: one over no services (nobody logged in, an empty basket) until setHost hands the real one.
    CheckoutModel();
    explicit CheckoutModel(std::shared_ptr<CheckoutModelHost> host);

    // The application's side of the checkout. A new host takes the old one's place for every later call, and
    // its logout and address news from now on (the old one's end here).
    const std::shared_ptr<CheckoutModelHost>& host() const { return host_; }
    void setHost(std::shared_ptr<CheckoutModelHost> host);

    // ---- Derived from the application
    bool loggedIn() const;
    uint32_t shopId() const;
    std::optional<SoapData> selectedInvoiceAddressId() const;
    void setSelectedInvoiceAddressId(std::optional<SoapData> id);
    void setSelectedDeliveryAddressId(std::optional<SoapData> id);
    void setSelectedDeliveryMethodId(std::optional<SoapData> id);
    std::optional<SoapData> selectedPaymentMethodId() const;
    void setSelectedPaymentMethodId(std::optional<SoapData> id);

    // ---- Own values
    const std::optional<std::string>& orderName() const { return orderName_; }
    void setOrderName(std::optional<std::string> name) { orderName_ = std::move(name); }
    void setOrder(std::shared_ptr<webservice::types_Order> order) { order_ = std::move(order); }
    const std::vector<std::shared_ptr<webservice::types_DeliveryMethod>>& deliveryMethods() const { return deliveryMethods_; }
    // Tells the listeners when the list is another one than the one held.
    void setDeliveryMethods(const std::vector<std::shared_ptr<webservice::types_DeliveryMethod>>& methods) override;
    // The listener (held weakly) hears of every change until the handle ends.
    [[nodiscard]] platform::Subscription addDeliveryMethodsListener(const std::shared_ptr<CheckoutDeliveryMethodsListener>& listener);
    const std::vector<std::shared_ptr<webservice::types_OrderComment>>& storedOrderCommentTemplates() const {
        return orderCommentTemplates_;
    }
    // The comment fields the remark step offers.
    virtual std::vector<std::shared_ptr<webservice::types_OrderComment>> orderCommentTemplates() const {
        return orderCommentTemplates_;
    }

    // ---- Addresses
    // The stored addresses: the shop's (with the changes made on this device over them), then those made on
    // this device that the shop's last list did not name, in the order they were stored.
    std::vector<std::shared_ptr<RAddress>> addresses() const;
    // Stores an added or changed address under its id. The shop's services learn of addresses only with an
    // order, so the shop's lists (updateAddresses) keep it over theirs until an order carried it or, for one
    // made here, until the shop's list names its id. Across runs too: the store and the host's marks hold it.
    void storeAddress(const std::shared_ptr<RAddress>& address);
    // Deletes the address from the store, with what marked it as this device's.
    void deleteAddress(const std::shared_ptr<RAddress>& address);
    // True when the address with that id was added or changed on this device and not yet sent with an order.
    bool isLocalAddress(const SoapData& id) const;
    // The listener (held weakly) is told addressesDidChange once after every change of `addresses()` until the
    // handle ends.
    [[nodiscard]] platform::Subscription addAddressesListener(const std::shared_ptr<AddressesListener>& listener);
    // Salutations and country codes the address form offers (no reply of the checkout fills them).
    const std::vector<std::string>& genders() const { return genders_; }
    const std::vector<std::string>& countryCodes() const { return countryCodes_; }
    void setAddressValues(std::vector<std::string> genders, std::vector<std::string> countryCodes) {
        genders_ = std::move(genders);
        countryCodes_ = std::move(countryCodes);
    }

    // ---- The shop's address values and the user's account
    // The salutations, country codes and comment fields the shop offers replace the held ones; its payment
    // methods go on to updatePaymentMethods.
    void updateAddressValues(const webservice::types_AddressValues& values);
    // The account's invoice address (when it has one) and delivery addresses replace the stored addresses; its
    // payment methods, orders and shopping lists go on to the updates below; its customer number, rebate points,
    // text and default warehouse are taken where the account gives them (a missing one leaves the held value).
    void updateAccount(const webservice::types_Account& account);
    // Each converts the entries (skipping missing ones) and hands them to the user's lists. An empty list
    // changes nothing: a reply that brings none does not say that the user has none.
    void updateShoppingLists(const std::vector<std::shared_ptr<webservice::types_Shoppinglist>>& lists);
    void updateOrders(const std::vector<std::shared_ptr<webservice::types_Order>>& orders);
    void updatePaymentMethods(const std::vector<std::shared_ptr<webservice::types_PaymentMethod>>& methods);
    // The account's values; none (0 points) until an account came, and again after a logout.
    const std::optional<int64_t>& customerNumber() const { return customerNumber_; }
    int64_t rebatePoints() const { return rebatePoints_; }
    void setRebatePoints(int64_t points) { rebatePoints_ = points; }
    const std::optional<std::string>& userText() const { return userText_; }

    // ---- A checkout's start and end
    // Forgets the order.
    void reset() { order_.reset(); }
    // The basket as it is now becomes the order.
    void initializeOrder();
    // Forgets everything one checkout collected (not the remembered selections, which outlive it).
    virtual void clear();

    // ---- CheckoutLoaderModel
    std::shared_ptr<webservice::types_Device> device() const override { return device_; }
    std::shared_ptr<webservice::types_Order> order() const override { return order_; }
    std::optional<SoapData> sessionId() const override;
    std::optional<SoapData> checkoutId() const override { return checkoutId_; }
    std::optional<SoapData> selectedDeliveryAddressId() const override;
    std::optional<SoapData> selectedDeliveryMethodId() const override;
    // The chosen delivery address when this device added or changed it: sent whole with the order.
    std::shared_ptr<webservice::types_Address> deliveryAddress() const override;
    // The chosen delivery address's id when the shop knows it (never the id of an address added here).
    std::optional<SoapData> deliveryAddressId() const override;
    std::optional<platform::Date> deliveryDate() const override { return std::nullopt; }
    std::vector<std::shared_ptr<webservice::types_OrderComment>> orderComments() const override { return {}; }
    bool partDeliverySelected() const override { return false; }
    std::optional<std::string> voucher() const override { return std::nullopt; }
    // The id of the summary's reply, unless an order of this basket with an unknown outcome is pending: then
    // its id stays, so that sending again asks the shop about that order instead of placing another.
    void setCheckoutId(std::optional<SoapData> checkoutId) override;
    std::optional<SoapData> summaryCheckoutId() const override { return unconfirmedCheckoutId(); }
    void updateAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& addresses) override;
    void setSummary(std::shared_ptr<webservice::types_Summary>) override {}
    void updateWithSoapFullfillments(
        const std::vector<std::shared_ptr<webservice::CheckoutService_FullfillmentEntry>>&) override {}
    void setAcceptanceMessage(std::optional<std::string>) override {}
    // With an order: its name is kept, it is stored among the orders and the basket is emptied; the delivery
    // address it was sent with is now the shop's and joins the stored ones. Its pending mark goes once the store
    // holds both the order and the emptied basket, never before (a refused write keeps it). Without one nothing
    // changes: an order the shop did not confirm leaves the basket as it is.
    void finalizeWithSoapOrder(std::shared_ptr<webservice::types_Order> order) override;

    // ---- An order whose answer may be lost
    // A placeOrder is about to leave: until its outcome is known the checkout id is kept with the basket it
    // was made of (across runs), and a checkout of the same basket by the same user goes on under that id.
    // False when that record could not be kept: the order must not leave then, or a crash or lost answer
    // could make a second one.
    // `total`: the amount of the summary it is sent from; an order sent again under the same id keeps the
    // total it was first sent with.
    [[nodiscard]] bool orderIsBeingSent(std::optional<int64_t> total = std::nullopt);
    // The shop answered about the order with a refusal (a fault): nothing is pending under its checkout id.
    void orderWasRefused();
    // The send did not reach the shop (no connection, the request refused before the service read it). Nothing
    // is pending when this was the order's first send; when it asked again about an earlier send whose outcome
    // is unknown, that send still is: only the shop's answer about it clears its record.
    void orderDidNotReachTheShop();
    // The checkout id of an order of the basket as it is now (the model's order) that was sent by this user and
    // whose outcome is unknown; none when there is no such order.
    std::optional<SoapData> unconfirmedCheckoutId() const;
    bool orderMayHaveBeenPlaced() const { return unconfirmedCheckoutId().has_value(); }
    // The total that order was first sent with, when it may have been placed and the total is known.
    std::optional<int64_t> unconfirmedOrderTotal() const;
    // The checkout id of an order this user sent of another basket than the one now being checked out, whose
    // outcome is unknown: the shop is asked about it before this checkout goes on. None when there is none.
    std::optional<SoapData> earlierUnconfirmedCheckoutId() const;
    // The shop answered about that earlier order (under `checkoutId`): it holds `order`, which joins the user's
    // orders (the basket, changed since, stays as it is), or it refused it (none). Either way it is not pending.
    void earlierOrderAnswered(const SoapData& checkoutId, const std::shared_ptr<webservice::types_Order>& order);
    // What tells one basket from another for this purpose: the positions with their quantities, in order.
    static std::string basketKey(const webservice::types_Order& order);

    // Asked first when the user logs out: true keeps the order and its checkout id (an order being sent is
    // built from them when its request runs, and its answer is stored against them); the account's values and
    // the marks of the addresses of this device are forgotten either way (the application removes the user's
    // addresses).
    void setLogoutHandler(std::function<bool()> keepCheckout) { keepCheckoutOnLogout_ = std::move(keepCheckout); }

    // ---- Key-value access of the form rows
    platform::Value valueForKey(std::string_view key) const override;
    void setValueForKeyPath(const platform::Value& value, std::string_view keyPath) override;

private:
    void subscribe();
    void addressesDidChange();
    // Forgets the values of the user's account.
    void forgetAccount();
    // Runs `change` of the stored addresses; the listeners hear of it once.
    void changeStoredAddresses(const std::function<void()>& change);
    // The address of this device chosen for delivery, or none.
    std::shared_ptr<RAddress> localDeliveryAddress() const;
    // The shop's list over the stored addresses (see updateAddresses).
    void mergeShopAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& addresses);


    std::shared_ptr<CheckoutModelHost> host_;
    std::shared_ptr<webservice::types_Device> device_;
    std::optional<SoapData> checkoutId_;
    std::optional<std::string> orderName_;
    std::shared_ptr<webservice::types_Order> order_;
    std::vector<std::shared_ptr<webservice::types_OrderComment>> orderCommentTemplates_;
    std::vector<std::shared_ptr<webservice::types_DeliveryMethod>> deliveryMethods_;
    ZDRListeners<CheckoutDeliveryMethodsListener> deliveryMethodsListeners_;
    // A shop's list that came while the stored addresses were being read: merged once they are.
    std::optional<std::vector<std::shared_ptr<webservice::types_Address>>> shopAddressesAwaitingStore_;
    std::vector<std::string> genders_, countryCodes_;
    std::optional<int64_t> customerNumber_;
    int64_t rebatePoints_ = 0;
    std::optional<std::string> userText_;
    ZDRListeners<AddressesListener> addressesListeners_;
    platform::Subscription logout_, storedAddresses_;
    uint64_t storedAddressesNotices_ = 0;  // the host's news of reloads so far
    bool sendingAgain_ = false;  // the order being sent was sent before under its checkout id, outcome unknown
    // The user the order last sent went under: its record is that user's, whoever is logged in when the shop's
    // answer comes (kept past the end of the checkout, which a logout brings).
    std::string sender_;
    std::function<bool()> keepCheckoutOnLogout_;
};
