// Every screen test runs with main-thread waits checked, also where the environment switched them off for the rest
// of a run (SHOPCLIENT_MAIN_THREAD_WAITS=off): a screen that waits on an engine thread (a synchronous
// store call from the main thread) fails its test at once, naming the chain on its stack. The tests whose chains
// still wait are named in still-waiting.txt beside this file, each with the chain it meets first; they run with
// waits allowed. A test leaves the list when its chain no longer waits, and a new test never joins it without a
// reason written there.
#include <gtest/gtest.h>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "platform/ThreadChecker.h"

namespace {

std::set<std::string> stillWaitingTests() {
    std::set<std::string> names;
    std::ifstream in(std::string(SHOPCLIENT_SOURCE_DIR) + "/tests/screens/still-waiting.txt");
    std::string line;
    while (std::getline(in, line)) {
        auto end = line.find_first_of(" \t#");
        auto name = line.substr(0, end);
        if (!name.empty()) names.insert(name);
    }
    return names;
}

class MainThreadWaitsCheckedListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override {
        if (!platform::threadcheck::kEnabled) return;
        const std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (listed_.count(name)) allowance_ = std::make_unique<platform::threadcheck::MainThreadWaitAllowance>("still-waiting.txt");
        before_ = platform::threadcheck::mainThreadWaitsFail();
        platform::threadcheck::setMainThreadWaitsFail(true);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        platform::threadcheck::setMainThreadWaitsFail(before_);
        allowance_.reset();
    }

private:
    const std::set<std::string> listed_ = stillWaitingTests();
    std::unique_ptr<platform::threadcheck::MainThreadWaitAllowance> allowance_;
    bool before_ = false;
};

// Registered before main() runs the tests; gtest owns the listener from here on.
const bool kMainThreadWaitsChecked = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new MainThreadWaitsCheckedListener);
    return true;
}();

}  // namespace
