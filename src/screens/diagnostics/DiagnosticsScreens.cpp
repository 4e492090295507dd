#include "screens/diagnostics/DiagnosticsScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/diagnostics/DebugInfoViewController.h"
#include "screens/diagnostics/LogViewController.h"
#include "screens/diagnostics/UserSyncTestViewController.h"

void registerDiagnosticsScreens(platform::ClassRegistry& registry) {
    registry.add<DebugInfoViewController>();
    registry.add<UserSyncTestViewController>();
    registry.add<LogViewController>();
}
