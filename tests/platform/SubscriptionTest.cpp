#include <gtest/gtest.h>
#include <memory>
#include <vector>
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
