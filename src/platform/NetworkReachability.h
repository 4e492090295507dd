#pragma once
#include <memory>
#include <string>
#include "platform/Mutex.h"
#include "platform/Object.h"

namespace platform {

// Whether a host can be reached, and word when that changes. There is no network-state service to ask here,
// so a monitor answers from one process-wide state: reachable, unless a test or the driver has taken the
// network down (setNetworkUp(false)). A change of that state posts kChangedNotification, with the monitor as
// sender, for every monitor whose notifier runs, on the thread that made the change.
// Monitors are made and asked from any thread.
class NetworkReachability : public Object {
public:
    static constexpr const char* kChangedNotification = "kNetworkReachabilityChangedNotification";

    static std::shared_ptr<NetworkReachability> reachabilityWithHostName(std::string host);
    ~NetworkReachability() override;

    const std::string& hostName() const { return host_; }
    // Reachable by any network.
    bool isReachable() const;
    void startNotifier();
    void stopNotifier();

    // The process-wide state (up at start).
    static void setNetworkUp(bool up);
    static bool isNetworkUp();

    std::string className() const override { return "NetworkReachability"; }

private:
    explicit NetworkReachability(std::string host) : host_(std::move(host)) {}
    std::string host_;
    mutable platform::Mutex mutex_;
    bool notifying_ SC_GUARDED_BY(mutex_) = false;
};

}  // namespace platform
