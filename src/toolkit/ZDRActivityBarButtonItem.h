#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImage.h"

namespace platform {
class UIActivityIndicatorView;
}
class ZDRButton;

// Something that shows that work is going on.
class ZDRIndicator {
public:
    virtual ~ZDRIndicator() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// A bar button item that shows a ZDRButton and, while a request runs, a spinning indicator in its place. Its
// custom view is a container exactly as large as the button, holding the button and, above it, the indicator.
// Idle (after creation, and after stop): the title shown, the indicator hidden, the item enabled. Busy (after
// start): the indicator spinning, an empty button title, the item disabled. A touch that lifts inside the
// button presses the item, which runs its action only while it is enabled. Main thread only.
class ZDRActivityBarButtonItem : public platform::UIBarButtonItem, public ZDRIndicator {
public:
    // The colour is not used (the button's tint is the configured one).
    static std::shared_ptr<ZDRActivityBarButtonItem> make(const std::string& title, platform::UIImagePtr image,
                                                          platform::UIBarButtonItemStyle style,
                                                          platform::UIColorPtr color, Action action);
    static std::shared_ptr<ZDRActivityBarButtonItem> make(const std::string& title, platform::UIBarButtonItemStyle style,
                                                          platform::UIColorPtr color, Action action) {
        return make(title, nullptr, style, std::move(color), std::move(action));
    }

    void start() override;
    void stop() override;
    bool isBusy() const;
    // Kept and shown at once, busy or not.
    void setTitle(const std::string& title);
    const std::string& buttonTitle() const { return buttonTitle_; }
    // The button and then the item.
    void setEnabled(bool enabled);

    const std::shared_ptr<ZDRButton>& button() const { return button_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityIndicator() const { return indicator_; }
    std::string className() const override { return "ZDRActivityBarButtonItem"; }

    ZDRActivityBarButtonItem() = default;

protected:
    // The enabled state a screen gives the item reaches the button however it was set: a screen that disables
    // its bar items through the bar's list (as plain items) leaves no button that looks pressable. The item's
    // own change at start and stop leaves the button as it is.
    void enabledChanged() override;

private:
    std::shared_ptr<ZDRButton> button_;
    std::shared_ptr<platform::UIActivityIndicatorView> indicator_;
    std::string buttonTitle_;
    bool busyChange_ = false;  // start or stop is changing the item's state
};
