/*
 * Passes the disappearance on to the weakly held delegate after the platform's own handling.
 */
#include "shell/ZDRNavigationController.h"

void ZDRNavigationController::viewDidDisappear(bool animated) {
    platform::UINavigationController::viewDidDisappear(animated);
    if (auto delegate = delegate_.lock()) delegate->navigationControllerDissapeard(*this);
}
