#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "platform/Subscription.h"
#include "toolkit/services/ScreenServices.h"
#include "webservice/SoapMessage.h"
#include "webservice/TypesSchema.h"

class Order;
class RAddress;
class RBuilding;
class RConsignment;
class RPaymentMethod;
class ShoppingList;

// What the checkout model, processor and login form need of the application: the login and the session, the
// basket as an order and its emptying, the orders and addresses the replies bring, the selections remembered
// with the local user, the shop's amount format, and the news of a logout. The application's implementation
// (forServices) goes through the services it is made with, their user lists and the request loaders' host.
// Nobody looks a host up: the checkout processor makes its model's from the services the application hands it
// at launch, a login form outside the checkout makes one from its own services, and a test hands in its own.
// Main thread only.
class CheckoutModelHost {
public:
    using SoapData = webservice::SoapData;
    // The selections kept with the local user across runs.
    enum class Selection { InvoiceAddress, DeliveryAddress, DeliveryMethod, PaymentMethod };

    virtual ~CheckoutModelHost() = default;

    virtual bool loggedIn() = 0;
    // The selected shop, 0xFFFFFFFF when none.
    virtual uint32_t shopId() = 0;
    virtual std::optional<SoapData> sessionId() = 0;

    // The basket as the order message sent to the shop (one position per basket position).
    virtual std::shared_ptr<webservice::types_Order> basketOrder() = 0;
    // Takes out of the basket what the order sent carried (all its ordered lines when none is known).
    virtual void emptyBasket(const webservice::types_Order* sent) = 0;
    // Stores the placed order among the user's orders.
    virtual void storeOrder(const webservice::types_Order& order) = 0;
    // Runs `then` once every store write asked before it (the order stored, the basket emptied) has been
    // answered: with true when the store holds all of them, false when one was refused or nothing could be
    // stored. This base stores nothing on disk and answers true at once.
    virtual void whenStoreWritesAnswered(std::function<void(bool stored)> then) { then(true); }
    // Replaces every stored address by these.
    virtual void updateAddresses(const std::vector<std::shared_ptr<RAddress>>& addresses) = 0;
    // The stored addresses (the shop's, as the last delivery information gave them, and those made or changed on
    // this device that the model keeps over them), in their order.
    virtual std::vector<std::shared_ptr<RAddress>> addresses() { return {}; }
    // False while the stored addresses are being read (the end is told through observeAddresses): what the
    // store holds is not known yet, and a list merged over what addresses() answers then would drop it. Asking
    // starts the read when none was made. This base has them at once.
    virtual bool addressesRead() { return true; }
    // Stores one address under its id (replacing one with that id), and deletes one.
    virtual void storeAddress(const std::shared_ptr<RAddress>& address) { (void)address; }
    virtual void deleteAddress(const std::shared_ptr<RAddress>& address) { (void)address; }
    // What tells the stored addresses of this device from the shop's, kept across runs with the user's
    // addresses: the ids of addresses changed here and not sent with an order since (the shop's next list must
    // not undo the change), and the ids of addresses made here (local ids) that the shop holds since an order
    // carried them or its list named them. The application keeps them in the user defaults, this base in
    // memory; setAddressMarks answers whether they are kept (false: the defaults' file could not be written).
    struct AddressMarks {
        std::vector<SoapData> changed;
        std::vector<SoapData> heldByShop;
        bool operator==(const AddressMarks&) const = default;
    };
    virtual AddressMarks addressMarks() { return addressMarks_; }
    virtual bool setAddressMarks(AddressMarks marks) {
        addressMarks_ = std::move(marks);
        return true;
    }
    // Runs `callback` whenever the stored addresses were reloaded, until the handle ends.
    [[nodiscard]] virtual platform::Subscription observeAddresses(std::function<void()> callback) {
        (void)callback;
        return {};
    }

    virtual std::optional<SoapData> selectedId(Selection which) = 0;
    virtual void setSelectedId(Selection which, std::optional<SoapData> id) = 0;

    // Records a login with the user's choice on remembering the password (account type 0, the remote user's
    // default warehouse), and the last typed user name (none clears it).
    virtual void didLogin(const std::string& username, const std::string& password, bool rememberPassword) = 0;
    virtual void setLastUsername(std::optional<std::string> username) = 0;

