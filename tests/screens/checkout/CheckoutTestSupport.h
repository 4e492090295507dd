#pragma once
// What the checkout tests share: an application host for the checkout model whose answers a test sets and whose
// calls it reads back, an order of two demo articles, and a shop whose users may hide their prices.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/RAddress.h"
#include "model/User.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "webservice/LoaderHost.h"

namespace checkouttest {

class FakeModelHost : public CheckoutModelHost {
public:
    bool loggedIn_ = true;
    uint32_t shopId_ = 1;
    std::string username_;  // the user whose session the requests carry
    std::optional<SoapData> sessionId_;
    std::shared_ptr<webservice::types_Order> basket = demoOrder();
    int basketEmptied = 0;
    std::vector<std::string> storedOrders;  // the names of the orders stored
    size_t addressesStored = 0;
    std::vector<std::shared_ptr<RAddress>> storedAddresses;  // as the store holds them
    // Shared with the handles, which end their observer (a model may go before the host).
    std::shared_ptr<std::map<int, std::function<void()>>> addressObservers = std::make_shared<std::map<int, std::function<void()>>>();
    int nextObserver = 0;
    std::map<Selection, std::optional<SoapData>> selections;
    std::vector<std::string> logins;  // "user remember|forget"
    std::vector<std::optional<std::string>> lastUsernames;
    float divisor = 0;
    std::string currencyName = "Swiss franc", currencyIso = "CHF";
    // Shared with the handles like the address observers: a model that went hears no later logout.
    std::shared_ptr<std::map<int, std::function<void()>>> logoutObservers = std::make_shared<std::map<int, std::function<void()>>>();
    // The lists an account handed on, one entry per update.
    std::vector<std::vector<std::shared_ptr<ShoppingList>>> shoppingListUpdates;
    std::vector<std::vector<std::shared_ptr<Order>>> orderUpdates;
    std::vector<std::vector<std::shared_ptr<RPaymentMethod>>> paymentMethodUpdates;
    std::optional<SoapData> defaultWarehouseId;
    bool pendingOrderWritable = true;  // false: the record of an order being sent cannot be written (a full disk)

    bool loggedIn() override { return loggedIn_; }
    uint32_t shopId() override { return shopId_; }
    std::string username() override { return username_; }
    // The session the loaders' host holds unless the test sets one.
    std::optional<SoapData> sessionId() override {
        return sessionId_ ? sessionId_ : webservice::LoaderHost::shared()->sessionId();
    }
    std::shared_ptr<webservice::types_Order> basketOrder() override { return basket; }
    void emptyBasket(const webservice::types_Order*) override { ++basketEmptied; }
    bool keepPendingOrder(const PendingOrder& pending) override {
        if (!pendingOrderWritable) return false;
        return CheckoutModelHost::keepPendingOrder(pending);
    }
    void storeOrder(const webservice::types_Order& order) override { storedOrders.push_back(order.name().value_or("")); }
    bool storeWritesFail = false;  // true: the store refuses the order's and the basket's writes (a full disk)
    void whenStoreWritesAnswered(std::function<void(bool stored)> then) override { then(!storeWritesFail); }
    void updateAddresses(const std::vector<std::shared_ptr<RAddress>>& addresses) override {
        addressesStored = addresses.size();
        storedAddresses.clear();
        for (const auto& address : addresses)
            if (address) storedAddresses.push_back(address->copy());
        addressesChanged();
    }
    std::vector<std::shared_ptr<RAddress>> addresses() override { return storedAddresses; }
    // In the place of the one with its id, as the user's lists keep it.
    void storeAddress(const std::shared_ptr<RAddress>& address) override {
        auto at = std::find_if(storedAddresses.begin(), storedAddresses.end(), [&](const auto& a) { return a->id_() == address->id_(); });
        if (at != storedAddresses.end())
            *at = address->copy();
        else
            storedAddresses.push_back(address->copy());
        addressesChanged();
    }
    void deleteAddress(const std::shared_ptr<RAddress>& address) override {
        std::erase_if(storedAddresses, [&](const auto& a) { return a->id_() == address->id_(); });
        addressesChanged();
    }
    platform::Subscription observeAddresses(std::function<void()> callback) override {
        int id = nextObserver++;
        (*addressObservers)[id] = std::move(callback);
        return platform::Subscription([observers = std::weak_ptr(addressObservers), id] {
            if (auto held = observers.lock()) held->erase(id);
        });
    }
    void addressesChanged() {
        auto observers = *addressObservers;
        for (const auto& [id, observer] : observers) observer();
    }
    std::optional<SoapData> selectedId(Selection which) override { return selections[which]; }
    void setSelectedId(Selection which, std::optional<SoapData> id) override { selections[which] = std::move(id); }
    void didLogin(const std::string& username, const std::string&, bool remember) override {
        logins.push_back(username + (remember ? " remember" : " forget"));
        loggedIn_ = true;
    }
    void setLastUsername(std::optional<std::string> username) override { lastUsernames.push_back(std::move(username)); }
    float priceDivisor() override { return divisor; }
    std::string currencyText(bool isoCode) override { return isoCode ? currencyIso : currencyName; }
    platform::Subscription observeLogout(std::function<void()> callback) override {
        int id = nextObserver++;
        (*logoutObservers)[id] = std::move(callback);
        return platform::Subscription([observers = std::weak_ptr(logoutObservers), id] {
            if (auto held = observers.lock()) held->erase(id);
        });
    }
    void updateShoppingLists(std::vector<std::shared_ptr<ShoppingList>> lists) override { shoppingListUpdates.push_back(std::move(lists)); }
    void updateOrders(std::vector<std::shared_ptr<Order>> orders) override { orderUpdates.push_back(std::move(orders)); }
    void updatePaymentMethods(std::vector<std::shared_ptr<RPaymentMethod>> methods) override {
        paymentMethodUpdates.push_back(std::move(methods));
    }
    void setDefaultWarehouseId(const SoapData& warehouseId) override { defaultWarehouseId = warehouseId; }
    // As the application's logout: the user's addresses leave the store before the observers hear of the logout
    // (the model tells its listeners of the change then).
    void logout() {
        loggedIn_ = false;
        storedAddresses.clear();
        auto observers = *logoutObservers;
        for (const auto& [id, observer] : observers) observer();
    }

