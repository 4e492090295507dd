#pragma once
#include <memory>
#include "platform/ui/UIView.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/services/ScreenServices.h"

// The services handed to the screen a controller is; none for a controller that is no screen (or none).
inline ScreenServices servicesOf(const platform::UIViewController* controller) {
    auto* screen = dynamic_cast<const ScreenViewController*>(controller);
    return screen ? screen->services() : ScreenServices();
}

// The services of the screen a view shows in: the first screen up the view's responder chain (its superviews
// and the controllers owning them). None for a view outside every screen, such as a cell not yet in its table,
// so a view asks when the user acts on it, not while it is being made.
inline ScreenServices servicesNear(const platform::UIView& view) {
    for (auto responder = view.nextResponder(); responder; responder = responder->nextResponder())
        if (auto* screen = dynamic_cast<const ScreenViewController*>(responder.get())) return screen->services();
    return ScreenServices();
}
