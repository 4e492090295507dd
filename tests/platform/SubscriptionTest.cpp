#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "platform/LoopDelivery.h"
#include "platform/RunLoop.h"
#include "platform/Subscription.h"

using namespace platform;

TEST(SubscriptionTest, EndsOnceWhenDestroyedResetOrReplaced) {
    int ended = 0;
    auto make = [&] { return Subscription([&] { ++ended; }); };
    {
        Subscription handle = make();
        EXPECT_TRUE(handle);
    }
    EXPECT_EQ(ended, 1);

    Subscription handle = make();
    handle.reset();
    handle.reset();
    EXPECT_FALSE(handle);
    EXPECT_EQ(ended, 2);

    // Moving hands the registration on without ending it; assigning over a live handle ends the old one.
    Subscription first = make();
    Subscription moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(ended, 2);
    moved = make();
    EXPECT_EQ(ended, 3);
    moved = Subscription();
    EXPECT_EQ(ended, 4);

    std::vector<Subscription> kept;
    for (int i = 0; i < 3; ++i) kept.push_back(make());  // reallocation moves them: nothing ends
    EXPECT_EQ(ended, 4);
    kept.clear();
    EXPECT_EQ(ended, 7);
}

namespace {
struct Target {
    std::vector<std::string> seen;
    std::thread::id calledOn;
    void take(const std::string& text, int number) {
        seen.push_back(text + "/" + std::to_string(number));
        calledOn = std::this_thread::get_id();
    }
};
}  // namespace

TEST(LoopDeliveryTest, CallsFromAnotherThreadRunOnTheLoopWithCopiesOfTheArguments) {
    auto target = std::make_shared<Target>();
    auto callback = deliverOn<const std::string&, int>(RunLoop::main(), std::weak_ptr<Target>(target), &Target::take);
    std::thread source([&] {
        std::string text = "engine";
        callback(text, 1);
        text = "changed after the call";  // the call carries its own copy
    });
    source.join();
    EXPECT_TRUE(target->seen.empty());  // not before the loop turns
    EXPECT_TRUE(RunLoop::runUntil([&] { return !target->seen.empty(); }));
    EXPECT_EQ(target->seen, (std::vector<std::string>{"engine/1"}));
    EXPECT_EQ(target->calledOn, std::this_thread::get_id());

    // On the loop's own thread the call runs at once.
    callback("main", 2);
    EXPECT_EQ(target->seen.back(), "main/2");
}

TEST(LoopDeliveryTest, ATargetThatHasGoneIsNotCalled) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> weak = target;
    int calls = 0;
    auto callback = deliverOn<int>(RunLoop::main(), weak, [&](Target&, int) { ++calls; });
    std::thread source([&] { callback(1); });
    source.join();
    EXPECT_TRUE(postTo(*RunLoop::main(), weak, [&](Target&) { ++calls; }));
    target.reset();
    RunLoop::main()->runPending();
    callback(2);
    runOn(*RunLoop::main(), weak, [&](Target&) { ++calls; });
    EXPECT_EQ(calls, 0);
}
