#pragma once
#include <memory>
#include <string>
#include <vector>
#include "screens/diagnostics/ZDRTestGroup.h"

// The cases of the user sync test screen. The list is empty in this system; userName is the shop string
// "testUserName" (shop scope), and a configuration without it throws an Exception named "Error" (the runner
// turns that into a failed run, never the end of the process).
class UserSyncTestCases {
public:
    static std::vector<std::shared_ptr<ZDRTestGroup>> testGroups() { return {}; }
    static std::string userName();
};
