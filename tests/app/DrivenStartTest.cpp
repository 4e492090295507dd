// A driven run whose first commands come before the start-up's reads are in: the launch's profile read is held
// back (the store calls busy), main-thread waits on the stores fail as in the journeys, and each command waits
// for the reads as a person waits for the start screen to hand over, never on the stores.
#include <gtest/gtest.h>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "FreshInstallation.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/Driver.h"
#include "shell/AppDelegate.h"
#include "shell/CommonProcessor.h"

using namespace platform;

namespace {

class DrivenStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        waitsFailedBefore_ = threadcheck::mainThreadWaitsFail();
        threadcheck::setMainThreadWaitsFail(true);
        previousHandler_ = threadcheck::setFailureHandler([this](const char* rule, const char* file, int line) {
            broken_.push_back(std::string(rule) + " at " + file + ":" + std::to_string(line));
        });
    }
    void TearDown() override {
        threadcheck::setFailureHandler(std::move(previousHandler_));
        threadcheck::setMainThreadWaitsFail(waitsFailedBefore_);
    }
    bool waitsFailedBefore_ = true;

    // Runs the script's lines with the launch's reads held until the script's first line, so that they are still
    // out when the next one runs. The answer is the driver's exit status.
    int driveEarly(const std::string& lines) {
        std::string script = data.path() + "/early.txt";
        std::ofstream(script) << "reads-out\n" << lines;
        CommonProcessor::resetInstances();  // the sync flow's processor is made anew, as at a process's start
        std::promise<void> release;
        std::shared_future<void> held = release.get_future().share();
        DrivenRun run;
        run.script = script;
        run.port = application.port();
        run.beforeLaunch = [held](AppDelegate& app) { app.ra()->calls().run([held](ResourceAccess&) { held.wait(); }); };
        run.extend = [&](Driver& driver) {
            // Looks only, so it runs at once: says whether the drive began before the reads were in, then lets
            // them go; the next line comes while they are still on their way.
            driver.registerTestCommand("reads-out", "reads-out", [this, &release](Driver&, const Driver::Arguments&) {
                readsOutAtFirst_ = AppDelegate::shared()->startWaitsForReads();
                release.set_value();
            }, Driver::Kind::Looks);
        };
        return runDriven(run, out, out);
    }

    FreshInstallation data{"shopclient-driven-start"};
    DemoApplication application;
    std::ostringstream out;
    std::vector<std::string> broken_;
    bool readsOutAtFirst_ = false;

private:
    threadcheck::FailureHandler previousHandler_;
};

TEST_F(DrivenStartTest, CommandsBeforeTheStartsReadsWaitForThemNotOnTheStores) {
    struct Case {
        const char* lines;
        int status;
    } cases[] = {
        // The condition used to make the sync flow's processor first, which asks for the profile as it is made.
        // A fresh installation's start goes on to the shop choice, so it is never idle here: it times out.
        {"wait condition idle 2\n", 1},
        {"favorite 1\nwait text Demo-Shop 30\n", 0},
        // A sync waits for the interface too; on a fresh installation the start hands over to the sync flow's
        // shop choice, so none is started, and the command says so (it used to start a sync of no shop over the
        // start screen, and the first start's shop choice never came).
        {"sync\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        broken_.clear();
        readsOutAtFirst_ = false;
        out.str("");
        EXPECT_EQ(driveEarly(c.lines), c.status) << out.str();
        EXPECT_TRUE(readsOutAtFirst_);
        EXPECT_EQ(broken_, std::vector<std::string>{});
    }
}

}  // namespace
