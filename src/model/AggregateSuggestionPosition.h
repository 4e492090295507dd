#pragma once
#include <memory>
#include <string>
#include "model/AggregateArticlePosition.h"
#include "model/RUser.h"
#include "platform/ui/UIColor.h"

class ModelServices;

// An article position aggregate made from a suggestion of the remote user: a new position of quantity 1 for
// the suggested article. Its article is loaded synchronously, through the resource access of the store
// services its maker hands in, when it is set up (reset), so its packaging is keyed at once (without services
// or resource access it has no article); the price and stock load as for any article position. Its name and colour are the
// suggestion's. Main thread (the synchronous load blocks the caller until the store answers).
class AggregateSuggestionPosition : public AggregateArticlePosition {
public:
    static std::shared_ptr<AggregateSuggestionPosition> make(std::shared_ptr<const RSuggestion> suggestion,
                                                             std::weak_ptr<ModelServices> store);

    const std::shared_ptr<const RSuggestion>& suggestion() const { return suggestion_; }
    // The article loaded at set-up; none when the store has none (the lazy article slot is not used).
    RecordPtr<RArticle> article() override { return internalArticle_; }
    std::optional<std::string> name() const override { return suggestion_->name(); }
    // The suggestion's colour (0xAARRGGBB, an alpha byte of 0 opaque); black without one.
    platform::UIColorPtr color() const;

    void reset() override;

    AggregateSuggestionPosition(std::shared_ptr<ArticlePosition> position, std::shared_ptr<const RSuggestion> suggestion);  // use make()

protected:
    RecordPtr<RArticle> heldArticle() const override;

private:
    std::shared_ptr<const RSuggestion> suggestion_;
    std::weak_ptr<ModelServices> store_;
    RecordPtr<RArticle> internalArticle_;
};
