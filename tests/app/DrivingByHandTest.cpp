// The application driven by hand, as a person types commands on standard input: a slip (a typo, a wait that
// times out, a sync asked for while one runs) costs its line, says what went wrong, and the session goes on
// from where it was; quitting in the middle of a sync keeps the catalogue synced before.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "DrivenScript.h"
#include "FreshInstallation.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ui/Driver.h"
#include "shell/AppDelegate.h"

using namespace platform;

namespace {

class DrivingByHandTest : public ::testing::Test {
protected:
    // Types the lines into the application's standard input and ends it; the answer is the exit status.
    int type(const std::string& lines) {
        return typeLines(application, lines, out, [this](Driver& driver) {
            registerSlowServer(driver, application);
            registerExpectCatalogue(driver);
        });
    }

    FreshInstallation data{"shopclient-by-hand"};
    DemoApplication application;
    std::ostringstream out;
};

TEST_F(DrivingByHandTest, ASlipCostsItsLineAndSaysWhy) {
    EXPECT_EQ(type("wiat text Demo-Shop\n"
                   "wait text Demo-Shop 30\n"
                   // The first start's shop choice is the sync flow: a sync asked for now starts nothing and says
                   // so (it used to be dropped without a word).
                   "sync\n"
                   "wait condition idel\n"
                   "wait condition idle 0.2\n"
                   "tap text Demo-Shop\n"
                   "wait label username 10\n"
                   "sync\n"
                   "tap button Abbrechen\n"
                   "wait condition idle 60\n"
                   "sync\n"
                   "sync\n"
                   "wait condition idle 60\n"
                   "expect-catalogue\n"
                   "sync extra\n"
                   // Words a command does not take fail it before it acts: no checkout or scanner behind a slip.
                   "checkout now\n"
                   "scanner here\n"
                   "echo the session went on\n"),
              1);
    const std::string said = out.str();
    for (const char* expected : {
             "stdin:1: unknown command 'wiat'",
             "stdin:3: sync not started: the sync flow runs already (the shop choice); it goes on",
             "stdin:4: unknown condition 'idel'; known: expired, fetched, idle, landscape, loaded, pictures, still, stored, upright",
             // What is still busy: the shop choice, or a screen still on its way.
             "stdin:5: timed out after 0.200000 s waiting for the condition idle (still: ",
             "stdin:8: sync not started: the sync flow runs already (the login); it goes on",
             "stdin:12: sync not started: the sync flow runs already (a sync); it goes on",
             "stdin:15: usage: sync",
             "stdin:16: usage: checkout",
             "stdin:17: usage: scanner",
             "the session went on",
         })
        EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;
    // The lines between the slips ran: nothing else failed.
    for (const char* line : {"stdin:2:", "stdin:6:", "stdin:7:", "stdin:9:", "stdin:10:", "stdin:11:", "stdin:13:",
                             "stdin:14:"})
        EXPECT_EQ(said.find(line), std::string::npos) << line << "\n" << said;
}

TEST_F(DrivingByHandTest, QuittingInTheMiddleOfASyncKeepsTheCatalogueSyncedBefore) {
    EXPECT_EQ(type("wait text Demo-Shop 30\n"
                   "tap text Demo-Shop\n"
                   "wait label username 10\n"
                   "tap button Abbrechen\n"
                   "wait notification doesSync 30\n"
                   "wait condition idle 60\n"
                   "expect-catalogue\n"
                   "slow-server\n"
                   "sync\n"
                   "wait notification doesSync 20\n"),
              0)
        << out.str();
    out.str("");
    application.server().setOptions({});
    // The next start on the same data: the catalogue of the first sync, the shop chosen then, no sync to do.
    EXPECT_EQ(type("wait condition idle 60\n"
                   "expect-catalogue\n"),
              0)
        << out.str();
}

}  // namespace
