#pragma once
#include <memory>
#include "platform/ui/UINavigationController.h"

class ZDRNavigationController;

// Told when a flow's navigation controller has gone from the screen.
class ZDRNavigationControllerDelegate {
public:
    virtual ~ZDRNavigationControllerDelegate() = default;
    virtual void navigationControllerDissapeard(ZDRNavigationController& navigationController) = 0;
};

// The navigation controller that screen flows make for their modal screens: it tells a delegate (not owned)
// when it has disappeared, and never keeps the keyboard up on its own. Main thread only.
class ZDRNavigationController : public platform::UINavigationController {
public:
    ZDRNavigationController() = default;

    std::shared_ptr<ZDRNavigationControllerDelegate> zdrDelegate() const { return delegate_.lock(); }
    void setZdrDelegate(const std::shared_ptr<ZDRNavigationControllerDelegate>& delegate) { delegate_ = delegate; }

    bool disablesAutomaticKeyboardDismissal() const { return false; }
    // The platform's behaviour, then the delegate (when one is set and alive) hears of it.
    void viewDidDisappear(bool animated) override;

private:
    std::weak_ptr<ZDRNavigationControllerDelegate> delegate_;
};
