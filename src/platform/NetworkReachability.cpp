/*
 * Answers reachability from one atomic flag and tells registered monitors when it flips. The
 * registry holds weak pointers, so it keeps no monitor alive; setNetworkUp turns them into strong
 * ones under the registry's lock and posts after releasing it. A monitor's own mutex is let go
 * before the registry's is taken, so the two are not held together.
 */
#include "platform/NetworkReachability.h"
#include <algorithm>
#include <atomic>
#include <vector>
#include "platform/NotificationCenter.h"
#include "platform/Mutex.h"

namespace platform {

namespace {
std::atomic<bool> networkUp{true};

struct Notifiers {
    platform::Mutex mutex;
    std::vector<std::weak_ptr<NetworkReachability>> monitors SC_GUARDED_BY(mutex);
};
Notifiers& notifiers() {
    static Notifiers n;
    return n;
}
}  // namespace

// The constructor is private, which rules out make_shared; startNotifier needs the shared owner
// made here for shared_from_this().
std::shared_ptr<NetworkReachability> NetworkReachability::reachabilityWithHostName(std::string host) {
    return std::shared_ptr<NetworkReachability>(new NetworkReachability(std::move(host)));
}

NetworkReachability::~NetworkReachability() = default;

// An empty host name is unreachable even while the network is up.
bool NetworkReachability::isReachable() const { return !host_.empty() && networkUp.load(); }

void NetworkReachability::startNotifier() {
    {
        platform::MutexLock lock(mutex_);
        if (notifying_) return;
        notifying_ = true;
    }
    auto& n = notifiers();
    platform::MutexLock lock(n.mutex);
    // The destructor does not unregister, so entries of monitors that have gone are swept out
    // here.
    std::erase_if(n.monitors, [](const auto& weak) { return weak.expired(); });
    n.monitors.push_back(std::static_pointer_cast<NetworkReachability>(shared_from_this()));
}

void NetworkReachability::stopNotifier() {
    {
        platform::MutexLock lock(mutex_);
        notifying_ = false;
    }
    auto& n = notifiers();
    platform::MutexLock lock(n.mutex);
    std::erase_if(n.monitors, [this](const auto& weak) {
        auto monitor = weak.lock();
        return !monitor || monitor.get() == this;
    });
}

void NetworkReachability::setNetworkUp(bool up) {
    // exchange() hands back the former state, so setting true while already true posts nothing.
    if (networkUp.exchange(up) == up) return;
    std::vector<std::shared_ptr<NetworkReachability>> told;
    {
        auto& n = notifiers();
        platform::MutexLock lock(n.mutex);
        for (const auto& weak : n.monitors)
            if (auto monitor = weak.lock()) told.push_back(std::move(monitor));
    }
    // Outside the lock: an observer may start or stop a notifier.
    for (const auto& monitor : told) NotificationCenter::defaultCenter().post(kChangedNotification, monitor.get());
}

bool NetworkReachability::isNetworkUp() { return networkUp.load(); }

}  // namespace platform
