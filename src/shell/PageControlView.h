#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/ui/UIView.h"

class PageControlView;

// Hears the page indicator's requests to move by a number of pages.
class PageControlDelegate {
public:
    virtual ~PageControlDelegate() = default;
    virtual void pagesChangeRequest(int32_t change, PageControlView& pageControl) = 0;
};

// The tablet page shell's page indicator: one mark per page of the row, the marks of the pages in view in the
// visible colour and the rest in the invisible one; a window that only partly covers a page colours the mark in
// part. The row of marks moves so that the visible window stays centred. A tap left of the centre asks for one
// page back, right of it one page on. Main thread only.
class PageControlView : public platform::UIView {
public:
    static std::shared_ptr<PageControlView> make(const platform::CGRect& frame);
    explicit PageControlView(const platform::CGRect& frame);

    static constexpr double kPageControlHeight = 36;
    double pageControlHeight() const { return kPageControlHeight; }

    std::shared_ptr<PageControlDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PageControlDelegate>& delegate) { delegate_ = delegate; }  // not owned
    uint32_t numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(uint32_t pages);
    float scrollPercentage() const { return scrollPercentage_; }
    void setScrollPercentage(float percentage);
    uint32_t numberOfPagesSimultaneouslyVisible() const { return simultaneouslyVisible_; }
    void setNumberOfPagesSimultaneouslyVisible(uint32_t pages);
    const platform::UIColorPtr& invisiblePageColor() const { return invisibleColor_; }
    void setInvisiblePageColor(platform::UIColorPtr color) { invisibleColor_ = std::move(color); setNeedsDisplay(); }
    const platform::UIColorPtr& visiblePageColor() const { return visibleColor_; }
    void setVisiblePageColor(platform::UIColorPtr color) { visibleColor_ = std::move(color); setNeedsDisplay(); }
    float pageImageSpacer() const { return spacer_; }
    float pageImageHeight() const { return markHeight_; }
    float pageImageWidth() const { return markWidth_; }

    // floor(scrollPercentage × numberOfPages).
    uint32_t currentPage() const;
    void setFrame(const platform::CGRect& frame) override;

    // Passes the change to the delegate.
    void pageChangeRequest(int32_t change);
    // A tap at x (own coordinates): -1 left of the centre unless on the first page, +1 right of it while pages
    // are left to show, nothing on the centre line.
    void tapRecognized(double x);
    void doubleTapRecognized() {}

    // One mark as drawn: the rectangle, the colour of its left part, the colour of the rest (none when the mark
    // is one colour) and the fraction of the width the left colour takes.
    struct Mark {
        platform::CGRect rect;
        platform::UIColorPtr leftColor;
        platform::UIColorPtr rightColor;
        double leftPercentage = 1;
    };
    // The marks that drawRect draws, in order; empty without pages.
    std::vector<Mark> marks() const;
    void drawRect(const platform::CGRect& rect) override;
    static void drawPageMarkInRect(const platform::CGRect& rect, const platform::UIColorPtr& leftColor,
                                   const platform::UIColorPtr& rightColor, double leftPercentage);

    std::string className() const override { return "PageControlView"; }

private:
    void addRecognizers();
    std::weak_ptr<PageControlDelegate> delegate_;
    uint32_t numberOfPages_ = 1;
    float scrollPercentage_ = 0;
    uint32_t simultaneouslyVisible_ = 1;
    platform::UIColorPtr invisibleColor_;
    platform::UIColorPtr visibleColor_;
    float spacer_ = 3;
    float markHeight_ = 18;
    float markWidth_ = 12;
};
