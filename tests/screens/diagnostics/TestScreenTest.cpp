// The test screens: a run that starts paused, Step running exactly one step, Go running on and Pause stopping
// at the next step boundary, Done ending a waiting run as aborted, and the user sync screen's lines (also when
// the shop has no test user, which no longer ends the process). Pictures: test-runner-log.png.
#include <algorithm>
#include <atomic>
#include <thread>
#include "platform/RunLoop.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "screens/ScreensTestSupport.h"
#include "screens/diagnostics/TestViewController.h"
#include "screens/diagnostics/UserSyncTestViewController.h"

using namespace platform;

namespace {

// Puts scripted screens into a window, drives them by calling step, go and dismiss directly, and
// reads the outcome from the button states, the paused label and the text entries of the log. A
// run advances on another thread than the test, so a test pumps the main loop with
// RunLoop::runUntil until a condition holds before it checks what depends on the run. The screens
// go into the fixture's list, which TearDown walks to end the runs still open. ThreeSteps supplies
// two passing steps and a failing third; GatedStep supplies one that blocks until the test
// releases it.
class ThreeSteps : public TestViewController {
public:
    std::vector<std::shared_ptr<ZDRTestGroup>> testGroups() override {
        auto ok = [] { return Value(); };
        return {std::make_shared<ZDRTestGroup>(
            "Basket", std::vector<std::shared_ptr<ZDRTestStep>>{
                          std::make_shared<ZDRTestStep>("Add an article", ok),
                          std::make_shared<ZDRTestStep>("Change its quantity", ok),
                          std::make_shared<ZDRTestStep>("Remove it", []() -> Value {
                              // The message becomes a log entry of its own beside "FAIL", and the
                              // tests look for it word for word.
                              throw ZDRTestStepFailedException("the basket still holds 1 article");
                          })})};
    }
};

class TestScreenTest : public screenstest::ScreensTest {
protected:
    // The order matters: the runs end first, while their screens are still presented, and only
    // then are the screens, the root and the base fixture let go.
    void TearDown() override {
        // A run still waiting is let go, so that no runner thread outlives the test.
        for (auto& screen : screens)
            if (!screen->runState().finished) {
                // A screen the test has dismissed itself has no presenter any more, so its run is
                // only waited for. Otherwise the dismissal is what wakes a run paused at a step
                // boundary.
                if (screen->presentingViewController()) screen->dismiss();
                RunLoop::runUntil([&] { return screen->runState().finished; });
            }
        // Gives the dismissals time to complete before the screens and their root are released.
        advance(1);
        screens.clear();
        root.reset();
        ScreensTest::TearDown();
    }
    // Makes a new window and root at every call, so a test may call it once per case. It returns
    // the concrete screen type, which is how a test reaches members such as GatedStep's release.
    template <class Screen>
    std::shared_ptr<Screen> present() {
        makeWindow();
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        auto screen = std::make_shared<Screen>();
        screens.push_back(screen);
        root->presentViewController(screen, false);
        return screen;
    }
    // Entries without a text are skipped, so the result can be shorter than the list of entries;
    // count entries() itself where every entry matters.
    static std::vector<std::string> texts(const TestViewController& screen) {
        std::vector<std::string> out;
        for (const auto& entry : screen.logView()->view()->entries())
            if (entry.text) out.push_back(*entry.text);
        return out;
    }
    // Compares whole entries, not parts of them: "PASS" is found only where an entry is exactly
    // that word.
    static bool shows(const TestViewController& screen, const std::string& text) {
        auto all = texts(screen);
        return std::count(all.begin(), all.end(), text) > 0;
    }
    // All three signs are needed. While a step runs after Pause was pressed, the Go button is
    // disabled although its title already reads "Go", so the title alone would not tell that the
    // run has stopped.
    static bool waitsPaused(const TestViewController& screen) {
        return screen.stepButton()->isEnabled() && screen.goButton()->isEnabled() && !screen.pausedLabel()->isHidden();
    }
    std::shared_ptr<UIViewController> root;
    std::vector<std::shared_ptr<TestViewController>> screens;
};

TEST_F(TestScreenTest, StartsPausedStepsOneStepAtATimeAndGoRunsToTheFailingStep) {
    TextMeasurer::setCurrent(nullptr);  // measured as drawn: the picture is looked at
    auto screen = present<ThreeSteps>();
    EXPECT_FALSE(screen->stepButton()->isEnabled());  // waiting at the start
    // The run stops only after it has written the names of the group and of the coming step, so
    // both are in the log while no verdict is.
    ASSERT_TRUE(RunLoop::runUntil([&] { return waitsPaused(*screen); }));
    EXPECT_TRUE(shows(*screen, "Running Basket"));
    EXPECT_TRUE(shows(*screen, "Add an article"));
    EXPECT_FALSE(shows(*screen, "PASS"));

    // The button and the label change within the call itself; the main loop is not pumped before
    // the next two checks.
    screen->step();
    EXPECT_FALSE(screen->stepButton()->isEnabled());
    EXPECT_TRUE(screen->pausedLabel()->isHidden());
    // "PASS" alone would not do: it belongs to the step that ended, while the run may still be on
    // its way to the next boundary.
    ASSERT_TRUE(RunLoop::runUntil([&] { return shows(*screen, "PASS") && waitsPaused(*screen); }));
    EXPECT_TRUE(shows(*screen, "Change its quantity"));  // stopped before the second step ran
    auto passes = texts(*screen);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "PASS"), 1);

    // Runs the two remaining steps without a stop: the second passes and the third throws, which
    // finishes the run.
    screen->go();
    EXPECT_EQ(screen->goButton()->title(), "Pause");
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->runState().finished; }));
    // Works off what is still queued on the main loop when the run is seen as finished, so that
    // the last log lines are in before they are looked for.
    RunLoop::main()->runPending();
    EXPECT_TRUE(shows(*screen, "FAIL"));
    EXPECT_TRUE(shows(*screen, "the basket still holds 1 article"));
    EXPECT_FALSE(screen->stepButton()->isEnabled());
    EXPECT_FALSE(screen->goButton()->isEnabled());

    // The picture and the fit check below both need a layout that includes the last log lines.
    window->layoutIfNeeded();
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/test-runner-log.png"));
    // "Pause" whole on its button, as every line of the log.
    EXPECT_EQ(unfittedTexts(*window), std::vector<std::string>{});
}

