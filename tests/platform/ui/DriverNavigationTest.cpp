#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "ControllerTestSupport.h"
#include "platform/Log.h"
#include "platform/ui/BarcodeReader.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/URLNavigator.h"

using namespace platform;

namespace {

// The application's commands over a navigator that shows two tabs ("Shop", "Basket"), each in a navigation
// controller, and pushes detail screens.
class DriverNavigationTest : public uitest::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        navigator.setWindow(window);
        auto& map = navigator.urlMap();
        map.from("shop://tabs", URLMapKind::Modal, [this](const auto&, const auto&) -> std::shared_ptr<UIViewController> {
            auto tabs = std::make_shared<UITabBarController>();
            tabs->setViewControllers({tab("Shop"), tab("Basket")});
            return tabs;
        });
        map.from("shop://detail/(initWithName:)", URLMapKind::Push,
                 [](const std::vector<std::string>& args, const auto&) -> std::shared_ptr<UIViewController> {
                     auto detail = std::make_shared<UIViewController>();
                     detail->setTitle("detail " + args.at(0));
                     return detail;
                 });
        // The route is known but its factory returns null, so open must answer "not available" and
        // not "no such route".
        map.from("shop://nothing", URLMapKind::Push, [](const auto&, const auto&) { return std::shared_ptr<UIViewController>(); });
        map.from("shop://unbuilt", URLMapKind::Push, "NoSuchScreenController");
        // A route whose factory says in the log which screen it could not make.
        map.from("shop://department/(initWithId:)", URLMapKind::Push, [](const auto&, const auto&) {
            // The driver repeats this logged text in parentheses after "not available", so the
            // expected error below has to change with it.
            SC_LOG_ERR("screen not available: DepartmentGridController (department 7)");
            return std::shared_ptr<UIViewController>();
        });
        driver.registerApplicationCommands(navigator);
    }
    void TearDown() override {
        navigator.removeAllViewControllers();
        ControllerTest::TearDown();
    }
    // Root and navigation controller share the title, so a tab's name and the title read at its
    // top are the same word while nothing is pushed.
    std::shared_ptr<UIViewController> tab(const std::string& title) {
        auto root = std::make_shared<UIViewController>();
        root->setTitle(title);
        auto navigation = navigator.makeNavigationController();
        navigation->setViewControllers({root});
        navigation->setTitle(title);
        return navigation;
    }
    std::string topTitle() {
        auto top = navigator.topViewController();
        return top ? top->title() : "(none)";
    }
    int run(const std::string& script) {
        std::istringstream in(script);
        return driver.run(in, "script");
    }
    URLNavigator navigator;
    std::ostringstream out, err;
    // Declared after the navigator and the streams, because members are built in order and
    // destroyed in reverse: the driver goes before what it was given.
    Driver driver{out, err};
};

TEST_F(DriverNavigationTest, OpenBackAndTabMoveThroughTheControllers) {
    ASSERT_EQ(run("open shop://tabs\nopen shop://detail/7\n"), 0) << err.str();
    EXPECT_EQ(topTitle(), "detail 7");
    // The detail was pushed inside the Shop tab, so going back uncovers that tab's root.
    ASSERT_EQ(run("back\n"), 0) << err.str();
    EXPECT_EQ(topTitle(), "Shop");
    ASSERT_EQ(run("tab Basket\n"), 0) << err.str();
    EXPECT_EQ(topTitle(), "Basket");
    ASSERT_EQ(run("tab 0\n"), 0) << err.str();
    EXPECT_EQ(topTitle(), "Shop");
}

