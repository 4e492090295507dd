// The test runner: the order of the delegate's questions, what stops a run, a run consuming its groups, and
// exceptions (of a step, and of the delegate's own answers) turned into failed steps instead of the end of the
// process.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "platform/Exception.h"
#include "platform/RunLoop.h"
#include "screens/diagnostics/ZDRTestRunner.h"

namespace {

// Writes every message it gets; answers "stop" at the message named in stopAt, and throws in testsWillRun when
// told to.
class Recorder : public ZDRTestRunnerDelegate {
public:
    std::vector<std::string> heard;
    std::string stopAt;
    bool throwAtStart = false;

    bool testsWillRun(ZDRTestRunner&) override {
        if (throwAtStart) throw platform::Exception("Error", "No test user name configured");
        return answer("start");
    }
    bool testGroupWillRun(const ZDRTestGroup& g) override { return answer("group " + g.name()); }
    bool testStepWillRun(const ZDRTestStep& s) override { return answer("step " + s.name()); }
    bool testStepCompletedWithResult(const ZDRTestStepResult& r) override {
        heard.push_back(r.success() ? "pass " + r.testStepName()
                                    : "fail " + r.testStepName() + ": " + r.failureMessage().value_or(""));
        if (r.info().isString()) heard.push_back("info " + r.info().string());
        return r.success() && stopAt != "result";
    }
    bool testGroupCompleted(const ZDRTestGroup& g) override { return answer("done " + g.name()); }
    void testsCompleted(ZDRTestRunner&) override { heard.push_back("completed"); }
    void testsAborted(ZDRTestRunner&) override { heard.push_back("aborted"); }

private:
    bool answer(const std::string& what) {
        heard.push_back(what);
        return what != stopAt;
    }
};

std::shared_ptr<ZDRTestStep> passing(const std::string& name) {
    return std::make_shared<ZDRTestStep>(name, [name] { return platform::Value(name + " ok"); });
}

std::shared_ptr<ZDRTestRunner> twoGroups(std::shared_ptr<ZDRTestStep> middle) {
    return std::make_shared<ZDRTestRunner>(std::vector<std::shared_ptr<ZDRTestGroup>>{
        std::make_shared<ZDRTestGroup>("A", std::vector<std::shared_ptr<ZDRTestStep>>{passing("a1"), middle}),
        std::make_shared<ZDRTestGroup>("B", std::vector<std::shared_ptr<ZDRTestStep>>{passing("b1")})});
}

TEST(TestRunnerTest, AskesBeforeEveryGroupAndStepAndConsumesItsGroups) {
    auto runner = twoGroups(passing("a2"));
    auto delegate = std::make_shared<Recorder>();
    runner->runWithDelegate(delegate);
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"start", "group A", "step a1", "pass a1", "info a1 ok",
                                                          "step a2", "pass a2", "info a2 ok", "done A", "group B",
                                                          "step b1", "pass b1", "info b1 ok", "done B", "completed"}));
    EXPECT_TRUE(runner->testGroups().empty());
    delegate->heard.clear();
    runner->runWithDelegate(delegate);  // a second run finds no groups
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"start", "completed"}));
}

TEST(TestRunnerTest, AFailedStepOrAStopAbortsTheRun) {
    struct Case {
        const char* name;
        std::shared_ptr<ZDRTestStep> middle;
        std::string stopAt;
        std::vector<std::string> tail;  // after "start", "group A", "step a1", "pass a1", "info a1 ok"
    };
    auto failing = std::make_shared<ZDRTestStep>("a2", []() -> platform::Value {
        throw ZDRTestStepFailedException("wrong answer", platform::Value("the details"));
    });
    auto throwing = std::make_shared<ZDRTestStep>("a2", []() -> platform::Value { throw std::runtime_error("broken"); });
    const Case cases[] = {
        {"step failed", failing, "", {"step a2", "fail a2: wrong answer", "info the details", "aborted"}},
        {"step threw", throwing, "", {"step a2", "fail a2: broken", "aborted"}},
        {"no to a step", passing("a2"), "step a2", {"step a2", "aborted"}},
        {"no to a group's end", passing("a2"), "done A", {"step a2", "pass a2", "info a2 ok", "done A", "aborted"}},
    };
    for (const auto& c : cases) {
        auto delegate = std::make_shared<Recorder>();
        delegate->stopAt = c.stopAt;
        auto runner = twoGroups(c.middle);
        runner->runWithDelegate(delegate);
        std::vector<std::string> expected{"start", "group A", "step a1", "pass a1", "info a1 ok"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(delegate->heard, expected) << c.name;
        EXPECT_EQ(runner->testGroups().size(), 1u) << c.name;  // group B was never taken
    }
}

TEST(TestRunnerTest, AnExceptionOfTheDelegateAtTheStartIsAFailedStepNotTheEndOfTheProcess) {
    auto runner = twoGroups(passing("a2"));
    auto delegate = std::make_shared<Recorder>();
    delegate->throwAtStart = true;
    runner->runInBackgroundWithDelegate(delegate);
    // The runner's own thread ends its run and hands its hold of the delegate to the main loop.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return delegate.use_count() == 1; }));
    EXPECT_EQ(delegate->heard, (std::vector<std::string>{"fail testsWillRun: No test user name configured", "aborted"}));
}

}  // namespace
