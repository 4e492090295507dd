/*
 * Picks one picture for an article out of several asynchronous loads and draws it by hand. Setting
 * an article registers the tile as listener; the callbacks record or clear failures, and
 * refreshPicture then decides between picture, placeholder and spinner. That decision rests on
 * four failure records, which start afresh with each new article. A callback for an aggregate
 * other than the current one is ignored, since a late answer may belong to an article shown
 * before. What drawRect paints follows from image_ and the highlighted and selected states alone.
 */
#include "screens/catalog/ArticleIconControl.h"
#include "engine/core/ZDRStorageError.h"
#include "model/AggregateArticle.h"
#include "model/RArticle.h"
#include "model/RArticleDetail.h"
#include "model/RImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "toolkit/ZDRColorAdditions.h"
#include "toolkit/ZDRDrawingFunctions.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;

ArticleIconControl::ArticleIconControl(const CGRect& frame) : UIControl(frame) {
    setBackgroundColor(platform::UIColor::whiteColor());
    setClipsToBounds(true);
    layer()->setCornerRadius(10);
    loadingIndicator_ = std::make_shared<platform::UIActivityIndicatorView>(platform::UIActivityIndicatorViewStyle::Gray);
    loadingIndicator_->setHidesWhenStopped(true);
    loadingIndicator_->setCenter({frame.size.width / 2, frame.size.height / 2});
    // With all four margins flexible the spinner stays centred when the tile is resized, so no
    // layout code is needed for it.
    loadingIndicator_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleLeftMargin | platform::UIViewAutoresizingFlexibleRightMargin |
                                           platform::UIViewAutoresizingFlexibleTopMargin | platform::UIViewAutoresizingFlexibleBottomMargin);
    loadingIndicator_->startAnimating();
    addSubview(loadingIndicator_);
}

// The old handle ends before article_ changes, and the new listeners are in place before the
// records are asked for, so an answer cannot slip past. The tile hands itself out through
// shared_from_this and must therefore already be owned by a shared_ptr.
void ArticleIconControl::setArticle(const std::shared_ptr<AggregateArticle>& article) {
    SC_ASSERT_MAIN_THREAD();
    if (article == article_) return;
    listening_.reset();
    article_ = article;
    articleFailure_ = detailFailure_ = iconFailure_ = imageFailure_ = {};
    if (!article_) return setImage(nullptr);
    auto self = std::dynamic_pointer_cast<ArticleIconControl>(shared_from_this());
    listening_ = platform::joined(article_->addIconListener(std::static_pointer_cast<IconListener>(self)),
                                 article_->addImageListener(std::static_pointer_cast<ImageListener>(self)),
                                 article_->addArticleListener(std::static_pointer_cast<ArticleListener>(self)),
                                 article_->addArticleDetailListener(std::static_pointer_cast<ArticleDetailListener>(self)));
    setImage(nullptr);
    // The results are dropped: these calls are made to start the loads, whose answers come through
    // the listeners.
    article_->article();
    article_->articleDetail();
    refreshPicture();
}

void ArticleIconControl::refreshPicture() {
    if (!article_) return;
    auto icon = article_->icon();
    platform::UIImagePtr picture = icon ? icon->image() : nullptr;
    if (!picture) {
        auto image = article_->image();
        picture = image ? image->image() : nullptr;
    }
    const auto placeholder = platform::UIImage::imageNamed("no_image.png");
    // While a picture may still come, a real picture already shown stays in place; only the
    // placeholder gives way to the spinner.
    if (picture) setImage(picture);
    else if (!mayGetIcon() && !mayGetImage()) setImage(placeholder);
    else if (image_ && image_ == placeholder) setImage(nullptr);  // asked again: the spinner turns until it comes
}

// A later passing failure does not undo an earlier "not found", because gone is only ever added to
// here.
void ArticleIconControl::LoadFailure::note(const platform::ErrorPtr& error) {
    failed = true;
    gone = gone || isStorageNotFound(error);
}

// A network failure of the icon, failed and not gone, becomes not failed, so mayGetIcon can say
// yes again. After a "not found" both flags are set and both stay.
void ArticleIconControl::forgetPassingFailures() {
    for (auto* failure : {&articleFailure_, &detailFailure_, &iconFailure_, &imageFailure_})
        if (!failure->gone) failure->failed = false;
}

// Without a record the answer is yes, because the icon id is not known yet. An id of 0 counts as
// no icon.
bool ArticleIconControl::mayGetIcon() {
    if (articleFailure_.failed || iconFailure_.failed) return false;
    auto record = article_->article();
    return !record || record->iconId().value_or(0) != 0;
}

