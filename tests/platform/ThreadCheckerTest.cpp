#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "platform/RunLoop.h"
#include "platform/Thread.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIView.h"
#include "support/RecordedThreadChecks.h"

using namespace platform;

namespace {

using RecordedFailures = testsupport::RecordedThreadChecks;

// An object of the main thread, as a view or controller is: each entry point checks.
class MainThreadView {
public:
    void setNeedsLayout() {
        SC_ASSERT_MAIN_THREAD();
        ++layouts_;
    }
    int layouts_ = 0;
};

// An object whose state belongs to one sequence, as a reader's members do.
class SequenceBound {
public:
    void read() { SC_ASSERT_SEQUENCE(sequence_); }
    SequenceChecker sequence_;
};

void onOtherThread(const std::function<void()>& work) { std::thread(work).join(); }

}  // namespace

TEST(ThreadCheckerTest, CatchesAMainThreadObjectTouchedFromAnotherThread) {
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    RecordedFailures failures;
    MainThreadView view;
    view.setNeedsLayout();
    EXPECT_TRUE(failures.rules().empty());

    onOtherThread([&] { view.setNeedsLayout(); });
    EXPECT_EQ(failures.rules(), std::vector<std::string>{"main thread"});
}

TEST(ThreadCheckerTest, CatchesARealViewChangedFromAnotherThread) {
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    RecordedFailures failures;
    auto parent = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto child = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    parent->addSubview(child);
    EXPECT_TRUE(failures.rules().empty());

    onOtherThread([&] { child->removeFromSuperview(); });
    EXPECT_FALSE(failures.rules().empty());
    EXPECT_EQ(failures.rules().front(), "main thread");
}

TEST(ThreadCheckerTest, ASequenceBindsToItsFirstThreadUntilDetached) {
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    RecordedFailures failures;
    // The test's thread hands each read to a thread's loop and waits for it: the waits are the test's own.
    threadcheck::MainThreadWaitAllowance driving("ThreadCheckerTest drives its threads");
    // Two threads alive at once, so the system cannot hand the second the first one's id.
    Thread reader("reader"), other("other");
    reader.start();
    other.start();
    SequenceBound object;
    ASSERT_TRUE(reader.runLoop()->postAndWait([&] { object.read(); }));  // the reader takes the sequence
    ASSERT_TRUE(reader.runLoop()->postAndWait([&] { object.read(); }));
    ASSERT_TRUE(other.runLoop()->postAndWait([&] { object.read(); }));  // another thread breaks it
    object.read();                                                       // so does the main thread
    EXPECT_EQ(failures.rules().size(), 2u);

    object.sequence_.detach();  // handed over for good
    object.read();
    object.read();
    EXPECT_EQ(failures.rules().size(), 2u);
    ASSERT_TRUE(reader.runLoop()->postAndWait([&] { object.read(); }));
    EXPECT_EQ(failures.rules().size(), 3u);
    EXPECT_EQ(failures.rules().back(), "sequence sequence_");
}

TEST(ThreadCheckerTest, ACheckerBoundAtConstructionRefusesOtherThreadsFromTheStart) {
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    RecordedFailures failures;
    SequenceChecker checker = SequenceChecker::boundToCurrentThread();
    bool onOther = true;
    onOtherThread([&] { onOther = checker.calledOnValidSequence(); });
    EXPECT_FALSE(onOther);
    EXPECT_TRUE(checker.calledOnValidSequence());
    EXPECT_TRUE(threadcheck::isMainThread());
    onOtherThread([&] { onOther = threadcheck::isMainThread(); });
    EXPECT_FALSE(onOther);
}

TEST(ThreadCheckerTest, TheDefaultHandlerStopsTheProcessNamingTheRule) {
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(onOtherThread([] { MainThreadView().setNeedsLayout(); }),
                 "Thread check failed: main thread at .*ThreadCheckerTest.cpp");
}

// SHOPCLIENT_MAIN_THREAD_WAITS switches the failing of main-thread waits; a value it does not know is named and
// fails them. The setting is read once per process, so each case runs in a child process of its own, setting it
// before the first check.
TEST(ThreadCheckerTest, TheEnvironmentSwitchesMainThreadWaitsFailing) {
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled into this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto waitOnTheMainThread = [](const char* setting) {
        setting ? ::setenv("SHOPCLIENT_MAIN_THREAD_WAITS", setting, 1) : ::unsetenv("SHOPCLIENT_MAIN_THREAD_WAITS");
        if (!RunLoop::isMainThread()) std::_Exit(3);
        SC_ASSERT_MAY_WAIT();
        std::_Exit(0);
    };
    const auto failed = ::testing::HasSubstr("Thread check failed: main thread waits on an engine thread");
    EXPECT_EXIT(waitOnTheMainThread(nullptr), ::testing::KilledBySignal(SIGABRT), failed);
    EXPECT_EXIT(waitOnTheMainThread(""), ::testing::KilledBySignal(SIGABRT), failed);
    EXPECT_EXIT(waitOnTheMainThread("fail"), ::testing::KilledBySignal(SIGABRT), failed);
    EXPECT_EXIT(waitOnTheMainThread("no"), ::testing::KilledBySignal(SIGABRT),
                ::testing::AllOf(::testing::HasSubstr("SHOPCLIENT_MAIN_THREAD_WAITS=no is none of"), failed));
    EXPECT_EXIT(waitOnTheMainThread("log"), ::testing::ExitedWithCode(0), failed);
    EXPECT_EXIT(waitOnTheMainThread("off"), ::testing::ExitedWithCode(0), ::testing::Not(failed));
}
