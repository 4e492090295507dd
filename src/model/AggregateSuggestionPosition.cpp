/*
 * Turns a suggestion into an article position of quantity 1 and unpacks the suggestion's colour.
 */
#include "model/AggregateSuggestionPosition.h"
#include "model/RArticle.h"
#include "platform/Exception.h"

AggregateSuggestionPosition::AggregateSuggestionPosition(std::shared_ptr<ArticlePosition> position,
                                                         std::shared_ptr<const RSuggestion> suggestion)
    : AggregateArticlePosition(std::move(position)), suggestion_(std::move(suggestion)) {}

std::shared_ptr<AggregateSuggestionPosition> AggregateSuggestionPosition::make(std::shared_ptr<const RSuggestion> suggestion) {
    // Checked before the article id is read from it; name() and color() later dereference the
    // suggestion without a check of their own.
    if (!suggestion)
        throw platform::Exception(platform::kInvalidArgumentException, "A suggestion position needs a suggestion.");
    auto position = std::make_shared<ArticlePosition>(suggestion->articleId(), 1);
    auto aggregate = std::make_shared<AggregateSuggestionPosition>(std::move(position), std::move(suggestion));
    aggregate->reset();
    return aggregate;
}

platform::UIColorPtr AggregateSuggestionPosition::color() const {
    uint32_t value = suggestion_->color();
    uint32_t alpha = (value >> 24) & 0xFF;
    // Each byte is scaled to 0..1: 0x80FF8000 gives red 1.0, green 0.50, blue 0 and alpha 0.50.
    // 0x00FF8000 is the same colour fully opaque, so a fully transparent colour cannot be
    // expressed.
    return platform::UIColor::colorWithRed(double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0,
                                           double(value & 0xFF) / 255.0, alpha == 0 ? 1.0 : double(alpha) / 255.0);
}
