#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "model/RecordTypes.h"
#include "platform/Subscription.h"

// The user-side lists that the application delegate keeps for the screens and the checkout: shopping lists,
// orders (with the pending order), addresses and payment methods, and the listener lists that tell screens
// about changes. The application delegate implements it (usually by holding a UserLists, the model's
// implementation, and forwarding to it) and hands it out as the store services' userListServices(): the
// screens reach it through the services handed to them (ScreenServices::userLists), a shopping list through
// the lists handed to it, so neither depends on the shell.
//
// Every operation runs on the main thread; the model's implementation queues its writes and its reads arrive on
// a later turn (see UserLists for the one case that still reads at once). Records are shared; a change goes
// through the operations here (store, delete, replace all), never by changing a record in place.
//
// Each family follows one pattern: the accessor loads the family on first use (an empty list when the stores
// give nothing); "store one" and "delete one" write one record synchronously and read the family back, so that
// memory shows what the stores hold; "replace all" deletes the family, stores every given record and reads it
// back; "clear" replaces all with nothing. The exceptions:
//   - updateShoppingLists keeps the lists made on the device (ShoppingList::isLocal) beside the server's;
//     lists the server no longer names are dropped;
//   - updatePaymentMethods keeps the locally entered credit cards when the shop has no user accounts;
//   - updateOrders replaces the stored orders by the given ones (orders the server dropped do not come back)
//     and sets them without reading back;
//   - updateAddresses deletes nothing while the stored addresses are unknown (their first read failed): it
//     writes the given ones beside them and reads again;
//   - storeShoppingList gives a list without id a local id, adds it to the lists in name order, remembers it
//     as the last selected list, and stores it; nothing is read back and no listener is told. While the
//     stored lists are not all known, the list is held at once and its id, free among the stored lists,
//     comes on a later turn.

class ShoppingListsListener {
public:
    virtual ~ShoppingListsListener() = default;
    virtual void shoppingListsDidChange() = 0;
    // An account update brought new versions of shop lists the user had changed on the device. The user's
    // versions were kept as lists of the device under these names (the originals'); whoever shows the lists
    // tells the user. Nothing by default.
    virtual void shoppingListsKeptOnDevice(const std::vector<std::string>& names) { (void)names; }
};

// Told when the orders held changed: the stored ones were read, one was stored or deleted, or the account's
// replaced them. A screen that showed the orders before the stored ones were read shows them then.
class OrdersListener {
public:
    virtual ~OrdersListener() = default;
    virtual void ordersDidChange() = 0;
};

class PendingOrderListener {
public:
    virtual ~PendingOrderListener() = default;
    // The order in state 2, or none.
    virtual void updatedPendingOrder(const std::shared_ptr<Order>& order) = 0;
};

class AddressesListener {
public:
    virtual ~AddressesListener() = default;
    virtual void addressesDidChange() = 0;
};

class PaymentMethodsListener {
public:
    virtual ~PaymentMethodsListener() = default;
    virtual void paymentMethodsDidChange() = 0;
};

class LoginListener {
public:
    virtual ~LoginListener() = default;
    virtual void didLogin() = 0;
    virtual void didLogout() = 0;
};

class ConsignmentsAndBuildingsListener {
public:
    virtual ~ConsignmentsAndBuildingsListener() = default;
    virtual void consignmentsAndBuildingsDidChange() = 0;
};

class UserListServices {
public:
    template <class T>
    using List = std::vector<std::shared_ptr<T>>;

    virtual ~UserListServices() = default;

    // ---- Shopping lists, sorted by name ignoring case
    virtual void loadShoppingLists() = 0;
    virtual List<ShoppingList> shoppingLists() = 0;
    virtual void clearShoppingLists() = 0;
    virtual void updateShoppingLists(List<ShoppingList> serverLists) = 0;
    virtual void storeShoppingList(const std::shared_ptr<ShoppingList>& list) = 0;
    virtual void deleteShoppingList(const std::shared_ptr<ShoppingList>& list) = 0;

