/*
 * Draws a centred row of dots, one for each page, and moves one page at a time when touched. The
 * setters keep the current page within the page count and ask for a redraw; drawing and touch
 * handling both take dot positions from dotRect, so they agree. The change handler is called for
 * touches only, not when code sets the page.
 */
#include "platform/ui/UIPageControl.h"
#include <algorithm>
#include "platform/ui/CGContext.h"

namespace platform {

UIPageControl::UIPageControl(const CGRect& frame) : UIView(frame) { setOpaque(false); }

void UIPageControl::setNumberOfPages(long pages) {
    numberOfPages_ = std::max(0L, pages);
    // Clamps the current page to the new count: on page 4 of 5, a cut to 3 pages moves it to 2.
    setCurrentPage(currentPage_);
    updateHidden();
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(long page) {
    // Without pages the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    long clamped = numberOfPages_ > 0 ? std::clamp(page, 0L, numberOfPages_ - 1) : 0;
    if (clamped == currentPage_) return;
    currentPage_ = clamped;
    setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    updateHidden();
}

void UIPageControl::updateHidden() {
    if (hidesForSinglePage_) setHidden(numberOfPages_ <= 1);
}

UIColorPtr UIPageControl::pageIndicatorTintColor() const {
    return pageTint_ ? pageTint_ : UIColor::colorWithWhite(1, 0.2);
}
void UIPageControl::setPageIndicatorTintColor(UIColorPtr color) {
    pageTint_ = std::move(color);
    setNeedsDisplay();
}
UIColorPtr UIPageControl::currentPageIndicatorTintColor() const {
    return currentTint_ ? currentTint_ : UIColor::whiteColor();
}
void UIPageControl::setCurrentPageIndicatorTintColor(UIColorPtr color) {
    currentTint_ = std::move(color);
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(long pages) const {
    // Three pages take two pitches plus one dot, as the last dot has no gap after it.
    return {pages > 0 ? double(pages - 1) * kDotPitch + kDotSize : 0, kHeight};
}

CGSize UIPageControl::sizeThatFits(CGSize) const { return sizeForNumberOfPages(numberOfPages_); }

CGRect UIPageControl::dotRect(long page) const {
    CGRect b = bounds();
    double width = sizeForNumberOfPages(numberOfPages_).width;
    double x = CGRectGetMidX(b) - width / 2 + double(page) * kDotPitch;
    return CGRectMake(x, CGRectGetMidY(b) - kDotSize / 2, kDotSize, kDotSize);
}

void UIPageControl::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    for (long i = 0; i < numberOfPages_; ++i) {
        c->setFillColor(i == currentPage_ ? currentPageIndicatorTintColor() : pageIndicatorTintColor());
        c->fillEllipseInRect(dotRect(i));
    }
}

void UIPageControl::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty() || numberOfPages_ == 0) return;
    CGPoint p = touches.front()->locationInView(this);
    double middle = CGRectGetMidX(dotRect(currentPage_));
    long before = currentPage_;
    // At either end the clamp undoes the step, so the handler stays silent.
    if (p.x < middle) setCurrentPage(currentPage_ - 1);
    else if (p.x > middle) setCurrentPage(currentPage_ + 1);
    if (currentPage_ != before && valueChangedHandler) valueChangedHandler(*this);
}

}  // namespace platform