// An open sent while the application is still busy (start-up, a sync that rebuilds the screens) waits until it is
// ready, then opens; one that never becomes ready fails naming what it is busy with, never opening into screens
// about to be replaced.
TEST_F(DriverNavigationTest, OpenWaitsUntilTheApplicationIsReady) {
    bool starting = true;
    // The hook returns what the application is busy with, or an empty string once it is ready.
    driver.setReadiness([&] { return starting ? std::string("the start-up") : std::string(); });
    RunLoop::main()->postDelayed([&] { starting = false; }, Clock::fromSeconds(1));
    ASSERT_EQ(run("open shop://tabs\n"), 0) << err.str();
    // Only the delayed task clears the flag, so this proves that open kept the main loop running
    // while it waited.
    EXPECT_FALSE(starting);
    EXPECT_EQ(topTitle(), "Shop");
    starting = true;
    // No task clears the flag this time, so the wait can only end by this time-out.
    driver.setDefaultTimeout(0.5);
    EXPECT_EQ(run("open shop://detail/7\n"), 1);
    EXPECT_EQ(err.str(), "script:1: cannot open shop://detail/7: the application is not ready (still: the start-up)\n");
    EXPECT_EQ(topTitle(), "Shop");
}

TEST_F(DriverNavigationTest, CommandsWithNothingToActOnAreErrors) {
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"open shop://nothing\n", "script:1: not available: shop://nothing\n"},
        {"open shop://nowhere/7\n", "script:1: no such route: shop://nowhere/7\n"},
        {"open shop://unbuilt\n", "script:1: not available: shop://unbuilt (the screen NoSuchScreenController is not built yet)\n"},
        {"open shop://department/7\n",
         "script:1: not available: shop://department/7 (screen not available: DepartmentGridController (department 7))\n"},
        {"tab 0\n", "script:1: no tab bar is shown\n"},
        {"open shop://tabs\nback\n", "script:2: nothing to go back from\n"},
        {"open shop://tabs\ntab Orders\n", "script:2: no tab \"Orders\"\n"},
        {"open shop://tabs\ntab 2\n", "script:2: no tab \"2\"\n"},
        {"alert OK\n", "script:1: no alert is shown\n"},
        {"scan code 4006381333931\n", "script:1: no code reader is running\n"},
    };
    for (const auto& c : cases) {
        err.str("");
        EXPECT_EQ(run(c.script), 1) << c.script;
        EXPECT_EQ(err.str(), c.error) << c.script;
        // Tabs left by one case would otherwise still be up when the next one runs.
        navigator.removeAllViewControllers();
    }
}

TEST_F(DriverNavigationTest, AlertButtonsByTitleOrIndex) {
    // The cancel button has index 0 and the other titles follow, so "Delete" is 1.
    auto alert = std::make_shared<UIAlertView>("Delete?", "", nullptr, "Cancel", std::vector<std::string>{"Delete"});
    alert->show();
    EXPECT_EQ(run("alert Nope\n"), 1);
    EXPECT_EQ(err.str(), "script:1: the alert has no button \"Nope\"\n");
    ASSERT_EQ(run("alert Delete\n"), 0) << err.str();
    EXPECT_EQ(UIAlertBase::history().back().pressedIndex, 1);
    // The press took the alert away, so it is shown again for the choice by index.
    alert->show();
    ASSERT_EQ(run("alert 0\n"), 0) << err.str();
    EXPECT_EQ(UIAlertBase::history().back().pressedIndex, 0);
}

TEST_F(DriverNavigationTest, ScansGoToTheReaderStartedLast) {
    BarcodeReader first, second;
    std::vector<std::string> codes;
    first.onScan = [&](const BarcodeSymbol& s) { codes.push_back("first " + s.data); };
    second.onScan = [&](const BarcodeSymbol& s) { codes.push_back("second " + s.data); };
    first.start();
    second.start();
    ASSERT_EQ(run("scan code 4006381333931\n"), 0) << err.str();
    // With the second reader stopped, the next scan falls back to the first, which is still
    // running.
    second.stop();
    ASSERT_EQ(run("scan code 12345670 EAN-8\n"), 0) << err.str();
    EXPECT_EQ(codes, (std::vector<std::string>{"second 4006381333931", "first 12345670"}));
    // A reader is still running here, so the failure is about the picture and not about a missing
    // reader.
    EXPECT_EQ(run("scan /no/such/picture.png\n"), 1);
    EXPECT_EQ(err.str(), "script:1: the code reader took no code from \"/no/such/picture.png\"\n");
}

}  // namespace
