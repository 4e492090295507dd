#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIAlertView.h"

// A button-less alert with a spinning indicator, shown while something runs: present shows it (again after a
// dismissal), dismiss takes it away, and letting the object go takes a shown alert away too. Made with
// make_shared (the alert view holds it weakly as its delegate). Main thread only.
class ZDRActivityAlert : public platform::UIAlertViewDelegate, public std::enable_shared_from_this<ZDRActivityAlert> {
public:
    ZDRActivityAlert(std::string title, std::string message) : title_(std::move(title)), message_(std::move(message)) {}
    ~ZDRActivityAlert() override;

    void present();
    void dismiss();
    // The alert view while it is shown, else none.
    const std::shared_ptr<platform::UIAlertView>& alertView() const { return alertView_; }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }

    // Adds the small white spinner near the bottom of the alert's box and starts it.
    void willPresentAlertView(platform::UIAlertView& alertView) override;
    // Dismissed by other code, the alert is no longer shown: present shows it again.
    void alertViewWillDismissWithButtonIndex(platform::UIAlertView& alertView, long index) override;

private:
    std::string title_, message_;
    std::shared_ptr<platform::UIAlertView> alertView_;
};
