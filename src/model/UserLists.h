#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include "foundation/ZDRListeners.h"
#include "model/UserListServices.h"

class ResourceAccess;

// The model's implementation of the user-side lists (see UserListServices for the contract): the families in
// memory and the six listener lists. Shopping lists change in memory at once and are written on the resource
// access's calls (ResourceAccessCalls), in the order changed, so a screen never waits for them; orders,
// addresses and payment methods are still written synchronously and read back, and a family's first read
// still waits on the stores. The application delegate holds one and forwards its UserListServices calls to it.
//
// What it reads of the application comes through its Environment; fromModelServices() takes each from the
// installed service locator at the time of the call (the resource access changes with a reset of the stores).
// Main thread only.
class UserLists : public UserListServices {
public:
    struct RemoteUserDefaults {
        std::optional<ZDRData> deliveryAddressId;
        std::optional<ZDRData> invoiceAddressId;
        std::optional<ZDRData> paymentMethodId;
    };
    struct Environment {
        // The resource access; none while there is none (then nothing is stored and the families read empty).
        std::function<std::shared_ptr<ResourceAccess>()> ra;
        // The local user remembers the list last stored as the one selected.
        std::function<void(const ZDRData& id)> rememberLastSelectedShoppingList;
        // The account-scope boolean "hasUserAccount" of the shop configuration.
        std::function<bool()> hasUserAccount;
        // The remote user's default ids; all none while no remote user is loaded.
        std::function<RemoteUserDefaults()> remoteUserDefaults;
        // The ids of the shop's lists the user changed on the device, kept across restarts (the user defaults'
        // "shoppingListsEditedOnDevice"). Without them the marks live as long as this object.
        std::function<std::vector<ZDRData>()> loadEditedListIds;
        std::function<void(const std::vector<ZDRData>&)> saveEditedListIds;

        static Environment fromModelServices();
    };

    explicit UserLists(Environment environment = Environment::fromModelServices());

    // Plain replacements of a family held in memory: nothing is stored, nobody is told.
    void setShoppingLists(List<ShoppingList> lists) { shoppingLists_ = std::move(lists); }
    void setAddresses(List<RAddress> addresses) { addresses_ = std::move(addresses); }
    void setPaymentMethods(List<RPaymentMethod> methods) { paymentMethods_ = std::move(methods); }

    void loadShoppingLists() override;
    List<ShoppingList> shoppingLists() override;
    void clearShoppingLists() override;
    void updateShoppingLists(List<ShoppingList> serverLists) override;
    void storeShoppingList(const std::shared_ptr<ShoppingList>& list) override;
    void deleteShoppingList(const std::shared_ptr<ShoppingList>& list) override;

    void loadOrders() override;
    List<Order> orders() override;
    void clearOrders() override;
    void updateOrders(List<Order> orders) override;
    void storeOrder(const std::shared_ptr<Order>& order) override;
    void deleteOrder(const std::shared_ptr<Order>& order) override;
    std::shared_ptr<Order> findPendingOrder() override;
    std::shared_ptr<Order> pendingOrder() override;

    void loadAddresses() override;
    List<RAddress> addresses() override;
    void clearAddresses() override;
    void updateAddresses(List<RAddress> addresses) override;
    void storeAddress(const std::shared_ptr<RAddress>& address) override;
    void deleteAddress(const std::shared_ptr<RAddress>& address) override;

    void loadPaymentMethods() override;
    List<RPaymentMethod> paymentMethods() override;
    void clearPaymentMethods() override;
    void updatePaymentMethods(List<RPaymentMethod> methods) override;
    void storePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) override;
    void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) override;

    std::shared_ptr<RAddress> addressForId(const std::optional<ZDRData>& id) override;
    std::shared_ptr<RPaymentMethod> paymentMethodForId(const std::optional<ZDRData>& id) override;
    std::shared_ptr<RAddress> defaultDeliveryAddress() override;
    std::shared_ptr<RAddress> defaultInvoiceAddress() override;
    std::shared_ptr<RPaymentMethod> defaultPaymentMethod() override;
    bool hasExtraDeliveryAddress() override;

    [[nodiscard]] platform::Subscription addLoginListener(const std::shared_ptr<LoginListener>& listener) override;
    [[nodiscard]] platform::Subscription addConsignmentsAndBuildingsListener(const std::shared_ptr<ConsignmentsAndBuildingsListener>& listener) override;
    [[nodiscard]] platform::Subscription addShoppingListsListener(const std::shared_ptr<ShoppingListsListener>& listener) override;
    [[nodiscard]] platform::Subscription addPendingOrderListener(const std::shared_ptr<PendingOrderListener>& listener) override;
    [[nodiscard]] platform::Subscription addAddressesListener(const std::shared_ptr<AddressesListener>& listener) override;
    [[nodiscard]] platform::Subscription addPaymentMethodsListener(const std::shared_ptr<PaymentMethodsListener>& listener) override;

    void notifyDidLogin() override;
    void notifyDidLogout() override;
    void notifyConsignmentsAndBuildingsDidChange() override;

private:
    std::vector<ZDRData>& editedListIds();
    void setEditedListIds(std::vector<ZDRData> ids);
    void setOrders(List<Order> orders);
    void setPendingOrder(std::shared_ptr<Order> order);

    Environment env_;
    std::optional<List<ShoppingList>> shoppingLists_;
    std::optional<std::vector<ZDRData>> editedListIds_;
    std::optional<List<Order>> orders_;
    std::shared_ptr<Order> pendingOrder_;
    std::optional<List<RAddress>> addresses_;
    std::optional<List<RPaymentMethod>> paymentMethods_;

    // Created in this order, as the application delegate creates them at launch.
    ZDRListeners<LoginListener> loginListeners_;
    ZDRListeners<ConsignmentsAndBuildingsListener> consignmentsAndBuildingsListeners_;
    ZDRListeners<ShoppingListsListener> shoppingListsListeners_;
    ZDRListeners<PendingOrderListener> pendingOrderListeners_;
    ZDRListeners<AddressesListener> addressesListeners_;
    ZDRListeners<PaymentMethodsListener> paymentMethodsListeners_;
};
