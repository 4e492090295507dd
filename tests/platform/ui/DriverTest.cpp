#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include "UiTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

class DriverTest : public uitest::UiTest {
protected:
    void TearDown() override {
        if (auto w = UIWindow::keyWindow()) w->endEditing(true);
        UiTest::TearDown();
    }
    int run(const std::string& script) {
        std::istringstream in(script);
        return driver.run(in, "script");
    }
    std::ostringstream out, err;
    Driver driver{out, err};
};

TEST_F(DriverTest, SmokeScriptBuildsTapsTypesAndWritesAScreenshot) {
    TextMeasurer::setCurrent(nullptr);  // a picture for the eye: measured as drawn
    std::string dir = SHOPCLIENT_BINARY_DIR;
    setenv("DRIVER_OUT", dir.c_str(), 1);
    std::filesystem::remove(dir + "/driver-smoke.png");
    ASSERT_EQ(driver.runFile(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/platform/ui/data/driver-smoke.txt"), 0)
        << err.str();
    auto png = UIImage::imageWithContentsOfFile(dir + "/driver-smoke.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->bitmap().width, 640);  // the phone's scale 2
    std::string tree = out.str();
    EXPECT_NE(tree.find("UIWindow (0 0 320 240)\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  UILabel (20 20 280 30) tag=1 text=\"Welcome to the shop\"\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  UITextField (20 70 280 31) tag=2 text=\"Kim Lee\" placeholder=\"Your name\" label=\"name\" "
                        "first-responder\n"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("  UIButton (20 120 120 37) tag=3 text=\"Order\"\n"), std::string::npos) << tree;
}

TEST_F(DriverTest, ErrorsNameTheLineAndStop) {
    struct Case {
        std::string script;
        std::string error;
    } cases[] = {
        {"window 100 100\n\ntap text Nope\necho never\n", "script:3: no view with text \"Nope\"\n"},
        {"open shop://article/1\n", "script:1: unknown command 'open'\n"},
        {"window 100 100\ntype x\n", "script:2: no first responder takes text\n"},
        {"window 100 100\nwait notification never 0.5\n", "script:2: timed out after 0.500000 s waiting for the notification never\n"},
        {"window 100 x\n", "script:1: height must be a number, not 'x'\n"},
        {"echo \"open\n", "script:1: unterminated quotes\n"},
    };
    for (const auto& c : cases) {
        err.str("");
        out.str("");
        EXPECT_EQ(run(c.script), 1) << c.script;
        EXPECT_EQ(err.str(), c.error) << c.script;
        EXPECT_EQ(out.str().find("never"), std::string::npos);
    }
}

TEST_F(DriverTest, ApplicationHooksAndConditions) {
    std::vector<std::string> opened;
    driver.registerCommand("open", "open URL", [&](Driver&, const Driver::Arguments& a) { opened.push_back(a.at(0)); });
    bool synced = false;
    driver.registerCondition("sync-finished", [&] { return synced; });
    RunLoop::main()->postDelayed([&] { synced = true; }, Clock::fromSeconds(3));
    EXPECT_EQ(run("open \"shop://article/7\"\nwait condition sync-finished 5\necho done\n"), 0) << err.str();
    EXPECT_EQ(opened, (std::vector<std::string>{"shop://article/7"}));
    EXPECT_EQ(out.str(), "done\n");
    EXPECT_EQ(Driver::split("tap text \"two words\" # comment"), (Driver::Arguments{"tap", "text", "two words"}));
}

}  // namespace
