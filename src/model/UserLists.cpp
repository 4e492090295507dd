#include "model/UserLists.h"
#include <algorithm>
#include "config/ZDRShopConfig.h"
#include "model/ModelServices.h"
#include "foundation/ZDRBase64Util.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceIds.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"

// The record classes of the families follow the resource table (RecordTypes.h). These helpers read what a
// family's class offers (its id, an order's state, a card's kind, the remote user's defaults).
namespace {

// A local id that no held list has. The id counts the lists, so after a deletion the count of a new list may be
// that of a list still stored; a generator whose ids do not differ by chance (a customer's) would then hand out a
// stored list's id, and storing under it would overwrite that list. The next numbers are tried instead; none
// when the generator gives nothing new at all.
std::optional<ZDRData> freeLocalListId(const std::vector<std::shared_ptr<ShoppingList>>& held) {
    const uint32_t first = uint32_t(held.size()) + 1;
    for (uint32_t number = first; number < first + uint32_t(held.size()) + 8; ++number) {
        ZDRData id = ShoppingList::localIdFromCount(number);
        bool taken = std::any_of(held.begin(), held.end(), [&](const auto& list) {
            return list && list->id_() && *list->id_() == id;
        });
        if (!taken && id.size() > 0) return id;
    }
    return std::nullopt;
}

std::optional<ZDRData> present(const ZDRData& id) { return id.size() ? std::optional<ZDRData>(id) : std::nullopt; }
std::optional<ZDRData> present(const std::optional<ZDRData>& id) { return id && id->size() ? id : std::nullopt; }

// The id a record is stored under: lists, addresses and payment methods their id, orders their order id.
template <class T>
std::optional<ZDRData> recordId(const T& record) {
    if constexpr (requires { record.orderId(); }) return present(record.orderId());
    else if constexpr (requires { record.id_(); }) return present(record.id_());
    else return std::nullopt;
}

template <class T>
int32_t orderState(const T& order) {
    if constexpr (requires { order.state(); }) return int32_t(order.state());
    else return -1;
}
constexpr int32_t kPendingOrderState = 2;

template <class T>
bool isCreditCard(const T& method) {
    if constexpr (requires { method.isCreditCard(); }) return method.isCreditCard();
    else return false;
}

template <class T>
UserLists::RemoteUserDefaults remoteDefaults(const T& user) {
    UserLists::RemoteUserDefaults d;
    if constexpr (requires { user.defaultDeliveryAddressId(); }) d.deliveryAddressId = present(user.defaultDeliveryAddressId());
    if constexpr (requires { user.defaultInvoiceAddressId(); }) d.invoiceAddressId = present(user.defaultInvoiceAddressId());
    if constexpr (requires { user.defaultPaymentMethodId(); }) d.paymentMethodId = present(user.defaultPaymentMethodId());
    (void)user;
    return d;
}

// The local user remembers (and saves) the list last selected.
template <class U>
void rememberSelected(U& user, const ZDRData& id) {
    if constexpr (requires { user.setLastSelectedShoppingListId(std::optional<ZDRData>(id)); })
        user.setLastSelectedShoppingListId(std::optional<ZDRData>(id));
    else
        (void)user, (void)id;
}

template <class T>
std::vector<std::shared_ptr<T>> orEmpty(std::optional<std::vector<std::shared_ptr<T>>> loaded) {
    return loaded ? std::move(*loaded) : std::vector<std::shared_ptr<T>>{};
}

template <class T>
std::shared_ptr<T> firstWithId(const std::vector<std::shared_ptr<T>>& records, const std::optional<ZDRData>& id) {
    if (!id) return nullptr;
    for (const auto& record : records) {
        auto own = record ? recordId(*record) : std::nullopt;
        if (own && *own == *id) return record;
    }
    return nullptr;
}

// Queues a shopping list's write on the access's calls, with a copy of the list as it is now (the screen may go
// on changing the list before the write runs).
void storeListBehind(const std::shared_ptr<ResourceAccess>& ra, const ShoppingListPtr& list) {
    auto record = ResourceAccessCalls::copyOf(*ra, kResourceShoppingList, *list);
    if (!record) record = list;
    ra->calls().run([id = *list->id_(), record](ResourceAccess& store) {
        if (!store.storeShoppingListSynchronouslyWithId(id, *record)) SC_LOG_WNG("A shopping list could not be stored");
    });
}

constexpr const char* kEditedListsKey = "shoppingListsEditedOnDevice";

void sortByName(std::vector<ShoppingListPtr>& lists) {
    std::stable_sort(lists.begin(), lists.end(), [](const ShoppingListPtr& a, const ShoppingListPtr& b) {
        return a->caseInsensitiveNameCompare(*b) < 0;
    });
}

}  // namespace

