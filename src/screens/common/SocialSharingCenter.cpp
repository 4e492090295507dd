/*
 * Carries a share request from the network check through composing to the platform's mail or text
 * screen. Requests on a single article compose at once; lists and data sheets go through the
 * store's calls first and continue in a callback, which must look again at anything that may have
 * changed meanwhile, such as the composer. The paths meet in sendEmailMessage and sendTextMessage,
 * which test whether the device can send, fill the platform's composer and present it. The centre
 * is that composer's delegate, so its result comes back here, where the screen is closed.
 */
#include "screens/common/SocialSharingCenter.h"
#include <algorithm>
#include "foundation/ZDRLocalization.h"
#include "model/ModelServices.h"
#include "model/PositionList.h"
#include "model/RArticle.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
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
    // The constructor is private, so make_shared cannot reach it. Shared ownership is required:
    // the methods below hand out references to the centre through shared_from_this.
    std::shared_ptr<SocialSharingCenter> centre(new SocialSharingCenter());
    centre->navigation_ = std::move(navigation);
    centre->store_ = std::move(store);
    return centre;
}

void SocialSharingCenter::setMessageComposer(std::shared_ptr<platform::Object> composer) {
    // An object that is not a SocialMessageComposer leaves the centre without a composer. The
    // sends that need one then do nothing, while an e-mail to an address still works.
    composer_ = std::dynamic_pointer_cast<SocialMessageComposer>(composer);
}

