/*
 * Offers an article for sharing on Facebook through the client's feed dialog, with the app id and
 * share link taken from the shop's configuration.
 */
#include "screens/info/FacebookHandler.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "screens/info/InfoLook.h"

using namespace platform;

std::shared_ptr<FacebookHandler> FacebookHandler::make(const std::string& appId) {
    std::shared_ptr<FacebookHandler> handler(new FacebookHandler);
    // The client is given the handler, so the handler must already be held by a shared pointer.
    handler->client_ = std::make_unique<SocialNetworkClient>(appId, handler);
    return handler;
}

std::shared_ptr<FacebookHandler> FacebookHandler::forConfiguredApp() {
    auto appId = infolook::text(config::kScopeShop, "facebookAppId");
    // A missing or empty id gives null, so callers must check the result.
    if (!appId || appId->empty()) return nullptr;
    return make(*appId);
}

std::string FacebookHandler::shareURL() { return infolook::textOrEmpty(config::kScopeShop, "facebookShareURL"); }

void FacebookHandler::publish(const std::shared_ptr<Object>& object) {
    auto self = shared_from_this();
    // The answer is not awaited; the dialog below opens regardless.
    client_->requestWithMethodName("facebook.users.hasAppPermission", {{"ext_perm", "publish_stream"}}, "GET", self);
    SocialNetworkClient::Parameters parameters{{"user_message_prompt", ZDRLocalizedString("share_on_facebook")}};
    // Null or any other object leaves only the prompt in the parameters.
    if (auto article = std::dynamic_pointer_cast<AggregateArticle>(object)) {
        const std::string link = shareURL();
        if (!link.empty()) {
            parameters["link"] = link;
            parameters["picture"] = link;
        }
        parameters["name"] = article->name();
        auto record = article->article();
        parameters["description"] = record ? record->description() : std::string();
    }
    client_->dialog("feed", parameters, self);
}