// A step that runs until the test lets it end.
class GatedStep : public TestViewController {
public:
    // Atomic because two threads share them: the step sets running and polls release, the test
    // does the reverse.
    std::atomic<bool> running{false}, release{false};
    std::vector<std::shared_ptr<ZDRTestGroup>> testGroups() override {
        return {std::make_shared<ZDRTestGroup>(
            "Gate", std::vector<std::shared_ptr<ZDRTestStep>>{std::make_shared<ZDRTestStep>("Wait", [this] {
                // Set as the step's first action, so a test that sees it true knows the step is
                // under way and cannot end before release. The step holds a bare this, so the
                // screen has to outlive the run; the fixture's list keeps it.
                running = true;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // The step "Then" behind this one gives the run another boundary to stop at.
                return Value();
            }), std::make_shared<ZDRTestStep>("Then", [] { return Value(); })})};
    }
};

TEST_F(TestScreenTest, ActivityDotsOfARunningStepCountUpToThreeAndStartAgain) {
    auto screen = present<GatedStep>();
    ASSERT_TRUE(RunLoop::runUntil([&] { return waitsPaused(*screen); }));
    screen->step();
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->running.load(); }));
    // Taken once the step is under way, so that its name is already counted and only the dots add
    // to it.
    size_t before = screen->logView()->view()->entries().size();
    std::vector<size_t> counts;
    for (int i = 0; i < 5; ++i) {
        advance(TestViewController::kDotInterval);  // the 0.3 s timer of the appeared screen
        counts.push_back(screen->logView()->view()->entries().size() - before);
    }
    // Five ticks: one, two and three dots, then the fourth tick takes all of them away and the
    // fifth starts again with one.
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3, 0, 1}));
    screen->release = true;
    ASSERT_TRUE(RunLoop::runUntil([&] { return shows(*screen, "PASS") && waitsPaused(*screen); }));
    auto all = texts(*screen);
    // One dot was showing at the release. The verdict fills it up to three; adding three of its
    // own would have made four.
    EXPECT_EQ(std::count(all.begin(), all.end(), "."), 3);  // the dots became the three of the verdict
}

TEST_F(TestScreenTest, DoneWhileTheRunWaitsEndsItAsAbortedWithoutAnotherStep) {
    auto screen = present<ThreeSteps>();
    ASSERT_TRUE(RunLoop::runUntil([&] { return waitsPaused(*screen); }));
    // Nobody calls step or go here, so the run can finish only because the dismissal ends its
    // wait.
    screen->dismiss();
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->runState().finished; }));
    RunLoop::main()->runPending();
    // The name of the first step is in the log, but the step never ran, so there is neither
    // verdict.
    EXPECT_FALSE(shows(*screen, "PASS"));
    EXPECT_FALSE(shows(*screen, "FAIL"));
    advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(TestScreenTest, PauseWhileAStepRunsLetsItFinishAndStopsBeforeTheNextStep) {
    auto screen = present<GatedStep>();
    ASSERT_TRUE(RunLoop::runUntil([&] { return waitsPaused(*screen); }));
    screen->go();
    ASSERT_TRUE(RunLoop::runUntil([&] { return screen->running.load(); }));
    // The same method pauses when the run is going on. The title changes at once, but the button
    // stays disabled until the running step has ended and the run really stands still.
    screen->go();  // Pause
    EXPECT_EQ(screen->goButton()->title(), "Go");
    EXPECT_FALSE(screen->goButton()->isEnabled());
    screen->release = true;
    ASSERT_TRUE(RunLoop::runUntil([&] { return waitsPaused(*screen) && shows(*screen, "PASS"); }));
    EXPECT_TRUE(shows(*screen, "Then"));  // written, not run
    auto all = texts(*screen);
    EXPECT_EQ(std::count(all.begin(), all.end(), "PASS"), 1);
    EXPECT_FALSE(screen->runState().finished);
}

