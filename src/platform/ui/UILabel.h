#pragma once
#include <string>
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIView.h"

namespace platform {

// A view that draws text: one line by default, cut at the tail; any number of lines with numberOfLines 0. The
// text is centred vertically in the bounds and aligned horizontally. With adjustsFontSizeToFitWidth the label
// shrinks its font, a point at a time, until the text fits or the minimum size is reached: a single-line label
// until the text fits the width, a wrapped one until its words wrapped at the width fit the height (and, with a
// numberOfLines above 1, that many lines). No user interaction and a clear background by default.
class UILabel : public UIView {
public:
    explicit UILabel(const CGRect& frame = CGRectZero);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // The system font of 17 points by default; setting none restores it.
    const UIFontPtr& font() const { return font_; }
    void setFont(UIFontPtr font);
    const UIColorPtr& textColor() const { return textColor_; }
    void setTextColor(UIColorPtr color);
    const UIColorPtr& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(UIColorPtr color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    int numberOfLines() const { return numberOfLines_; }
    void setNumberOfLines(int lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    double minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(double size);
    // A shadow of the text (none by default), offset (0, −1) points.
    const UIColorPtr& shadowColor() const { return shadowColor_; }
    void setShadowColor(UIColorPtr color);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset);

    // The font the text is drawn with in the current bounds (smaller than font() when it was adjusted to fit).
    UIFontPtr fontForDrawing() const;
    // Where the text goes within the bounds for at most that many lines (0: any).
    virtual CGRect textRectForBounds(const CGRect& bounds, int numberOfLines) const;
    virtual void drawTextInRect(const CGRect& rect);

    // A single-line label's whole text on one line; otherwise the text wrapped within the width (any height).
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

private:
    std::string text_;
    UIFontPtr font_;
    UIColorPtr textColor_;
    UIColorPtr highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    NSTextAlignment alignment_ = NSTextAlignment::Left;
    int numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakMode::TruncateTail;
    bool adjustsFontSize_ = false;
    double minimumFontSize_ = 0;
    UIColorPtr shadowColor_;
    CGSize shadowOffset_{0, -1};
};

}  // namespace platform