UserLists::Environment UserLists::Environment::fromModelServices() {
    Environment env;
    env.ra = [] {
        auto services = ModelServices::shared();
        return services ? services->ra() : nullptr;
    };
    env.rememberLastSelectedShoppingList = [](const ZDRData& id) {
        auto services = ModelServices::shared();
        if (auto user = services ? services->lUser() : nullptr) rememberSelected(*user, id);
    };
    env.hasUserAccount = [] {
        auto services = ModelServices::shared();
        auto config = services ? services->config() : nullptr;
        return config && config->getBoolean(1, "hasUserAccount");
    };
    env.remoteUserDefaults = [] {
        auto services = ModelServices::shared();
        auto user = services ? services->rUser() : nullptr;
        return user ? remoteDefaults(*user) : RemoteUserDefaults{};
    };
    env.loadEditedListIds = [] {
        std::vector<ZDRData> ids;
        for (const auto& entry : platform::UserDefaults::standard()->arrayForKey(kEditedListsKey).value_or(platform::Value::Array{}))
            if (entry.isString())
                if (auto id = ZDRBase64Util::decodeBase64WithString(entry.string())) ids.push_back(*id);
        return ids;
    };
    env.saveEditedListIds = [](const std::vector<ZDRData>& ids) {
        platform::Value::Array entries;
        for (const auto& id : ids) entries.emplace_back(ZDRBase64Util::encodeBase64WithData(id));
        platform::UserDefaults::standard()->setObject(platform::Value(std::move(entries)), kEditedListsKey);
    };
    return env;
}

UserLists::UserLists(Environment environment) : env_(std::move(environment)) {}

// ---- Shopping lists

void UserLists::loadShoppingLists() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = env_.ra ? env_.ra() : nullptr;
    // The writes still queued land first: a read never returns lists older than those in memory.
    if (ra) ra->calls().drain();
    auto lists = ra ? orEmpty(ra->loadAllShoppingListsSynchronously()) : List<ShoppingList>{};
    std::erase(lists, nullptr);
    sortByName(lists);
    shoppingLists_ = std::move(lists);
    shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
}

UserLists::List<ShoppingList> UserLists::shoppingLists() {
    if (!shoppingLists_) loadShoppingLists();
    return *shoppingLists_;
}

void UserLists::clearShoppingLists() { updateShoppingLists({}); }

// The shop's lists cannot be sent back (no service takes them), so the account's versions replace them. A
// shop list the user changed on the device would lose that change: its version is kept as a list of the
// device, under the original's name, and the user is told.
//
// | held list                          | after the update                                  |
// |------------------------------------|---------------------------------------------------|
// | made on the device                 | kept                                              |
// | the shop's, unchanged on the device| the account's version, or gone when not named     |
// | the shop's, changed on the device  | kept as a device list (new local id, not read-only), and the account's version beside it |
void UserLists::updateShoppingLists(List<ShoppingList> serverLists) {
    SC_ASSERT_MAIN_THREAD();
    const auto held = shoppingLists();
    const auto& edited = editedListIds();
    std::vector<std::string> keptOnDevice;
    uint32_t count = uint32_t(held.size() + serverLists.size());
    for (const auto& list : held) {
        if (list->isLocal()) {
            serverLists.push_back(list);
        } else if (list->id_() && std::find(edited.begin(), edited.end(), *list->id_()) != edited.end()) {
            list->setId_(ShoppingList::localIdFromCount(++count));
            list->setReadOnly(false);
            serverLists.push_back(list);
            keptOnDevice.push_back(list->name());
        }
    }
    // The stores take the new set on the access's calls, in this order; the lists in memory are the set now.
    std::vector<ShoppingListPtr> kept;
    auto ra = env_.ra ? env_.ra() : nullptr;
    if (ra) ra->calls().run([](ResourceAccess& store) { store.deleteAllShoppingListsSynchronously(); });
    for (const auto& list : serverLists) {
        if (!list) continue;
        if (!list->id_() || list->id_()->size() == 0) {
            SC_LOG_WNG("A shopping list without id is not stored");
            continue;
        }
        if (ra) storeListBehind(ra, list);
        // One list per id, as the store keeps it: the last one written.
        std::erase_if(kept, [&](const ShoppingListPtr& earlier) { return *earlier->id_() == *list->id_(); });
        kept.push_back(list);
    }
    if (!ra) kept.clear();  // nothing stored: the family reads empty, as without an access it always does
    setEditedListIds({});
    sortByName(kept);
    shoppingLists_ = std::move(kept);
    shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
    if (keptOnDevice.empty()) return;
    platform::log::write(platform::LogLevel::Info, std::to_string(keptOnDevice.size()) +
                                                       " shop list(s) changed on the device were kept as device lists");
    shoppingListsListeners_.notifyListeners([&](ShoppingListsListener& l) { l.shoppingListsKeptOnDevice(keptOnDevice); });
}

