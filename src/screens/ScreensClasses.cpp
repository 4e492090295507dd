/*
 * Runs the registration functions of the screen folders against one registry and then connects the
 * diagnostics gestures to the hook that the common folder offers. The hook keeps pages of other
 * folders from depending on the diagnostics classes: they receive only an untyped owner.
 */
#include "screens/ScreensClasses.h"
#include "screens/account/AccountScreens.h"
#include "screens/catalog/CatalogScreens.h"
#include "screens/checkout/CheckoutScreens.h"
#include "screens/common/CommonScreens.h"
#include "screens/common/DeveloperGestureHook.h"
#include "screens/diagnostics/DiagnosticsGestures.h"
#include "screens/diagnostics/DiagnosticsScreens.h"
#include "screens/info/InfoScreens.h"
#include "shell/ShellClasses.h"

void registerScreensClasses(platform::ClassRegistry& registry) {
    registerCommonScreens(registry);
    registerCatalogScreens(registry);
    registerCheckoutScreens(registry);
    registerAccountScreens(registry);
    registerInfoScreens(registry);
    registerDiagnosticsScreens(registry);
    // Pages of other folders offer the diagnostics' hidden gestures through the common hook.
    developergestures::setMaker([](const std::shared_ptr<platform::UIViewController>& page) -> std::shared_ptr<void> {
        // Converting to shared_ptr<void> hides the type but keeps the right deleter, so the holder
        // still controls the gestures' lifetime.
        return std::shared_ptr<DiagnosticsGestures>(DiagnosticsGestures::install(page));
    });
}

// The shell's part takes no registry argument, so only the screens are entered through the one
// passed in.
void registerClassesUpToScreens(platform::ClassRegistry& registry) {
    registerClassesUpToShell();
    registerScreensClasses(registry);
}
