#include "screens/diagnostics/UserSyncTestViewController.h"
#include "screens/diagnostics/UserSyncTestCases.h"

using namespace platform;

namespace {

// A light blue: the log's ground is black, where a dark blue could hardly be read.
void centred(ZDRLogScrollView& log, const std::string& text) {
    log.logCenter(text, UIFont::boldSystemFontOfSize(12), UIColor::colorWithRed(0.55, 0.65, 1.0, 1.0));
}

}  // namespace

std::vector<std::shared_ptr<ZDRTestGroup>> UserSyncTestViewController::testGroups() {
    return UserSyncTestCases::testGroups();
}

void UserSyncTestViewController::logStart(ZDRLogScrollView& log) {
    centred(log, "-- User sync test sequence: " + UserSyncTestCases::userName() + " --");
}

void UserSyncTestViewController::logEnd(ZDRLogScrollView& log, bool success) {
    centred(log, success ? "-- Test sequence completed successfully --" : "-- Test sequence aborted with errors --");
}
