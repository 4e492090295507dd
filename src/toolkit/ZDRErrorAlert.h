#pragma once
#include <functional>
#include <memory>
#include <string>
#include "platform/Error.h"
#include "platform/Object.h"
#include "platform/ui/UIAlertView.h"

// An alert of one button for an error, which calls a target back when it is dismissed. present shows it once
// (a second present is a programming error: NSInternalInconsistencyException "Can only present once"); the
// object keeps itself alive from then until its button is pressed, or until the alert is dismissed by code (its
// target then hears of it all the same, once). Made with make_shared. Main thread only.
class ZDRErrorAlert : public platform::UIAlertViewDelegate, public std::enable_shared_from_this<ZDRErrorAlert> {
public:
    // Sent to the target with the alert when it is dismissed.
    using DidDismissSelector = std::function<void(platform::Object& target, ZDRErrorAlert& alert)>;

    // The message is the error's description, and when the error carries a recovery suggestion (user info
    // "NSLocalizedRecoverySuggestion") the description, an empty line and the suggestion.
    ZDRErrorAlert(std::string title, const platform::ErrorPtr& error);
    ZDRErrorAlert(std::string title, std::string message) : title_(std::move(title)), message_(std::move(message)) {}

    void setTarget(std::shared_ptr<platform::Object> target, DidDismissSelector selector) {
        target_ = std::move(target);
        didDismissSelector_ = std::move(selector);
    }
    const std::shared_ptr<platform::Object>& target() const { return target_; }
    void setTarget(std::shared_ptr<platform::Object> target) { target_ = std::move(target); }
    const DidDismissSelector& didDismissSelector() const { return didDismissSelector_; }
    void setDidDismissSelector(DidDismissSelector selector) { didDismissSelector_ = std::move(selector); }
    // Free for the caller's use.
    const std::shared_ptr<void>& context() const { return context_; }
    void setContext(std::shared_ptr<void> context) { context_ = std::move(context); }
    // Empty: the main bundle's string "OK".
    const std::string& buttonTitle() const { return buttonTitle_; }
    void setButtonTitle(std::string title) { buttonTitle_ = std::move(title); }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::shared_ptr<platform::UIAlertView>& alertView() const { return alertView_; }

    void present();

    void alertViewClickedButtonAtIndex(platform::UIAlertView&, long index) override;
    // A dismissal without a press (by code) ends the alert as a press would.
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView&, long index) override;

private:
    void dismissed();

    std::shared_ptr<platform::UIAlertView> alertView_;
    std::shared_ptr<void> context_;
    std::shared_ptr<platform::Object> target_;
    std::string title_, message_, buttonTitle_;
    DidDismissSelector didDismissSelector_;
    bool presented_ = false;
    std::shared_ptr<ZDRErrorAlert> keepAlive_;
};
