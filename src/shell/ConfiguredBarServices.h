#pragma once
#include <map>
#include <memory>
#include "config/ConfiguredBarHost.h"

// The configured bar's view of the application: the basket's total, the remote user's shop mode, salutation
// and login state, read from the model's services. Installed by registerShellClasses() unless a host is in force
// already. The end point of the add-to-basket animation is kept here until the application delegate keeps it.
// Main thread only.
class ConfiguredBarServices : public config::ConfiguredBarHost {
public:
    ConfiguredBarServices();
    ~ConfiguredBarServices() override;

    std::string basketTotal() override;
    std::optional<int> remoteUserShopMode() override;
    std::optional<int> personPrefixIndex() override;
    void setBasketAnimationEndPoint(platform::CGPoint point) override { endPoint_ = point; }
    platform::CGPoint basketAnimationEndPoint() const { return endPoint_; }
    void addLoginStateObserver(const std::shared_ptr<config::ConfiguredBarLoginObserver>& observer) override;
    void removeLoginStateObserver(const config::ConfiguredBarLoginObserver* observer) override;

private:
    class Relay;
    platform::CGPoint endPoint_{0, 0};
    std::map<const config::ConfiguredBarLoginObserver*, std::shared_ptr<Relay>> relays_;
};
