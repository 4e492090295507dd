#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ThreadChecker.h"
#include "webservice/CheckoutBinding.h"

#ifdef SHOPCLIENT_THREAD_CHECKS
// A synchronous SOAP call holds its caller until the shop answers: on the main thread, where waits are checked,
// the check names it (the screens send their calls through loaders and never wait).
TEST(SynchronousCallWaitTest, ASynchronousCallOnTheMainThreadFailsWhereWaitsAreChecked) {
    std::vector<std::string> broken;
    auto previous = platform::threadcheck::setFailureHandler(
        [&](const char* rule, const char*, int) { broken.emplace_back(rule); });
    platform::threadcheck::setMainThreadWaitsFail(true);
    // Nothing listens on port 1: the call ends at once with its connection error.
    auto binding = webservice::CheckoutBinding::makeWithAddress("http://127.0.0.1:1/checkout");
    auto response = binding->pingUsing();
    platform::threadcheck::setMainThreadWaitsFail(false);
    platform::threadcheck::setFailureHandler(previous);
    ASSERT_TRUE(response);
    EXPECT_EQ(broken, (std::vector<std::string>{"main thread waits on an engine thread"}));

    // Where waits are not checked (tests and tools driving a binding from their first thread) it passes.
    broken.clear();
    previous = platform::threadcheck::setFailureHandler([&](const char* rule, const char*, int) { broken.emplace_back(rule); });
    EXPECT_TRUE(binding->pingUsing());
    platform::threadcheck::setFailureHandler(previous);
    EXPECT_TRUE(broken.empty());
}
#endif
