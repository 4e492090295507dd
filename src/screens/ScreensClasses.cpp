#include "screens/ScreensClasses.h"
#include "screens/account/AccountScreens.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/catalog/PageViewController.h"
#include "screens/checkout/CheckoutScreens.h"
#include "screens/common/CommonScreens.h"
#include "screens/diagnostics/DiagnosticsGestures.h"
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
    // The content page "about" offers the diagnostics' hidden gestures (only with the debug flag).
    PageViewController::setHiddenGesturesInstaller([](const std::shared_ptr<platform::UIViewController>& page) {
        return std::shared_ptr<void>(DiagnosticsGestures::install(page));
    });
}

void registerClassesUpToScreens() {
    registerClassesUpToShell();
    registerScreensClasses();
}