void UserLists::storeShoppingList(const std::shared_ptr<ShoppingList>& list) {
    SC_ASSERT_MAIN_THREAD();
    if (!list) return;
    auto& held = shoppingLists_;
    if (!held) loadShoppingLists();
    if (!list->id_() || list->id_()->size() == 0) {
        auto id = freeLocalListId(*held);
        if (!id) {
            platform::log::write(platform::LogLevel::Error,
                                 "shopping list not stored: the id generator gives only ids of stored lists");
            return;
        }
        list->setId_(std::move(id));
        held->push_back(list);
        sortByName(*held);
    }
    // A shop's list stored from the device is the user's change: remembered, so that the next account
    // update keeps it.
    if (!list->isLocal()) {
        auto ids = editedListIds();
        if (std::find(ids.begin(), ids.end(), *list->id_()) == ids.end()) {
            ids.push_back(*list->id_());
            setEditedListIds(std::move(ids));
        }
    }
    if (env_.rememberLastSelectedShoppingList) env_.rememberLastSelectedShoppingList(*list->id_());
    if (auto ra = env_.ra ? env_.ra() : nullptr) storeListBehind(ra, list);
}

std::vector<ZDRData>& UserLists::editedListIds() {
    if (!editedListIds_) editedListIds_ = env_.loadEditedListIds ? env_.loadEditedListIds() : std::vector<ZDRData>{};
    return *editedListIds_;
}

void UserLists::setEditedListIds(std::vector<ZDRData> ids) {
    if (env_.saveEditedListIds && (!ids.empty() || !editedListIds().empty())) env_.saveEditedListIds(ids);
    editedListIds_ = std::move(ids);
}

void UserLists::deleteShoppingList(const std::shared_ptr<ShoppingList>& list) {
    SC_ASSERT_MAIN_THREAD();
    auto id = list ? recordId(*list) : std::nullopt;
    if (!id) return;
    if (!shoppingLists_) loadShoppingLists();
    std::erase_if(*shoppingLists_, [&](const ShoppingListPtr& held) { return recordId(*held) == id; });
    if (auto ra = env_.ra ? env_.ra() : nullptr)
        ra->calls().run([id = *id](ResourceAccess& store) { store.deleteShoppingListSynchronouslyWithId(id); });
    shoppingListsListeners_.notifyListeners([](ShoppingListsListener& l) { l.shoppingListsDidChange(); });
}

// ---- Orders

void UserLists::loadOrders() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = env_.ra ? env_.ra() : nullptr;
    setOrders(ra ? orEmpty(ra->loadAllOrdersSynchronously()) : List<Order>{});
}

UserLists::List<Order> UserLists::orders() {
    if (!orders_) loadOrders();
    return *orders_;
}

void UserLists::clearOrders() { updateOrders({}); }

void UserLists::updateOrders(List<Order> orders) {
    SC_ASSERT_MAIN_THREAD();
    std::erase(orders, nullptr);
    // The server's set replaces the stored one: orders it no longer names must not come back on the next load.
    if (auto ra = env_.ra ? env_.ra() : nullptr) {
        ra->deleteAllOrdersSynchronously();
        for (const auto& order : orders) {
            auto id = recordId(*order);
            if (id) ra->storeOrderSynchronouslyWithId(*id, *order);
            else SC_LOG_WNG("An order without id is not stored");
        }
    }
    setOrders(std::move(orders));
}

