#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/Exception.h"
#include "platform/Mutex.h"
#include "platform/Subscription.h"

// A list of listeners notified with one call. Listeners are held weakly: a listener that goes away without
// ending its registration is simply not called any more. Adding answers a `platform::Subscription`; resetting or
// destroying it removes that entry, and the list may go before the handles it gave out (resetting them then does
// nothing). Adding, removing and notifying may come from any thread at once; a notification runs synchronously
// on the notifier's thread over the list as it was when it began (the list is copied on write, and the lock is
// never held while listeners run), except that:
// - an entry removed during a notification is not called after its removal, not even by that notification;
// - an entry added during a notification is first called by the next one.
// A listener being called on another thread while its handle is reset is kept alive by that call until it returns.
template <class L>
class ZDRListeners {
public:
    // Forced notification calls every live listener; with it off (`forOptionalInvocation`), a listener that
    // does not handle the notification is passed over.
    explicit ZDRListeners(bool forcedNotification = true) : forced_(forcedNotification) {}
    static std::unique_ptr<ZDRListeners> forOptionalInvocation() { return std::make_unique<ZDRListeners>(false); }
    ZDRListeners(const ZDRListeners&) = delete;
    ZDRListeners& operator=(const ZDRListeners&) = delete;

    // Appends the listener; added twice, it is notified twice, and each handle removes its own entry. A null
    // listener adds nothing (the handle is empty). Entries whose listener has gone are swept here.
    [[nodiscard]] platform::Subscription addListener(const std::shared_ptr<L>& listener) {
        if (!listener) return {};
        auto entry = std::make_shared<Entry>(listener);
        auto core = coreForAdding();
        {
            platform::MutexLock lock(core->mutex);
            auto next = std::make_shared<Entries>();
            next->reserve(core->entries ? core->entries->size() + 1 : 1);
            if (core->entries)
                for (const auto& e : *core->entries)
                    if (!e->listener.expired()) next->push_back(e);
            next->push_back(entry);
            core->entries = std::move(next);
        }
        return platform::Subscription(
            [core = std::weak_ptr<Core>(core), weakEntry = std::weak_ptr<Entry>(entry)] {
                auto entry = weakEntry.lock();
                if (!entry) return;
                entry->removed = true;
                if (auto strong = core.lock()) strong->remove(entry.get());
            });
    }

    // Calls `call` on every live listener in the order of adding. With forced notification off, listeners for
    // which `handles` answers false are skipped. An exception of a listener ends the notification and reaches
    // the caller.
    void notifyListeners(const std::function<void(L&)>& call, const std::function<bool(L&)>& handles = {}) const {
        auto snapshot = current();
        if (!snapshot || snapshot->empty()) return;
        bool forced = forcedNotification();
        for (const auto& entry : *snapshot) {
            auto listener = entry->live();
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
        if (!snapshot) return;
        bool forced = forcedNotification();
        for (const auto& entry : *snapshot) {
            auto listener = entry->live();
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

    bool forcedNotification() const { return forced_.load(); }
    void setForcedNotification(bool forced) { forced_.store(forced); }

    // Entries, including those whose listener has gone but that no adding has swept yet.
    size_t entryCount() const {
        auto snapshot = current();
        return snapshot ? snapshot->size() : 0;
    }
    size_t liveCount() const {
        size_t n = 0;
        if (auto snapshot = current())
            for (const auto& entry : *snapshot) n += entry->listener.expired() ? 0 : 1;
        return n;
    }

    // "<ZDRListeners: 0x...> listeners=(a, b)", the entries by address ("nil" for gone ones).
    std::string description() const {
        char head[64];
        std::snprintf(head, sizeof head, "<ZDRListeners: %p>", static_cast<const void*>(this));
        std::string out = std::string(head) + " listeners=(";
        bool first = true;
        auto snapshot = current();
        for (const auto& entry : snapshot ? *snapshot : Entries{}) {
            auto strong = entry->listener.lock();
            char item[32];
            std::snprintf(item, sizeof item, "%p", static_cast<const void*>(strong.get()));
            out += (first ? "" : ", ") + (strong ? std::string(item) : std::string("nil"));
            first = false;
        }
        return out + ")";
    }

private:
    struct Entry {
        explicit Entry(const std::shared_ptr<L>& l) : listener(l) {}
        // The listener while it lives and its entry has not been removed.
        std::shared_ptr<L> live() const { return removed ? nullptr : listener.lock(); }
        std::weak_ptr<L> listener;
        std::atomic<bool> removed{false};
    };
    using Entries = std::vector<std::shared_ptr<Entry>>;
    // Shared with the handles, which may outlive the list. Made by the first adding: most lists (an
    // aggregate's for each kind of record, in a table of many rows) never get a listener, and then cost no
    // allocation.
    struct Core {
        void remove(const Entry* entry) {
            platform::MutexLock lock(mutex);
            if (!entries) return;
            auto next = std::make_shared<Entries>();
            next->reserve(entries->size());
            for (const auto& e : *entries)
                if (e.get() != entry) next->push_back(e);
            entries = std::move(next);
        }
        mutable platform::Mutex mutex;
        std::shared_ptr<const Entries> entries SC_GUARDED_BY(mutex);  // none until the first adding
    };
    std::shared_ptr<Core> coreForAdding() {
        auto core = core_.load();
        if (core) return core;
        auto made = std::make_shared<Core>();
        // Two first addings at once: one core wins and both use it.
        return core_.compare_exchange_strong(core, made) ? made : core;
    }
    // The entries as they are now; none before the first adding.
    std::shared_ptr<const Entries> current() const {
        auto core = core_.load();
        if (!core) return nullptr;
        platform::MutexLock lock(core->mutex);
        return core->entries;
    }

    std::atomic<std::shared_ptr<Core>> core_;
    std::atomic<bool> forced_;
};

// ceil(a / b) for a positive divisor, as packs needed for a quantity: (a + b - 1) / b with truncating division,
// a itself when b is 0. Computed in 64 bits so quantities near the 32-bit limit do not overflow.
inline int32_t divideRoundingUp(int32_t a, int32_t b) {
    if (b == 0) return a;
    return int32_t((int64_t(a) + int64_t(b) - 1) / int64_t(b));
}