    // ---- Orders, newest first, and the pending order (the first order in state 2)
    virtual void loadOrders() = 0;
    virtual List<Order> orders() = 0;
    virtual void clearOrders() = 0;
    virtual void updateOrders(List<Order> orders) = 0;
    virtual void storeOrder(const std::shared_ptr<Order>& order) = 0;
    virtual void deleteOrder(const std::shared_ptr<Order>& order) = 0;
    virtual std::shared_ptr<Order> findPendingOrder() = 0;
    virtual std::shared_ptr<Order> pendingOrder() = 0;
    // Whether some record (an order among them) is not in the store yet: its write is out or was refused.
    virtual bool hasUnsavedChanges() const { return false; }

    // ---- Addresses
    virtual void loadAddresses() = 0;
    virtual List<RAddress> addresses() = 0;
    virtual void clearAddresses() = 0;
    virtual void updateAddresses(List<RAddress> addresses) = 0;
    virtual void storeAddress(const std::shared_ptr<RAddress>& address) = 0;
    virtual void deleteAddress(const std::shared_ptr<RAddress>& address) = 0;
    // True while a read of the stored addresses is on its way (a shop's list merged then would miss them).
    virtual bool isLoadingAddresses() const { return false; }

    // ---- Payment methods (credit cards among them)
    virtual void loadPaymentMethods() = 0;
    virtual List<RPaymentMethod> paymentMethods() = 0;
    virtual void clearPaymentMethods() = 0;
    virtual void updatePaymentMethods(List<RPaymentMethod> methods) = 0;
    virtual void storePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) = 0;
    virtual void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) = 0;

    // ---- Look-ups: the first record whose id is present and equal in bytes; none for none.
    virtual std::shared_ptr<RAddress> addressForId(const std::optional<ZDRData>& id) = 0;
    virtual std::shared_ptr<RPaymentMethod> paymentMethodForId(const std::optional<ZDRData>& id) = 0;
    // The remote user's defaults, looked up; none when it names none.
    virtual std::shared_ptr<RAddress> defaultDeliveryAddress() = 0;
    virtual std::shared_ptr<RAddress> defaultInvoiceAddress() = 0;
    virtual std::shared_ptr<RPaymentMethod> defaultPaymentMethod() = 0;
    // No addresses: false; else true unless the default invoice address is also the default delivery address.
    virtual bool hasExtraDeliveryAddress() = 0;

    // ---- Listener lists (held weakly; told synchronously on the main thread)
    [[nodiscard]] virtual platform::Subscription addLoginListener(const std::shared_ptr<LoginListener>& listener) = 0;
    [[nodiscard]] virtual platform::Subscription addConsignmentsAndBuildingsListener(const std::shared_ptr<ConsignmentsAndBuildingsListener>& listener) = 0;
    [[nodiscard]] virtual platform::Subscription addShoppingListsListener(const std::shared_ptr<ShoppingListsListener>& listener) = 0;
    [[nodiscard]] virtual platform::Subscription addPendingOrderListener(const std::shared_ptr<PendingOrderListener>& listener) = 0;
    [[nodiscard]] virtual platform::Subscription addOrdersListener(const std::shared_ptr<OrdersListener>& listener) = 0;
    [[nodiscard]] virtual platform::Subscription addAddressesListener(const std::shared_ptr<AddressesListener>& listener) = 0;
    [[nodiscard]] virtual platform::Subscription addPaymentMethodsListener(const std::shared_ptr<PaymentMethodsListener>& listener) = 0;

    // ---- Told by the shell's login, logout and remote-user load
    virtual void notifyDidLogin() = 0;
    virtual void notifyDidLogout() = 0;
    virtual void notifyConsignmentsAndBuildingsDidChange() = 0;
};
