// The debug information screen and the hidden gestures that reach the diagnostics: its rows over the launched
// application delegate, the crash button that ends the process only with the debug flag on, and driver
// scripts (tests/screens/diagnostics/data) that hold two fingers and turn them on an about page with the flag
// on and off. Pictures: debug-info.png, user-sync-test.png, gestures-debug-off.png.
#include <cstdlib>
#include <sstream>
#include "config/ZDRApplicationConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/ui/Driver.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "screens/ScreensClasses.h"
#include "screens/ScreensTestSupport.h"
#include "screens/StandInServices.h"
#include "screens/diagnostics/DebugInfoViewController.h"
#include "screens/diagnostics/DiagnosticsGestures.h"
#include "screens/diagnostics/TestViewController.h"
#include "shell/ShellFixture.h"
#include "toolkit/ScreenViewController.h"

using namespace platform;

namespace {

std::string dataDir() { return std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/screens/diagnostics/data/"; }

// A page like the about page: a title label, the gestures installed when the flag is on.
class AboutPage : public UIViewController {
public:
    bool debug = false;
    std::unique_ptr<DiagnosticsGestures> gestures;
    void viewDidLoad() override {
        auto label = std::make_shared<UILabel>(CGRectMake(20, 80, 280, 30));
        label->setText("About");
        view()->addSubview(label);
        gestures = DiagnosticsGestures::install(std::static_pointer_cast<UIViewController>(selfPtr()), debug);
    }
};

class DiagnosticsGesturesTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        setenv("DIAG_PICTURES", screenstest::pictureDir().c_str(), 1);
        TextMeasurer::setCurrent(nullptr);  // measured as drawn: the pictures are looked at
        useConfigBody(R"(<string name="testUserName" value="tester"/>)");
    }
    void TearDown() override {
        if (auto presented = navigation ? navigation->presentedViewController() : nullptr)
            if (auto test = std::dynamic_pointer_cast<TestViewController>(presented)) {
                test->dismiss();
                RunLoop::runUntil([&] { return test->runState().finished; });
            }
        advance(1);
        navigation.reset();
        page.reset();
        ScreensTest::TearDown();
    }
    // Shows the page in a navigation controller and runs the script through the driver.
    int run(bool debug, const std::string& script) {
        makeWindow();
        page = std::make_shared<AboutPage>();
        page->debug = debug;
        navigation = std::make_shared<UINavigationController>();
        navigation->pushViewController(page, false);
        window->setRootViewController(navigation);
        advance(0);
        Driver driver(out, err);
        return driver.runFile(dataDir() + script);
    }
    std::shared_ptr<AboutPage> page;
    std::shared_ptr<UINavigationController> navigation;
    std::ostringstream out, err;
};

TEST_F(DiagnosticsGesturesTest, WithTheDebugFlagOnTwoFingersHeldPushTheDebugScreen) {
    ASSERT_EQ(run(true, "gestures-debug-on.txt"), 0) << err.str();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);  // one screen for one press
    EXPECT_NE(std::dynamic_pointer_cast<DebugInfoViewController>(navigation->topViewController()), nullptr);
}

TEST_F(DiagnosticsGesturesTest, WithTheDebugFlagOnATwistPresentsTheTestRunner) {
    ASSERT_EQ(run(true, "gestures-debug-on-twist.txt"), 0) << err.str();
    auto test = std::dynamic_pointer_cast<TestViewController>(navigation->presentedViewController());
    ASSERT_NE(test, nullptr);
    ASSERT_TRUE(RunLoop::runUntil([&] { return test->runState().finished; }));
    RunLoop::main()->runPending();
    std::vector<std::string> lines;
    for (const auto& entry : test->logView()->view()->entries())
        if (entry.text) lines.push_back(*entry.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"-- User sync test sequence: tester --",
                                               "-- Test sequence completed successfully --"}));
    Driver driver(out, err);
    driver.runLine("screenshot " + screenstest::pictureDir() + "/user-sync-test.png");
}

TEST_F(DiagnosticsGesturesTest, WithTheDebugFlagOffTheGesturesOpenNothing) {
    ASSERT_EQ(run(false, "gestures-debug-off.txt"), 0) << err.str();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_TRUE(page->view()->gestureRecognizers().empty());
}

TEST_F(DiagnosticsGesturesTest, ThePagesServicesDecideWhetherThereAreGestures) {
    screenstest::StandInServices app;
    app.applicationConfig = std::make_shared<config::ZDRApplicationConfig>();
    ASSERT_FALSE(app.applicationConfig->parseWithBuf(
        R"(<application shopMode="production" debug="true"><production/></application>)", 0));
    EXPECT_TRUE(DiagnosticsGestures::install(app.make<ScreenViewController>()));
    EXPECT_FALSE(DiagnosticsGestures::install(std::make_shared<ScreenViewController>())) << "a page without services";
}

