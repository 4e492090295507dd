#include "screens/checkout/CheckoutModelHost.h"
#include "config/ZDRShopConfig.h"
#include "model/Basket.h"
#include "model/Order.h"
#include "model/RAddress.h"
#include "model/RPaymentMethod.h"
#include "model/RPostalAddress.h"
#include "model/RShop.h"
#include "model/RUser.h"
#include "model/ShoppingList.h"
#include "model/User.h"
#include "model/UserListServices.h"
#include "model/UserRecordCoding.h"
#include "shell/AppDelegate.h"
#include "shell/RememberedLogin.h"
#include "platform/UserDefaults.h"
#include "webservice/LoaderHost.h"

namespace {

std::optional<webservice::SoapData> soapData(const std::optional<ZDRData>& data) {
    if (!data) return std::nullopt;
    return webservice::SoapData(data->begin(), data->end());
}

// Tells the logout of the application to one callback.
class LogoutListener : public LoginListener {
public:
    explicit LogoutListener(std::function<void()> callback) : callback_(std::move(callback)) {}
    void didLogin() override {}
    void didLogout() override { callback_(); }

private:
    std::function<void()> callback_;
};

// Tells the reloads of the stored addresses to one callback.
class AddressesCallback : public AddressesListener {
public:
    explicit AddressesCallback(std::function<void()> callback) : callback_(std::move(callback)) {}
    void addressesDidChange() override { callback_(); }

private:
    std::function<void()> callback_;
};

constexpr const char* kPendingOrderKey = "pendingOrder";

// The application's host: the application delegate, its remembered login and user lists, and the loaders' host.
class AppCheckoutModelHost : public CheckoutModelHost {
public:
    bool loggedIn() override {
        auto app = AppDelegate::shared();
        return app && app->loggedIn();
    }
    uint32_t shopId() override {
        auto app = AppDelegate::shared();
        return app ? app->shopId() : User::kNoShop;
    }
    std::optional<SoapData> sessionId() override { return webservice::LoaderHost::shared()->sessionId(); }

    std::shared_ptr<webservice::types_Order> basketOrder() override {
        auto app = AppDelegate::shared();
        auto basket = app ? app->basket() : nullptr;
        return basket ? basket->soapOrder() : std::make_shared<webservice::types_Order>();
    }
    void emptyBasket() override {
        auto app = AppDelegate::shared();
        if (auto basket = app ? app->basket() : nullptr) basket->emptyList();
    }
    void storeOrder(const webservice::types_Order& order) override {
        if (auto lists = UserListServices::shared()) lists->storeOrder(std::make_shared<Order>(order));
    }
    void updateAddresses(const std::vector<std::shared_ptr<webservice::types_Address>>& addresses) override {
        auto lists = UserListServices::shared();
        if (!lists) return;
        UserListServices::List<RAddress> records;
        for (const auto& address : addresses)
            if (address)
                if (auto record = RAddress::addressFromSoapAddress(*address)) records.push_back(record);
        lists->updateAddresses(std::move(records));
    }
    std::vector<std::shared_ptr<RAddress>> addresses() override {
        auto lists = UserListServices::shared();
        return lists ? lists->addresses() : std::vector<std::shared_ptr<RAddress>>{};
    }
    void storeAddress(const std::shared_ptr<RAddress>& address) override {
        if (auto lists = UserListServices::shared()) lists->storeAddress(address);
    }
    void deleteAddress(const std::shared_ptr<RAddress>& address) override {
        if (auto lists = UserListServices::shared()) lists->deleteAddress(address);
    }
    platform::Subscription observeAddresses(std::function<void()> callback) override {
        auto lists = UserListServices::shared();
        if (!lists) return {};
        auto listener = std::make_shared<AddressesCallback>(std::move(callback));
        auto registration = std::make_shared<platform::Subscription>(lists->addAddressesListener(listener));
        return platform::Subscription([registration, listener] { registration->reset(); });
    }

    std::optional<SoapData> selectedId(Selection which) override {
        auto app = AppDelegate::shared();
        auto user = app ? app->lUser() : nullptr;
        if (!user) return std::nullopt;
        switch (which) {
            case Selection::InvoiceAddress: return soapData(user->selectedInvoiceAddressId());
            case Selection::DeliveryAddress: return soapData(user->selectedDeliveryAddressId());
            case Selection::DeliveryMethod: return soapData(user->selectedDeliveryMethodId());
            case Selection::PaymentMethod: return soapData(user->selectedPaymentMethodId());
        }
        return std::nullopt;
    }
    void setSelectedId(Selection which, std::optional<SoapData> id) override {
        auto app = AppDelegate::shared();
        auto user = app ? app->lUser() : nullptr;
        if (!user) return;
        std::optional<ZDRData> data;
        if (id) data = usercoding::dataOf(*id);
        switch (which) {
            case Selection::InvoiceAddress: user->setSelectedInvoiceAddressId(std::move(data)); break;
            case Selection::DeliveryAddress: user->setSelectedDeliveryAddressId(std::move(data)); break;
            case Selection::DeliveryMethod: user->setSelectedDeliveryMethodId(std::move(data)); break;
            case Selection::PaymentMethod: user->setSelectedPaymentMethodId(std::move(data)); break;
        }
    }

