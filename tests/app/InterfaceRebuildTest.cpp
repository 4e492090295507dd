// The turns after a first sync, when the interface is built again: the start screen shows alone until the start-up
// flow, started after it appeared, opens the main screens. A driven script waiting for the application to settle
// must not go on (or end) in between. The start is held there by the test for as long as it looks.
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "DrivenScript.h"
#include "FreshInstallation.h"
#include "platform/ui/Driver.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/AppStartProcessor.h"
#include "shell/ShopNavigator.h"

using namespace platform;

namespace {

class InterfaceRebuildTest : public ::testing::Test {
protected:
    void TearDown() override { AppStartProcessor::setStartHold(nullptr); }

    // Runs the lines as a script of the data directory; the answer is the driver's exit status.
    int drive(const std::string& lines, const std::function<void(Driver&)>& extend) {
        return driveLines(data, application, "rebuild.txt", lines, out, extend);
    }

    FreshInstallation data{"shopclient-rebuild"};
    DemoApplication application;
    std::ostringstream out;
};

TEST_F(InterfaceRebuildTest, IdleWaitsUntilTheInterfaceBuiltAgainAfterTheFirstSyncIsWhole) {
    // The launch's start runs; the one after the sync is held until the script has looked.
    int starts = 0;
    std::function<void()> held;
    AppStartProcessor::setStartHold([&](std::function<void()> start) {
        if (++starts == 1)
            start();
        else
            held = std::move(start);
    });
    std::string busy;
    auto extend = [&](Driver& driver) {
        driver.registerTestCommand("rebuild-held", "rebuild-held", [&](Driver& d, const Driver::Arguments&) {
            d.waitFor([&] { return bool(held); }, 30, "the start after the sync to be held");
            try {
                d.runLine("wait condition idle 1");
            } catch (const DriverError& e) {
                busy = e.what();
            }
            auto start = std::move(held);
            held = nullptr;
            start();
            if (busy.empty()) throw DriverError("idle while only the start screen is shown");
        }, Driver::Kind::Looks);
        driver.registerTestCommand("main-screens", "main-screens", [](Driver&, const Driver::Arguments&) {
            auto root = URLNavigator::shared().rootViewController();
            std::string shown = root ? root->className() : std::string("no screen");
            if (shown != ShopNavigator::tabBarClass()) throw DriverError("the root screen is " + shown);
        }, Driver::Kind::Looks);
    };
    std::string opening = std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/app/journeys/opening/choose-shop.txt";
    EXPECT_EQ(drive("include " + opening +
                        "\n"
                        "tap button Abbrechen\n"
                        "wait notification syncFinished 30\n"
                        "rebuild-held\n"
                        "wait condition idle 30\n"
                        "main-screens\n",
                    extend),
              0)
        << out.str();
    EXPECT_EQ(starts, 2);
    // Mended fault: the condition held while the start screen showed alone, so a journey went on (or ended)
    // before the main screens came.
    EXPECT_NE(busy.find("the interface is being built: the start screen has not started the start-up flow yet"),
              std::string::npos)
        << busy;
}

}  // namespace
