#pragma once
#include "screens/diagnostics/TestViewController.h"

// The test screen of the user sync cases (UserSyncTestCases): its log opens with the test user's name and ends
// with the verdict of the whole sequence, centred in dark blue. Reached only by the developers' hidden gesture
// (DiagnosticsGestures). Main thread, apart from the runner's answers (see TestViewController).
class UserSyncTestViewController : public TestViewController {
public:
    std::vector<std::shared_ptr<ZDRTestGroup>> testGroups() override;
    void logStart(ZDRLogScrollView& log) override;
    void logEnd(ZDRLogScrollView& log, bool success) override;
    std::string className() const override { return "UserSyncTestViewController"; }
};
