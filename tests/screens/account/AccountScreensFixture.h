#pragma once
// The account screens' tests: the demo catalogue's fixture, and showing a screen over the running application as a
// screen opened from one of its tabs is shown.
#include <memory>
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "screens/DemoCatalogueFixture.h"

namespace screenstest {

class AccountScreensFixture : public DemoCatalogueFixture {
protected:
    // Presents the controller, unanimated, over the application's topmost screen (what that screen presents, and so
    // on). The main loop is not run: what the presentation posts waits for the caller.
    void presentOnTop(const std::shared_ptr<platform::UIViewController>& controller) {
        auto top = delegate->window()->rootViewController();
        while (top->presentedViewController()) top = top->presentedViewController();
        top->presentViewController(controller, false);
    }
};

}  // namespace screenstest
