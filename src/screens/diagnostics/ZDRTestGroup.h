#pragma once
#include <memory>
#include <string>
#include <vector>
#include "screens/diagnostics/ZDRTestStep.h"

// A named, ordered list of test steps; the runner runs them in list order. Built before a run and then read by
// the runner's thread only.
class ZDRTestGroup {
public:
    explicit ZDRTestGroup(std::string name, std::vector<std::shared_ptr<ZDRTestStep>> steps = {});
    ~ZDRTestGroup();

    void addStep(std::shared_ptr<ZDRTestStep> step) { steps_.push_back(std::move(step)); }
    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<ZDRTestStep>>& testSteps() const { return steps_; }

private:
    std::string name_;
    std::vector<std::shared_ptr<ZDRTestStep>> steps_;
};
