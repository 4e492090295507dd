#pragma once
#include "toolkit/ScreenViewController.h"

// The screen at "dummyRoot", opened by every start of the interface: plain white with the launch image
// ("UILaunchImageFile" of the Info.plist, for the orientation). Once it has appeared the first time it starts
// the start-up flow (AppStartProcessor) on a later turn of the main loop; later appearances (after a modal screen
// went away) start nothing. Main thread only.
class DummyRootViewController : public ScreenViewController {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;
    // Portrait, upside down, landscape right and left as "UISupportedInterfaceOrientations" of the Info.plist
    // lists them; other values never.
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation) const override;

    // Starts the start-up flow in this screen's navigation controller, while the screen is in the key window.
    virtual void viewDidAppearTheFirstTime();
    // The launch image for the orientation, centred, as the only subview; nothing changes without one.
    void setImageToInterfaceOrientation(platform::UIInterfaceOrientation orientation);
    bool viewDidAppearTheFirstTimeFlag() const { return viewDidAppearTheFirstTime_; }

private:
    bool viewDidAppearTheFirstTime_ = false;
};
