/*
 * Runs a step's block; without one it answers a default value, since calling an empty
 * std::function would throw.
 */
#include "screens/diagnostics/ZDRTestStep.h"
#include "platform/Log.h"

ZDRTestStep::ZDRTestStep(std::string name, Block block) : name_(std::move(name)), block_(std::move(block)) {}

ZDRTestStep::~ZDRTestStep() { platform::log::write(platform::LogLevel::Debug, "Test step dealloc"); }

platform::Value ZDRTestStep::run() const { return block_ ? block_() : platform::Value(); }