// The screen turns with the phone: Done, Step and Go stay at the top of the window, the log fills what is left.
TEST_F(TestScreenTest, TurnedToLandscapeTheButtonsStayInTheWindowAndTheLogFitsIt) {
    auto screen = present<ThreeSteps>();
    ASSERT_TRUE(RunLoop::runUntil([&] { return waitsPaused(*screen); }));
    // Portrait comes second to check that turning back restores the layout as well.
    for (auto turn : {UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait}) {
        UIApplication::shared().rotateInterface(turn, 0);
        advance(1);
        SCOPED_TRACE(UIInterfaceOrientationIsLandscape(turn) ? "landscape" : "portrait");
        CGRect bounds = screen->view()->bounds();
        CGRect bar = screen->toolbar()->frame();
        CGRect log = screen->logView()->frame();
        EXPECT_NEAR(bar.origin.y, 0, 0.01);
        EXPECT_NEAR(bar.size.width, bounds.size.width, 0.01);
        EXPECT_NEAR(log.origin.y, CGRectGetMaxY(bar), 0.01);
        EXPECT_NEAR(CGRectGetMaxY(log), bounds.size.height, 0.01);
        EXPECT_NEAR(log.size.width, bounds.size.width, 0.01);
        CGRect label = screen->pausedLabel()->frame();
        EXPECT_NEAR(label.origin.x + label.size.width / 2, bounds.size.width / 2, 1);
    }
}

// On a tablet the screen is a sheet over the page (as the hidden gesture presents it): turned, it stays whole in
// the middle of the screen.
TEST_F(TestScreenTest, OnATabletTurnedTheSheetStaysInTheMiddleOfTheScreen) {
    // The device is chosen before the window is made. The present helper is not used, because here
    // a navigation controller is presented and the screen sits inside it.
    useTablet();
    makeWindow();
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    auto screen = std::make_shared<ThreeSteps>();
    // Entered by hand, since present does this otherwise; without it TearDown would not end this
    // run.
    screens.push_back(screen);
    auto wrapper = std::make_shared<UINavigationController>();
    wrapper->pushViewController(screen, false);
    wrapper->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    root->presentViewController(wrapper, false);
    advance(1);
    for (auto turn : {UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::Portrait}) {
        UIApplication::shared().rotateInterface(turn, 0);
        advance(1);
        SCOPED_TRACE(UIInterfaceOrientationIsLandscape(turn) ? "landscape" : "portrait");
        auto sheet = wrapper->formSheetContainerView();
        ASSERT_TRUE(sheet);
        CGRect frame = sheet->frame(), bounds = window->bounds();
        // The height stays the same in both orientations; only the position follows the window's
        // new bounds.
        EXPECT_NEAR(frame.size.height, TestViewController::kTabletHeight, 0.01);
        EXPECT_NEAR(frame.origin.x + frame.size.width / 2, bounds.size.width / 2, 0.01);
        EXPECT_NEAR(frame.origin.y + frame.size.height / 2, bounds.size.height / 2, 0.01);
    }
}

TEST_F(TestScreenTest, TheUserSyncScreenLogsItsUserAndItsVerdict) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> lines;
    };
    // The second body is a valid configuration that merely lacks testUserName, which has to end in
    // a logged failure.
    const Case cases[] = {
        {"with a test user", R"(<string name="testUserName" value="tester"/>)",
         {"-- User sync test sequence: tester --", "-- Test sequence completed successfully --"}},
        {"without one", R"(<string name="shopName" value="x"/>)",
         {"FAIL", "No test user name configured", "-- Test sequence aborted with errors --"}},
    };
    for (const auto& c : cases) {
        useConfigBody(c.body);
        auto screen = present<UserSyncTestViewController>();
        // Neither step nor go is called: this screen's run goes through to its end without
        // pausing.
        ASSERT_TRUE(RunLoop::runUntil([&] { return screen->runState().finished; })) << c.name;
        RunLoop::main()->runPending();
        auto all = texts(*screen);
        for (const auto& line : c.lines) EXPECT_TRUE(shows(*screen, line)) << c.name << ": " << line;
        EXPECT_FALSE(screen->stepButton()->isEnabled()) << c.name;
        EXPECT_FALSE(screen->goButton()->isEnabled()) << c.name;
        // Closed on this case's root, before the next call of present replaces both root and
        // window.
        root->dismissViewController(false);
    }
}

}  // namespace
