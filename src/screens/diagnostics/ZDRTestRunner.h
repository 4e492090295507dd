#pragma once
#include <memory>
#include "platform/Mutex.h"
#include <string>
#include <vector>
#include "screens/diagnostics/ZDRTestGroup.h"
#include "screens/diagnostics/ZDRTestStepResult.h"

class ZDRTestRunner;

// What the runner tells its delegate, on the runner's thread. Every question answers whether to go on; the
// defaults go on. An exception thrown by an answer does not leave the runner: it counts as a failed step of
// the operation's name (the delegate hears of it as a step result) and the run ends as aborted.
class ZDRTestRunnerDelegate {
public:
    virtual ~ZDRTestRunnerDelegate() = default;
    virtual bool testsWillRun(ZDRTestRunner&) { return true; }
    virtual bool testGroupWillRun(const ZDRTestGroup&) { return true; }
    virtual bool testStepWillRun(const ZDRTestStep&) { return true; }
    virtual bool testStepCompletedWithResult(const ZDRTestStepResult&) { return true; }
    virtual bool testGroupCompleted(const ZDRTestGroup&) { return true; }
    virtual void testsCompleted(ZDRTestRunner&) {}
    virtual void testsAborted(ZDRTestRunner&) {}
};

// The in-application test runner: runs its groups one after the other, each group's steps in order, asking the
// delegate before every group and step and telling it every step's result; a failed step, or a "no" from the
// delegate, aborts the run. A run consumes the runner's groups (each is taken off the list as it starts), so a
// second run of the same runner finds none.
//
// runWithDelegate runs on the calling thread; runInBackgroundWithDelegate starts a thread of its own
// ("ZDRTestRunner") that keeps the runner and the delegate alive until the run has ended, and then lets the
// delegate go on the main run loop, since the delegate is usually a screen. The group list is guarded, so it
// may be read from any thread.
class ZDRTestRunner : public std::enable_shared_from_this<ZDRTestRunner> {
public:
    explicit ZDRTestRunner(std::vector<std::shared_ptr<ZDRTestGroup>> groups = {});

    std::vector<std::shared_ptr<ZDRTestGroup>> testGroups() const;
    void runWithDelegate(const std::shared_ptr<ZDRTestRunnerDelegate>& delegate);
    void runInBackgroundWithDelegate(std::shared_ptr<ZDRTestRunnerDelegate> delegate);
    void testAborted(const std::shared_ptr<ZDRTestRunnerDelegate>& delegate);

    // The name of the runner's thread.
    static constexpr const char* kThreadName = "ZDRTestRunner";

private:
    // Runs one group; false to abort.
    bool runTestGroup(const ZDRTestGroup& group, ZDRTestRunnerDelegate& delegate);
    // Asks the delegate; an exception becomes a failed step named after the operation, and the answer "stop".
    template <class Question>
    bool ask(ZDRTestRunnerDelegate& delegate, const std::string& operation, const std::string& groupName,
             Question question);

    mutable platform::Mutex mutex_;
    std::vector<std::shared_ptr<ZDRTestGroup>> groups_ SC_GUARDED_BY(mutex_);
};
