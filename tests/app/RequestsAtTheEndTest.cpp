// Request loaders still under way when the application ends, or when its interface is built again: nothing of
// one start's work may run in the next. A loader queued behind the waiting overlay (its request not sent yet)
// used to send it once the overlay's animation ended, into whatever ran then (the next start of the process, a
// test's next case); one running was left running, holding itself, after the end. A request now goes out as the
// overlay starts to fade in, on the next turn of the main loop, so a loader is queued only within the turn that
// started it: an end or a rebuild in that turn withdraws it.
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "FreshInstallation.h"
#include "Teardown.h"
#include "platform/ui/Driver.h"
#include "shell/AppDelegate.h"
#include "webservice/AsyncLoader.h"

using namespace platform;

namespace {

// A request that never answers: counts how often it went out.
class UnansweredLoader : public webservice::AsyncLoader {
public:
    using AsyncLoader::AsyncLoader;
    void onPreExecute() override {
        if (!isExecuting()) return;
        ++sent;
        AsyncLoader::onPreExecute();
    }
    std::string className() const override { return "UnansweredLoader"; }
    int sent = 0;
};

class CountingHandler : public webservice::ResponseHandler {
public:
    void onRequestCompleted(const std::shared_ptr<Object>&) override { ++heard; }
    void onRequestFailed(const ErrorPtr&) override { ++heard; }
    void onRequestCancelled() override { ++heard; }
    int heard = 0;
};

class RequestsAtTheEndTest : public ::testing::Test {
protected:
    // Runs the lines as a script of the data directory, with the commands below; the answer is the driver's
    // exit status.
    int drive(const std::string& lines) {
        std::string script = data.path() + "/requests.txt";
        std::ofstream(script) << lines;
        DrivenRun run;
        run.script = script;
        run.port = application.port();
        run.extend = [this](Driver& driver) {
            // The request starts: the overlay fades in and the request goes out on the next turn. "request end"
            // and "request rebuild" end the application's requests or build the interface again in the same
            // turn, while it is queued.
            driver.registerTestCommand("request", "request [end|rebuild]", [this](Driver&, const Driver::Arguments& a) {
                loader = std::make_shared<UnansweredLoader>(handler);
                loader->execute();
                if (a.empty()) return;
                if (a[0] == "end") endRequestsUnderWay();
                else if (a[0] == "rebuild") AppDelegate::shared()->reloadUI();
                if (loader->isExecuting() || loader->sent)
                    throw DriverError("the request queued before the " + a[0] + " is still under way");
            });
            driver.registerCondition("request-sent", std::function<bool()>([this] { return loader && loader->sent > 0; }));
        };
        return runDriven(run, out, out);
    }

    FreshInstallation data{"shopclient-requests"};
    DemoApplication application;
    std::ostringstream out;
    std::shared_ptr<CountingHandler> handler = std::make_shared<CountingHandler>();
    std::shared_ptr<UnansweredLoader> loader;
};

TEST_F(RequestsAtTheEndTest, NoRequestOfTheRunOutlivesItsEnd) {
    struct Case {
        const char* lines;
        int sent;  // how often the request went out
    } cases[] = {
        // Queued behind the overlay at the end: withdrawn, it never goes out.
        {"wait text Demo-Shop 30\nrequest end\n", 0},
        // Gone out as the overlay started to fade in, without waiting for the fade's end; running at the end:
        // cancelled.
        {"wait text Demo-Shop 30\nrequest\n", 1},
        {"wait text Demo-Shop 30\nrequest\nwait condition request-sent 5\n", 1},
        // Queued when the interface is built again: withdrawn then (the command checks), and the new start goes on.
        {"wait text Demo-Shop 30\nrequest rebuild\nwait text Demo-Shop 30\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        out.str("");
        loader.reset();
        EXPECT_EQ(drive(c.lines), 0) << out.str();
        ASSERT_TRUE(loader);
        EXPECT_FALSE(loader->isExecuting());
        EXPECT_EQ(loader->sent, c.sent);
        // The screens it belonged to are gone: nobody is told.
        EXPECT_EQ(handler->heard, 0);
    }
}

}  // namespace
