#include "shell/AppContentActionHost.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "shell/ZDRURL.h"
#include "toolkit/ScreenLook.h"

void AppContentActionHost::openPath(const std::string& path, const platform::Value::Dictionary& query,
                                    const std::shared_ptr<platform::UINavigationController>& navigationController) {
    SC_ASSERT_MAIN_THREAD();
    std::string url = ZDRURL::URL(path);
    if (navigationController) {
        if (auto controller = navigator_.controllerForURL(url, query))
            navigationController->pushViewController(controller, true);
        else
            platform::log::write(platform::LogLevel::Warning, "content action: no screen for " + url);
        return;
    }
    navigator_.openURLAction(platform::URLAction(url, true).applyQuery(query));
}

namespace {
// Keeps the answer until the alert is dismissed.
class ConfirmDelegate : public platform::UIAlertViewDelegate {
public:
    explicit ConfirmDelegate(std::function<void(int)> answer) : answer_(std::move(answer)) {}
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView&, long index) override {
        auto answer = std::move(answer_);
        answer_ = nullptr;
        auto keep = std::move(self_);  // this object lives until the call returns
        if (answer) answer(int(index));
    }
    std::shared_ptr<ConfirmDelegate> self_;

private:
    std::function<void(int)> answer_;
};
}  // namespace

void AppContentActionHost::confirm(const std::string& title, const std::string& cancelTitle,
                                   const std::string& confirmTitle, std::function<void(int)> answer) {
    SC_ASSERT_MAIN_THREAD();
    auto delegate = std::make_shared<ConfirmDelegate>(std::move(answer));
    delegate->self_ = delegate;
    auto alert = std::make_shared<platform::UIAlertView>(title, "", delegate, cancelTitle,
                                                         std::vector<std::string>{confirmTitle});
    alert->show();
}

bool AppContentActionHost::openURL(const std::string& url) { return platform::UIApplication::shared().openURL(url); }

namespace {
// Closes the composer when the user sent or cancelled; lives until then.
class ComposerCloser : public platform::MFMailComposeViewControllerDelegate {
public:
    void mailComposeControllerDidFinish(platform::MFMailComposeViewController& controller, platform::ComposeResult) override {
        auto keep = std::move(self_);  // this object lives until the call returns
        controller.dismissViewController(true);
    }
    std::shared_ptr<ComposerCloser> self_;
};
}  // namespace

void AppContentActionHost::sendEmail(const std::vector<std::string>& recipients) {
    SC_ASSERT_MAIN_THREAD();
    // The application's own composer, over the screen on top: the system has no mail program to hand a
    // "mailto:" address to, and the user stays in the application.
    auto top = navigator_.topViewController();
    if (!platform::MFMailComposeViewController::canSendMail() || !top) {
        auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("no_email_available"), "", nullptr,
                                                             ZDRLocalizedString("ok"));
        alert->show();
        return;
    }
    auto composer = platform::MFMailComposeViewController::make();
    composer->setToRecipients(recipients);
    // In the shop's bar colour, as the application's other composers.
    composer->navigationBar()->setTintColor(ScreenLook::color("navigationTint"));
    auto closer = std::make_shared<ComposerCloser>();
    closer->self_ = closer;
    composer->setMailComposeDelegate(closer);
    top->presentViewController(composer, true);
}