    void didLogin(const std::string& username, const std::string& password, bool rememberPassword) override {
        auto app = AppDelegate::shared();
        if (!app) return;
        auto remote = app->rUser();
        app->didLoginAccountType(0, username, password, rememberPassword,
                                 remote ? remote->defaultWarehouseId() : std::nullopt);
    }
    void setLastUsername(std::optional<std::string> username) override {
        if (auto app = AppDelegate::shared()) app->rememberedLogin().setLastUsername(std::move(username));
    }

    float priceDivisor() override {
        auto app = AppDelegate::shared();
        auto config = app ? app->config() : nullptr;
        return config ? config->getFloat(config::kScopeCheckout, "priceDivisor") : 0.0f;
    }
    std::string currencyText(bool isoCode) override {
        auto app = AppDelegate::shared();
        auto shop = app ? app->rshop() : nullptr;
        const RCurrency* currency = shop ? shop->mainCurrency() : nullptr;
        if (!currency) return {};
        return isoCode ? currency->iso() : currency->string();
    }

    // The order whose outcome is unknown, in the user defaults: written at once, so that it outlives a crash.
    std::optional<PendingOrder> pendingOrder() override {
        auto stored = platform::UserDefaults::standard()->dictionaryForKey(kPendingOrderKey);
        if (!stored) return std::nullopt;
        auto field = [&](const char* key) {
            auto it = stored->find(key);
            return it != stored->end() ? it->second : platform::Value();
        };
        auto id = field("checkoutId");
        if (id.type() != platform::Value::Type::Bytes || id.bytes().empty()) return std::nullopt;
        return PendingOrder{SoapData(id.bytes().begin(), id.bytes().end()), field("basket").toString(),
                            field("user").toString()};
    }
    void setPendingOrder(std::optional<PendingOrder> pending) override {
        auto defaults = platform::UserDefaults::standard();
        if (!pending) {
            defaults->removeObjectForKey(kPendingOrderKey);
            return;
        }
        platform::Value::Dictionary stored;
        stored["checkoutId"] = platform::Value(platform::Value::Bytes(pending->checkoutId.begin(), pending->checkoutId.end()));
        stored["basket"] = platform::Value(pending->basket);
        stored["user"] = platform::Value(pending->user);
        defaults->setObject(platform::Value(std::move(stored)), kPendingOrderKey);
    }
    std::string username() override { return webservice::LoaderHost::shared()->username().value_or(""); }

    platform::Subscription observeLogout(std::function<void()> callback) override {
        auto lists = UserListServices::shared();
        if (!lists) return {};
        auto listener = std::make_shared<LogoutListener>(std::move(callback));
        // The list holds its listeners weakly: the handle keeps this one alive until it ends the registration.
        auto registration = std::make_shared<platform::Subscription>(lists->addLoginListener(listener));
        return platform::Subscription([registration, listener] { registration->reset(); });
    }

    std::vector<std::shared_ptr<const RConsignment>> consignments() override {
        auto app = AppDelegate::shared();
        auto remote = app ? app->rUser() : nullptr;
        return remote ? remote->consignments() : std::vector<std::shared_ptr<const RConsignment>>{};
    }
    std::vector<std::shared_ptr<const RBuilding>> buildings() override {
        auto app = AppDelegate::shared();
        auto remote = app ? app->rUser() : nullptr;
        return remote ? remote->buildings() : std::vector<std::shared_ptr<const RBuilding>>{};
    }
    std::vector<std::shared_ptr<RPaymentMethod>> paymentMethods() override {
        auto lists = UserListServices::shared();
        return lists ? lists->paymentMethods() : std::vector<std::shared_ptr<RPaymentMethod>>{};
    }
    void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) override {
        if (auto lists = UserListServices::shared(); lists && method) lists->deletePaymentMethod(method);
    }
    void updateShoppingLists(std::vector<std::shared_ptr<ShoppingList>> lists) override {
        if (auto services = UserListServices::shared()) services->updateShoppingLists(std::move(lists));
    }
    void updateOrders(std::vector<std::shared_ptr<Order>> orders) override {
        if (auto lists = UserListServices::shared()) lists->updateOrders(std::move(orders));
    }
    void updatePaymentMethods(std::vector<std::shared_ptr<RPaymentMethod>> methods) override {
        if (auto lists = UserListServices::shared()) lists->updatePaymentMethods(std::move(methods));
    }
    void setDefaultWarehouseId(const SoapData& warehouseId) override {
        auto app = AppDelegate::shared();
        if (auto remote = app ? app->rUser() : nullptr) remote->setDefaultWarehouseId(usercoding::dataOf(warehouseId));
    }
};

std::shared_ptr<CheckoutModelHost>& installedHost() {
    static std::shared_ptr<CheckoutModelHost> host;
    return host;
}

}  // namespace

std::shared_ptr<CheckoutModelHost> CheckoutModelHost::shared() {
    if (!installedHost()) installedHost() = std::make_shared<AppCheckoutModelHost>();
    return installedHost();
}

void CheckoutModelHost::setShared(std::shared_ptr<CheckoutModelHost> host) { installedHost() = std::move(host); }
