#include "model/AggregateSuggestionPosition.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/ResourceAccess.h"
#include "platform/Exception.h"

AggregateSuggestionPosition::AggregateSuggestionPosition(std::shared_ptr<ArticlePosition> position,
                                                         std::shared_ptr<const RSuggestion> suggestion)
    : AggregateArticlePosition(std::move(position)), suggestion_(std::move(suggestion)) {}

std::shared_ptr<AggregateSuggestionPosition> AggregateSuggestionPosition::make(std::shared_ptr<const RSuggestion> suggestion,
                                                                               std::weak_ptr<ModelServices> store) {
    if (!suggestion)
        throw platform::Exception(platform::kInvalidArgumentException, "A suggestion position needs a suggestion.");
    auto position = std::make_shared<ArticlePosition>(suggestion->articleId(), 1);
    auto aggregate = std::make_shared<AggregateSuggestionPosition>(std::move(position), std::move(suggestion));
    aggregate->store_ = std::move(store);
    aggregate->reset();
    return aggregate;
}

void AggregateSuggestionPosition::reset() {
    auto services = store_.lock();
    auto ra = services ? services->ra() : nullptr;
    if (!internalArticle_ && ra) internalArticle_ = ra->loadArticleSynchronous(articleId());
    resetSmall();
}

RecordPtr<RArticle> AggregateSuggestionPosition::heldArticle() const { return internalArticle_; }

platform::UIColorPtr AggregateSuggestionPosition::color() const {
    uint32_t value = suggestion_->color();
    uint32_t alpha = (value >> 24) & 0xFF;
    return platform::UIColor::colorWithRed(double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0,
                                           double(value & 0xFF) / 255.0, alpha == 0 ? 1.0 : double(alpha) / 255.0);
}
