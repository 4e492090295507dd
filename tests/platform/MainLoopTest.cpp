/*
 * Exercises handing work to the main thread: plain posts, posts bound to a weakly held target,
 * callbacks that copy their arguments, and delayed or repeating tasks. Work is queued from the
 * test or from a worker thread and runs only when the test turns the main run loop itself, so each
 * test can look at the state before and after that turn. The loop is shared by the process, so a
 * replaced clock has to be put back.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"

namespace {
// Records what was delivered and on which thread. It has no lock, so the checks rely on its calls
// arriving on the main thread.
struct MainLoopProbe {
    std::vector<std::string> seen;
    std::thread::id calledOn;
    void take(const std::string& text, int number) {
        seen.push_back(text + "/" + std::to_string(number));
        calledOn = std::this_thread::get_id();
    }
};
}  // namespace

TEST(MainLoopTest, PostsRunOnALaterTurnInTheOrderTheyWerePosted) {
    using platform::MainLoop;
    std::vector<std::string> order;
    EXPECT_TRUE(MainLoop::post([&] { order.push_back("main 1"); }));
    EXPECT_TRUE(order.empty());  // never inline, also on the main thread
    std::thread poster([&] {
        for (int i = 1; i <= 3; ++i) MainLoop::post([&order, i] { order.push_back("worker " + std::to_string(i)); });
    });
    // Joining before the last post fixes the order: the three worker posts are queued by then, so
    // "main 2" must come fifth.
    poster.join();
    MainLoop::post([&] { order.push_back("main 2"); });
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<std::string>{"main 1", "worker 1", "worker 2", "worker 3", "main 2"}));
}

TEST(MainLoopTest, AnObjectIsReachedOnTheMainThreadOnlyWhileItExists) {
    using platform::MainLoop;
    auto probe = std::make_shared<MainLoopProbe>();
    std::weak_ptr<MainLoopProbe> weak = probe;
    std::thread poster([weak] {
        MainLoop::post(weak, [](MainLoopProbe& p) { p.take("with target", 1); });
        MainLoop::post(weak, [] {});  // a callable that takes nothing is accepted too
    });
    poster.join();
    // The worker has finished, yet nothing has run, because no turn of the loop has taken place.
    EXPECT_TRUE(probe->seen.empty());
    platform::RunLoop::main()->runPending();
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"with target/1"}));
    EXPECT_EQ(probe->calledOn, std::this_thread::get_id());

    int calls = 0;
    MainLoop::post(weak, [&](MainLoopProbe&) { ++calls; });
    // The target dies between the post and the turn, so the queued call must be dropped.
    probe.reset();
    platform::RunLoop::main()->runPending();
    EXPECT_EQ(calls, 0);
}

TEST(MainLoopTest, ACallbackCarriesCopiesOfItsArgumentsToALaterTurn) {
    using platform::MainLoop;
    auto probe = std::make_shared<MainLoopProbe>();
    // The argument types are spelled out as the method takes them; the reference parameter must
    // still be stored as a copy, since the caller's string is gone when the call runs.
    auto callback = MainLoop::callback<const std::string&, int>(std::weak_ptr<MainLoopProbe>(probe),
                                                                &MainLoopProbe::take);
    std::thread source([&] {
        std::string text = "engine";
        callback(text, 1);
        text = "changed after the call";  // the call carries its own copy
    });
    source.join();
    callback("main", 2);  // on the main thread too: later, after what was posted before
    EXPECT_TRUE(probe->seen.empty());
    EXPECT_TRUE(platform::RunLoop::runUntil([&] { return probe->seen.size() == 2; }));
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"engine/1", "main/2"}));
    EXPECT_EQ(probe->calledOn, std::this_thread::get_id());

    std::weak_ptr<MainLoopProbe> weak = probe;
    callback("gone", 3);
    probe.reset();
    platform::RunLoop::main()->runPending();
    // Once the last owner has let go, neither the callback nor the pass through the queue may keep
    // the target alive.
    EXPECT_TRUE(weak.expired());
}

TEST(MainLoopTest, DelayedTasksAndTimersRunOnTheLoopsClockWhileTheirTargetExists) {
    using platform::MainLoop;
    auto main = platform::RunLoop::main();
    // A clock moved by hand lets runFor pass seconds without real waiting and makes the deadlines
    // exact.
    auto clock = std::make_shared<platform::ManualClock>();
    auto saved = main->clock();
    main->setClock(clock);
    auto probe = std::make_shared<MainLoopProbe>();
    std::weak_ptr<MainLoopProbe> weak = probe;

    MainLoop::postDelayed(weak, [](MainLoopProbe& p) { p.take("delayed", 1); }, std::chrono::seconds(2));
    auto timer = MainLoop::addTimer(weak, std::chrono::seconds(1), true, [](MainLoopProbe& p) { p.take("timer", 0); });
    auto cancelled =
        MainLoop::postDelayed(weak, [](MainLoopProbe& p) { p.take("cancelled", 9); }, std::chrono::seconds(1));
    EXPECT_TRUE(MainLoop::cancel(cancelled));
    main->runPending();
    EXPECT_TRUE(probe->seen.empty());  // nothing before its time
    main->runFor(std::chrono::seconds(2));
    // The timer fires at one second. At two seconds both are due, and the delayed task, set up
    // first, runs before the timer's second tick.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"timer/0", "delayed/1", "timer/0"}));

    // A target gone by the deadline is not called; a tagged task goes with its tag.
    probe->seen.clear();
    int calls = 0;
    MainLoop::postDelayed(weak, [&] { ++calls; }, std::chrono::seconds(1));
    int tagged = 0;
    // The last argument is a tag, here simply the address of a local, by which cancelDelayed finds
    // the task and reports how many it removed.
    MainLoop::postDelayed(weak, [&] { ++tagged; }, std::chrono::seconds(1), &tagged);
    EXPECT_EQ(MainLoop::cancelDelayed(&tagged), 1u);
    MainLoop::cancel(timer);
    probe.reset();
    main->runFor(std::chrono::seconds(3));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tagged, 0);
    // Later tests use the same loop and need its former clock.
    main->setClock(saved);
}
