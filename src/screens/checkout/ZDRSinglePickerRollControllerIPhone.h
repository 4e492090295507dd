#pragma once
#include "platform/Subscription.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"

class ZDRActivityBarButtonItem;

// The phone's quantity picker: laid over the key window, turned with the status bar (and squeezed to three
// quarters of its height in landscape), the panel at the bottom under a dimming overlay; OK sits at the right
// end of the toolbar. While it is on screen a turn of the status bar dismisses it. Main thread only.
class ZDRSinglePickerRollControllerIPhone : public ZDRSinglePickerRollController {
public:
    double pickerHeight() override;
    void showPicker() override;
    void hidePicker() override;
    bool isShown() const override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    ~ZDRSinglePickerRollControllerIPhone() override;
    void updateToolBarItems() override;
    void setOkButtonText(const std::string& text) override;
    std::string okButtonText() const override;
    bool isOkButtonEnabled() const override;
    void setOkButtonEnabled(bool enabled) override;
    // Turns and sizes the view for the status-bar orientation.
    void updateViewForOrientation();
    static double degreeForOrientation(int orientation);
    const std::shared_ptr<ZDRActivityBarButtonItem>& okButtonBarItem();

private:
    std::shared_ptr<ZDRActivityBarButtonItem> okButtonBarItem_;
    platform::Subscription orientationObserver_;  // while shown
};
