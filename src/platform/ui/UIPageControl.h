#pragma once
#include <functional>
#include "platform/ui/UIView.h"

namespace platform {

// A row of page dots, the current one highlighted, centred in the bounds. A tap left of the current dot goes
// one page back, right of it one page on, and reports the change to the value-changed handler (the controls
// layer puts its target-action on this hook).
class UIPageControl : public UIView {
public:
    explicit UIPageControl(const CGRect& frame = CGRectZero);

    long numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(long pages);
    // Clamped into 0 .. pages − 1.
    long currentPage() const { return currentPage_; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    UIColorPtr pageIndicatorTintColor() const;
    void setPageIndicatorTintColor(UIColorPtr color);
    UIColorPtr currentPageIndicatorTintColor() const;
    void setCurrentPageIndicatorTintColor(UIColorPtr color);
    std::function<void(UIPageControl&)> valueChangedHandler;

    // Dots of 7 points, 16 points apart; 37 points high.
    static constexpr double kDotSize = 7;
    static constexpr double kDotPitch = 16;
    static constexpr double kHeight = 37;
    CGSize sizeForNumberOfPages(long pages) const;
    // The rectangle of a dot in the view.
    CGRect dotRect(long page) const;

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

private:
    void updateHidden();
    long numberOfPages_ = 0;
    long currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    UIColorPtr pageTint_, currentTint_;
};

}  // namespace platform
