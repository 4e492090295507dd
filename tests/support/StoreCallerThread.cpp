// Linked into a test program whose tests call the engine's synchronous operations (the stores', a blocking
// sender's, the sync reader's, another loop's postAndWait) from the test's own thread, which is the process's
// first: in the application those callers are the store calls', the sync's and the loaders' threads, and no screen
// runs in such a program. Main-thread waits are switched off around each of its tests; a test that shows a wait
// failing switches the check on itself (threadcheck::setMainThreadWaitsFail(true)) and puts back what it found.
// Each program that links it says why in its CMakeLists.txt.
#include <gtest/gtest.h>
#include "platform/ThreadChecker.h"

namespace {

class StoreCallerThread : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        before_ = platform::threadcheck::mainThreadWaitsFail();
        platform::threadcheck::setMainThreadWaitsFail(false);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { platform::threadcheck::setMainThreadWaitsFail(before_); }

private:
    bool before_ = true;
};

// In place before main() runs the tests; gtest owns the listener from here on.
const bool kStoreCallerThread = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new StoreCallerThread);
    return true;
}();

}  // namespace
