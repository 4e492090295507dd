/*
 * Shows one article as a page and fills it in steps as its records arrive. The article record
 * feeds the three labels, while the detail record names the picture, for which the page makes an
 * image aggregate of its own and listens to it separately. So there are two chains of listeners:
 * the article's handle lives as long as the article is shown, and the image's begins once a detail
 * names a picture. Callbacks compare the sending aggregate with the one held and drop answers
 * meant for an earlier article or picture. The spinner is started when a wait begins and stopped
 * by the picture or by an answer that rules it out.
 */
#include "screens/catalog/ArticlePageCell.h"
#include <algorithm>
#include "engine/core/ZDRStorageError.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateImage.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RImage.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIFont.h"
#include "shell/AggregateRoutes.h"
#include "shell/ShopNavigator.h"
#include "toolkit/services/NavigationServices.h"

using platform::CGRect;

namespace {

// One mutable value for the whole process, returned by reference so that the constructor and
// resetPictureSize can write it. A side of 0 means not set yet.
platform::CGSize& sharedPictureSize() {
    static platform::CGSize size{0, 0};
    return size;
}

}  // namespace

platform::CGSize ArticlePageCell::pictureSize() { return sharedPictureSize(); }
void ArticlePageCell::resetPictureSize() { sharedPictureSize() = {0, 0}; }

ArticlePageCell::ArticlePageCell(const CGRect& frame, std::string reuseIdentifier)
    : ZDRPagedScrollViewCell(frame, std::move(reuseIdentifier)) {
    imageView_ = std::make_shared<platform::UIImageView>(frame);
    imageView_->setContentMode(platform::UIViewContentMode::ScaleAspectFit);
    auto& size = sharedPictureSize();
    // Each side is taken once, from the first page that has a non-zero one; later pages of another
    // size do not change it.
    if (size.width == 0) size.width = frame.size.width;
    if (size.height == 0) size.height = frame.size.height;
    nameLabel_ = makeLabel(platform::UIFont::boldSystemFontOfSize(18));
    numberLabel_ = makeLabel(platform::UIFont::boldSystemFontOfSize(14));
    descriptionLabel_ = makeLabel(platform::UIFont::systemFontOfSize(14));
    loadingIndicator_ = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::Gray);
    loadingIndicator_->setHidesWhenStopped(true);
    loadingIndicator_->startAnimating();
    addSubview(imageView_);
    addSubview(nameLabel_);
    addSubview(numberLabel_);
    addSubview(descriptionLabel_);
    addSubview(loadingIndicator_);
}

std::shared_ptr<platform::UILabel> ArticlePageCell::makeLabel(const platform::UIFontPtr& font) {
    auto label = std::make_shared<platform::UILabel>(platform::CGRectZero);
    label->setFont(font);
    label->setTextColor(platform::UIColor::blackColor());
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setOpaque(false);
    label->setAdjustsFontSizeToFitWidth(true);
    // Shrunk without a floor, a long name or description was drawn a point or two high: it is cut instead.
    label->setMinimumFontSize(std::min(kSmallestTextSize, font->pointSize()));
    // A white glow keeps the black text legible over any picture.
    label->layer()->setShadowColor(platform::UIColor::whiteColor());
    // No offset and a small radius spread the shadow evenly round the letters, which makes it a
    // glow.
    label->layer()->setShadowOffset({0, 0});
    label->layer()->setShadowRadius(1.5);
    label->layer()->setShadowOpacity(1);
    return label;
}

