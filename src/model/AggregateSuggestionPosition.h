#pragma once
#include <memory>
#include <string>
#include "model/AggregateArticlePosition.h"
#include "model/RUser.h"
#include "platform/ui/UIColor.h"

// An article position aggregate made from a suggestion of the remote user: a new position of quantity 1 for
// the suggested article. Its article, price and stock load as for any article position, through the article
// slots, and arrive on a later turn (the screen that shows it never waits for the stores); its packaging is
// keyed once the article is there. Its name and colour are the suggestion's. Main thread.
class AggregateSuggestionPosition : public AggregateArticlePosition {
public:
    static std::shared_ptr<AggregateSuggestionPosition> make(std::shared_ptr<const RSuggestion> suggestion);

    const std::shared_ptr<const RSuggestion>& suggestion() const { return suggestion_; }
    std::optional<std::string> name() const override { return suggestion_->name(); }
    // The suggestion's colour (0xAARRGGBB, an alpha byte of 0 opaque); black without one.
    platform::UIColorPtr color() const;

    AggregateSuggestionPosition(std::shared_ptr<ArticlePosition> position, std::shared_ptr<const RSuggestion> suggestion);  // use make()

private:
    std::shared_ptr<const RSuggestion> suggestion_;
};
