#include "screens/common/CommonScreens.h"
#include "screens/common/AnimationHandler.h"
#include "shell/AppDelegate.h"

void registerCommonScreens() {
    // The application delegate hands out the shared fly-to-target handler.
    AppDelegate::screenServiceFactories().animationHandler = [] { return AnimationHandler::make(); };
}
