#pragma once
// Records the thread rules broken while it lives instead of stopping the process, so that a test can show that a
// check fires. Any thread may break a rule; the list is read under the recorder's lock.
#include <mutex>
#include <string>
#include <vector>
#include "platform/ThreadChecker.h"

namespace testsupport {

class RecordedThreadChecks {
public:
    RecordedThreadChecks() {
        previous_ = platform::threadcheck::setFailureHandler([this](const char* rule, const char*, int) {
            std::lock_guard lock(mutex_);
            rules_.emplace_back(rule);
        });
    }
    ~RecordedThreadChecks() { platform::threadcheck::setFailureHandler(std::move(previous_)); }
    RecordedThreadChecks(const RecordedThreadChecks&) = delete;
    RecordedThreadChecks& operator=(const RecordedThreadChecks&) = delete;

    // The rules broken so far ("main thread", "sequence <member>", ...), in order.
    std::vector<std::string> rules() {
        std::lock_guard lock(mutex_);
        return rules_;
    }

private:
    platform::threadcheck::FailureHandler previous_;
    std::mutex mutex_;
    std::vector<std::string> rules_;
};

}  // namespace testsupport
