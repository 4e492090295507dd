#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "foundation/CreditCard.h"
#include "foundation/ZDRDeallocationMonitor.h"
#include "foundation/ZDRListeners.h"

namespace {
struct Listener {
    virtual ~Listener() = default;
    std::atomic<int> calls{0};
    std::function<void()> onCall;
    void changed() {
        ++calls;
        if (onCall) onCall();
    }
};
struct Extra {
    virtual ~Extra() = default;
    virtual void extra() = 0;
};
struct ExtraListener : Listener, Extra {
    int extras = 0;
    void extra() override { ++extras; }
};
void notifyChanged(ZDRListeners<Listener>& list) {
    list.notifyListeners([](Listener& l) { l.changed(); });
}
}  // namespace

TEST(ZDRListeners, AddedTwiceNotifiedTwiceAndRemovedAtOnce) {
    ZDRListeners<Listener> list;
    auto a = std::make_shared<Listener>();
    list.addListener(a);
    list.addListener(a);
    notifyChanged(list);
    EXPECT_EQ(a->calls, 2);
    list.removeListener(a);
    notifyChanged(list);
    EXPECT_EQ(a->calls, 2);
    EXPECT_EQ(list.entryCount(), 0u);
}

TEST(ZDRListeners, GoneListenerIsNotCalledNorKeptAndIsSweptByAnyRemoval) {
    ZDRListeners<Listener> list;
    auto a = std::make_shared<Listener>();
    auto b = std::make_shared<Listener>();
    std::weak_ptr<Listener> weakA = a;
    list.addListener(a);
    list.addListener(b);
    a.reset();
    EXPECT_TRUE(weakA.expired());
    notifyChanged(list);
    EXPECT_EQ(b->calls, 1);
    EXPECT_EQ(list.entryCount(), 2u);
    list.removeListener(static_cast<Listener*>(nullptr));
    EXPECT_EQ(list.entryCount(), 1u);
}

TEST(ZDRListeners, ChangesDuringANotificationApplyToTheNextOne) {
    ZDRListeners<Listener> list;
    auto first = std::make_shared<Listener>();
    auto second = std::make_shared<Listener>();
    auto added = std::make_shared<Listener>();
    // The first removes the second and itself and adds another: this notification still reaches the second.
    first->onCall = [&] {
        list.removeListener(second);
        list.removeListener(first);
        list.addListener(added);
    };
    list.addListener(first);
    list.addListener(second);
    notifyChanged(list);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(added->calls, 0);
    notifyChanged(list);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(added->calls, 1);
}

TEST(ZDRListeners, OptionalInvocationSkipsListenersWithoutTheMethod) {
    auto plain = std::make_shared<Listener>();
    auto extra = std::make_shared<ExtraListener>();
    auto optional = ZDRListeners<Listener>::forOptionalInvocation();
    optional->addListener(plain);
    optional->addListener(extra);
    optional->notifyListenersAs<Extra>([](Extra& e) { e.extra(); });
    EXPECT_EQ(extra->extras, 1);
    // Forced: a listener lacking the method is a programming error, reported to the notifier.
    ZDRListeners<Listener> forced;
    forced.addListener(extra);
    forced.addListener(plain);
    EXPECT_THROW(forced.notifyListenersAs<Extra>([](Extra& e) { e.extra(); }), platform::Exception);
    EXPECT_EQ(extra->extras, 2);
    // With a handles query.
    optional->notifyListeners([](Listener& l) { l.changed(); }, [&](Listener& l) { return &l == plain.get(); });
    EXPECT_EQ(plain->calls, 1);
    EXPECT_EQ(extra->calls, 0);
}

TEST(ZDRListeners, ListenerExceptionReachesTheNotifierAndEndsTheRound) {
    ZDRListeners<Listener> list;
    auto a = std::make_shared<Listener>();
    auto b = std::make_shared<Listener>();
    a->onCall = [] { throw std::runtime_error("boom"); };
    list.addListener(a);
    list.addListener(b);
    EXPECT_THROW(notifyChanged(list), std::runtime_error);
    EXPECT_EQ(b->calls, 0);
    a->onCall = nullptr;
    notifyChanged(list);  // the list is intact afterwards
    EXPECT_EQ(b->calls, 1);
}

