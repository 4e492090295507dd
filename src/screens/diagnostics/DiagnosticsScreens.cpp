#include "screens/diagnostics/DiagnosticsScreens.h"

void registerDiagnosticsScreens() {}
