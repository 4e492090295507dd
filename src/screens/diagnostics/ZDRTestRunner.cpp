/*
 * Drives a run as a chain of yes/no answers. Questions to the delegate go through ask(), and the
 * first false travels back through runTestGroup() to runWithDelegate(), which then ends the run as
 * aborted instead of completed. A step that throws becomes a failed result, and the delegate's
 * answer to that result decides whether the run goes on.
 */
#include "screens/diagnostics/ZDRTestRunner.h"
#include <thread>
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"
#include "platform/Mutex.h"

namespace {

// The failure message of anything a step or an answer throws.
std::pair<std::string, platform::Value> failureOf(std::exception_ptr thrown) {
    // ZDRTestStepFailedException must be caught before its base platform::Exception, or the value
    // it carries would be lost.
    try {
        std::rethrow_exception(thrown);
    } catch (const ZDRTestStepFailedException& e) {
        return {e.reason(), e.userInfo()};
    } catch (const platform::Exception& e) {
        return {e.reason(), {}};
    } catch (const std::exception& e) {
        return {e.what(), {}};
    } catch (...) {
        return {"unknown exception", {}};
    }
}

}  // namespace

ZDRTestRunner::ZDRTestRunner(std::vector<std::shared_ptr<ZDRTestGroup>> groups) {
    // Null groups are dropped here because runWithDelegate() dereferences each group without a
    // check.
    for (auto& group : groups)
        if (group) groups_.push_back(std::move(group));
}

std::vector<std::shared_ptr<ZDRTestGroup>> ZDRTestRunner::testGroups() const {
    platform::MutexLock lock(mutex_);
    return groups_;
}

template <class Question>
bool ZDRTestRunner::ask(ZDRTestRunnerDelegate& delegate, const std::string& operation, const std::string& groupName,
                        Question question) {
    try {
        return question();
    } catch (...) {
        auto [message, info] = failureOf(std::current_exception());
        platform::log::write(platform::LogLevel::Warning, "test runner: " + operation + " failed: " + message);
        ZDRTestStepResult result(groupName, std::make_shared<ZDRTestStep>(operation, nullptr), message, info);
        // Called directly, not through ask(): a delegate that throws here too would otherwise
        // recurse. Its answer is ignored, since the run stops either way.
        try {
            delegate.testStepCompletedWithResult(result);
        } catch (...) {
            platform::log::write(platform::LogLevel::Warning, "test runner: the failure could not be reported");
        }
        return false;
    }
}

bool ZDRTestRunner::runTestGroup(const ZDRTestGroup& group, ZDRTestRunnerDelegate& delegate) {
    const std::string& name = group.name();
    if (!ask(delegate, "testGroupWillRun", name, [&] { return delegate.testGroupWillRun(group); })) return false;
    for (const auto& step : group.testSteps()) {
        if (!ask(delegate, "testStepWillRun", name, [&] { return delegate.testStepWillRun(*step); })) return false;
        std::optional<std::string> failure;
        platform::Value info;
        try {
            info = step->run();
        } catch (...) {
            auto [message, carried] = failureOf(std::current_exception());
            // Even an empty message marks the step as failed, because success() tests whether a
            // message is present, not what it says.
            failure = message;
            info = carried;
        }
        ZDRTestStepResult result(name, step, failure, info);
        if (!ask(delegate, "testStepCompletedWithResult", name,
                 [&] { return delegate.testStepCompletedWithResult(result); }))
            return false;
    }
    // Reached only when no step's questions were answered with false, so a group stopped midway
    // gets no testGroupCompleted.
    return ask(delegate, "testGroupCompleted", name, [&] { return delegate.testGroupCompleted(group); });
}

void ZDRTestRunner::runWithDelegate(const std::shared_ptr<ZDRTestRunnerDelegate>& delegate) {
    if (!delegate) return;
    bool goOn = ask(*delegate, "testsWillRun", "", [&] { return delegate->testsWillRun(*this); });
    while (goOn) {
        std::shared_ptr<ZDRTestGroup> group;
        {
            // The lock covers only taking the group off the list, so testGroups() need not wait
            // while steps run. The local pointer keeps the group alive after the erase.
            platform::MutexLock lock(mutex_);
            if (groups_.empty()) break;
            group = groups_.front();
            groups_.erase(groups_.begin());
        }
        goOn = runTestGroup(*group, *delegate);
    }
    try {
        // An empty list still completes. With two groups and a stop in the first, the second stays
        // in the list and the run is aborted.
        if (goOn)
            delegate->testsCompleted(*this);
        else
            testAborted(delegate);
    } catch (...) {
        platform::log::write(platform::LogLevel::Warning,
                             "test runner: the end of the run failed: " + failureOf(std::current_exception()).first);
    }
}

void ZDRTestRunner::testAborted(const std::shared_ptr<ZDRTestRunnerDelegate>& delegate) {
    if (delegate) delegate->testsAborted(*this);
}

void ZDRTestRunner::runInBackgroundWithDelegate(std::shared_ptr<ZDRTestRunnerDelegate> delegate) {
    // shared_from_this() needs the runner to be owned by a shared_ptr already. The lambda is
    // mutable so that the delegate can be moved out of it at the end.
    std::thread([self = shared_from_this(), delegate = std::move(delegate)]() mutable {
        platform::Thread::setCurrentName(kThreadName);
        self->runWithDelegate(delegate);
        // The delegate is usually a screen: its last reference goes on the main loop, never here.
        platform::MainLoop::post([held = std::move(delegate)] {});
    }).detach();
}