// A failed detail rules out the picture but not the icon, since the picture ids are read from the
// detail.
bool ArticleIconControl::mayGetImage() {
    if (articleFailure_.failed || detailFailure_.failed || imageFailure_.failed) return false;
    auto detail = article_->articleDetail();
    return !detail || !AggregateArticle::imageIdsOf(*detail).empty();
}

void ArticleIconControl::loadIconError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    iconFailure_.note(error);
    refreshPicture();
}

void ArticleIconControl::loadImageError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    imageFailure_.note(error);
    refreshPicture();
}

// This failure blocks both mayGetIcon and mayGetImage, so a tile without a picture goes to the
// placeholder at once.
void ArticleIconControl::loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    // A failed refresh of a record that is there changes nothing.
    if (&aggregate != article_.get() || article_->article()) return;
    articleFailure_.note(error);
    refreshPicture();
}

void ArticleIconControl::loadArticleDetailError(const platform::ErrorPtr& error, AggregateObject& aggregate) {
    if (&aggregate != article_.get() || article_->articleDetail()) return;
    detailFailure_.note(error);
    refreshPicture();
}

// The record passed in is not used: refreshPicture asks again from the top, so an icon keeps its
// precedence over the detail picture.
void ArticleIconControl::updatedImage(const RecordPtr<RImage>&, AggregateObject& aggregate) {
    if (&aggregate == article_.get()) refreshPicture();
}

void ArticleIconControl::updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    // A record that came (back) is not gone, and what failed in passing may be had now.
    if (article) articleFailure_ = {};
    forgetPassingFailures();
    refreshPicture();
}

void ArticleIconControl::updatedArticleDetail(const RecordPtr<RArticleDetail>& detail, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    if (detail) detailFailure_ = {};
    forgetPassingFailures();
    refreshPicture();
}

void ArticleIconControl::setImage(const platform::UIImagePtr& image) {
    SC_ASSERT_MAIN_THREAD();
    // A null is let through even when image_ is already null, so that the spinner is started
    // again.
    if (image == image_ && image) return;
    image_ = image;
    if (image_) loadingIndicator_->stopAnimating();
    else loadingIndicator_->startAnimating();
    setNeedsDisplay();
}

// Both flags are set for an unusable icon so that forgetPassingFailures does not clear them; only
// a new article does. An icon that arrives later with a picture is still shown, as the picture is
// looked at before the flags.
void ArticleIconControl::updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    if (icon && icon->image()) return setImage(icon->image());
    iconFailure_.failed = iconFailure_.gone = true;  // an icon that is no picture
    refreshPicture();
}

void ArticleIconControl::setHighlighted(bool highlighted) {
    // The redraw is needed because drawRect chooses fill colour and blend mode from this state.
    UIControl::setHighlighted(highlighted);
    setNeedsDisplay();
}

void ArticleIconControl::setSelected(bool selected) {
    UIControl::setSelected(selected);
    setNeedsDisplay();
}

void ArticleIconControl::drawRect(const CGRect& rect) {
    auto* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    // Highlighted is tested first, so it wins while the tile is also selected.
    platform::UIColorPtr fill = isHighlighted() ? UIColorFromHexString("F50")
                                : isSelected()  ? UIColorFromHexString("C")
                                                : backgroundColor();
    context->setFillColor(fill ? fill : platform::UIColor::whiteColor());
    context->fillRect(rect);
    if (image_) {
        auto size = image_->size();
        CGRect b = bounds();
        // The smaller ratio fits the whole picture: 200 by 100 in a tile of 80 by 80 gives
        // min(0.4, 0.8) = 0.4, drawn 80 by 40 and 20 points down. An empty picture gets scale 0
        // instead of a division by zero.
        double scale = size.width > 0 && size.height > 0 ? std::min(b.size.width / size.width, b.size.height / size.height) : 0;
        CGRect fitted = platform::CGRectIntegral(platform::CGRectMake(b.origin.x + (b.size.width - size.width * scale) / 2,
                                                                      b.origin.y + (b.size.height - size.height * scale) / 2,
                                                                      size.width * scale, size.height * scale));
        // Multiplied, white areas of the picture take on the fill colour while dark ones stay
        // dark.
        context->setBlendMode(isHighlighted() || isSelected() ? platform::CGBlendMode::Multiply : platform::CGBlendMode::Normal);
        context->drawImage(fitted, image_);
    }
    context->restoreGState();
}
