/*
 * Picks one picture out of a still, a highlighted and an animated source and draws it by the
 * content mode. Setters and the timer only change state and ask for a redraw; drawRect then gets
 * the picture from displayedImage. A non-zero timer_ is what marks the view as animating.
 */
#include "platform/ui/UIImageView.h"
#include "platform/RunLoop.h"

namespace platform {

UIImageView::UIImageView(const CGRect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

UIImageView::UIImageView(UIImagePtr image)
    : UIImageView(image ? CGRect{{0, 0}, image->size()} : CGRectZero) {
    image_ = std::move(image);
}

UIImageView::~UIImageView() {
    // The timer repeats, so without this it would go on firing after the view is gone.
    if (timer_) RunLoop::main()->cancel(timer_);
}

void UIImageView::setImage(UIImagePtr image) {
    if (image == image_) return;
    image_ = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(UIImagePtr image) {
    highlightedImage_ = std::move(image);
    if (highlighted_) setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UIImageView::setAnimationImages(std::vector<UIImagePtr> images) {
    animationImages_ = std::move(images);
    if (animationImages_.empty()) stopAnimating();
}

void UIImageView::setContentMode(UIViewContentMode mode) {
    UIView::setContentMode(mode);
    setNeedsDisplay();
}

// The interval is fixed here: a duration or image count changed later takes effect at the next
// start. The timer holds the view weakly, so animating does not keep it alive.
void UIImageView::startAnimating() {
    if (animationImages_.empty() || timer_) return;
    frame_ = 0;
    cycles_ = 0;
    double perFrame = animationDuration_ > 0 ? animationDuration_ / double(animationImages_.size()) : 1.0 / 30;
    std::weak_ptr<Object> weak = weak_from_this();
    timer_ = RunLoop::main()->addTimer(Clock::fromSeconds(perFrame), true, [weak] {
        if (auto self = std::static_pointer_cast<UIImageView>(weak.lock())) self->advance();
    });
    setNeedsDisplay();
}

// With three images and a repeat count of 2, the sixth tick ends the second cycle and stops.
void UIImageView::advance() {
    if (++frame_ >= animationImages_.size()) {
        frame_ = 0;
        if (animationRepeatCount_ > 0 && ++cycles_ >= animationRepeatCount_) {
            stopAnimating();
            return;
        }
    }
    setNeedsDisplay();
}

void UIImageView::stopAnimating() {
    if (!timer_) return;
    RunLoop::main()->cancel(timer_);
    timer_ = 0;
    frame_ = 0;
    setNeedsDisplay();
}

UIImagePtr UIImageView::displayedImage() const {
    // A shorter list set while animating can leave frame_ past its end; the still picture shows
    // until the next tick wraps to 0.
    if (timer_ && frame_ < animationImages_.size()) return animationImages_[frame_];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

CGSize UIImageView::sizeThatFits(CGSize) const { return image_ ? image_->size() : CGSize{}; }

void UIImageView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!(bounds().size == drawnSize_)) setNeedsDisplay();
}

void UIImageView::drawRect(const CGRect&) {
    // Noted even when there is no image, or each later layout would ask for a redraw again.
    drawnSize_ = bounds().size;
    UIImagePtr image = displayedImage();
    if (!image) return;
    image->drawInRect(contentRectForMode(image->size(), bounds(), contentMode()));
}

}  // namespace platform
