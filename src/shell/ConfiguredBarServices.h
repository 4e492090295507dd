#pragma once
#include <memory>
#include "config/ConfiguredBarHost.h"

// The configured bar's view of the application: the basket's total, the remote user's shop mode, salutation
// and login state, read from the model's services, and the logged-in state of the application delegate.
// Installed by registerShellClasses() unless a host is in force already. The end point of the add-to-basket
// animation goes to the installed application delegate (and is kept here as well). Main thread only.
class ConfiguredBarServices : public config::ConfiguredBarHost {
public:
    ConfiguredBarServices();
    ~ConfiguredBarServices() override;

    bool loggedIn() override;
    std::string basketTotal() override;
    std::optional<int> remoteUserShopMode() override;
    std::optional<int> personPrefixIndex() override;
    void setBasketAnimationEndPoint(platform::CGPoint point) override;
    platform::CGPoint basketAnimationEndPoint() const { return endPoint_; }
    [[nodiscard]] platform::Subscription addLoginStateObserver(
        const std::shared_ptr<config::ConfiguredBarLoginObserver>& observer) override;
    [[nodiscard]] platform::Subscription addBasketObserver(
        const std::shared_ptr<config::ConfiguredBarBasketObserver>& observer) override;

private:
    class Relay;
    class BasketRelay;
    platform::CGPoint endPoint_{0, 0};
};
