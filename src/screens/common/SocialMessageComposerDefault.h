#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "screens/common/SocialMessageComposer.h"

class Position;
class RArticle;

// The composer of the generic application: the localised templates ("recommend_article_email_subject", …) with
// their "{{…}}" keys filled in from the article or the list.
//
// Filling is one pass over the template: a key found in the text is replaced by its value and the scan goes on
// after the key, so a value that itself holds a key (an article named "{{article.number}}") is copied as it is,
// never replaced again. An absent value is the empty text. Main thread only.
class SocialMessageComposerDefault : public SocialMessageComposer {
public:
    EmailMessage composeEmailRecommendationForArticle(AggregateArticle& article) override;
    TextMessage composeSMSRecommendationForArticle(AggregateArticle& article) override;
    EmailMessage composeEmailRecommendationForPositionList(const PositionList& list, const Articles& articles) override;
    std::optional<EmailMessage> composeEmailWithPdf(const std::string& path, const std::shared_ptr<RArticle>& article) override;

    // "%d x %@": the quantity and the article's name; brief changes nothing here (a customer's may).
    virtual std::string descriptionForPosition(const Position& position, const RArticle& article, bool brief);
    // The line of a position whose article is not in the table (a sync took it out of the catalogue): the
    // quantity and the localised "article_gone_from_catalogue", so the recipient learns that the list holds more
    // than the lines that name their article. brief changes nothing here either.
    virtual std::string descriptionForUnavailablePosition(const Position& position, bool brief);
    // A line per article position, each ended by a line feed: descriptionForPosition for those whose article is
    // in the table, descriptionForUnavailablePosition for the others. Positions that stand for no single article
    // (part lists) have no line.
    virtual std::string descriptionForPositionList(const PositionList& list,
                                                   const std::map<uint32_t, std::shared_ptr<RArticle>>& articles,
                                                   bool brief);

    // Replaces every key of the table found in the template by its value, in one pass (see the class comment).
    // At a place where two keys start, the longer wins.
    static std::string fillTemplate(const std::string& text, const std::vector<std::pair<std::string, std::string>>& values);

    std::string className() const override { return "SocialMessageComposerDefault"; }

private:
    std::vector<std::pair<std::string, std::string>> articleValues(AggregateArticle& article);
};
