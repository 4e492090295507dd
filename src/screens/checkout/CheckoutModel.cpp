#include "screens/checkout/CheckoutModel.h"
#include <algorithm>
#include "model/RAddress.h"
#include "model/UserListServices.h"
#include "model/UserRecordCoding.h"
#include "platform/ThreadChecker.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "webservice/RDevice.h"

using Selection = CheckoutModelHost::Selection;
using webservice::SoapData;

CheckoutModel::CheckoutModel() : CheckoutModel(CheckoutModelHost::shared()) {}

CheckoutModel::CheckoutModel(std::shared_ptr<CheckoutModelHost> host)
    : host_(std::move(host)), device_(webservice::RDevice().soapDevice()) {
    subscribe();
}

void CheckoutModel::subscribe() {
    // The model outlives its users: what one user chose must not be offered to the next.
    // Addresses added on the device belong to the user who added them.
    logout_ = host_->observeLogout([this] {
        clear();
        localAddresses_.clear();
        addressesDidChange();
    });
    storedAddresses_ = host_->observeAddresses([this] {
        ++storedAddressesNotices_;
        addressesDidChange();
    });
}

void CheckoutModel::changeStoredAddresses(const std::function<void()>& change) {
    // The host tells of the reload that follows a change of the store; the listeners hear it from there, and
    // from here only when the host had no news to give (no observer, or a change that changed nothing).
    uint64_t before = storedAddressesNotices_;
    change();
    if (storedAddressesNotices_ == before) addressesDidChange();
}

// ---- Addresses

namespace {
bool sameAddressId(const RAddress& address, const SoapData& id) {
    const ZDRData& own = address.id_();
    return own.size() == id.size() && std::equal(id.begin(), id.end(), own.data());
}
}  // namespace

std::vector<std::shared_ptr<RAddress>> CheckoutModel::addresses() const {
    std::vector<std::shared_ptr<RAddress>> list;
    for (const auto& stored : host_->addresses()) {
        if (!stored) continue;
        auto id = usercoding::bytesOf(stored->id_());
        auto local = std::find_if(localAddresses_.begin(), localAddresses_.end(),
                                  [&](const LocalAddress& entry) { return sameAddressId(*entry.address, id); });
        list.push_back(local != localAddresses_.end() ? local->address : stored);
    }
    for (const auto& entry : localAddresses_)
        if (!entry.knownToShop) list.push_back(entry.address);
    return list;
}

bool CheckoutModel::isLocalAddress(const SoapData& id) const {
    return std::any_of(localAddresses_.begin(), localAddresses_.end(),
                       [&](const LocalAddress& entry) { return sameAddressId(*entry.address, id); });
}

void CheckoutModel::storeAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    if (!address) return;
    auto id = usercoding::bytesOf(address->id_());
    auto copy = address->copy();
    for (auto& entry : localAddresses_)
        if (sameAddressId(*entry.address, id)) {
            entry.address = copy;
            addressesDidChange();
            return;
        }
    bool knownToShop = false;
    for (const auto& stored : host_->addresses())
        if (stored && sameAddressId(*stored, id)) knownToShop = true;
    localAddresses_.push_back({copy, knownToShop});
    addressesDidChange();
}

void CheckoutModel::deleteAddress(const std::shared_ptr<RAddress>& address) {
    SC_ASSERT_MAIN_THREAD();
    if (!address) return;
    auto id = usercoding::bytesOf(address->id_());
    auto local = std::find_if(localAddresses_.begin(), localAddresses_.end(),
                              [&](const LocalAddress& entry) { return sameAddressId(*entry.address, id); });
    bool knownToShop = local == localAddresses_.end() || local->knownToShop;
    if (local != localAddresses_.end()) localAddresses_.erase(local);
    // The shop's own address leaves the store too; a local one only this list.
    if (knownToShop)
        changeStoredAddresses([&] { host_->deleteAddress(address); });
    else
        addressesDidChange();
}

platform::Subscription CheckoutModel::addAddressesListener(const std::shared_ptr<AddressesListener>& listener) {
    return addressesListeners_.addListener(listener);
}

void CheckoutModel::addressesDidChange() {
    addressesListeners_.notifyListeners([](AddressesListener& l) { l.addressesDidChange(); });
}

std::shared_ptr<RAddress> CheckoutModel::localDeliveryAddress() const {
    auto id = selectedDeliveryAddressId();
    if (!id) return nullptr;
    for (const auto& entry : localAddresses_)
        if (sameAddressId(*entry.address, *id)) return entry.address;
    return nullptr;
}

