#pragma once
#include <condition_variable>
#include <memory>
#include "platform/Mutex.h"
#include <vector>
#include "platform/RunLoop.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"
#include "screens/diagnostics/ZDRLogScrollView.h"
#include "screens/diagnostics/ZDRTestRunner.h"
#include "toolkit/ZDRButton.h"

// A developer's test screen: runs the groups of a subclass (testGroups) through the test runner on the
// runner's own thread, writes a running log with a PASS or FAIL verdict per step, and lets the developer pause,
// single-step or continue. The run starts paused before its first step; Go runs on (and then pauses at the next
// step boundary), Step runs exactly one step, Done closes the screen and the run ends as aborted.
//
// Threads: the delegate answers run on the runner's thread; the buttons, the activity dots (a 0.3 s timer) and
// the views on the main thread. The run state (paused, go, done, dot count) lives under one mutex, and the
// runner thread waits on its condition between steps. Nothing that waits for the main thread is done while the
// mutex is held: the runner hands the button changes to the main loop without waiting, so the activity timer,
// which takes the same mutex on the main thread, can never wait for a runner that waits for it. The runner's
// thread keeps the screen alive until the run ends; the screen's last reference goes on the main loop.
class TestViewController : public platform::UIViewController, public ZDRTestRunnerDelegate {
public:
    static constexpr double kToolbarHeight = 44.01;
    static constexpr double kDotInterval = 0.3;
    static constexpr double kTabletWidth = 540;
    static constexpr double kTabletHeight = 700;

    TestViewController();
    ~TestViewController() override;

    // The groups to run; the base has none to offer and throws.
    virtual std::vector<std::shared_ptr<ZDRTestGroup>> testGroups();
    // The first and last lines of a run (the base writes nothing).
    virtual void logStart(ZDRLogScrollView& log);
    virtual void logEnd(ZDRLogScrollView& log, bool success);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    // ---- Runner delegate (runner's thread)
    bool testsWillRun(ZDRTestRunner& runner) override;
    bool testGroupWillRun(const ZDRTestGroup& group) override;
    bool testStepWillRun(const ZDRTestStep& step) override;
    bool testStepCompletedWithResult(const ZDRTestStepResult& result) override;
    bool testGroupCompleted(const ZDRTestGroup& group) override;
    void testsCompleted(ZDRTestRunner& runner) override;
    void testsAborted(ZDRTestRunner& runner) override;

    // ---- Buttons (main thread)
    void go();
    void step();
    void dismiss();
    // From any thread; off the main thread handed over without waiting.
    void setButtonEnabled(const std::shared_ptr<ZDRButton>& button);
    void setButtonDisabled(const std::shared_ptr<ZDRButton>& button);
    void showPaused();
    // The activity dots of the running step: ".", "..", "...", nothing, and again.
    void drawDot();

    const std::shared_ptr<ZDRLogScrollView>& logView() const { return logView_; }
    const std::shared_ptr<ZDRButton>& goButton() const { return goButton_; }
    const std::shared_ptr<ZDRButton>& stepButton() const { return stepButton_; }
    const std::shared_ptr<platform::UILabel>& pausedLabel() const { return pausedLabel_; }
    const std::shared_ptr<platform::UIToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<ZDRTestRunner>& runner() const { return runner_; }
    // The run state, read under the mutex (tests).
    struct RunState {
        bool paused, go, done;
        int dotCount;
        bool finished;
    };
    RunState runState() const;

    std::string className() const override { return "TestViewController"; }

protected:
    void setupViews();
    void teardownViews();
    // The size of the screen's views: 540 × 700 on a tablet, else the application frame.
    platform::CGSize screenSize() const;

private:
    // Runs on the main thread: at once there, else posted without waiting (a screen gone meanwhile drops it).
    void onMain(std::function<void(TestViewController&)> change);
    // On a tablet: the form sheet holding the screen, 540 × 700, in the middle of the screen as it is turned now.
    void centreTabletSheet();
    void startDotTimer();
    void stopDotTimer();

    std::shared_ptr<ZDRLogScrollView> logView_;
    std::shared_ptr<ZDRButton> goButton_, stepButton_;
    std::shared_ptr<platform::UILabel> pausedLabel_;
    std::shared_ptr<platform::UIToolbar> toolbar_;
    std::shared_ptr<ZDRTestRunner> runner_;

    mutable platform::Mutex mutex_;
    std::condition_variable_any condition_;
    bool paused_ SC_GUARDED_BY(mutex_) = false;
    bool go_ SC_GUARDED_BY(mutex_) = false;
    bool done_ SC_GUARDED_BY(mutex_) = false;
    bool finished_ SC_GUARDED_BY(mutex_) = false;
    int dotCount_ = -1;

    platform::RunLoop::TaskId dotTimer_ = 0;
};
