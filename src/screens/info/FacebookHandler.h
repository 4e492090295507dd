#pragma once
#include <memory>
#include <string>
#include "platform/Object.h"
#include "platform/ui/SocialNetworkClient.h"
#include "shell/DelegateScreenServices.h"

// Publishes an article to the user's feed of the social network: asks the network whether the application may
// publish (the answer is not used) and opens the feed dialog with a prompt and, for an article, its name,
// description and the shop's web address as link and picture; the user posts or cancels there. Errors of the
// request and the dialog are received and ignored. The client belongs to the handler; nothing else is kept.
// Made by the application delegate's `facebook` only when the shop configures "facebookAppId". Main thread only.
class FacebookHandler : public SocialPublisher,
                        public platform::SocialSessionDelegate,
                        public platform::SocialRequestDelegate,
                        public platform::SocialDialogDelegate,
                        public std::enable_shared_from_this<FacebookHandler> {
public:
    static std::shared_ptr<FacebookHandler> make(const std::string& appId);
    // The handler for the shop's "facebookAppId"; none when it is not configured.
    static std::shared_ptr<FacebookHandler> forConfiguredApp();
    // The web address sent as link and picture: the shop string "facebookShareURL", else none sent.
    static std::string shareURL();

    void publish(const std::shared_ptr<platform::Object>& object) override;
    const std::unique_ptr<platform::SocialNetworkClient>& client() const { return client_; }

private:
    FacebookHandler() = default;
    std::unique_ptr<platform::SocialNetworkClient> client_;
};
