/*
 * Keeps the progress and the optional colours and images of a bar, and paints them in drawRect.
 * The setters store a value and ask for a redraw, so nothing is painted until the next drawing
 * pass. A missing colour is replaced when it is read, not when it is stored, so setting null
 * brings the default back.
 */
#include "platform/ui/UIProgressView.h"
#include <algorithm>
#include "platform/ui/CGContext.h"

namespace platform {

UIProgressView::UIProgressView(UIProgressViewStyle style)
    : UIView(CGRectMake(0, 0, 150, kDefaultHeight)), style_(style) {
    setOpaque(false);
}

UIProgressView::UIProgressView(const CGRect& frame) : UIView(frame) { setOpaque(false); }

void UIProgressView::setProgress(double progress) {
    // Clamping comes before the comparison, so 1.5 on a bar already at 1 becomes 1 and causes no
    // redraw.
    double p = std::clamp(progress, 0.0, 1.0);
    if (p == progress_) return;
    progress_ = p;
    setNeedsDisplay();
}

void UIProgressView::setProgress(double progress, bool animated) {
    if (!animated) return setProgress(progress);
    // The block captures its surroundings by reference, so it has to run before this call returns.
    UIView::animateWithDuration(0.25, [&] {
        setProgress(progress);
        noteAnimatedChange();
    });
}

UIColorPtr UIProgressView::progressTintColor() const {
    return progressTint_ ? progressTint_ : UIColor::colorWithRed(0, 122 / 255.0, 1);
}
void UIProgressView::setProgressTintColor(UIColorPtr color) {
    progressTint_ = std::move(color);
    setNeedsDisplay();
}
UIColorPtr UIProgressView::trackTintColor() const {
    return trackTint_ ? trackTint_ : UIColor::colorWithWhite(0.72);
}
void UIProgressView::setTrackTintColor(UIColorPtr color) {
    trackTint_ = std::move(color);
    setNeedsDisplay();
}
void UIProgressView::setProgressImage(UIImagePtr image) {
    progressImage_ = std::move(image);
    setNeedsDisplay();
}
void UIProgressView::setTrackImage(UIImagePtr image) {
    trackImage_ = std::move(image);
    setNeedsDisplay();
}

// The width offered is kept and the height offered is ignored: 200 by 50 gives 200 by 2.
CGSize UIProgressView::sizeThatFits(CGSize size) const { return {size.width, kDefaultHeight}; }

void UIProgressView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    // At progress 0.4 a bar 150 wide gets a filled part 60 wide.
    CGRect filled = CGRectMake(b.origin.x, b.origin.y, b.size.width * progress_, b.size.height);
    if (trackImage_) {
        trackImage_->drawInRect(*c, b);
    } else {
        c->setFillColor(trackTintColor());
        c->fillRect(b);
    }
    // The track is painted first over the full bounds and the filled part goes on top; at zero
    // progress the track alone remains.
    if (filled.size.width <= 0) return;
    if (progressImage_) {
        progressImage_->drawInRect(*c, filled);
    } else {
        c->setFillColor(progressTintColor());
        c->fillRect(filled);
    }
}

}  // namespace platform
