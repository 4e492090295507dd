#include "screens/common/SocialSharingCenter.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/NetworkReachability.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/URLNavigator.h"
#include "screens/common/SocialMessageComposerDefault.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenServices.h"

std::shared_ptr<SocialSharingCenter> SocialSharingCenter::make(std::weak_ptr<NavigationServices> navigation,
                                                               std::weak_ptr<ModelServices> store) {
    std::shared_ptr<SocialSharingCenter> centre(new SocialSharingCenter());
    centre->navigation_ = std::move(navigation);
    centre->store_ = std::move(store);
    return centre;
}

void SocialSharingCenter::setMessageComposer(std::shared_ptr<platform::Object> composer) {
    composer_ = std::dynamic_pointer_cast<SocialMessageComposer>(composer);
    if (composer_) composer_->setStore(store_);
}

void SocialSharingCenter::showAlert(const std::string& titleKey, const std::string& messageKey) {
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString(titleKey),
                                                         messageKey.empty() ? std::string() : ZDRLocalizedString(messageKey),
                                                         nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

bool SocialSharingCenter::checkReachability() {
    if (!reachability_) reachability_ = platform::NetworkReachability::reachabilityWithHostName("0.0.0.0");  // the route to the internet
    if (reachability_->isReachable()) return true;
    showAlert("error", "no_network_connection");
    return false;
}

void SocialSharingCenter::sendEmailRecommendationForArticle(AggregateArticle& article) {
    SC_ASSERT_MAIN_THREAD();
    if (!checkReachability() || !composer_) return;
    auto message = composer_->composeEmailRecommendationForArticle(article);
    sendEmailMessage(&message);
}

void SocialSharingCenter::sendSMSRecommendationForArticle(AggregateArticle& article) {
    SC_ASSERT_MAIN_THREAD();
    if (!checkReachability() || !composer_) return;
    auto message = composer_->composeSMSRecommendationForArticle(article);
    sendTextMessage(&message);
}

void SocialSharingCenter::sendEmailRecommendationForPositionList(const PositionList& list) {
    SC_ASSERT_MAIN_THREAD();
    if (!checkReachability() || !composer_) return;
    auto message = composer_->composeEmailRecommendationForPositionList(list);
    sendEmailMessage(&message);
}

void SocialSharingCenter::sendPdfWithEmail(const std::string& path, uint32_t articleId) {
    SC_ASSERT_MAIN_THREAD();
    if (!checkReachability() || !composer_) return;
    auto message = composer_->composeEmailWithPdf(path, articleId);
    sendEmailMessage(&message);
}

void SocialSharingCenter::sendEmailToAddress(const std::string& address) {
    SC_ASSERT_MAIN_THREAD();
    if (!checkReachability()) return;
    EmailMessage message;
    message.addRecipient(address);
    sendEmailMessage(&message);
}

bool SocialSharingCenter::canSendEmailMessage() { return platform::MFMailComposeViewController::canSendMail(); }
bool SocialSharingCenter::canSendTextMessage() { return platform::MFMessageComposeViewController::canSendText(); }

std::shared_ptr<platform::UIViewController> SocialSharingCenter::presenter() const {
    if (presenterSource_) return presenterSource_();
    if (auto navigation = navigation_.lock()) return navigation->navigator().topViewController();
    return platform::URLNavigator::shared().topViewController();
}

void SocialSharingCenter::sendEmailMessage(const EmailMessage* message) {
    SC_ASSERT_MAIN_THREAD();
    if (!message) return;
    if (!canSendEmailMessage()) {
        showAlert("no_email_available", "");
        return;
    }
    auto composer = platform::MFMailComposeViewController::make();
    composer->setTitle(ZDRLocalizedString("send_email"));
    composer->navigationBar()->setTintColor(ScreenLook::color("navigationTint"));
    composer->setMailComposeDelegate(std::dynamic_pointer_cast<SocialSharingCenter>(shared_from_this()));
    composer->setSubject(message->subject());
    composer->setMessageBody(message->body(), message->isHTMLBody());
    composer->setToRecipients(message->recipients());
    composer->setCcRecipients(message->ccRecipients());
    composer->setBccRecipients(message->bccRecipients());
    for (const auto& attachment : message->attachments())
        composer->addAttachmentData(attachment->payload(), attachment->mimeType(), attachment->filename());
    if (auto top = presenter()) top->presentViewController(composer, true);
}

void SocialSharingCenter::sendTextMessage(const TextMessage* message) {
    SC_ASSERT_MAIN_THREAD();
    if (!message) return;
    if (!canSendTextMessage()) {
        showAlert("no_sms_available", "");
        return;
    }
    auto composer = platform::MFMessageComposeViewController::make();
    composer->setTitle(ZDRLocalizedString("send_sms"));
    composer->navigationBar()->setTintColor(ScreenLook::color("navigationTint"));
    composer->setMessageComposeDelegate(std::dynamic_pointer_cast<SocialSharingCenter>(shared_from_this()));
    composer->setBody(message->body());
    composer->setRecipients(message->recipients());
    if (auto top = presenter()) top->presentViewController(composer, true);
}

void SocialSharingCenter::mailComposeControllerDidFinish(platform::MFMailComposeViewController& controller,
                                                         platform::ComposeResult result) {
    if (result == platform::ComposeResult::Failed) showAlert("email", "email_sending_failed");
    controller.dismissViewController(true);
}

void SocialSharingCenter::messageComposeViewControllerDidFinish(platform::MFMessageComposeViewController& controller,
                                                                platform::ComposeResult result) {
    if (result == platform::ComposeResult::Failed) showAlert("sms", "unknown_error");
    controller.dismissViewController(true);
}

void registerSharingClasses() {
    platform::ClassRegistry::shared().add<SocialMessageComposerDefault>();
    screenServiceFactories().socialSharingCenter = [](const ScreenServices& services) {
        return SocialSharingCenter::make(services.navigation(), services.store());
    };
}
