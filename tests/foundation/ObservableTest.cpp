#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "foundation/Observable.h"
#include "platform/Exception.h"

namespace {
struct Observer {
    virtual ~Observer() = default;
    explicit Observer(std::string n = {}) : name(std::move(n)) {}
    std::string name;
    int calls = 0;
    std::function<void()> onCall;
    void changed() {
        ++calls;
        if (onCall) onCall();
    }
};
struct Optional {
    virtual ~Optional() = default;
    virtual void optional() = 0;
};
struct OptionalObserver : Observer, Optional {
    int optionals = 0;
    void optional() override { ++optionals; }
};
void notifyChanged(Observable<Observer>& set) {
    set.notifyObservers([](Observer& o) { o.changed(); });
}
}  // namespace

TEST(Observable, AnObserverIsHeldOnceWeaklyAndItsHandleRemovesIt) {
    Observable<Observer> set;
    auto a = std::make_shared<Observer>();
    auto first = set.addObserver(a);
    auto second = set.addObserver(a);  // compared by identity: still one observer
    notifyChanged(set);
    EXPECT_EQ(a->calls, 1);
    first.reset();
    EXPECT_FALSE(set.containsObserver(a));
    notifyChanged(set);
    EXPECT_EQ(a->calls, 1);

    auto gone = std::make_shared<Observer>();
    auto handle = set.addObserver(gone);
    std::weak_ptr<Observer> weak = gone;
    gone.reset();
    EXPECT_TRUE(weak.expired());  // not kept alive by the set
    notifyChanged(set);           // and not called
    EXPECT_EQ(set.count(), 0u);
}

// Changes made by observers while a notification runs take effect when it ends: a removed observer is not called
// for the rest of it, an added one is first called by the next one, and the last change of one observer wins.
TEST(Observable, ChangesDuringANotificationAreDeferredToItsEnd) {
    using Ptr = std::shared_ptr<Observer>;
    using Kept = std::vector<platform::Subscription>;
    struct Case {
        const char* what;
        // Run by the first observer during the notification; b comes after it in the set, d is not in it.
        std::function<void(Observable<Observer>&, Kept&, Ptr& b, Ptr& d)> change;
        int bCallsThen, dCallsThen;  // during that notification
        int bCallsNext, dCallsNext;  // in the next one
        bool bContained, dContained;  // asked during the notification, and so after it
    };
    const Case cases[] = {
        {"removing a later observer", [](auto& s, Kept&, Ptr& b, Ptr&) { s.removeObserver(b); }, 0, 0, 0, 0, false, false},
        {"adding a new observer", [](auto& s, Kept& k, Ptr&, Ptr& d) { k.push_back(s.addObserver(d)); }, 1, 0, 2, 1, true, true},
        {"removing, then adding again",
         [](auto& s, Kept& k, Ptr& b, Ptr&) {
             s.removeObserver(b);
             k.push_back(s.addObserver(b));
         },
         1, 0, 2, 0, true, false},
        {"adding, then removing again",
         [](auto& s, Kept& k, Ptr&, Ptr& d) {
             k.push_back(s.addObserver(d));
             s.removeObserver(d);
         },
         1, 0, 2, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Observable<Observer> set;
        auto a = std::make_shared<Observer>("a"), b = std::make_shared<Observer>("b");
        auto third = std::make_shared<Observer>("c"), d = std::make_shared<Observer>("d");
        Kept kept;
        kept.push_back(set.addObserver(a));
        kept.push_back(set.addObserver(b));
        kept.push_back(set.addObserver(third));
        bool bDuring = false, dDuring = false;
        a->onCall = [&] {
            if (a->calls > 1) return;
            c.change(set, kept, b, d);
            EXPECT_TRUE(set.isNotifying());
            bDuring = set.containsObserver(b);
            dDuring = set.containsObserver(d);
            EXPECT_THROW(set.commitPending(), platform::Exception);
        };
        notifyChanged(set);
        EXPECT_EQ(b->calls, c.bCallsThen);
        EXPECT_EQ(d->calls, c.dCallsThen);
        EXPECT_EQ(third->calls, 1);
        EXPECT_EQ(bDuring, c.bContained);
        EXPECT_EQ(dDuring, c.dContained);
        EXPECT_FALSE(set.isNotifying());
        EXPECT_EQ(set.containsObserver(b), c.bContained);  // committed as it stood at the end
        notifyChanged(set);
        EXPECT_EQ(b->calls, c.bCallsNext);
        EXPECT_EQ(d->calls, c.dCallsNext);
    }
}

TEST(Observable, AnObserverRemovingItselfIsGoneAfterTheNotification) {
    Observable<Observer> set;
    auto a = std::make_shared<Observer>();
    auto b = std::make_shared<Observer>();
    auto handleA = set.addObserver(a), handleB = set.addObserver(b);
    a->onCall = [&] { handleA.reset(); };
    notifyChanged(set);
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 1);
    notifyChanged(set);
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 2);
}

TEST(Observable, OptionalNotificationsPassOverObserversWithoutTheInterface) {
    Observable<Observer> set;
    auto plain = std::make_shared<Observer>();
    auto optional = std::make_shared<OptionalObserver>();
    auto h1 = set.addObserver(plain), h2 = set.addObserver(optional);
    set.notifyObserversAs<Optional>([](Optional& o) { o.optional(); });
    EXPECT_EQ(optional->optionals, 1);
}

TEST(Observable, AnObserverThatRaisesStillLeavesTheChangesCommitted) {
    Observable<Observer> set;
    auto a = std::make_shared<Observer>();
    auto d = std::make_shared<Observer>();
    auto ha = set.addObserver(a);
    platform::Subscription hd;
    a->onCall = [&] {
        hd = set.addObserver(d);
        throw std::runtime_error("observer failed");
    };
    EXPECT_THROW(notifyChanged(set), std::runtime_error);
    EXPECT_FALSE(set.isNotifying());
    EXPECT_TRUE(set.containsObserver(d));
    a->onCall = nullptr;
    notifyChanged(set);
    EXPECT_EQ(d->calls, 1);
    // A notification from inside one of its own observers is refused, not run with the set half-committed.
    a->onCall = [&] { notifyChanged(set); };
    EXPECT_THROW(notifyChanged(set), platform::Exception);
    EXPECT_FALSE(set.isNotifying());
}