// Lays the texts out from the bottom edge upwards. In bounds of 320 by 480 the picture takes the
// top 430 points and the text area ends at 470. Description, number and name then get the slices
// from 456, 440 and 420, so the name reaches over the picture's lower edge.
void ArticlePageCell::layoutSubviews() {
    ZDRPagedScrollViewCell::layoutSubviews();
    CGRect b = bounds();
    imageView_->setFrame(platform::CGRectMake(b.origin.x, b.origin.y, b.size.width, std::max(0.0, b.size.height - 50)));
    loadingIndicator_->setCenter({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
    CGRect text = platform::CGRectInset(b, 10, 10);
    double bottom = text.origin.y + text.size.height;
    auto slice = [&](double height) {
        CGRect r = platform::CGRectMake(text.origin.x, bottom - height, text.size.width, height);
        bottom -= height;
        // The frame grows by 3 points on each side, but bottom moves by the plain height, so
        // neighbouring labels overlap by 6 points and the text lines keep their spacing.
        return platform::CGRectInset(r, -3, -3);
    };
    descriptionLabel_->setFrame(slice(14));
    numberLabel_->setFrame(slice(16));
    nameLabel_->setFrame(slice(20));
}

// Everything tied to the old article is cleared before refresh runs. A leftover articleImage_
// would make refreshImageFromArticleDetail return early and keep the old picture. The spinner
// starts before refresh too, because refresh may find a detail without pictures, or a picture
// already there, and stop it.
void ArticlePageCell::setArticle(const std::shared_ptr<AggregateArticle>& article) {
    SC_ASSERT_MAIN_THREAD();
    if (article == article_) return;
    articleListening_.reset();
    article_ = article;
    articleGone_ = false;
    imageListening_.reset();
    articleImage_.reset();
    loadingIndicator_->startAnimating();
    if (article_) {
        auto self = std::dynamic_pointer_cast<ArticlePageCell>(shared_from_this());
        articleListening_ =
            platform::joined(article_->addArticleListener(std::static_pointer_cast<ArticleListener>(self)),
                             article_->addArticleDetailListener(std::static_pointer_cast<ArticleDetailListener>(self)));
    }
    refresh();
}

// Works from whatever the aggregate has at the moment; without an article both calls get null and
// blank the texts and the picture.
void ArticlePageCell::refresh() {
    SC_ASSERT_MAIN_THREAD();
    refreshArticle(article_ ? article_->article() : nullptr);
    refreshImageFromArticleDetail(article_ ? article_->articleDetail() : nullptr);
}

void ArticlePageCell::refreshArticle(const RecordPtr<RArticle>& article) {
    if (article) articleGone_ = false;  // a later sync brought it back
    // Without a record the name is either the notice, when the article is known to be gone, or
    // empty while the answer is still open.
    nameLabel_->setText(article     ? article->name()
                        : articleGone_ ? ZDRLocalizedString("article_gone_from_catalogue")
                                       : std::string());
    numberLabel_->setText(article ? article->number() : std::string());
    descriptionLabel_->setText(article ? article->description() : std::string());
}

void ArticlePageCell::refreshImageFromArticleDetail(const RecordPtr<RArticleDetail>& detail) {
    // The first picture chosen stays: a later detail for the same article does not replace it, and
    // only setArticle or prepareForReuse clears it.
    if (articleImage_) return;
    imageView_->setImage(nullptr);
    if (!detail) return;
    auto ids = AggregateArticle::imageIdsOf(*detail);
    if (ids.empty()) {
        // Nothing to wait for: the page shows its texts without a picture.
        loadingIndicator_->stopAnimating();
        return;
    }
    auto size = sharedPictureSize();
    // Only the first id is used. The listener is added before updateReceiverImage asks for the
    // image, so a later answer reaches this page.
    articleImage_ = AggregateImage::make(ids.front(), float(size.width), float(size.height));
    auto self = std::dynamic_pointer_cast<ArticlePageCell>(shared_from_this());
    imageListening_ = articleImage_->addImageListener(std::static_pointer_cast<ImageListener>(self));
    // Waiting again for a picture a detail named after an earlier failure stopped the spinner.
    loadingIndicator_->startAnimating();
    updateReceiverImage();
}

// Stops the spinner but never starts it; a missing picture leaves it as the caller set it.
void ArticlePageCell::updateReceiverImage() {
    auto record = articleImage_ ? articleImage_->image() : nullptr;
    auto picture = record ? record->image() : nullptr;
    imageView_->setImage(picture);
    if (picture) loadingIndicator_->stopAnimating();
}

void ArticlePageCell::updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) {
    if (&aggregate == article_.get()) refreshArticle(article);
}

void ArticlePageCell::loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    // A failed refresh of a record that is there changes nothing; a store that could not be read says nothing of
    // the catalogue.
    if (&aggregate != article_.get() || article_->article() || !isStorageNotFound(error)) return;
    // Set before refreshArticle, which reads it to choose the notice for the name.
    articleGone_ = true;
    refreshArticle(nullptr);
    // No picture comes for an article that is not there.
    if (!articleImage_) loadingIndicator_->stopAnimating();
}

void ArticlePageCell::updatedArticleDetail(const RecordPtr<RArticleDetail>& detail, AggregateObject& aggregate) {
    if (&aggregate == article_.get()) refreshImageFromArticleDetail(detail);
}

void ArticlePageCell::loadArticleDetailError(const platform::ErrorPtr&, AggregateObject& aggregate) {
    // With a picture already on its way the spinner belongs to that load, so a failed detail
    // leaves it turning.
    if (&aggregate == article_.get() && !articleImage_) loadingIndicator_->stopAnimating();
}

void ArticlePageCell::updatedImage(const RecordPtr<RImage>&, AggregateObject& aggregate) {
    if (&aggregate == articleImage_.get()) updateReceiverImage();
}

void ArticlePageCell::loadImageError(const platform::ErrorPtr&, AggregateObject& aggregate) {
    // A picture that cannot come: the page stops waiting for it.
    if (&aggregate == articleImage_.get()) loadingIndicator_->stopAnimating();
}

void ArticlePageCell::pageTapped() {
    SC_ASSERT_MAIN_THREAD();
    // A gone article opens nothing. Beyond that, the navigation services are held weakly and may
    // have ended, and with no router or no routed article the tap has no effect.
    if (articleGone_) return;
    auto navigation = navigation_.lock();
    auto router = navigation ? navigation->shopNavigator() : nullptr;
    auto routed = std::dynamic_pointer_cast<RoutedArticle>(AggregateRoutes::routed(article_));
    if (router && routed) router->openArticleZoomifyImage(routed, "");
}

void ArticlePageCell::touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    ZDRPagedScrollViewCell::touchesEnded(touches, event);
    // Exactly two taps count, so a quick third tap, with a count of 3, does not open the picture
    // again.
    if (!touches.empty() && touches.front() && touches.front()->tapCount() == 2) pageTapped();
}

// With article_ cleared, setArticle accepts the same article again instead of returning early on
// equality. The refresh blanks the texts and picture; the spinner is left to the next setArticle.
void ArticlePageCell::prepareForReuse() {
    articleListening_.reset();
    imageListening_.reset();
    article_.reset();
    articleGone_ = false;
    articleImage_.reset();
    refresh();
}
