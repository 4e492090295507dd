/*
 * Shows which pages of a row are in view and turns taps into page-change requests. The page count,
 * the scroll percentage and the number of pages in view are the inputs, and their setters store
 * the value and ask for a redraw. Drawing then recomputes each mark from these values and the
 * current bounds, so no layout is cached. A tap changes nothing here: it is tested against the
 * current page and passed to the delegate, and the marks move once a new percentage is set.
 */
#include "shell/PageControlView.h"
#include <cmath>
#include "platform/ui/CGContext.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIColor;

PageControlView::PageControlView(const CGRect& frame)
    : UIView(frame), invisibleColor_(UIColor::lightGrayColor()), visibleColor_(UIColor::whiteColor()) {}

// Views that should react to taps must be created here. The recognizers need shared_from_this(),
// which does not work until a shared_ptr owns the object, so the constructor cannot add them.
std::shared_ptr<PageControlView> PageControlView::make(const CGRect& frame) {
    auto view = std::make_shared<PageControlView>(frame);
    view->addRecognizers();
    return view;
}

void PageControlView::addRecognizers() {
    // The handlers hold the view weakly, so a recognizer does not keep the view alive, and a late
    // tap finds nothing to call.
    std::weak_ptr<PageControlView> weak = std::static_pointer_cast<PageControlView>(shared_from_this());
    auto doubleTap = std::make_shared<platform::UITapGestureRecognizer>([weak](platform::UIGestureRecognizer&) {
        if (auto view = weak.lock()) view->doubleTapRecognized();
    });
    doubleTap->setNumberOfTapsRequired(2);
    auto tap = std::make_shared<platform::UITapGestureRecognizer>([weak](platform::UIGestureRecognizer& r) {
        if (auto view = weak.lock()) view->tapRecognized(r.locationInView(view.get()).x);
    });
    addGestureRecognizer(tap);
    addGestureRecognizer(doubleTap);
}

void PageControlView::setNumberOfPages(uint32_t pages) {
    SC_ASSERT_MAIN_THREAD();
    numberOfPages_ = pages;
    setNeedsDisplay();
}

void PageControlView::setScrollPercentage(float percentage) {
    SC_ASSERT_MAIN_THREAD();
    scrollPercentage_ = percentage;
    setNeedsDisplay();
}

void PageControlView::setNumberOfPagesSimultaneouslyVisible(uint32_t pages) {
    SC_ASSERT_MAIN_THREAD();
    simultaneouslyVisible_ = pages;
    setNeedsDisplay();
}

// The marks are placed from the bounds, so a new frame makes the drawn ones stale.
void PageControlView::setFrame(const CGRect& frame) {
    UIView::setFrame(frame);
    setNeedsDisplay();
}

uint32_t PageControlView::currentPage() const {
    SC_ASSERT_MAIN_THREAD();
    double page = std::floor(double(scrollPercentage_) * numberOfPages_);
    // Negative percentages count as page 0. There is no upper limit: with 5 pages, 0.5 gives page
    // 2 and 1.0 gives 5.
    return page <= 0 ? 0 : static_cast<uint32_t>(page);
}

void PageControlView::pageChangeRequest(int32_t change) {
    SC_ASSERT_MAIN_THREAD();
    if (auto d = delegate()) d->pagesChangeRequest(change, *this);
}

void PageControlView::tapRecognized(double x) {
    SC_ASSERT_MAIN_THREAD();
    double centre = bounds().size.width / 2;
    if (x < centre) {
        if (currentPage() != 0) pageChangeRequest(-1);
    } else if (x > centre) {
        // Signed 64-bit arithmetic keeps the difference from wrapping when more pages fit than
        // exist: 1 page with 2 visible gives 0 < -1, so no request. With 5 pages and 2 visible,
        // the last step forward is from page 2.
        if (int64_t(currentPage()) < int64_t(numberOfPages_) - int64_t(simultaneouslyVisible_)) pageChangeRequest(1);
    }
}

std::vector<PageControlView::Mark> PageControlView::marks() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<Mark> out;
    if (numberOfPages_ == 0) return out;
    const double slot = double(markWidth_) + spacer_;
    const int64_t n = numberOfPages_;
    // The window runs from u to w, measured along the row of slots. With 15 per slot, 4 pages,
    // percentage 0.375 and one page in view, u is floor(22.5) = 22 and w is 37.
    const int64_t u = static_cast<int64_t>(std::floor(double(scrollPercentage_) * n * slot));
    const int64_t w = static_cast<int64_t>(double(u) + slot * simultaneouslyVisible_);
    const CGRect b = bounds();
    const double centreX = b.size.width / 2, centreY = b.size.height / 2;
    const double top = centreY - markHeight_ / 2.0;
    // The window's middle sits on the view's centre.
    const double x0 = centreX - double((u + w) / 2) + spacer_ / 2.0;
    int64_t begin = 0;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t end = static_cast<int64_t>(double(begin) + slot);
        Mark mark;
        mark.rect = CGRectMake(x0 + double(k) * slot, top, markWidth_, markHeight_);
        if (end <= u || begin >= w) {
            mark.leftColor = invisibleColor_;
        } else if (begin >= u && end <= w) {
            mark.leftColor = visibleColor_;
        } else if (begin >= u) {
            // The window ends inside this slot.
            mark.leftColor = visibleColor_;
            mark.rightColor = invisibleColor_;
            // With the window 22 to 37, the slot starting at 30 gets 7/12 of its mark in the
            // visible colour. An edge that falls in the spacer gives 1 or more, which is drawn in
            // the left colour alone.
            mark.leftPercentage = double(w - begin) / markWidth_;
        } else {
            // The window starts inside this slot.
            mark.leftColor = invisibleColor_;
            mark.rightColor = visibleColor_;
            // Here the slot starting at 15 keeps (22 - 15) / 12 = 7/12 in the invisible colour
            // before the visible part begins.
            mark.leftPercentage = double(u - begin) / markWidth_;
        }
        out.push_back(mark);
        begin = end;
    }
    return out;
}

void PageControlView::drawPageMarkInRect(const CGRect& rect, const platform::UIColorPtr& leftColor,
                                         const platform::UIColorPtr& rightColor, double leftPercentage) {
    auto* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    if (leftPercentage < 1 && rightColor) {
        const double leftWidth = rect.size.width * std::max(0.0, leftPercentage);
        context->setFillColor(leftColor);
        context->fillRect(CGRectMake(rect.origin.x, rect.origin.y, leftWidth, rect.size.height));
        context->setFillColor(rightColor);
        context->fillRect(
            CGRectMake(rect.origin.x + leftWidth, rect.origin.y, rect.size.width - leftWidth, rect.size.height));
    } else {
        context->setFillColor(leftColor);
        context->fillRect(rect);
    }
}

void PageControlView::drawRect(const CGRect&) {
    for (const auto& mark : marks()) drawPageMarkInRect(mark.rect, mark.leftColor, mark.rightColor, mark.leftPercentage);
}
