#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>
#include "platform/Exception.h"
#include "platform/SequenceChecker.h"
#include "platform/Subscription.h"
#include "platform/ThreadChecker.h"

// A set of observers for one object's own notifications, for the case ZDRListeners does not cover: observers
// that add or remove observers (themselves or others) from inside a notification and expect the set to be
// exactly as they left it afterwards. Observers are held weakly, like ZDRListeners' entries, and compared by
// identity, so adding one twice keeps one entry. While a notification runs, changes are deferred:
// - an observer removed during it is not called for the rest of it, and is gone afterwards;
// - an observer added during it is not called by it, and is in the set afterwards;
// - adding and removing the same observer during it: the last change wins.
// The pending changes are applied (`commitPending`) when the notification ends, also when an observer raises.
//
// Adding answers a `platform::Subscription` as ZDRListeners does: resetting it removes the observer (deferred
// in the same way), and it may outlive the set. One sequence only (no lock): it is used from the thread that
// made it, and a notification is not started from inside one of its own observers' callbacks.
template <class L>
class Observable {
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    // Puts the observer into the set (into the pending adds while notifying). A null observer adds nothing.
    [[nodiscard]] platform::Subscription addObserver(const std::shared_ptr<L>& observer) {
        SC_ASSERT_SEQUENCE(state_->sequence);
        if (!observer) return {};
        state_->add(observer);
        return platform::Subscription([state = std::weak_ptr<State>(state_), weak = std::weak_ptr<L>(observer)] {
            if (auto strong = state.lock()) strong->remove(weak);
        });
    }
    // Takes the observer out of the set (into the pending removes while notifying).
    void removeObserver(const std::shared_ptr<L>& observer) {
        SC_ASSERT_SEQUENCE(state_->sequence);
        if (observer) state_->remove(observer);
    }
    // In the set and not pending removal, or pending addition.
    bool containsObserver(const std::shared_ptr<L>& observer) const {
        SC_ASSERT_SEQUENCE(state_->sequence);
        if (!observer) return false;
        const State& s = *state_;
        return (State::holds(s.observers, observer) && !State::holds(s.pendingRemoves, observer)) ||
               State::holds(s.pendingAdds, observer);
    }
    bool isNotifying() const { return state_->notifying; }

    // Applies the pending removes, then the pending adds. Raises while a notification runs.
    void commitPending() {
        SC_ASSERT_SEQUENCE(state_->sequence);
        state_->commitPending();
    }

    // Calls `call` on every live observer of the set that is not pending removal, then commits the pending
    // changes. An exception of an observer ends the notification and reaches the caller, after the commit.
    void notifyObservers(const std::function<void(L&)>& call) {
        notifyEach([&](L& observer) {
            call(observer);
            return true;
        });
    }
    // The same through an interface I that an observer may or may not implement: observers that are no I are
    // passed over (an optional notification).
    template <class I>
    void notifyObserversAs(const std::function<void(I&)>& call) {
        notifyEach([&](L& observer) {
            I* target = dynamic_cast<I*>(&observer);
            if (target) call(*target);
            return true;
        });
    }

    // Live observers in the set now (pending changes not counted).
    size_t count() const {
        return size_t(std::count_if(state_->observers.begin(), state_->observers.end(),
                                    [](const std::weak_ptr<L>& o) { return !o.expired(); }));
    }

private:
    using Set = std::vector<std::weak_ptr<L>>;
    // Shared with the handles, which may outlive the set.
    struct State {
        static bool same(const std::weak_ptr<L>& a, const std::weak_ptr<L>& b) {
            return !a.owner_before(b) && !b.owner_before(a);
        }
        static bool holds(const Set& set, const std::weak_ptr<L>& o) {
            return std::any_of(set.begin(), set.end(), [&](const std::weak_ptr<L>& e) { return same(e, o); });
        }
        static void insert(Set& set, const std::weak_ptr<L>& o) {
            if (!holds(set, o)) set.push_back(o);
        }
        static void erase(Set& set, const std::weak_ptr<L>& o) {
            std::erase_if(set, [&](const std::weak_ptr<L>& e) { return same(e, o); });
        }
        void add(const std::weak_ptr<L>& o) {
            if (!notifying) return insert(observers, o);
            erase(pendingRemoves, o);
            insert(pendingAdds, o);
        }
        void remove(const std::weak_ptr<L>& o) {
            if (!notifying) return erase(observers, o);
            erase(pendingAdds, o);
            insert(pendingRemoves, o);
        }
        void commitPending() {
            if (notifying)
                throw platform::Exception(platform::kInternalInconsistencyException,
                                          "Tried to commit pending observers while notifying");
            for (const auto& o : pendingRemoves) erase(observers, o);
            pendingRemoves.clear();
            for (const auto& o : pendingAdds) insert(observers, o);
            pendingAdds.clear();
            std::erase_if(observers, [](const std::weak_ptr<L>& o) { return o.expired(); });
        }
        Set observers, pendingAdds, pendingRemoves;
        bool notifying = false;
        platform::SequenceChecker sequence;
    };

    template <class Each>
    void notifyEach(Each each) {
        SC_ASSERT_SEQUENCE(state_->sequence);
        auto state = state_;  // an observer may destroy the set
        if (state->notifying)
            throw platform::Exception(platform::kInternalInconsistencyException,
                                      "Tried to notify observers from inside their own notification");
        struct Finish {
            State& s;
            ~Finish() {
                s.notifying = false;
                s.commitPending();
            }
        };
        state->notifying = true;
        Finish finish{*state};
        const Set snapshot = state->observers;  // adds during the notification go to the pending adds
        for (const auto& entry : snapshot) {
            if (State::holds(state->pendingRemoves, entry)) continue;
            auto observer = entry.lock();
            if (observer) each(*observer);
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
