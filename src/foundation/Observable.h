#pragma once
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

// An observer set for one thread whose changes made during a notification take effect after it. Observers
// are held weakly and compared by identity.
template <class T>
class Observable {
public:
    void addObserver(const std::shared_ptr<T>& observer) {
        if (notifying_) {
            pendingRemoves_.erase(observer);
            pendingAdds_.insert(observer);
        } else {
            observers_.insert(observer);
        }
    }
    void removeObserver(const std::shared_ptr<T>& observer) {
        if (notifying_) {
            pendingAdds_.erase(observer);
            pendingRemoves_.insert(observer);
        } else {
            observers_.erase(observer);
        }
    }
    bool containsObserver(const std::shared_ptr<T>& observer) const {
        return (observers_.count(observer) && !pendingRemoves_.count(observer)) || pendingAdds_.count(observer);
    }

    // Applies the changes made during a notification; calling it during one is a programming error.
    void commitPending() {
        if (notifying_) throw std::logic_error("Tried to commit pending observers while notifying");
        for (const auto& o : pendingRemoves_) observers_.erase(o);
        pendingRemoves_.clear();
        for (const auto& o : pendingAdds_) observers_.insert(o);
        pendingAdds_.clear();
    }

    // Calls `call` on every live observer not removed meanwhile and, when `handles` is given, handling it.
    void notifyObservers(const std::function<void(T&)>& call, const std::function<bool(T&)>& handles = {}) {
        notifying_ = true;
        try {
            for (const auto& weak : observers_) {
                if (pendingRemoves_.count(weak)) continue;
                auto observer = weak.lock();
                if (!observer || (handles && !handles(*observer))) continue;
                call(*observer);
            }
        } catch (...) {
            notifying_ = false;
            commitPending();
            throw;
        }
        notifying_ = false;
        commitPending();
    }

private:
    using Set = std::set<std::weak_ptr<T>, std::owner_less<std::weak_ptr<T>>>;
    Set observers_, pendingAdds_, pendingRemoves_;
    bool notifying_ = false;
};

