#include "screens/ScreensClasses.h"
#include "screens/account/AccountScreens.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/checkout/CheckoutScreens.h"
#include "screens/common/CommonScreens.h"
#include "screens/diagnostics/DiagnosticsScreens.h"
#include "screens/info/InfoScreens.h"
#include "shell/ShellClasses.h"

void registerScreensClasses() {
    registerCommonScreens();
    registerCatalogScreens();
    registerCheckoutScreens();
    registerAccountScreens();
    registerInfoScreens();
    registerDiagnosticsScreens();
}

void registerClassesUpToScreens() {
    registerClassesUpToShell();
    registerScreensClasses();
}
