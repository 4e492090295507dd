#pragma once
#include <functional>
#include <string>
#include "platform/Exception.h"
#include "platform/Value.h"

// Raised by a test step's block to fail the step with a message (the reason) and, optionally, a value that the
// step's result carries as its info.
class ZDRTestStepFailedException : public platform::Exception {
public:
    explicit ZDRTestStepFailedException(std::string reason, platform::Value userInfo = {})
        : Exception("ZDRTestStepFailedException", std::move(reason)), userInfo_(std::move(userInfo)) {}
    const platform::Value& userInfo() const { return userInfo_; }

private:
    platform::Value userInfo_;
};

// A named test step of the in-application test runner: a block that takes nothing and answers a value (none
// for nothing); it fails by throwing. Made on any thread, run on the runner's thread. Shared by its group.
class ZDRTestStep {
public:
    using Block = std::function<platform::Value()>;
    ZDRTestStep(std::string name, Block block);
    ~ZDRTestStep();

    // Calls the block once and answers its value; what it throws passes through.
    platform::Value run() const;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    Block block_;
};