void UserLists::storeOrder(const std::shared_ptr<Order>& order) {
    SC_ASSERT_MAIN_THREAD();
    auto id = order ? recordId(*order) : std::nullopt;
    if (!id) return;
    if (auto ra = env_.ra ? env_.ra() : nullptr) ra->storeOrderSynchronouslyWithId(*id, *order);
    loadOrders();
}

void UserLists::deleteOrder(const std::shared_ptr<Order>& order) {
    SC_ASSERT_MAIN_THREAD();
    auto id = order ? recordId(*order) : std::nullopt;
    if (!id) return;
    if (auto ra = env_.ra ? env_.ra() : nullptr) ra->deleteOrderSynchronouslyWithId(*id);
    loadOrders();
}

std::shared_ptr<Order> UserLists::findPendingOrder() {
    for (const auto& order : orders())
        if (orderState(*order) == kPendingOrderState) return order;
    return nullptr;
}

std::shared_ptr<Order> UserLists::pendingOrder() { return pendingOrder_; }

void UserLists::setOrders(List<Order> orders) {
    if (orders_ && *orders_ == orders) return;  // the same set of records
    orders_ = std::move(orders);
    setPendingOrder(findPendingOrder());
}

void UserLists::setPendingOrder(std::shared_ptr<Order> order) {
    if (order == pendingOrder_) return;
    pendingOrder_ = std::move(order);
    auto pending = pendingOrder_;
    pendingOrderListeners_.notifyListeners([&](PendingOrderListener& l) { l.updatedPendingOrder(pending); });
}

// ---- Addresses

void UserLists::loadAddresses() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = env_.ra ? env_.ra() : nullptr;
    auto addresses = ra ? orEmpty(ra->loadAllAddressesSynchronously()) : List<RAddress>{};
    std::erase(addresses, nullptr);
    addresses_ = std::move(addresses);
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

UserLists::List<RAddress> UserLists::addresses() {
    if (!addresses_) loadAddresses();
    return *addresses_;
}

void UserLists::clearAddresses() {
    SC_ASSERT_MAIN_THREAD();
    if (auto ra = env_.ra ? env_.ra() : nullptr) ra->deleteAllAddressesSynchronously();
    loadAddresses();
}

void UserLists::updateAddresses(List<RAddress> addresses) {
    SC_ASSERT_MAIN_THREAD();
    if (auto ra = env_.ra ? env_.ra() : nullptr) {
        ra->deleteAllAddressesSynchronously();
        for (const auto& address : addresses) {
            auto id = address ? recordId(*address) : std::nullopt;
            if (id) ra->storeAddressSynchronouslyWithId(*id, *address);
        }
    }
    loadAddresses();
}

void UserLists::storeAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    auto id = address ? recordId(*address) : std::nullopt;
    if (!id) return;
    if (auto ra = env_.ra ? env_.ra() : nullptr) ra->storeAddressSynchronouslyWithId(*id, *address);
    loadAddresses();
}

void UserLists::deleteAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    auto id = address ? recordId(*address) : std::nullopt;
    if (!id) return;
    if (auto ra = env_.ra ? env_.ra() : nullptr) ra->deleteAddressSynchronouslyWithId(*id);
    loadAddresses();
}

// ---- Payment methods

void UserLists::loadPaymentMethods() {
    SC_ASSERT_MAIN_THREAD();
    auto ra = env_.ra ? env_.ra() : nullptr;
    auto methods = ra ? orEmpty(ra->loadAllPaymentMethodsSynchronously()) : List<RPaymentMethod>{};
    std::erase(methods, nullptr);
    paymentMethods_ = std::move(methods);
    paymentMethodsListeners_.notifyListeners([](PaymentMethodsListener& l) { l.paymentMethodsDidChange(); });
}

UserLists::List<RPaymentMethod> UserLists::paymentMethods() {
    if (!paymentMethods_) loadPaymentMethods();
    return *paymentMethods_;
}

void UserLists::clearPaymentMethods() { updatePaymentMethods({}); }

