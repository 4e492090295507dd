#include "shell/ConfiguredBarServices.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/RPerson.h"
#include "model/RUser.h"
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

std::string ConfiguredBarServices::basketTotal() {
    auto services = ModelServices::shared();
    auto basket = services ? services->basket() : nullptr;
    return basket ? basket->basketTotal() : std::string();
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
