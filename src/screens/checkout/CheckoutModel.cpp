#include "screens/checkout/CheckoutModel.h"
#include <algorithm>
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
    logout_ = host_->observeLogout([this] { clear(); });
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
    auto listeners = *deliveryMethodsListeners_;  // a listener may end its handle while it is told
    for (const auto& weak : listeners)
        if (auto listener = weak.lock()) listener->deliveryMethodsDidChange();
}

platform::Subscription CheckoutModel::addDeliveryMethodsListener(const std::shared_ptr<CheckoutDeliveryMethodsListener>& listener) {
    if (!listener) return {};
    deliveryMethodsListeners_->push_back(listener);
    return platform::Subscription([list = std::weak_ptr(deliveryMethodsListeners_), target = listener.get()] {
        if (auto held = list.lock())
            std::erase_if(*held, [target](const auto& weak) {
                auto entry = weak.lock();
                return !entry || entry.get() == target;
            });
    });
}

void CheckoutModel::initializeOrder() { order_ = host_->basketOrder(); }

void CheckoutModel::clear() {
    order_.reset();
    checkoutId_.reset();
    orderName_.reset();
}

void CheckoutModel::updateAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& addresses) {
    host_->updateAddresses(addresses);
}

void CheckoutModel::finalizeWithSoapOrder(std::shared_ptr<webservice::types_Order> order) {
    SC_ASSERT_MAIN_THREAD();
    if (!order) return;
    orderName_ = order->name();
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