void SocialSharingCenter::showAlert(const std::string& titleKey, const std::string& messageKey) {
    // An empty message key gives an alert with a title only; it is not looked up as a localised
    // string.
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString(titleKey),
                                                         messageKey.empty() ? std::string() : ZDRLocalizedString(messageKey),
                                                         nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

bool SocialSharingCenter::checkReachability() {
    // Made at the first check and kept, so later checks ask the same object again.
    if (!reachability_) reachability_ = platform::NetworkReachability::reachabilityWithHostName("0.0.0.0");  // the route to the internet
    if (reachability_->isReachable()) return true;
    showAlert("error", "no_network_connection");
    return false;
}

void SocialSharingCenter::sendEmailRecommendationForArticle(AggregateArticle& article) {
    SC_ASSERT_MAIN_THREAD();
    // The network is checked first, so the user gets the alert about a missing route even when no
    // composer is set.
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

namespace {

// The articles of the ids, on the store's calls. The stores answer a joint load with nothing when one article is
// missing: the others are then loaded one by one.
SocialMessageComposer::Articles sharedArticles(ResourceAccess& access, const std::vector<uint32_t>& ids) {
    // If ids 1, 2 and 3 are asked for and 2 is missing, the joint load gives nothing; the loop
    // then fetches 1 and 3 singly and 2 stays absent, which the composer takes as an unavailable
    // article. An id listed twice is not loaded again once it is in the map.
    auto articles = access.loadArticlesSynchronous(ids);
    for (auto id : ids)
        if (!articles.count(id))
            if (auto article = access.loadArticleSynchronous(id)) articles[id] = article;
    return articles;
}

}  // namespace

// Null once the store is gone, since the centre does not own it; callers then compose without
// loaded articles.
std::shared_ptr<ResourceAccess> SocialSharingCenter::access() const {
    auto store = store_.lock();
    return store ? store->ra() : nullptr;
}

void SocialSharingCenter::sendEmailRecommendationForPositionList(std::shared_ptr<const PositionList> list) {
    SC_ASSERT_MAIN_THREAD();
    if (!list || !checkReachability() || !composer_) return;
    // Copied out here so that the load works on plain ids and does not touch the list or its
    // positions.
    std::vector<uint32_t> ids;
    for (const auto& position : list->positions())
        if (auto id = position ? position->positionArticleId() : std::nullopt) ids.push_back(*id);
    auto ra = access();
    // With nothing to load the mail is made in this turn. If the store is gone but the list has
    // article positions, the composer finds each of them absent from the empty table.
    if (!ra || ids.empty()) {
        auto message = composer_->composeEmailRecommendationForPositionList(*list, {});
        sendEmailMessage(&message);
        return;
    }
    // The centre owns the list during the load, while the callback holds it weakly. A callback
    // destroyed on another thread therefore cannot be the one to release the last reference to the
    // list.
    composing_.push_back(list);
    std::weak_ptr<const PositionList> weakList = list;
    ra->calls().run([ids](ResourceAccess& access) { return sharedArticles(access, ids); },
                    std::weak_ptr<SocialSharingCenter>(std::dynamic_pointer_cast<SocialSharingCenter>(shared_from_this())),
                    [weakList](SocialSharingCenter& centre, SocialMessageComposer::Articles articles) {
                        auto list = weakList.lock();
                        if (!list) return;
                        // One entry is removed per callback: a list shared twice in quick
                        // succession is held twice, and the second mail still finds it. The local
                        // pointer keeps the list alive after the erase until the mail is composed.
                        auto held = std::find(centre.composing_.begin(), centre.composing_.end(), list);
                        if (held != centre.composing_.end()) centre.composing_.erase(held);
                        // The composer may have been replaced or cleared during the load, so the
                        // current one is used.
                        if (!centre.composer_) return;
                        auto message = centre.composer_->composeEmailRecommendationForPositionList(*list, articles);
                        centre.sendEmailMessage(&message);
                    });
}

void SocialSharingCenter::sendPdfWithEmail(const std::string& path, uint32_t articleId) {
    SC_ASSERT_MAIN_THREAD();
    if (!checkReachability() || !composer_) return;
    auto ra = access();
    if (!ra) {
        // The sheet can be mailed without its article, so a missing store does not stop it.
        sendDataSheetMessage(composer_->composeEmailWithPdf(path, nullptr));
        return;
    }
    ra->calls().run([articleId](ResourceAccess& access) { return access.loadArticleSynchronous(articleId); },
                    std::weak_ptr<SocialSharingCenter>(std::dynamic_pointer_cast<SocialSharingCenter>(shared_from_this())),
                    [path](SocialSharingCenter& centre, std::shared_ptr<RArticle> article) {
                        if (!centre.composer_) return;
                        centre.sendDataSheetMessage(centre.composer_->composeEmailWithPdf(path, article));
                    });
}

void SocialSharingCenter::sendDataSheetMessage(const std::optional<EmailMessage>& message) {
    // The file could not be read: the user learns that no mail was made rather than sending one without it.
    if (!message) {
        showAlert("error", "data_sheet_unreadable_not_mailed");
        return;
    }
    sendEmailMessage(&*message);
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

// A source that is set decides alone: if it returns null, there is no fallback to the navigator.
std::shared_ptr<platform::UIViewController> SocialSharingCenter::presenter() const {
    if (presenterSource_) return presenterSource_();
    if (auto navigation = navigation_.lock()) return navigation->navigator().topViewController();
    return nullptr;
}

void SocialSharingCenter::sendEmailMessage(const EmailMessage* message) {
    SC_ASSERT_MAIN_THREAD();
    if (!message) return;
    // Tested before the platform's composer is made, so a device without mail gets the alert
    // instead.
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
    // With no screen to present over, the filled composer is dropped and nothing is shown.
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
    // Any result other than Failed, a cancel included, just closes the composer.
    if (result == platform::ComposeResult::Failed) showAlert("email", "email_sending_failed");
    controller.dismissViewController(true);
}

void SocialSharingCenter::messageComposeViewControllerDidFinish(platform::MFMessageComposeViewController& controller,
                                                                platform::ComposeResult result) {
    if (result == platform::ComposeResult::Failed) showAlert("sms", "unknown_error");
    controller.dismissViewController(true);
}

void registerSharingClasses(platform::ClassRegistry& registry) {
    registry.add<SocialMessageComposerDefault>();
    // The factory runs when a centre is asked for, and takes navigation and store from the
    // services it is given then.
    screenServiceFactories().socialSharingCenter = [](const ScreenServices& services) {
        return SocialSharingCenter::make(services.navigation(), services.store());
    };
}