TEST_F(DiagnosticsGesturesTest, AShortOrOneFingerPressOpensNothing) {
    makeWindow();
    page = std::make_shared<AboutPage>();
    page->debug = true;
    navigation = std::make_shared<UINavigationController>();
    navigation->pushViewController(page, false);
    window->setRootViewController(navigation);
    Driver driver(out, err);
    for (const char* line : {"longpress 160 300 2.5 fingers 2", "longpress 160 300 4", "twist 160 300 150"}) {
        driver.runLine(line);
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << line;
        EXPECT_EQ(navigation->presentedViewController(), nullptr) << line;
    }
}

// Over the launched application delegate (the demo bundle).
class DebugInfoTest : public shelltest::DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        registerScreensClasses(platform::ClassRegistry::shared());
    }
    ScopedFixedTextMetric metric;
};

TEST_F(DebugInfoTest, ShowsTheBuildsConfigurationInItsFixedRows) {
    auto delegate = launch();
    auto screen = std::make_shared<DebugInfoViewController>(delegate->screenServices());
    screen->view();
    ASSERT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 17);
    auto config = delegate->applicationConfig();
    std::string no = DebugInfoViewController::debugTextBool(false);
    EXPECT_EQ(no, ZDRLocalizedString("no"));
    const std::pair<long, DebugInfoViewController::Row> expected[] = {
        {0, {"Debug", no}},
        {1, {"Tenant", "0"}},
        {2, {"Local domain id", "4711"}},
        {3, {"Configuration domain id", "0"}},
        {9, {"Protocol version", "20"}},
        {10, {"Bidi sync", no}},
        {11, {"Sync URL", config->syncurl().value_or("")}},
        {16, {"Address Verification URL", config->addressurl().value_or("")}},
    };
    for (const auto& [row, want] : expected) {
        auto cell = screen->cellForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(row, 0));
        EXPECT_EQ(cell->textLabel()->text(), want.label) << row;
        EXPECT_EQ(cell->detailTextLabel()->text(), want.value) << row;
        EXPECT_TRUE(cell->detailTextLabel()->adjustsFontSizeToFitWidth()) << row;
    }
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft));
    EXPECT_FALSE(DiagnosticsGestures::enabledByConfiguration(delegate->screenServices()));  // the demo bundle builds without diagnostics
}

class DebugInfoRowsTest : public screenstest::ScreensTest {};

// A service URL may carry the login of its service ("https://user:password@host/..."): the screen, read over a
// shoulder and pictured, shows the user and host but never the password.
TEST_F(DebugInfoRowsTest, ServiceURLsAreShownWithoutTheirPassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://shop:s3cret@svc.example/soap/login", "https://shop:***@svc.example/soap/login"},
        {"https://shop:p@ss:w@svc.example:8443?x=1", "https://shop:***@svc.example:8443?x=1"},
        {"https://shop@svc.example/soap/login", "https://shop@svc.example/soap/login"},  // no password
        {"https://svc.example/soap/login?mail=a@b.example", "https://svc.example/soap/login?mail=a@b.example"},
        {"https://svc.example:8443/sync?", "https://svc.example:8443/sync?"},
    };
    for (const auto& [written, shown] : cases) {
        screenstest::StandInServices app;
        app.applicationConfig = std::make_shared<config::ZDRApplicationConfig>();
        std::string xml = std::string(R"(<application><production><loginurl><![CDATA[)") + written +
                          "]]></loginurl></production></application>";
        ASSERT_FALSE(app.applicationConfig->parseWithBuf(xml, 5)) << written;
        ASSERT_EQ(app.applicationConfig->loginurl().value_or(""), written);
        auto screen = std::make_shared<DebugInfoViewController>(app.services());
        EXPECT_EQ(screen->rowAtIndex(15).value, shown) << written;
    }
}

int ended = 0;

TEST_F(DebugInfoTest, CrashEndsTheProcessOnlyWithTheDebugFlagOn) {
    auto delegate = launch();
    DebugInfoViewController::setProcessEnder([] { ++ended; });
    auto screen = std::make_shared<DebugInfoViewController>(delegate->screenServices());
    screen->view();
    auto crash = screen->navigationItem()->rightBarButtonItem();
    ASSERT_NE(crash, nullptr);
    EXPECT_EQ(crash->title(), "crash");
    crash->press();
    EXPECT_EQ(ended, 0);  // the demo bundle's configuration has no debug flag
    ASSERT_FALSE(delegate->applicationConfig()->parseWithBuf(
        R"(<application shopMode="production" debug="true"><production/></application>)", 0));
    crash->press();
    EXPECT_EQ(ended, 1);
    DebugInfoViewController::setProcessEnder(nullptr);
}

}  // namespace
