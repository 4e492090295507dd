/*
 * Uses alertView_ as the single record of whether an alert is up: present fills it with a new
 * view, and dismiss or the delegate report empties it.
 */
#include "toolkit/ZDRActivityAlert.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIActivityIndicatorView.h"

ZDRActivityAlert::~ZDRActivityAlert() {
    if (alertView_) alertView_->dismissWithClickedButtonIndex(0, true);
}

void ZDRActivityAlert::present() {
    SC_ASSERT_MAIN_THREAD();
    if (alertView_) return;
    alertView_ = std::make_shared<platform::UIAlertView>(title_, message_, shared_from_this(), "");
    alertView_->show();
}

void ZDRActivityAlert::dismiss() {
    SC_ASSERT_MAIN_THREAD();
    if (!alertView_) return;
    // The field is emptied before the dismissal, so a delegate report arriving during it matches
    // nothing, while the local keeps the view alive.
    auto shown = std::move(alertView_);
    alertView_.reset();
    shown->dismissWithClickedButtonIndex(0, true);
}

void ZDRActivityAlert::willPresentAlertView(platform::UIAlertView& alertView) {
    auto box = alertView.view();
    auto spinner = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::White);
    platform::CGRect b = box->bounds();
    spinner->setCenter({b.origin.x + b.size.width / 2, b.origin.y + b.size.height - 48});
    box->addSubview(spinner);
    spinner->startAnimating();
}

void ZDRActivityAlert::alertViewWillDismissWithButtonIndex(platform::UIAlertView& alertView, long) {
    // A report from an earlier alert must not clear the field of a newer one.
    if (&alertView == alertView_.get()) alertView_.reset();
}
