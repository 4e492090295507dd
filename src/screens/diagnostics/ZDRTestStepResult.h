#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/Value.h"
#include "screens/diagnostics/ZDRTestStep.h"

// The outcome of one test step: passed exactly when there is no failure message. The info is the step's
// answer, or what its failure carried. A read-only value handed to the runner's delegate.
class ZDRTestStepResult {
public:
    ZDRTestStepResult(std::string testGroupName, std::shared_ptr<ZDRTestStep> testStep,
                      std::optional<std::string> failureMessage, platform::Value info)
        : groupName_(std::move(testGroupName)), step_(std::move(testStep)), failure_(std::move(failureMessage)),
          info_(std::move(info)) {}

    const std::string& testGroupName() const { return groupName_; }
    const std::shared_ptr<ZDRTestStep>& testStep() const { return step_; }
    std::string testStepName() const { return step_ ? step_->name() : std::string(); }
    const std::optional<std::string>& failureMessage() const { return failure_; }
    const platform::Value& info() const { return info_; }
    bool success() const { return !failure_.has_value(); }

private:
    std::string groupName_;
    std::shared_ptr<ZDRTestStep> step_;
    std::optional<std::string> failure_;
    platform::Value info_;
};
