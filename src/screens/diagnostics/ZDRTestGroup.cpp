/*
 * Takes over the name and steps it is given, and logs the group's creation and destruction at
 * debug level.
 */
#include "screens/diagnostics/ZDRTestGroup.h"
#include "platform/Log.h"

ZDRTestGroup::ZDRTestGroup(std::string name, std::vector<std::shared_ptr<ZDRTestStep>> steps)
    : name_(std::move(name)), steps_(std::move(steps)) {
    platform::log::write(platform::LogLevel::Debug, "ZDRTestGroup init");
}

ZDRTestGroup::~ZDRTestGroup() { platform::log::write(platform::LogLevel::Debug, "testGroup dealloced"); }
