#include "screens/checkout/CheckoutModelHost.h"
#include "config/ZDRShopConfig.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/Order.h"
#include "model/RAddress.h"
#include "model/RPaymentMethod.h"
#include "model/RPostalAddress.h"
#include "model/RShop.h"
#include "model/RUser.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ShoppingList.h"
#include "model/User.h"
#include "model/UserListServices.h"
#include "model/UserRecordCoding.h"
#include "platform/MainLoop.h"
#include "platform/UserDefaults.h"
#include "toolkit/services/AccountServices.h"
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
constexpr const char* kAddressMarksKey = "addressesOfThisDevice";

// The application's host: the application's services (the login and the store access), its user lists, and the
// loaders' host.
class AppCheckoutModelHost : public CheckoutModelHost {
public:
    explicit AppCheckoutModelHost(ScreenServices services) : services_(std::move(services)) {}

    bool loggedIn() override {
        auto account = services_.account();
        return account && account->loggedIn();
    }
    uint32_t shopId() override {
        auto account = services_.account();
        return account ? account->shopId() : User::kNoShop;
    }
    std::optional<SoapData> sessionId() override { return webservice::LoaderHost::shared()->sessionId(); }

    std::shared_ptr<webservice::types_Order> basketOrder() override {
        auto store = services_.store();
        auto basket = store ? store->basket() : nullptr;
        return basket ? basket->soapOrder() : std::make_shared<webservice::types_Order>();
    }
    void emptyBasket(const webservice::types_Order* sent) override {
        auto store = services_.store();
        auto basket = store ? store->basket() : nullptr;
        if (!basket) return;
        // Only what the order carried leaves the basket: a line it could not carry, or one put in while the
        // checkout ran, is still to be ordered.
        if (sent) basket->emptyOrderedLines(*sent);
        else basket->emptyOrderedLines();
    }
    void storeOrder(const webservice::types_Order& order) override {
        if (auto lists = services_.userLists()) lists->storeOrder(std::make_shared<Order>(order));
    }
    // The store's calls run in the order asked and their answers reach the main loop in that order: an empty
    // call queued now is answered after the writes queued before it, whose refusals are marked by then.
    void whenStoreWritesAnswered(std::function<void(bool stored)> then) override {
        auto store = services_.store();
        auto ra = store ? store->ra() : nullptr;
        if (!ra) {
            then(false);
            return;
        }
        auto answer = std::make_shared<std::function<void()>>([services = services_, then = std::move(then)] {
            auto store = services.store();
            auto basket = store ? store->basket() : nullptr;
            auto lists = services.userLists();
            then(!(basket && basket->hasUnsavedChanges()) && !(lists && lists->hasUnsavedChanges()));
        });
        ra->calls().run([answer](ResourceAccess&) { platform::MainLoop::post([answer] { (*answer)(); }); });
    }
    void updateAddresses(const std::vector<std::shared_ptr<RAddress>>& addresses) override {
        if (auto lists = services_.userLists()) lists->updateAddresses(addresses);
    }
    std::vector<std::shared_ptr<RAddress>> addresses() override {
        auto lists = services_.userLists();
        return lists ? lists->addresses() : std::vector<std::shared_ptr<RAddress>>{};
    }
    bool addressesRead() override {
        auto lists = services_.userLists();
        if (!lists) return true;
        lists->addresses();  // starts the first read
        return !lists->isLoadingAddresses();
    }
    void storeAddress(const std::shared_ptr<RAddress>& address) override {
        if (auto lists = services_.userLists()) lists->storeAddress(address);
    }
    void deleteAddress(const std::shared_ptr<RAddress>& address) override {
        if (auto lists = services_.userLists()) lists->deleteAddress(address);
    }
    // The marks in the user defaults, written at once like the pending order: an address's record and its mark
    // are both on disk before a restart can part them.
    AddressMarks addressMarks() override {
        AddressMarks marks;
        auto stored = platform::UserDefaults::standard()->dictionaryForKey(kAddressMarksKey);
        if (!stored) return marks;
        auto idsOf = [&](const char* key) {
            std::vector<SoapData> ids;
            auto it = stored->find(key);
            if (it == stored->end() || !it->second.isArray()) return ids;
            for (const auto& id : it->second.array())
                if (id.type() == platform::Value::Type::Bytes && !id.bytes().empty())
                    ids.emplace_back(id.bytes().begin(), id.bytes().end());
            return ids;
        };
        marks.changed = idsOf("changed");
        marks.heldByShop = idsOf("heldByShop");
        return marks;
    }
    bool setAddressMarks(AddressMarks marks) override {
        auto defaults = platform::UserDefaults::standard();
        if (marks.changed.empty() && marks.heldByShop.empty()) return defaults->removeObjectForKey(kAddressMarksKey);
        auto valuesOf = [](const std::vector<SoapData>& ids) {
            platform::Value::Array values;
            for (const auto& id : ids) values.emplace_back(platform::Value::Bytes(id.begin(), id.end()));
            return platform::Value(std::move(values));
        };
        platform::Value::Dictionary stored;
        stored["changed"] = valuesOf(marks.changed);
        stored["heldByShop"] = valuesOf(marks.heldByShop);
        return defaults->setObject(platform::Value(std::move(stored)), kAddressMarksKey);
    }
    platform::Subscription observeAddresses(std::function<void()> callback) override {
        auto lists = services_.userLists();
        if (!lists) return {};
        auto listener = std::make_shared<AddressesCallback>(std::move(callback));
        auto registration = std::make_shared<platform::Subscription>(lists->addAddressesListener(listener));
        return platform::Subscription([registration, listener] { registration->reset(); });
    }

