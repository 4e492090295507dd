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
        previous_ = platform::threadcheck::setFailureHandler([this](const char* rule, const char* file, int) {
            std::lock_guard lock(mutex_);
            rules_.emplace_back(rule);
            files_.emplace_back(file);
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
    // The source file of each broken rule's check, in the same order.
    std::vector<std::string> files() {
        std::lock_guard lock(mutex_);
        return files_;
    }

private:
    platform::threadcheck::FailureHandler previous_;
    std::mutex mutex_;
    std::vector<std::string> rules_;
    std::vector<std::string> files_;
};

}  // namespace testsupport
