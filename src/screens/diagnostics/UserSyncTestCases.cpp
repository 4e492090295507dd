/*
 * Looks up one configured string; a missing configuration leaves found false, so it ends in the
 * same exception as a missing key.
 */
#include "screens/diagnostics/UserSyncTestCases.h"
#include "platform/Exception.h"
#include "toolkit/ListShopConfig.h"

std::string UserSyncTestCases::userName() {
    auto config = ListShopConfig::get();
    bool found = false;
    std::string name = config ? config->getString(0, "testUserName", &found) : std::string();
    if (!found) throw platform::Exception("Error", "No test user name configured");
    return name;
}