    std::optional<SoapData> selectedId(Selection which) override {
        auto store = services_.store();
        auto user = store ? store->lUser() : nullptr;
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
        auto store = services_.store();
        auto user = store ? store->lUser() : nullptr;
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
        auto account = services_.account();
        if (!account) return;
        auto store = services_.store();
        auto remote = store ? store->rUser() : nullptr;
        account->didLoginAccountType(0, username, password, rememberPassword,
                                 remote ? remote->defaultWarehouseId() : std::nullopt);
    }
    void setLastUsername(std::optional<std::string> username) override {
        if (auto account = services_.account()) account->setLastUsername(std::move(username));
    }

    float priceDivisor() override {
        auto store = services_.store();
        auto config = store ? store->config() : nullptr;
        return config ? config->getFloat(config::kScopeCheckout, "priceDivisor") : 0.0f;
    }
    std::string currencyText(bool isoCode) override {
        auto store = services_.store();
        auto shop = store ? store->rshop() : nullptr;
        const RCurrency* currency = shop ? shop->mainCurrency() : nullptr;
        if (!currency) return {};
        return isoCode ? currency->iso() : currency->string();
    }

    // The order whose outcome is unknown, in the user defaults under a key of the shop and its user: written at
    // once, so that it outlives a crash. A record under the shop's key alone, or under the bare key, was written
    // before the records had their user (or their shop); it counts as its user's (the bare one as the shop's the
    // user is in, as it did then) until that user's own record replaces it.
    std::string shopPendingOrderKey() { return std::string(kPendingOrderKey) + "." + std::to_string(shopId()); }
    std::string pendingOrderKey(const std::string& user) { return shopPendingOrderKey() + "." + user; }
    static std::optional<PendingOrder> storedPendingOrder(const std::string& key) {
        auto stored = platform::UserDefaults::standard()->dictionaryForKey(key);
        if (!stored) return std::nullopt;
        auto field = [&](const char* name) {
            auto it = stored->find(name);
            return it != stored->end() ? it->second : platform::Value();
        };
        auto id = field("checkoutId");
        if (id.type() != platform::Value::Type::Bytes || id.bytes().empty()) return std::nullopt;
        auto total = field("total");
        return PendingOrder{SoapData(id.bytes().begin(), id.bytes().end()), field("basket").toString(),
                            field("user").toString(),
                            total.type() == platform::Value::Type::Integer ? std::optional<int64_t>(total.toInt())
                                                                             : std::nullopt};
    }
    std::vector<std::string> earlierPendingOrderKeys() { return {shopPendingOrderKey(), kPendingOrderKey}; }
    std::optional<PendingOrder> pendingOrderOf(const std::string& user) override {
        if (auto own = storedPendingOrder(pendingOrderKey(user))) return own;
        for (const auto& key : earlierPendingOrderKeys())
            if (auto earlier = storedPendingOrder(key); earlier && earlier->user == user) return earlier;
        return std::nullopt;
    }
    // The records of the user under the earlier keys go once the user's own key answers for them; another
    // user's stay there.
    bool forgetEarlierPendingOrdersOf(const std::string& user) {
        bool removed = true;
        for (const auto& key : earlierPendingOrderKeys())
            if (auto earlier = storedPendingOrder(key); earlier && earlier->user == user)
                removed = platform::UserDefaults::standard()->removeObjectForKey(key) && removed;
        return removed;
    }
    bool keepPendingOrder(const PendingOrder& pending) override {
        platform::Value::Dictionary stored;
        stored["checkoutId"] = platform::Value(platform::Value::Bytes(pending.checkoutId.begin(), pending.checkoutId.end()));
        stored["basket"] = platform::Value(pending.basket);
        stored["user"] = platform::Value(pending.user);
        if (pending.total) stored["total"] = platform::Value(*pending.total);
        // Only a record on disk survives a crash; the defaults keep an unwritten change in memory alone.
        if (!platform::UserDefaults::standard()->setObject(platform::Value(std::move(stored)), pendingOrderKey(pending.user)))
            return false;
        // An earlier key's record was read as this one; it must not come back in its place once this one goes.
        return forgetEarlierPendingOrdersOf(pending.user);
    }
    bool forgetPendingOrderOf(const std::string& user) override {
        bool removed = platform::UserDefaults::standard()->removeObjectForKey(pendingOrderKey(user));
        return forgetEarlierPendingOrdersOf(user) && removed;
    }
    std::string username() override { return webservice::LoaderHost::shared()->username().value_or(""); }

