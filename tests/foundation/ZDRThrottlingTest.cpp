#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "foundation/ZDRAsyncToSync.h"
#include "foundation/ZDROneTimeEvent.h"
#include "foundation/ZDRThrottlingInvocation.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "support/RecordedThreadChecks.h"

using namespace std::chrono_literals;
using platform::Value;

namespace {
// Puts a manual clock on the main loop for one test.
class ThrottleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::RunLoop::isMainThread());
        platform::RunLoop::main()->setClock(clock);
    }
    void TearDown() override {
        platform::RunLoop::main()->cancelDelayed();
        platform::RunLoop::main()->setClock(nullptr);
    }
    void pump() {
        for (int i = 0; i < 3; ++i) platform::RunLoop::main()->runPending();
    }
    void advance(double seconds) {
        clock->advanceSeconds(seconds);
        pump();
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::vector<std::vector<Value>> calls;
    std::vector<double> callTimes;
    double now() const { return platform::Clock::toSeconds(clock->now().time_since_epoch()); }
    ZDRThrottlingInvocation::Target recorder() {
        return [this](const std::vector<Value>& objects) {
            calls.push_back(objects);
            callTimes.push_back(now());
        };
    }
};
}  // namespace

TEST_F(ThrottleTest, CoalescesCallsFromAnotherThreadIntoOne) {
    auto throttle = ZDRThrottlingInvocation::make(0.3, ZDRThrottlingInvocation::FromEnd);
    throttle->setTarget(recorder());
    std::thread producer([&] {
        for (int i = 0; i < 10; ++i) throttle->invokeWithObject(i % 3 == 0 ? Value() : Value(i));
    });
    producer.join();
    pump();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(calls[0][size_t(i)], i % 3 == 0 ? Value() : Value(i)) << i;
}

TEST_F(ThrottleTest, FromStartWithOneSkippedCall) {
    auto throttle = ZDRThrottlingInvocation::make(0.5, ZDRThrottlingInvocation::FromStart);
    throttle->setTarget(recorder());
    throttle->setSkipNInvocations(1);
    double t0 = now();
    throttle->invokeWithObject(Value("a"));
    advance(0.49);
    EXPECT_TRUE(calls.empty());
    advance(0.01);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(callTimes[0] - t0, 0.5, 1e-6);  // the first due call came one interval late
    advance(0.1);
    throttle->invokeWithObject(Value("b"));
    throttle->invokeWithObject(Value("c"));
    advance(0.39);
    EXPECT_EQ(calls.size(), 1u);
    advance(0.01);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NEAR(callTimes[1] - callTimes[0], 0.5, 1e-6);
    EXPECT_EQ(calls[1], (std::vector<Value>{Value("b"), Value("c")}));
    // Skipping happens once in the object's life: a later due call runs at once.
    advance(2);
    throttle->invokeWithObject(Value("d"));
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(throttle->countSkipped(), 1);
}

TEST_F(ThrottleTest, FromEndMeasuresFromTheEndOfASlowCall) {
    auto throttle = ZDRThrottlingInvocation::make(0.3, ZDRThrottlingInvocation::FromEnd);
    double callEnd = 0;
    throttle->setTarget([&](const std::vector<Value>& objects) {
        calls.push_back(objects);
        callTimes.push_back(now());
        clock->advanceSeconds(2);  // the call takes two seconds
        callEnd = now();
    });
    throttle->invokeWithObject(Value(1));
    ASSERT_EQ(calls.size(), 1u);
    double firstEnd = callEnd;
    throttle->invokeWithObject(Value(2));
    advance(0.29);
    EXPECT_EQ(calls.size(), 1u);
    advance(0.01);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NEAR(callTimes[1] - firstEnd, 0.3, 1e-6);
}

TEST_F(ThrottleTest, ClearedTargetCollectsAndCallsNothing) {
    auto throttle = ZDRThrottlingInvocation::make(0.3, ZDRThrottlingInvocation::FromStart);
    throttle->setTarget(recorder());
    throttle->invokeWithObject(Value(1));  // on the main thread: due at once
    ASSERT_EQ(calls.size(), 1u);
    throttle->invokeWithObject(Value(2));  // scheduled
    throttle->setTarget(nullptr);
    throttle->invokeWithObject(Value(3));  // ignored
    advance(1);
    EXPECT_EQ(calls.size(), 1u);
    throttle->setTarget(recorder());
    throttle->invokeWithObject(Value(4));
    advance(0.3);  // the empty call still counted as the previous one
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (std::vector<Value>{Value(4)}));
}

