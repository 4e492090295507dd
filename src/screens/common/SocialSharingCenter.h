#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/MFMessageComposeViewController.h"
#include "screens/common/SocialMessageComposer.h"
#include "shell/DelegateScreenServices.h"

namespace platform {
class ClassRegistry;
}

class ModelServices;
class ResourceAccess;
class NavigationServices;
namespace platform {
class NetworkReachability;
class UIViewController;
}  // namespace platform

// The application's one way to share: an article or a position list recommended by e-mail, an article by text
// message, a data sheet by e-mail, an empty e-mail to an address. The recommendations (and the data sheet and
// the address) first check the network: without a route an alert says so and nothing is composed. The message
// composer turns the shop objects into a message (the articles a list or a data sheet needs are loaded first, on
// the store's calls, and the message is composed on a later turn: the main thread never waits for them); the
// centre presents the platform's mail or text composer
// filled with it over the topmost screen, where the user sends or cancels it. A failed send gets an alert.
//
// Made once by the application delegate (socialSharingCenter), which gives it its composer. Holds no state per
// message. Main thread only.
class SocialSharingCenter : public SharingCenter,
                            public platform::Object,
                            public platform::MFMailComposeViewControllerDelegate,
                            public platform::MFMessageComposeViewControllerDelegate {
public:
    // Presents over the topmost screen of the navigation's navigator (none: the process-wide navigator's); the
    // articles of its messages load through the store's resource access.
    static std::shared_ptr<SocialSharingCenter> make(std::weak_ptr<NavigationServices> navigation = {},
                                                     std::weak_ptr<ModelServices> store = {});

    void setMessageComposer(std::shared_ptr<platform::Object> composer) override;
    const std::shared_ptr<SocialMessageComposer>& messageComposer() const { return composer_; }

    void sendEmailRecommendationForArticle(AggregateArticle& article);
    void sendSMSRecommendationForArticle(AggregateArticle& article);
    // The list is held until its message is composed, on a later turn.
    void sendEmailRecommendationForPositionList(std::shared_ptr<const PositionList> list);
    // The data sheet's file is read when the message is composed (after its article is loaded); unreadable by
    // then, an alert says so and nothing is composed.
    void sendPdfWithEmail(const std::string& path, uint32_t articleId);
    void sendEmailToAddress(const std::string& address);
    // No network check: the composer, or the alert that mail (texts) cannot be sent.
    void sendEmailMessage(const EmailMessage* message);
    void sendTextMessage(const TextMessage* message);
    static bool canSendEmailMessage();
    static bool canSendTextMessage();

    // Where the composers are presented; the navigator's topmost screen unless set (tests).
    void setPresenterSource(std::function<std::shared_ptr<platform::UIViewController>()> source) {
        presenterSource_ = std::move(source);
    }

    void mailComposeControllerDidFinish(platform::MFMailComposeViewController& controller,
                                        platform::ComposeResult result) override;
    void messageComposeViewControllerDidFinish(platform::MFMessageComposeViewController& controller,
                                               platform::ComposeResult result) override;

    std::string className() const override { return "SocialSharingCenter"; }

private:
    SocialSharingCenter() = default;
    std::shared_ptr<ResourceAccess> access() const;
    // False, after the alert, when the network has no route.
    bool checkReachability();
    std::shared_ptr<platform::UIViewController> presenter() const;
    static void showAlert(const std::string& titleKey, const std::string& messageKey);
    // The data sheet's mail to the composer, or, when the composer could not read the sheet, an alert that says
    // so and no mail.
    void sendDataSheetMessage(const std::optional<EmailMessage>& message);

    std::shared_ptr<SocialMessageComposer> composer_;
    std::shared_ptr<platform::NetworkReachability> reachability_;
    std::function<std::shared_ptr<platform::UIViewController>()> presenterSource_;
    std::weak_ptr<NavigationServices> navigation_;
    std::weak_ptr<ModelServices> store_;
    // The lists whose articles are on their way (each let go on the main thread when its message is composed).
    std::vector<std::shared_ptr<const PositionList>> composing_;
};

// Registers the composers by name and installs the delegate's factory of the centre.
void registerSharingClasses(platform::ClassRegistry& registry);
