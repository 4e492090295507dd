#include "shell/ConfiguredBarServices.h"
#include <vector>
#include "config/ZDRShopConfig.h"
#include "model/Basket.h"
#include "model/BasketTotalShown.h"
#include "model/ModelServices.h"
#include "model/RPerson.h"
#include "model/RUser.h"
#include "model/User.h"
#include "shell/AppDelegate.h"

// Hands the remote user's login-state changes to one bar (kept weakly).
class ConfiguredBarServices::Relay : public UserLoginStateListener {
public:
    explicit Relay(std::weak_ptr<config::ConfiguredBarLoginObserver> observer) : observer_(std::move(observer)) {}
    void userLoginStateChanged(bool loggedIn) override {
        if (auto observer = observer_.lock()) observer->userLoginStateChanged(loggedIn);
    }

private:
    std::weak_ptr<config::ConfiguredBarLoginObserver> observer_;
};

// Tells one bar (kept weakly) when the basket's value or the visibility of prices changed.
class ConfiguredBarServices::BasketRelay : public BasketValueListener, public UserListener {
public:
    explicit BasketRelay(std::weak_ptr<config::ConfiguredBarBasketObserver> observer) : observer_(std::move(observer)) {}
    void updatedBasketValue(const std::optional<Decimal>&, Basket&) override { tell(); }
    void updatedPriceVisibility(bool) override { tell(); }

private:
    void tell() {
        if (auto observer = observer_.lock()) observer->basketTotalChanged();
    }
    std::weak_ptr<config::ConfiguredBarBasketObserver> observer_;
};

ConfiguredBarServices::ConfiguredBarServices() = default;
ConfiguredBarServices::~ConfiguredBarServices() = default;

namespace {
std::shared_ptr<RUser> barRemoteUser() {
    auto services = ModelServices::shared();
    return services ? services->rUser() : nullptr;
}
}  // namespace

bool ConfiguredBarServices::loggedIn() {
    auto delegate = AppDelegate::shared();
    return delegate && delegate->loggedIn();
}

void ConfiguredBarServices::setBasketAnimationEndPoint(platform::CGPoint point) {
    endPoint_ = point;
    if (auto delegate = AppDelegate::shared()) delegate->navigation().setBasketAnimationEndPoint(point);
}

// The same rule as the basket tab's title.
std::string ConfiguredBarServices::basketTotal() {
    auto services = ModelServices::shared();
    auto basket = services ? services->basket() : nullptr;
    if (!basket) return {};
    auto config = services->config();
    const bool anonymous = config && config->getBoolean(config::kScopeShop, "showBasketTotalAnonymous");
    if (!basketTotalShown(*basket, services->lUser().get(), loggedIn(), anonymous)) return {};
    return basket->basketTotal();
}

platform::Subscription ConfiguredBarServices::addBasketObserver(
    const std::shared_ptr<config::ConfiguredBarBasketObserver>& observer) {
    auto services = ModelServices::shared();
    if (!observer || !services) return {};
    // The basket and the profile hold the relay weakly: the handle keeps it alive, and ends both registrations.
    auto relay = std::make_shared<BasketRelay>(observer);
    std::vector<platform::Subscription> parts;
    if (auto basket = services->basket()) parts.push_back(basket->addBasketValueListener(relay));
    if (auto user = services->lUser()) parts.push_back(user->addUserListener(relay));
    auto joined = platform::joined(std::move(parts));
    return platform::Subscription([relay, joined = std::make_shared<platform::Subscription>(std::move(joined))] {
        joined->reset();
    });
}

std::optional<int> ConfiguredBarServices::remoteUserShopMode() {
    auto user = barRemoteUser();
    return user ? std::optional<int>(user->shopMode()) : std::nullopt;
}

std::optional<int> ConfiguredBarServices::personPrefixIndex() {
    auto user = barRemoteUser();
    auto person = std::dynamic_pointer_cast<RNaturalPerson>(user ? user->person() : nullptr);
    return person ? std::optional<int>(person->prefixIndex()) : std::nullopt;
}

platform::Subscription ConfiguredBarServices::addLoginStateObserver(
    const std::shared_ptr<config::ConfiguredBarLoginObserver>& observer) {
    if (!observer) return {};
    // The user's list holds the relay weakly: the handle keeps it alive, and ends its registration.
    auto relay = std::make_shared<Relay>(observer);
    auto listening = std::make_shared<platform::Subscription>();
    auto subscribe = [weakRelay = std::weak_ptr<Relay>(relay), listening](const std::shared_ptr<RUser>& user) {
        auto relay = weakRelay.lock();
        if (relay && user) *listening = user->addUserLoginStateListener(relay);
    };
    // A bar made while the remote user still loads registers once it is there (before any login or logout
    // asked for after it reaches the user), so it hears every one; the main thread does not wait for the load.
    if (auto delegate = AppDelegate::shared()) delegate->withRUser(subscribe);
    else subscribe(barRemoteUser());
    return platform::Subscription([relay, listening] { listening->reset(); });
}
