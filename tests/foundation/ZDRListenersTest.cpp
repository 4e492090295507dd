/*
 * Exercises the listener list, the monitor that waits for objects to end, and two small arithmetic
 * helpers. The list refers to its listeners weakly and gives out a handle for each adding; a
 * listener is called as long as both it and its handle exist. The monitor follows watched objects
 * or tokens and blocks until they are gone, which checked builds report when it happens on the
 * main thread without an allowance. Most tests drive these lifetimes through inner scopes and
 * resets, so the order of declarations and resets is part of what they check.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "foundation/CreditCard.h"
#include "foundation/ZDRDeallocationMonitor.h"
#include "foundation/ZDRListeners.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "support/RecordedThreadChecks.h"

namespace {
struct Listener {
    // The virtual destructor makes the type polymorphic, which a run-time cast from Listener to
    // the unrelated Extra needs.
    virtual ~Listener() = default;
    std::atomic<int> calls{0};
    std::function<void()> onCall;
    void changed() {
        // The count rises before the callback runs, so a call is counted even if the callback
        // throws.
        ++calls;
        if (onCall) onCall();
    }
};
struct Extra {
    virtual ~Extra() = default;
    virtual void extra() = 0;
};
// Only this listener has both bases; a plain Listener has no Extra to be found.
struct ExtraListener : Listener, Extra {
    int extras = 0;
    void extra() override { ++extras; }
};
void notifyAll(ZDRListeners<Listener>& list) {
    list.notifyListeners([](Listener& l) { l.changed(); });
}
}  // namespace

TEST(ZDRListeners, EachHandleEndsItsOwnEntry) {
    ZDRListeners<Listener> list;
    auto a = std::make_shared<Listener>();
    auto first = list.addListener(a);
    // Adding the same listener again makes a second entry with its own handle, so one round calls
    // it twice. Ending the first handle leaves one call a round: 2, then 3.
    auto second = list.addListener(a);
    notifyAll(list);
    EXPECT_EQ(a->calls, 2);
    first.reset();
    notifyAll(list);
    EXPECT_EQ(a->calls, 3);
    {
        auto moved = std::move(second);  // a moved handle carries the registration
        notifyAll(list);
        EXPECT_EQ(a->calls, 4);
    }
    notifyAll(list);
    // The moved-to handle ended with its scope and took the last entry with it, so the count stays
    // at 4.
    EXPECT_EQ(a->calls, 4);
    EXPECT_EQ(list.entryCount(), 0u);
    // A null listener registers nothing.
    EXPECT_FALSE(list.addListener(nullptr));
}

TEST(ZDRListeners, GoneListenerIsNotCalledNorKeptAndIsSweptByTheNextAdding) {
    ZDRListeners<Listener> list;
    auto a = std::make_shared<Listener>();
    auto b = std::make_shared<Listener>();
    std::weak_ptr<Listener> weakA = a;
    auto listeningA = list.addListener(a);
    auto listeningB = list.addListener(b);
    // The handle does not keep the listener alive: dropping this one reference is enough to end
    // it.
    a.reset();
    EXPECT_TRUE(weakA.expired());
    notifyAll(list);
    EXPECT_EQ(b->calls, 1);
    // A round skips the dead entry but leaves it in the list, so there are two entries and one
    // live listener.
    EXPECT_EQ(list.entryCount(), 2u);
    EXPECT_EQ(list.liveCount(), 1u);
    auto c = std::make_shared<Listener>();
    auto listeningC = list.addListener(c);
    // Adding c swept out the entry of a, leaving b and c.
    EXPECT_EQ(list.entryCount(), 2u);
    listeningA.reset();  // its entry went with the sweep: nothing to do
    EXPECT_EQ(list.entryCount(), 2u);
}

TEST(ZDRListeners, HandleOutlivesTheList) {
    auto a = std::make_shared<Listener>();
    platform::Subscription listening;
    {
        ZDRListeners<Listener> list;
        listening = list.addListener(a);
    }
    // The list is gone by now, so ending the handle must do without it and just leave the handle
    // empty.
    listening.reset();
    EXPECT_FALSE(listening);
}

TEST(ZDRListeners, ReleaseDuringANotificationTakesEffectAtOnceAddingAtTheNextOne) {
    ZDRListeners<Listener> list;
    auto first = std::make_shared<Listener>();
    auto second = std::make_shared<Listener>();
    auto added = std::make_shared<Listener>();
    // The handles are declared ahead of the callback because it captures them by reference and
    // they are filled only afterwards.
    platform::Subscription firstListening, secondListening, addedListening;
    // The first releases the second and itself and adds another: the second is not called after its release,
    // the added one first by the next notification.
    first->onCall = [&] {
        secondListening.reset();
        firstListening.reset();
        addedListening = list.addListener(added);
    };
    // The order of adding is the order of calling here: the first must run before the second for
    // its release to have an effect in the same round.
    firstListening = list.addListener(first);
    secondListening = list.addListener(second);
    notifyAll(list);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 0);
    EXPECT_EQ(added->calls, 0);
    notifyAll(list);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 0);
    EXPECT_EQ(added->calls, 1);
}

TEST(ZDRListeners, ListenerReleasingItselfAndItsObjectDuringItsCallIsKeptUntilTheCallEnds) {
    ZDRListeners<Listener> list;
    auto owner = std::make_shared<Listener>();
    std::weak_ptr<Listener> weak = owner;
    auto listening = std::make_shared<platform::Subscription>(list.addListener(owner));
    bool aliveDuringCall = false;
    // The lambda captures the variable owner by reference, so the listener holds no reference to
    // itself and can end.
    owner->onCall = [&] {
        listening.reset();  // the handle goes...
        owner.reset();      // ...and the object's last outside reference
        // The list holds a reference of its own for the length of the call, without which the
        // running callback would be destroyed together with its object.
        aliveDuringCall = !weak.expired();
    };
    notifyAll(list);
    EXPECT_TRUE(aliveDuringCall);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(list.entryCount(), 0u);
}

TEST(ZDRListeners, OptionalInvocationSkipsListenersWithoutTheMethod) {
    auto plain = std::make_shared<Listener>();
    auto extra = std::make_shared<ExtraListener>();
    auto optional = ZDRListeners<Listener>::forOptionalInvocation();
    auto plainListening = optional->addListener(plain);
    auto extraListening = optional->addListener(extra);
    // The plain listener is passed over quietly, since this list was made for optional methods.
    optional->notifyListenersAs<Extra>([](Extra& e) { e.extra(); });
    EXPECT_EQ(extra->extras, 1);
    // Forced: a listener lacking the method is a programming error, reported to the notifier.
    ZDRListeners<Listener> forced;
    auto forcedExtra = forced.addListener(extra);
    // Adding the plain listener last lets the other be called before the exception, so its count
    // goes to 2.
    auto forcedPlain = forced.addListener(plain);
    EXPECT_THROW(forced.notifyListenersAs<Extra>([](Extra& e) { e.extra(); }), platform::Exception);
    EXPECT_EQ(extra->extras, 2);
    // With a handles query.
    optional->notifyListeners([](Listener& l) { l.changed(); }, [&](Listener& l) { return &l == plain.get(); });
    // The second callable chooses who is called: it accepts only the plain listener, so the other
    // one's count stays at 0.
    EXPECT_EQ(plain->calls, 1);
    EXPECT_EQ(extra->calls, 0);
}

TEST(ZDRListeners, ListenerExceptionReachesTheNotifierAndEndsTheRound) {
    ZDRListeners<Listener> list;
    auto a = std::make_shared<Listener>();
    auto b = std::make_shared<Listener>();
    a->onCall = [] { throw std::runtime_error("boom"); };
    // The throwing listener is added first, so the exception leaves the round before the second
    // one has its turn.
    auto listeningA = list.addListener(a);
    auto listeningB = list.addListener(b);
    EXPECT_THROW(notifyAll(list), std::runtime_error);
    EXPECT_EQ(b->calls, 0);
    a->onCall = nullptr;
    notifyAll(list);  // the list is intact afterwards
    EXPECT_EQ(b->calls, 1);
}

TEST(ZDRListeners, ConcurrentChangesAndNotifications) {
    ZDRListeners<Listener> list;
    auto stable = std::make_shared<Listener>();
    auto stableListening = list.addListener(stable);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        std::vector<platform::Subscription> kept;
        for (int i = 0; i < 2000; ++i) {
            auto l = std::make_shared<Listener>();
            auto listening = list.addListener(l);
            // Every second handle is kept while its listener dies at the end of the pass, leaving
            // dead entries; the other handles go at once. The notifying thread thus meets both
            // kinds of change.
            if (i % 2 == 0) kept.push_back(std::move(listening));
        }
        stop = true;
    });
    int rounds = 0;
    while (!stop) {
        notifyAll(list);
        ++rounds;
    }
    changer.join();
    // Whatever the other thread adds or drops, the stable listener is called once in each round.
    // This also holds if the thread finishes first and there are no rounds.
    EXPECT_EQ(stable->calls, rounds);
    EXPECT_FALSE(list.description().empty());
}

TEST(ZDRListeners, DivideRoundingUp) {
    EXPECT_EQ(divideRoundingUp(7, 3), 3);
    EXPECT_EQ(divideRoundingUp(6, 3), 2);
    EXPECT_EQ(divideRoundingUp(0, 3), 0);
    // A divisor of 0 gives back the dividend instead of dividing.
    EXPECT_EQ(divideRoundingUp(5, 0), 5);
    // Adding divisor - 1 to the dividend first would overflow 32 bits here; the right result is
    // 2147483647 / 2 rounded up.
    EXPECT_EQ(divideRoundingUp(INT32_MAX, 2), 1073741824);
}

namespace {
struct Watched : ZDRAttachable {};
// The test's thread waits for the watched objects' end as a shut-down's thread does: by design, also where it is
// the main thread.
struct AwaitsAsAShutDownDoes : platform::threadcheck::MainThreadWaitAllowance {
    AwaitsAsAShutDownDoes() : MainThreadWaitAllowance("ZDRDeallocationMonitor tests: the test's thread shuts down") {}
};
}  // namespace

TEST(ZDRDeallocationMonitor, ReturnsAtOnceWhenEverythingIsGone) {
    // Declared first, the allowance is in force before any wait and is the last local to go.
    AwaitsAsAShutDownDoes waiting;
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
    AwaitsAsAShutDownDoes waiting;
    auto object = std::make_shared<Watched>();
    auto other = std::make_shared<Watched>();
    std::weak_ptr<ZDRDeallocationMonitor> weakMonitor;
    {
        auto monitor = ZDRDeallocationMonitor::make({object.get(), other.get()});
        weakMonitor = monitor;
        other.reset();
        // One object is gone but the other is still held, so the timed wait runs out and reports
        // false.
        EXPECT_FALSE(monitor->awaitAllDeallocated(std::chrono::milliseconds(1)));
        std::atomic<bool> released{false};
        // The last reference moves into the thread, leaving this one with nothing that could keep
        // the object alive.
        std::thread holder([held = std::move(object), &released]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // The flag is set before the object is released, so once the wait has returned it must
            // be true.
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
    AwaitsAsAShutDownDoes waiting;
    auto monitor = ZDRDeallocationMonitor::make();
    int anything = 0;
    // A plain int cannot be attached to, so the token stands in for it and its address serves as
    // the key for waiting.
    auto token = monitor->watchToken(&anything);
    EXPECT_EQ(monitor->watchedCount(), 1u);
    token.reset();
    monitor->awaitDeallocation(&anything);
    EXPECT_EQ(monitor->watchedCount(), 0u);
}

// The main thread does not wait for other threads to let go: a checked build names each of the monitor's waits
// (here waits that end at once, nothing being watched).
TEST(ZDRDeallocationMonitor, AwaitingOnTheMainThreadFailsWhereWaitsAreChecked) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    ASSERT_TRUE(platform::RunLoop::isMainThread());
    auto monitor = ZDRDeallocationMonitor::make();
    int gone = 0;
    testsupport::RecordedThreadChecks checks;
    // The setting is shared by the whole process, so its old value is saved here and put back
    // below.
    const bool before = platform::threadcheck::mainThreadWaitsFail();
    platform::threadcheck::setMainThreadWaitsFail(true);
    monitor->awaitDeallocation(&gone);
    monitor->awaitAllDeallocated();
    EXPECT_TRUE(monitor->awaitAllDeallocated(std::chrono::milliseconds(1)));
    platform::threadcheck::setMainThreadWaitsFail(before);
    // Each of the three waits is reported once, although nothing was watched: it is the call on
    // this thread that counts, not the time spent.
    EXPECT_EQ(checks.rules(), std::vector<std::string>(3, "main thread waits on an engine thread"));
    // The same wait from another thread adds no report, so the count stays at 3.
    std::thread([&] { monitor->awaitAllDeallocated(); }).join();
    EXPECT_EQ(checks.rules().size(), 3u);
}

TEST(CreditCard, LuhnSums) {
    EXPECT_EQ(CreditCard::cleanCreditCardNo("7992-7398-713"), "79927398713");
    // From the right, every second digit is doubled, less 9 if above 9: 3+2+7+7+9+6+7+4+9+9+7 =
    // 70, a multiple of ten and so valid.
    EXPECT_EQ(CreditCard::luhnCheckOf("7992-7398-713"), 70);
    EXPECT_TRUE(CreditCard::validityOf(CreditCard::luhnCheckOf("7992-7398-713")));
    EXPECT_EQ(CreditCard::luhnCheckOf("18"), 10);
    // Text without digits gives -1 rather than 0, because a sum of 0 would pass as a multiple of
    // ten.
    EXPECT_EQ(CreditCard::luhnCheckOf("no digits"), -1);
    EXPECT_FALSE(CreditCard::validityOf(-1));
    // Changing the check digit from 3 to 0 lowers the sum to 67, which is not a multiple of ten.
    EXPECT_FALSE(CreditCard::validityOf(CreditCard::luhnCheckOf("79927398710")));
}
