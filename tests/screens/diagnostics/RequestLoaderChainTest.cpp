// The simulated loader chain: which loaders run for each combination of failing first runs, and the outcome the
// given handler hears (only the outer wrapper's). The data sync at the end is stood in for by one more simulated
// loader, so that the runs can be counted.
#include <gtest/gtest.h>
#include "screens/diagnostics/FirstRequestLoader.h"
#include "screens/diagnostics/SecondRequestLoaderWrapper.h"
#include "webservice/LoaderTestSupport.h"

using namespace loadertest;

namespace {

TEST(RequestLoaderChainTest, FailingFirstRunsWalkTheChain) {
    struct Case {
        const char* name;
        bool first, second, third;
        int a, b, c, sync;
        std::vector<std::string> outcomes;
        bool alert;
    };
    const Case cases[] = {
        {"no failure", false, false, false, 1, 0, 0, 1, {"completed"}, false},
        {"the first fails", true, false, false, 2, 1, 0, 1, {"completed"}, false},
        {"the first and second fail", true, true, false, 2, 2, 1, 1, {"completed"}, false},
        {"all three fail", true, true, true, 1, 1, 1, 0, {"failed -"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderEnvironment env;
        auto handler = std::make_shared<Recorder>();
        auto sync = std::make_shared<FirstRequestLoader>(std::weak_ptr<webservice::ResponseHandler>(), false);
        auto chain = FirstRequestLoader::wrappedLoaderWithResponseHandler(handler, c.first, c.second, c.third, sync);
        auto outer = std::dynamic_pointer_cast<SecondRequestLoaderWrapper>(chain);
        ASSERT_NE(outer, nullptr);
        auto inner = std::dynamic_pointer_cast<ThirdRequestLoaderWrapper>(outer->errorLoader());
        ASSERT_NE(inner, nullptr);
        auto a = std::dynamic_pointer_cast<FirstRequestLoader>(outer->mainLoader());
        auto b = std::dynamic_pointer_cast<SecondRequestLoader>(inner->mainLoader());
        auto third = std::dynamic_pointer_cast<ThirdRequestLoader>(inner->errorLoader());
        ASSERT_TRUE(a && b && third);

        chain->execute();
        env.advance(20);
        EXPECT_EQ(a->requests(), c.a);
        EXPECT_EQ(b->requests(), c.b);
        EXPECT_EQ(third->requests(), c.c);
        EXPECT_EQ(sync->requests(), c.sync);
        if (c.alert) {
            ASSERT_EQ(env.alerts->shown.size(), 1u);
            EXPECT_TRUE(handler->outcomes.empty());  // the handler hears of the failure when the alert closes
            env.alerts->press();
        } else {
            EXPECT_TRUE(env.alerts->shown.empty());
        }
        env.advance(1);
        EXPECT_EQ(handler->outcomes, c.outcomes);
        EXPECT_EQ(handler->result, nullptr);
        EXPECT_EQ(handler->error, nullptr);
    }
}

}  // namespace
