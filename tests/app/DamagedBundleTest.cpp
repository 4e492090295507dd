// The application on a bundle whose files went missing or were cut off: it refuses to start without the bundle's
// identifier (under which its settings and login are kept), and with a shop configuration it cannot read it says so
// to the user once and still runs its flows to their end.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "DrivenScript.h"
#include "FreshInstallation.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/ui/Driver.h"
#include "shell/AppDelegate.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

class DamagedBundleTest : public ::testing::Test {
protected:
    // A copy of the demo bundle, made the main bundle, for the test to damage.
    std::string copyBundle() {
        std::string path = copy_.path() + "/bundle";
        std::filesystem::copy(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo", path,
                              std::filesystem::copy_options::recursive);
        Bundle::setMainBundlePath(path);
        return path;
    }

    int drive(const std::string& lines, const std::function<void(Driver&)>& extend = {}) {
        return driveLines(data, application, "damaged.txt", lines, out, extend);
    }

    FreshInstallation data{"shopclient-damaged"};
    DemoApplication application;
    testsupport::TempDir copy_{"shopclient-damaged-bundle"};
    std::ostringstream out;
};

TEST_F(DamagedBundleTest, NoBundleIdentifierRefusesToStartAndWritesNothing) {
    std::string bundle = copyBundle();
    std::filesystem::remove(bundle + "/Info.plist");
    EXPECT_EQ(drive("echo started\n"), 1);
    EXPECT_NE(out.str().find("names no identifier"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("started"), std::string::npos) << out.str();
    // No settings were made under a stand-in name.
    EXPECT_FALSE(std::filesystem::exists(data.path() + "/Library/Preferences/shopclient.plist"));
}

// The demo shop's configuration is also the start configuration: cut off, the application has none at all. It
// says so once, and the first sync's flow still ends in the main screens instead of syncing again and again (a
// configuration without a sync expiry made the start after the sync take the catalogue as expired).
TEST_F(DamagedBundleTest, AShopConfigurationCutOffIsSaidOnceAndTheFirstSyncEnds) {
    std::string bundle = copyBundle();
    std::string whole;
    {
        std::ifstream in(bundle + "/demoShop.xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        whole = text.str();
    }
    std::ofstream(bundle + "/demoShop.xml", std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 3);
    testsupport::LogCapture log;
    std::string said;
    auto extend = [&](Driver& driver) {
        driver.registerTestCommand("config-alert", "config-alert", [&](Driver&, const Driver::Arguments&) {
            auto alert = AppDelegate::shared()->shopConfigAlertView();
            if (!alert) throw DriverError("no alert about the shop configuration");
            said = alert->message();
            if (said != ZDRLocalization::sharedLocalization().localizedStringForKey("shop_config_unreadable") ||
                said == "shop_config_unreadable")
                throw DriverError("the alert says: " + said);
        }, Driver::Kind::Looks);
    };
    std::string opening = std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/app/journeys/opening/";
    EXPECT_EQ(drive("wait alert 10\n"
                    "config-alert\n"
                    "alert OK\n"
                    "include " + opening + "login-form.txt\n"
                    "tap button Anmelden\n"
                    "wait notification syncFinished 30\n"
                    "wait condition idle 30\n",
                    extend),
              0)
        << out.str();
    EXPECT_FALSE(said.empty());
    auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("demoShop.xml") != std::string::npos; }),
              1);
}

}  // namespace
