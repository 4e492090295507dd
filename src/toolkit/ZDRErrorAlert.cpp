#include "toolkit/ZDRErrorAlert.h"
#include "platform/Bundle.h"
#include "platform/Exception.h"
#include "platform/ThreadChecker.h"

ZDRErrorAlert::ZDRErrorAlert(std::string title, const platform::ErrorPtr& error) : title_(std::move(title)) {
    if (!error) return;
    message_ = error->message();
    const auto& suggestion = error->userInfo()["NSLocalizedRecoverySuggestion"];
    if (suggestion.isString() && !suggestion.string().empty()) message_ += "\n\n" + suggestion.string();
}

void ZDRErrorAlert::present() {
    SC_ASSERT_MAIN_THREAD();
    if (presented_) throw platform::Exception(platform::kInternalInconsistencyException, "Can only present once");
    presented_ = true;
    keepAlive_ = shared_from_this();
    if (buttonTitle_.empty()) {
        auto bundle = platform::Bundle::main();
        buttonTitle_ = bundle ? bundle->localizedStringForKey("OK", "") : std::string("OK");
        if (buttonTitle_.empty()) buttonTitle_ = "OK";
    }
    alertView_ = std::make_shared<platform::UIAlertView>(title_, message_, shared_from_this(), "",
                                                         std::vector<std::string>{buttonTitle_});
    alertView_->show();
}

void ZDRErrorAlert::alertViewClickedButtonAtIndex(platform::UIAlertView&, long) { dismissed(); }

void ZDRErrorAlert::alertViewDidDismissWithButtonIndex(platform::UIAlertView&, long) {
    // Pressed, the alert has let go of itself already; dismissed by code, it would otherwise stay alive for good,
    // holding its target, which would never hear that it went.
    if (keepAlive_) dismissed();
}

void ZDRErrorAlert::dismissed() {
    auto self = std::move(keepAlive_);  // alive to the end of this call
    keepAlive_.reset();
    if (target_ && didDismissSelector_) didDismissSelector_(*target_, *this);
    alertView_.reset();
}
