#pragma once
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

// A row background of the tablet article detail and the availability popover: clear, with a thin separator at
// its bottom, 20 points in from either side: the catalogue's "separatorImage" stretched over it when one is
// configured, else a line of 1 point in "articleDetailBorderColor" (dark grey when absent). Main thread only.
class ArticleDetailSeparatorBackground : public platform::UIView {
public:
    explicit ArticleDetailSeparatorBackground(const platform::CGRect& frame = platform::CGRectZero);

    const platform::UIColorPtr& lineColor() const { return lineColor_; }
    void setLineColor(platform::UIColorPtr color) { lineColor_ = std::move(color); setNeedsDisplay(); }
    const platform::UIImagePtr& separatorImage() const { return separatorImage_; }
    void setSeparatorImage(platform::UIImagePtr image) { separatorImage_ = std::move(image); setNeedsDisplay(); }

    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ArticleDetailSeparatorBackground"; }

private:
    platform::UIColorPtr lineColor_;
    platform::UIImagePtr separatorImage_;
};