    platform::Subscription observeLogout(std::function<void()> callback) override {
        auto lists = services_.userLists();
        if (!lists) return {};
        auto listener = std::make_shared<LogoutListener>(std::move(callback));
        // The list holds its listeners weakly: the handle keeps this one alive until it ends the registration.
        auto registration = std::make_shared<platform::Subscription>(lists->addLoginListener(listener));
        return platform::Subscription([registration, listener] { registration->reset(); });
    }

    std::vector<std::shared_ptr<const RConsignment>> consignments() override {
        auto store = services_.store();
        auto remote = store ? store->rUser() : nullptr;
        return remote ? remote->consignments() : std::vector<std::shared_ptr<const RConsignment>>{};
    }
    std::vector<std::shared_ptr<const RBuilding>> buildings() override {
        auto store = services_.store();
        auto remote = store ? store->rUser() : nullptr;
        return remote ? remote->buildings() : std::vector<std::shared_ptr<const RBuilding>>{};
    }
    std::vector<std::shared_ptr<RPaymentMethod>> paymentMethods() override {
        auto lists = services_.userLists();
        return lists ? lists->paymentMethods() : std::vector<std::shared_ptr<RPaymentMethod>>{};
    }
    void deletePaymentMethod(const std::shared_ptr<RPaymentMethod>& method) override {
        if (auto lists = services_.userLists(); lists && method) lists->deletePaymentMethod(method);
    }
    void updateShoppingLists(std::vector<std::shared_ptr<ShoppingList>> lists) override {
        if (auto services = services_.userLists()) services->updateShoppingLists(std::move(lists));
    }
    void updateOrders(std::vector<std::shared_ptr<Order>> orders) override {
        if (auto lists = services_.userLists()) lists->updateOrders(std::move(orders));
    }
    void updatePaymentMethods(std::vector<std::shared_ptr<RPaymentMethod>> methods) override {
        if (auto lists = services_.userLists()) lists->updatePaymentMethods(std::move(methods));
    }
    void setDefaultWarehouseId(const SoapData& warehouseId) override {
        auto store = services_.store();
        if (auto remote = store ? store->rUser() : nullptr) remote->setDefaultWarehouseId(usercoding::dataOf(warehouseId));
    }

private:
    ScreenServices services_;
};

}  // namespace

std::shared_ptr<CheckoutModelHost> CheckoutModelHost::forServices(ScreenServices services) {
    return std::make_shared<AppCheckoutModelHost>(std::move(services));
}
