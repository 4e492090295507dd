#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "platform/Object.h"
#include "screens/common/EmailMessage.h"
#include "screens/common/TextMessage.h"

class AggregateArticle;
class PositionList;
class RArticle;

// Turns shop objects into messages for the sharing centre. Made by name (the shop string
// "socialMessageComposerClassName", else SocialMessageComposerDefault), so a customer's composer replaces the
// default. It reads only what it is handed: the sharing centre loads the articles a list or a data sheet needs
// on the store calls and composes on a later turn, so the main thread never waits for them. Main thread only.
class SocialMessageComposer : public platform::Object {
public:
    // The articles of a list's positions by article id; an article the stores do not have is absent.
    using Articles = std::map<uint32_t, std::shared_ptr<RArticle>>;

    virtual EmailMessage composeEmailRecommendationForArticle(AggregateArticle& article) = 0;
    virtual TextMessage composeSMSRecommendationForArticle(AggregateArticle& article) = 0;
    virtual EmailMessage composeEmailRecommendationForPositionList(const PositionList& list, const Articles& articles) = 0;
    // The data sheet's article: none when the stores do not have it. No message when the file at the path cannot
    // be read whole: a mail without it would claim an attachment it lacks.
    virtual std::optional<EmailMessage> composeEmailWithPdf(const std::string& path, const std::shared_ptr<RArticle>& article) = 0;
};
