#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "platform/Exception.h"

// A list of listeners notified with one call. Listeners are held weakly: a listener that goes away without
// removing itself is simply not called any more. Adding, removing and notifying may come from any thread at
// once; a notification runs synchronously on the notifier's thread over the list as it was when it began
// (the list is copied on write, and the lock is never held while listeners run).
template <class L>
class ZDRListeners {
public:
    // Forced notification calls every live listener; with it off (`forOptionalInvocation`), a listener that
    // does not handle the notification is passed over.
    explicit ZDRListeners(bool forcedNotification = true) : forced_(forcedNotification) {}
    static std::unique_ptr<ZDRListeners> forOptionalInvocation() { return std::make_unique<ZDRListeners>(false); }
    ZDRListeners(const ZDRListeners&) = delete;
    ZDRListeners& operator=(const ZDRListeners&) = delete;

    // Appends the listener; added twice, it is notified twice. A null listener is ignored.
    void addListener(const std::shared_ptr<L>& listener) {
        if (!listener) return;
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<Entries>(*entries_);
        next->push_back(listener);
        entries_ = std::move(next);
    }

    // Removes every entry of the listener, and every entry whose listener has gone.
    void removeListener(const L* listener) {
        std::lock_guard lock(mutex_);
        auto next = std::make_shared<Entries>();
        next->reserve(entries_->size());
        for (const auto& weak : *entries_) {
            auto strong = weak.lock();
            if (strong && strong.get() != listener) next->push_back(weak);
        }
        entries_ = std::move(next);
    }
    void removeListener(const std::shared_ptr<L>& listener) { removeListener(listener.get()); }

    // Calls `call` on every live listener in the order of adding. With forced notification off, listeners for
    // which `handles` answers false are skipped. An exception of a listener ends the notification and reaches
    // the caller.
    void notifyListeners(const std::function<void(L&)>& call, const std::function<bool(L&)>& handles = {}) const {
        auto snapshot = current();
        if (snapshot->empty()) return;
        bool forced = forcedNotification();
        for (const auto& weak : *snapshot) {
            auto listener = weak.lock();
            if (!listener) continue;
            if (!forced && handles && !handles(*listener)) continue;
            call(*listener);
        }
    }

    // Notification through an interface I that a listener may or may not implement (optional listener
    // methods): with forced notification off, listeners that are no I are skipped; with it on, such a
    // listener is a programming error and raises, as a call of a method the listener lacks would.
    template <class I>
    void notifyListenersAs(const std::function<void(I&)>& call) const {
        auto snapshot = current();
        bool forced = forcedNotification();
        for (const auto& weak : *snapshot) {
            auto listener = weak.lock();
            if (!listener) continue;
            I* target = dynamic_cast<I*>(listener.get());
            if (!target) {
                if (!forced) continue;
                throw platform::Exception(platform::kInvalidArgumentException,
                                          "listener does not implement the notification");
            }
            call(*target);
        }
    }

    bool forcedNotification() const {
        std::lock_guard lock(mutex_);
        return forced_;
    }
    void setForcedNotification(bool forced) {
        std::lock_guard lock(mutex_);
        forced_ = forced;
    }

    // Entries, including those whose listener has gone but that no removal has swept yet.
    size_t entryCount() const { return current()->size(); }
    size_t liveCount() const {
        size_t n = 0;
        for (const auto& weak : *current()) n += weak.expired() ? 0 : 1;
        return n;
    }

    // "<ZDRListeners: 0x...> listeners=(a, b)", the entries by address ("nil" for gone ones).
    std::string description() const {
        char head[64];
        std::snprintf(head, sizeof head, "<ZDRListeners: %p>", static_cast<const void*>(this));
        std::string out = std::string(head) + " listeners=(";
        bool first = true;
        for (const auto& weak : *current()) {
            auto strong = weak.lock();
            char item[32];
            std::snprintf(item, sizeof item, "%p", static_cast<const void*>(strong.get()));
            out += (first ? "" : ", ") + (strong ? std::string(item) : std::string("nil"));
            first = false;
        }
        return out + ")";
    }

private:
    using Entries = std::vector<std::weak_ptr<L>>;
    std::shared_ptr<const Entries> current() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    mutable std::mutex mutex_;
    std::shared_ptr<const Entries> entries_ = std::make_shared<const Entries>();
    bool forced_;
};

// ceil(a / b) for a positive divisor, as packs needed for a quantity: (a + b - 1) / b with truncating division,
// a itself when b is 0. Computed in 64 bits so quantities near the 32-bit limit do not overflow.
inline int32_t divideRoundingUp(int32_t a, int32_t b) {
    if (b == 0) return a;
    return int32_t((int64_t(a) + int64_t(b) - 1) / int64_t(b));
}