    // Articles 7 (twice) and 12 (once), as the demo shop knows them.
    static std::shared_ptr<webservice::types_Order> demoOrder() {
        auto order = std::make_shared<webservice::types_Order>();
        for (uint32_t article : {7u, 12u}) {
            auto position = std::make_shared<webservice::types_ArticlePosition>();
            position->setId_(SoapData{0, 0, 0, uint8_t(article)});
            position->setArticleId(SoapData{uint8_t(article), 0, 0, 0});
            position->setQuantity(int32_t(article == 7 ? 2 : 1));
            order->addPosition(position);
        }
        return order;
    }
};

// A new processor of class P whose model works with `host`, as a launch hands the application's.
template <class P>
std::shared_ptr<P> processorWith(std::shared_ptr<CheckoutModelHost> host) {
    auto processor = std::make_shared<P>();
    processor->checkoutModel()->setHost(std::move(host));
    return processor;
}

// A new step screen of class T for the processor's model, the processor in `state`: pushed onto a new navigation
// controller (kept in `navigation`) that becomes the navigator's root in `window`, laid out after a second of
// the main loop.
template <class T, class Processor, class Model>
std::shared_ptr<T> showStep(const std::shared_ptr<Processor>& processor, const std::shared_ptr<Model>& model, uint32_t state,
                            const std::shared_ptr<platform::UIWindow>& window,
                            std::shared_ptr<platform::UINavigationController>& navigation) {
    processor->processorStack().setState(state);
    auto screen = std::make_shared<T>();
    screen->initWithModel(model, processor);
    navigation = std::make_shared<platform::UINavigationController>();
    navigation->pushViewController(screen, false);
    platform::URLNavigator::shared().setWindow(window);
    platform::URLNavigator::shared().setRootViewController(navigation);
    platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(1));
    screen->tableView()->layoutIfNeeded();
    return screen;
}

// Takes the shown steps away again and lets go of the window.
inline void dismissSteps(const std::shared_ptr<platform::UINavigationController>& navigation) {
    if (navigation) navigation->setViewControllers({}, false);
    platform::URLNavigator::shared().removeAllViewControllers();
    platform::URLNavigator::shared().setWindow(nullptr);
}

// The message of the last alert shown, empty when none was.
inline std::string lastAlertMessage() {
    const auto& history = platform::UIAlertBase::history();
    return history.empty() ? "" : history.back().message;
}

// While it lives, the shop lets its users hide prices and the user may see them (price permission 1): a user's
// own choice decides. The shop's environment comes back after.
class UsersMayHidePrices {
public:
    UsersMayHidePrices() : shop_(User::environment()) {
        auto hiding = std::make_shared<UserEnvironment>(shop_ ? *shop_ : UserEnvironment{});
        hiding->catalogBoolean = [](const std::string& name) { return name == "userCanHidePrices"; };
        hiding->pricePermissionLevel = [] { return 1; };
        User::setEnvironment(hiding);
    }
    ~UsersMayHidePrices() { User::setEnvironment(shop_); }
    UsersMayHidePrices(const UsersMayHidePrices&) = delete;
    UsersMayHidePrices& operator=(const UsersMayHidePrices&) = delete;

private:
    std::shared_ptr<const UserEnvironment> shop_;
};

}  // namespace checkouttest