    // "priceDivisor" of the checkout scope (0 when absent).
    virtual float priceDivisor() = 0;
    // The main currency of the shop: its display text (name, else ISO code), or its ISO code.
    virtual std::string currencyText(bool isoCode) = 0;

    // An order sent to the shop whose outcome is not known yet: its checkout id, the basket it was made of (the
    // model's key of it) and the user who sent it. Kept across runs, so that an order whose answer was lost
    // before a restart is still asked for under its checkout id, never placed a second time. The application
    // keeps it in the user defaults; this base keeps it in memory. setPendingOrder answers whether the record is
    // kept (false: the defaults' file could not be written).
    // One record per shop and user, read and written for the shop of shopId(): the basket goes along when the
    // user chooses another shop, and a checkout id belongs to the shop that gave it. Sent there, the other shop's
    // id would have an order "sent again" that this shop never received (or one answered by the other shop's
    // order), and the record of the first shop's order would be lost with it. The basket also stays when one
    // user logs out and another logs in: the next user's order must not take the place of the first user's
    // record, or the first user's same basket would be placed a second time.
    struct PendingOrder {
        SoapData checkoutId;
        std::string basket;
        std::string user;
        // The total of the summary it was first sent from (the bill's amount), when it had one: if the shop has
        // the order, these are its terms, whatever a later summary of the same checkout shows.
        std::optional<int64_t> total;
        bool operator==(const PendingOrder&) const = default;
    };
    // The record of that user's order in this shop.
    virtual std::optional<PendingOrder> pendingOrderOf(const std::string& user) {
        auto it = pendingOrders_.find({shopId(), user});
        return it != pendingOrders_.end() ? std::optional<PendingOrder>(it->second) : std::nullopt;
    }
    // Kept under the record's user, in the place of that user's earlier record; the other users' stay.
    virtual bool keepPendingOrder(const PendingOrder& pending) {
        pendingOrders_[{shopId(), pending.user}] = pending;
        return true;
    }
    virtual bool forgetPendingOrderOf(const std::string& user) {
        pendingOrders_.erase({shopId(), user});
        return true;
    }
    // The logged-in user's record; a record given is kept under its user, none forgets the logged-in user's.
    std::optional<PendingOrder> pendingOrder() { return pendingOrderOf(username()); }
    bool setPendingOrder(std::optional<PendingOrder> pending) {
        return pending ? keepPendingOrder(*pending) : forgetPendingOrderOf(username());
    }
    // The name of the user whose session the requests carry ("" when none is remembered).
    virtual std::string username() { return {}; }

    // Runs `callback` after every logout until the handle ends.
    [[nodiscard]] virtual platform::Subscription observeLogout(std::function<void()> callback) = 0;

    // The remote user's consignments and buildings, none while no user is loaded.
    virtual std::vector<std::shared_ptr<const RConsignment>> consignments() { return {}; }
    virtual std::vector<std::shared_ptr<const RBuilding>> buildings() { return {}; }
    // The stored payment methods (the credit cards among them), and the removal of one from the store.
    virtual std::vector<std::shared_ptr<RPaymentMethod>> paymentMethods() { return {}; }
    virtual void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) { (void)method; }

    // An account's lists replace the user's: the shopping lists (those made on the device stay), the orders,
    // the payment methods. Each is called with a list that is not empty.
    virtual void updateShoppingLists(std::vector<std::shared_ptr<ShoppingList>> lists) { (void)lists; }
    virtual void updateOrders(std::vector<std::shared_ptr<Order>> orders) { (void)orders; }
    virtual void updatePaymentMethods(std::vector<std::shared_ptr<RPaymentMethod>> methods) { (void)methods; }
    // The remote user's default warehouse, as an account names it.
    virtual void setDefaultWarehouseId(const SoapData& warehouseId) { (void)warehouseId; }

    // The application's host over these services (held as weakly as the bundle holds them): with none of them
    // nobody is logged in, no shop is chosen and the basket is empty.
    static std::shared_ptr<CheckoutModelHost> forServices(ScreenServices services);

private:
    std::map<std::pair<uint32_t, std::string>, PendingOrder> pendingOrders_;  // by shop and user
    AddressMarks addressMarks_;
};