namespace {
// The delegate of some asynchronous operation, and the adapter that hands its callbacks to the stand-in.
struct LoadDelegate {
    virtual ~LoadDelegate() = default;
    virtual void loadFinished(int bytes) = 0;
    virtual void loadFailed(const std::string& why) = 0;
    virtual void loadProgress(double fraction) = 0;
};
struct LoadAdapter : LoadDelegate {
    std::shared_ptr<ZDRAsyncToSync> wait;
    explicit LoadAdapter(std::shared_ptr<ZDRAsyncToSync> w) : wait(std::move(w)) {}
    void loadFinished(int bytes) override { wait->forwardInvocation("loadFinished:", {Value(bytes)}); }
    void loadFailed(const std::string& why) override { wait->forwardInvocation("loadFailed:", {Value(why)}); }
    void loadProgress(double fraction) override { wait->forwardInvocation("loadProgress:", {Value(fraction)}); }
};
std::shared_ptr<ZDRAsyncToSync> makeWait() {
    auto wait = ZDRAsyncToSync::makeWithProtocol({"loadFinished:", "loadFailed:", "loadProgress:"});
    wait->setSelectors({"loadFinished:", "loadFailed:"});
    return wait;
}
// Moves a manual clock on in small steps until stopped, so a blocked waiter's time-out comes.
struct Ticker {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::atomic<bool> stop{false};
    std::thread thread;
    void start() {
        thread = std::thread([this] {
            while (!stop) {
                clock->advanceSeconds(0.05);
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~Ticker() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};
}  // namespace

namespace {
// The test's thread waits for a callback as a loader's thread does: by design, also where it is the main thread.
struct WaitsAsALoaderDoes : platform::threadcheck::MainThreadWaitAllowance {
    WaitsAsALoaderDoes() : MainThreadWaitAllowance("ZDRAsyncToSync tests: the test's thread is a loader's") {}
};
}  // namespace

TEST(ZDRAsyncToSync, CallbackFromAnotherThreadEndsTheWaitWithItsCode) {
    WaitsAsALoaderDoes waiting;
    auto wait = makeWait();
    LoadAdapter adapter(wait);
    std::thread worker([&] {
        std::this_thread::sleep_for(5ms);
        adapter.loadFailed("offline");
    });
    EXPECT_EQ(wait->awaitResult(), 1);
    worker.join();
    EXPECT_EQ(wait->invocation(), "loadFailed:");
    EXPECT_EQ(wait->args(), (std::vector<Value>{Value("offline")}));
}

TEST(ZDRAsyncToSync, EarlyCallbackIsKeptAndNeverBlocksItsThread) {
    WaitsAsALoaderDoes waiting;
    auto wait = makeWait();
    LoadAdapter adapter(wait);
    std::thread early([&] {
        adapter.loadFinished(10);
        adapter.loadFailed("second");
    });
    early.join();  // returned at once although nobody waited
    EXPECT_EQ(wait->awaitResult(), 0);
    EXPECT_EQ(wait->args(), (std::vector<Value>{Value(10)}));
    EXPECT_EQ(wait->awaitResult(), 1);
    EXPECT_EQ(wait->args(), (std::vector<Value>{Value("second")}));
}

TEST(ZDRAsyncToSync, TimeOutEndsTheWaitAndDropsTheLateCallback) {
    WaitsAsALoaderDoes waiting;
    Ticker ticker;
    auto wait = makeWait();
    wait->setClock(ticker.clock);
    std::atomic<int> timeouts{0};
    wait->setTimeout(1.0, [&] { ++timeouts; }, true);
    LoadAdapter adapter(wait);
    ticker.start();
    EXPECT_EQ(wait->awaitResult(), -1);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(wait->code(), -1);
    // The clock stands still from here on, so the next wait cannot time out however slow the machine is.
    ticker.stop = true;
    ticker.thread.join();
    adapter.loadFinished(1);  // late: dropped
    // The fresh callback must come once the next wait has begun: before that it would be dropped as late too,
    // and the wait, whose clock stands still, would never end. A beginning wait clears the time-out's code.
    std::thread later([&] {
        while (wait->code() == -1) std::this_thread::sleep_for(1ms);
        adapter.loadFailed("fresh");
    });
    EXPECT_EQ(wait->awaitResult(), 1);
    later.join();
    EXPECT_EQ(wait->args(), (std::vector<Value>{Value("fresh")}));
    EXPECT_EQ(timeouts, 1);
}

TEST(ZDRAsyncToSync, TimeOutWithoutReturnRunsAndTheWaitGoesOn) {
    WaitsAsALoaderDoes waiting;
    Ticker ticker;
    auto wait = makeWait();
    wait->setClock(ticker.clock);
    ZDROneTimeEvent timedOut;
    wait->setTimeout(1.0, [&] { timedOut.signalEvent(); }, false);
    LoadAdapter adapter(wait);
    std::thread worker([&] {
        timedOut.awaitEvent();
        adapter.loadFinished(3);
    });
    ticker.start();
    EXPECT_EQ(wait->awaitResult(), 0);
    worker.join();
}

TEST(ZDRAsyncToSync, UnknownAndUnregisteredCallbacks) {
    WaitsAsALoaderDoes waiting;
    auto wait = makeWait();
    try {
        wait->setCode(7, "noSuchMethod:");
        FAIL() << "expected an exception";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.name(), "NO SUCH SELECTOR");
        EXPECT_EQ(e.reason(), "Selector not found in class or protocol");
    }
    EXPECT_TRUE(wait->respondsToSelector("loadFinished:"));
    EXPECT_FALSE(wait->respondsToSelector("loadProgress:"));
    EXPECT_FALSE(wait->respondsToSelector("noSuchMethod:"));
    LoadAdapter adapter(wait);
    EXPECT_THROW(adapter.loadProgress(0.5), platform::Exception);
    wait->ignoreUnrecognizedSelectors();
    EXPECT_TRUE(wait->respondsToSelector("loadProgress:"));
    adapter.loadProgress(0.5);  // dropped
    wait->setCode(5, "loadProgress:");
    adapter.loadProgress(0.7);
    EXPECT_EQ(wait->awaitResult(), 5);
    wait->ignoreAll();
    adapter.loadFinished(1);  // dropped, not kept
    wait->setTimeout(0.001, nullptr, true);
    EXPECT_EQ(wait->awaitResult(), -1);
}

TEST(ZDRAsyncToSync, FailingTimeOutCallStillEndsTheWait) {
    WaitsAsALoaderDoes waiting;
    Ticker ticker;
    auto wait = makeWait();
    wait->setClock(ticker.clock);
    wait->setTimeout(1.0, [] { throw std::runtime_error("broken time-out call"); }, true);
    auto previous = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ticker.start();
    EXPECT_EQ(wait->awaitResult(), -1);
    platform::log::setSink(previous);
}

// The main thread does not wait for a callback: a checked build names such a wait (here one that ends at once, its
// callback having come before).
TEST(ZDRAsyncToSync, AWaitOnTheMainThreadFailsWhereWaitsAreChecked) {
    if (!platform::threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    ASSERT_TRUE(platform::RunLoop::isMainThread());
    auto wait = makeWait();
    LoadAdapter adapter(wait);
    adapter.loadFinished(1);
    testsupport::RecordedThreadChecks checks;
    const bool before = platform::threadcheck::mainThreadWaitsFail();
    platform::threadcheck::setMainThreadWaitsFail(true);
    EXPECT_EQ(wait->awaitResult(), 0);
    platform::threadcheck::setMainThreadWaitsFail(before);
    EXPECT_EQ(checks.rules(), std::vector<std::string>{"main thread waits on an engine thread"});
    // Another thread may wait.
    adapter.loadFinished(2);
    std::thread([&] { EXPECT_EQ(wait->awaitResult(), 0); }).join();
    EXPECT_EQ(checks.rules().size(), 1u);
}
