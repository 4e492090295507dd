#pragma once
#include "platform/Subscription.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"

class ZDRButton;

// The tablet's quantity picker: in a popover of its own pointing at the near view (320 points wide), or, when
// the caller's screen already is in a popover, over that screen inside it. The add/apply button sits below the
// wheel. A change of the status-bar orientation dismisses it. A touch outside its own popover closes the popover
// through the platform; the popup delegate is not told, but the use ends (its settings go back to their
// defaults) as with every other way out. Main thread only.
class ZDRSinglePickerRollControllerIpad : public ZDRSinglePickerRollController, public platform::UIPopoverControllerDelegate {
public:
    ~ZDRSinglePickerRollControllerIpad() override;
    double pickerHeight() override;
    void showPicker() override;
    void hidePicker() override;
    bool isShown() const override;
    void layoutPicker() override;
    void setPickerMode(int mode) override;
    void updateToolBarItems() override;
    void setOkButtonText(const std::string& text) override;
    std::string okButtonText() const override;
    bool isOkButtonEnabled() const override;
    void setOkButtonEnabled(bool enabled) override;
    void loadView() override;
    void viewDidAppear(bool animated) override;
    void orientationChanged() { hidePicker(); }
    void popoverControllerDidDismissPopover(platform::UIPopoverController& popover) override;
    // Keeps the classes handed in with the services: the shop's own popover background is one of them.
    void setServices(ScreenServices services) override {
        classes_ = services.classes();
        ZDRSinglePickerRollController::setServices(std::move(services));
    }

    const std::shared_ptr<ZDRButton>& okButton() const { return okButton_; }
    const std::shared_ptr<platform::UIPopoverController>& ownPopoverController() const { return ownPopover_; }

private:
    std::shared_ptr<ZDRButton> okButton_;
    std::shared_ptr<platform::UIPopoverController> ownPopover_;
    platform::Subscription orientationObserver_;  // while shown in its popover
    const platform::ClassRegistry* classes_ = nullptr;
};
