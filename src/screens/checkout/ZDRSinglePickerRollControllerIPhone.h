#pragma once
#include "platform/Subscription.h"
#include "screens/checkout/ZDRSinglePickerRollController.h"

class ZDRActivityBarButtonItem;

// The phone's quantity picker: laid over the key window, turned with the status bar (and squeezed to three
// quarters of its height in landscape), the panel at the bottom under a dimming overlay; OK sits at the right
// end of the toolbar, within the screen's width: when the other items leave it less room than its title asks for
// ("Übernehmen" beside the keypad toggle, the amount field and the trash), it takes the room left and its title
// a smaller font. While it is on screen a turn of the status bar dismisses it. Main thread only.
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
    void layoutPicker() override;
    // Sizes the OK item to the room the toolbar leaves it (at most its title's width).
    void fitOkButton();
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