void UserLists::updatePaymentMethods(List<RPaymentMethod> methods) {
    SC_ASSERT_MAIN_THREAD();
    // Without user accounts the cards entered on the device exist nowhere else.
    if (!(env_.hasUserAccount && env_.hasUserAccount()))
        for (const auto& held : paymentMethods())
            if (isCreditCard(*held)) methods.push_back(held);
    if (auto ra = env_.ra ? env_.ra() : nullptr) {
        ra->deleteAllPaymentMethodsSynchronously();
        for (const auto& method : methods) {
            auto id = method ? recordId(*method) : std::nullopt;
            if (id) ra->storePaymentMethodSynchronouslyWithId(*id, *method);
        }
    }
    loadPaymentMethods();
}

void UserLists::storePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) {
    SC_ASSERT_MAIN_THREAD();
    auto id = method ? recordId(*method) : std::nullopt;
    if (!id) return;
    if (auto ra = env_.ra ? env_.ra() : nullptr) ra->storePaymentMethodSynchronouslyWithId(*id, *method);
    loadPaymentMethods();
}

void UserLists::deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) {
    SC_ASSERT_MAIN_THREAD();
    auto id = method ? recordId(*method) : std::nullopt;
    if (!id) return;
    if (auto ra = env_.ra ? env_.ra() : nullptr) ra->deletePaymentMethodSynchronouslyWithId(*id);
    loadPaymentMethods();
}

// ---- Look-ups

std::shared_ptr<RAddress> UserLists::addressForId(const std::optional<ZDRData>& id) {
    return firstWithId(addresses(), present(id));
}

std::shared_ptr<RPaymentMethod> UserLists::paymentMethodForId(const std::optional<ZDRData>& id) {
    return firstWithId(paymentMethods(), present(id));
}

std::shared_ptr<RAddress> UserLists::defaultDeliveryAddress() {
    return env_.remoteUserDefaults ? addressForId(env_.remoteUserDefaults().deliveryAddressId) : nullptr;
}

std::shared_ptr<RAddress> UserLists::defaultInvoiceAddress() {
    return env_.remoteUserDefaults ? addressForId(env_.remoteUserDefaults().invoiceAddressId) : nullptr;
}

std::shared_ptr<RPaymentMethod> UserLists::defaultPaymentMethod() {
    return env_.remoteUserDefaults ? paymentMethodForId(env_.remoteUserDefaults().paymentMethodId) : nullptr;
}

bool UserLists::hasExtraDeliveryAddress() {
    if (addresses().empty()) return false;
    auto defaults = env_.remoteUserDefaults ? env_.remoteUserDefaults() : RemoteUserDefaults{};
    auto invoice = present(defaults.invoiceAddressId);
    return !(invoice && defaults.deliveryAddressId && *invoice == *defaults.deliveryAddressId);
}

// ---- Listeners

platform::Subscription UserLists::addLoginListener(const std::shared_ptr<LoginListener>& l) { return loginListeners_.addListener(l); }
platform::Subscription UserLists::addConsignmentsAndBuildingsListener(const std::shared_ptr<ConsignmentsAndBuildingsListener>& l) {
    return consignmentsAndBuildingsListeners_.addListener(l);
}
platform::Subscription UserLists::addShoppingListsListener(const std::shared_ptr<ShoppingListsListener>& l) {
    return shoppingListsListeners_.addListener(l);
}
platform::Subscription UserLists::addPendingOrderListener(const std::shared_ptr<PendingOrderListener>& l) {
    return pendingOrderListeners_.addListener(l);
}
platform::Subscription UserLists::addAddressesListener(const std::shared_ptr<AddressesListener>& l) { return addressesListeners_.addListener(l); }
platform::Subscription UserLists::addPaymentMethodsListener(const std::shared_ptr<PaymentMethodsListener>& l) {
    return paymentMethodsListeners_.addListener(l);
}

void UserLists::notifyDidLogin() { loginListeners_.notifyListeners([](LoginListener& l) { l.didLogin(); }); }
void UserLists::notifyDidLogout() { loginListeners_.notifyListeners([](LoginListener& l) { l.didLogout(); }); }
void UserLists::notifyConsignmentsAndBuildingsDidChange() {
    consignmentsAndBuildingsListeners_.notifyListeners(
        [](ConsignmentsAndBuildingsListener& l) { l.consignmentsAndBuildingsDidChange(); });
}
