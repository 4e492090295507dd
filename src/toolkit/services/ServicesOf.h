#pragma once
#include "toolkit/ScreenViewController.h"
#include "toolkit/services/ScreenServices.h"

// The services handed to the screen a controller is; none for a controller that is no screen (or none).
inline ScreenServices servicesOf(const platform::UIViewController* controller) {
    auto* screen = dynamic_cast<const ScreenViewController*>(controller);
    return screen ? screen->services() : ScreenServices();
}