TEST(ZDRListeners, ConcurrentChangesAndNotifications) {
    ZDRListeners<Listener> list;
    auto stable = std::make_shared<Listener>();
    list.addListener(stable);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        for (int i = 0; i < 2000; ++i) {
            auto l = std::make_shared<Listener>();
            list.addListener(l);
            if (i % 2) list.removeListener(l);
        }
        stop = true;
    });
    int rounds = 0;
    while (!stop) {
        notifyChanged(list);
        ++rounds;
    }
    changer.join();
    EXPECT_EQ(stable->calls, rounds);
    EXPECT_FALSE(list.description().empty());
}

TEST(ZDRListeners, DivideRoundingUp) {
    EXPECT_EQ(divideRoundingUp(7, 3), 3);
    EXPECT_EQ(divideRoundingUp(6, 3), 2);
    EXPECT_EQ(divideRoundingUp(0, 3), 0);
    EXPECT_EQ(divideRoundingUp(5, 0), 5);
    EXPECT_EQ(divideRoundingUp(INT32_MAX, 2), 1073741824);
}

namespace {
struct Watched : ZDRAttachable {};
}  // namespace

TEST(ZDRDeallocationMonitor, ReturnsAtOnceWhenEverythingIsGone) {
    auto monitor = ZDRDeallocationMonitor::make();
    {
        Watched w;
        monitor->addObject(w);
        monitor->addObject(w);  // twice changes nothing
        EXPECT_EQ(monitor->watchedCount(), 1u);
    }
    monitor->awaitAllDeallocated();
    EXPECT_EQ(monitor->watchedCount(), 0u);
}

TEST(ZDRDeallocationMonitor, WaitsUntilAnotherThreadReleasesTheObject) {
    auto object = std::make_shared<Watched>();
    auto other = std::make_shared<Watched>();
    std::weak_ptr<ZDRDeallocationMonitor> weakMonitor;
    {
        auto monitor = ZDRDeallocationMonitor::make({object.get(), other.get()});
        weakMonitor = monitor;
        other.reset();
        EXPECT_FALSE(monitor->awaitAllDeallocated(std::chrono::milliseconds(1)));
        std::atomic<bool> released{false};
        std::thread holder([held = std::move(object), &released]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            released = true;
            held.reset();
        });
        monitor->awaitAllDeallocated();
        EXPECT_TRUE(released);
        holder.join();
    }
    // The watched objects kept the monitor alive; with them gone it goes too.
    EXPECT_TRUE(weakMonitor.expired());
}

TEST(ZDRDeallocationMonitor, WatchTokenStandsForAnObject) {
    auto monitor = ZDRDeallocationMonitor::make();
    int anything = 0;
    auto token = monitor->watchToken(&anything);
    EXPECT_EQ(monitor->watchedCount(), 1u);
    token.reset();
    monitor->awaitDeallocation(&anything);
    EXPECT_EQ(monitor->watchedCount(), 0u);
}

TEST(CreditCard, LuhnSums) {
    EXPECT_EQ(CreditCard::cleanCreditCardNo("7992-7398-713"), "79927398713");
    EXPECT_EQ(CreditCard::luhnCheckOf("7992-7398-713"), 70);
    EXPECT_TRUE(CreditCard::validityOf(CreditCard::luhnCheckOf("7992-7398-713")));
    EXPECT_EQ(CreditCard::luhnCheckOf("18"), 10);
    EXPECT_EQ(CreditCard::luhnCheckOf("no digits"), -1);
    EXPECT_FALSE(CreditCard::validityOf(-1));
    EXPECT_FALSE(CreditCard::validityOf(CreditCard::luhnCheckOf("79927398710")));
}