std::shared_ptr<webservice::types_Address> CheckoutModel::deliveryAddress() const {
    auto local = localDeliveryAddress();
    return local ? local->soapAddress() : nullptr;
}

std::optional<SoapData> CheckoutModel::deliveryAddressId() const {
    auto id = selectedDeliveryAddressId();
    if (!id) return std::nullopt;
    for (const auto& entry : localAddresses_)
        if (sameAddressId(*entry.address, *id) && !entry.knownToShop) return std::nullopt;
    return id;
}

bool CheckoutModel::loggedIn() const { return host_->loggedIn(); }
uint32_t CheckoutModel::shopId() const { return host_->shopId(); }
std::optional<SoapData> CheckoutModel::sessionId() const { return host_->sessionId(); }

std::optional<SoapData> CheckoutModel::selectedInvoiceAddressId() const { return host_->selectedId(Selection::InvoiceAddress); }
std::optional<SoapData> CheckoutModel::selectedDeliveryAddressId() const { return host_->selectedId(Selection::DeliveryAddress); }
std::optional<SoapData> CheckoutModel::selectedDeliveryMethodId() const { return host_->selectedId(Selection::DeliveryMethod); }
std::optional<SoapData> CheckoutModel::selectedPaymentMethodId() const { return host_->selectedId(Selection::PaymentMethod); }
void CheckoutModel::setSelectedInvoiceAddressId(std::optional<SoapData> id) { host_->setSelectedId(Selection::InvoiceAddress, std::move(id)); }
void CheckoutModel::setSelectedDeliveryAddressId(std::optional<SoapData> id) { host_->setSelectedId(Selection::DeliveryAddress, std::move(id)); }
void CheckoutModel::setSelectedDeliveryMethodId(std::optional<SoapData> id) { host_->setSelectedId(Selection::DeliveryMethod, std::move(id)); }
void CheckoutModel::setSelectedPaymentMethodId(std::optional<SoapData> id) { host_->setSelectedId(Selection::PaymentMethod, std::move(id)); }

void CheckoutModel::setDeliveryMethods(const std::vector<std::shared_ptr<webservice::types_DeliveryMethod>>& methods) {
    SC_ASSERT_MAIN_THREAD();
    if (methods == deliveryMethods_) return;
    deliveryMethods_ = methods;
    didChangeValueForKeyPath("deliveryMethods");
    deliveryMethodsListeners_.notifyListeners([](CheckoutDeliveryMethodsListener& l) { l.deliveryMethodsDidChange(); });
}

platform::Subscription CheckoutModel::addDeliveryMethodsListener(const std::shared_ptr<CheckoutDeliveryMethodsListener>& listener) {
    return deliveryMethodsListeners_.addListener(listener);
}

void CheckoutModel::initializeOrder() { order_ = host_->basketOrder(); }

void CheckoutModel::clear() {
    order_.reset();
    checkoutId_.reset();
    orderName_.reset();
}

void CheckoutModel::updateAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& addresses) {
    changeStoredAddresses([&] { host_->updateAddresses(addresses); });
}

void CheckoutModel::finalizeWithSoapOrder(std::shared_ptr<webservice::types_Order> order) {
    SC_ASSERT_MAIN_THREAD();
    if (!order) return;
    orderName_ = order->name();
    // The shop now has the delivery address the order carried: it joins the stored ones under its id, as the
    // next delivery information lists it.
    if (auto sent = localDeliveryAddress()) {
        auto id = usercoding::bytesOf(sent->id_());
        std::erase_if(localAddresses_, [&](const LocalAddress& entry) { return sameAddressId(*entry.address, id); });
        changeStoredAddresses([&] { host_->storeAddress(sent); });
    }
    host_->storeOrder(*order);
    host_->emptyBasket();
}

platform::Value CheckoutModel::valueForKey(std::string_view key) const {
    if (key == "orderName") return orderName_ ? platform::Value(*orderName_) : platform::Value();
    if (key == "loggedIn") return loggedIn();
    if (key == "shopId") return shopId();
    return KeyValueObservable::valueForKey(key);
}

void CheckoutModel::setValueForKeyPath(const platform::Value& value, std::string_view keyPath) {
    if (keyPath == "orderName") {
        orderName_ = value.isNone() ? std::nullopt : std::optional<std::string>(value.toString());
        didChangeValueForKeyPath("orderName");
        return;
    }
    KeyValueObservable::setValueForKeyPath(value, keyPath);
}
