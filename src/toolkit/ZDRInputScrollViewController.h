#pragma once
#include <map>
#include <memory>
#include <vector>
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIScrollView.h"
#include "platform/Subscription.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRInputBinding.h"

// A clear view over the window that hosts custom input views and accessory bars: a touch on the root view itself
// goes through to what lies below, touches on its subviews are theirs.
class ZDRInputRootView : public platform::UIView {
public:
    explicit ZDRInputRootView(const platform::CGRect& frame = platform::CGRectZero);
    std::shared_ptr<platform::UIView> hitTest(platform::CGPoint point, const platform::UIEvent* event) override;
};

// The base of form screens made of input bindings: its view is a scroll view holding the form's content view. It
// follows the binding being edited, keeps it in view above the keyboard, shows a binding's custom input view (a
// picker instead of the keyboard) and accessory bar at the bottom of a transparent root view over the window,
// animates between keyboard and custom input view, insets the scroll view so nothing hides behind the input area,
// and validates the form (one alert for the first invalid binding; closing it edits that binding).
//
// The input area is in one of three states: nothing shown, the keyboard shown, or a custom input view shown. A
// keyboard will-hide is applied on the next turn of the main loop, so that a will-show following at once (moving
// from one field to the next) cancels it and the accessory bar stays. The accessory bar moves after a delay
// proportional to how much of the old input view the keyboard has covered; the delay runs on the main loop's
// clock. Inconsistent states are programming errors (NSInternalInconsistencyException with a fixed message).
// Main thread only.
class ZDRInputScrollViewController : public ScreenViewController,
                                     public ZDRInputBindingDelegate,
                                     public platform::UIAlertViewDelegate {
public:
    ZDRInputScrollViewController();
    ~ZDRInputScrollViewController() override;

    // The view; a view that is not a scroll view raises "UIScrollView expected.".
    std::shared_ptr<platform::UIScrollView> scrollView();
    const std::shared_ptr<platform::UIView>& contentView() const { return contentView_; }
    void setContentView(std::shared_ptr<platform::UIView> view) { contentView_ = std::move(view); }
    const std::shared_ptr<ZDRInputBinding>& firstBinding() const { return firstBinding_; }
    void setFirstBinding(std::shared_ptr<ZDRInputBinding> binding) { firstBinding_ = std::move(binding); }
    const std::shared_ptr<ZDRInputBinding>& currentBinding() const { return currentBinding_; }

    // What is shown now.
    platform::CGSize keyboardSize() const { return keyboardSize_; }
    const std::shared_ptr<platform::UIView>& shownInputView() const { return inputView_; }
    const std::shared_ptr<platform::UIView>& shownInputAccessoryView() const { return inputAccessoryView_; }
    double inputViewAnimationDuration() const { return duration_; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(platform::UIInterfaceOrientation to, double duration) override;

    void beginEditing(ZDRInputBinding& binding);
    void continueEditingNext();
    void continueEditingPrevious();
    void endEditing();
    // True when the binding is hidden or valid; else shows the alert and remembers the binding.
    bool validateBinding(const std::shared_ptr<ZDRInputBinding>& binding);
    // The bindings from the first along the chain; false at the first invalid one.
    bool validate();
    void alertViewClickedButtonAtIndex(platform::UIAlertView& alert, long index) override;

    void inputBindingWillBeginEditing(ZDRInputBinding& binding) override;
    void inputBindingDidBeginEditing(ZDRInputBinding& binding) override;
    void inputBindingWillEndEditing(ZDRInputBinding& binding) override;
    void inputBindingDidEndEditing(ZDRInputBinding&) override {}

    // The root view over the window, made on first use, turned to the interface orientation and brought to front.
    std::shared_ptr<ZDRInputRootView> inputRootView();
    void keyboardWillShow(const platform::Value& userInfo);
    void keyboardWillHide();
    void updateKeyboardSize(platform::CGSize size, std::shared_ptr<platform::UIView> inputView,
                            std::shared_ptr<platform::UIView> accessoryView, bool animated);
    void adjustScrollViewForInputHeight(double height, bool animated);
    void scrollToCurrentBinding(bool animated = true);
    void animationDidStop(const std::string& name, bool finished, void* context);

private:
    void updateInputRootView();
    void delayUpdateKeyboardSize(platform::CGSize size, std::shared_ptr<platform::UIView> inputView,
                                 std::shared_ptr<platform::UIView> accessoryView, bool animated);
    void delayedInputViewUpdate();
    void updateInputAccessoryView(std::shared_ptr<platform::UIView> accessory, std::shared_ptr<platform::UIView> container,
                                  double delay, double duration);
    std::shared_ptr<platform::UIView> inputContainer();
    // An animation whose end removes the view (named "IV" or "IAV").
    void animateRemoval(const std::string& name, const std::shared_ptr<platform::UIView>& view, bool fromCurrentState);
    std::shared_ptr<ZDRInputScrollViewController> self();

    std::shared_ptr<platform::UIView> contentView_;
    platform::CGSize keyboardSize_{0, 0};
    std::shared_ptr<platform::UIView> inputView_;
    std::shared_ptr<platform::UIView> inputAccessoryView_;
    std::shared_ptr<ZDRInputRootView> inputRootView_;
    bool shouldUpdate_ = false;
    bool delayedAnimated_ = false;
    platform::CGSize delayedKeyboardSize_{0, 0};
    std::shared_ptr<platform::UIView> delayedInputView_, delayedInputAccessoryView_;
    int32_t curve_ = 0;
    double duration_ = 0.3;
    std::shared_ptr<ZDRInputBinding> firstBinding_;
    std::shared_ptr<ZDRInputBinding> currentBinding_;
    std::shared_ptr<ZDRInputBinding> invalidBinding_;
    // Views whose removal waits for the end of their animation, by the animation's context.
    std::map<void*, std::shared_ptr<platform::UIView>> animating_;
    // The keyboard's notifications, heard while the screen is shown.
    std::vector<platform::Subscription> keyboardObservers_;
};
