#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "platform/ui/CGContext.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

// A speech bubble: a rounded rectangle sized to its text and its padding, with a triangular arrow on one side aiming at
// `arrowPoint`, filled, stroked, and the text inside. The arrow's base keeps clear of the rounded corners and its
// tip stays between the base ends; drawing moves `arrowPoint` across the side onto the tip. With an arrow
// position outside 0..3 the bubble is the centred, minimum-sized rectangle and only the text is drawn. The view's
// own background is clear. Main thread only.
class ZDRBubbleView : public platform::UIView {
public:
    enum ArrowPosition : int32_t { Top = 0, Left = 1, Right = 2, Bottom = 3 };

    explicit ZDRBubbleView(const platform::CGRect& frame = platform::CGRectZero);

    // The bubble rectangle without the arrow, in whole points.
    platform::CGRect innerBounds() const;

    void drawRect(const platform::CGRect& rect) override;
    void drawOutlineInContext(platform::CGContext& context);
    void drawTextInContext(platform::CGContext& context) const;
    // Each adds an arc of `borderRadius` around the corner moved inwards by the radius on both axes.
    void drawTopLeftArc(platform::CGPoint corner, platform::CGContext& context) const;
    void drawTopRightArc(platform::CGPoint corner, platform::CGContext& context) const;
    void drawBottomRightArc(platform::CGPoint corner, platform::CGContext& context) const;
    void drawBottomLeftArc(platform::CGPoint corner, platform::CGContext& context) const;

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text), setNeedsDisplay(); }
    const platform::UIColorPtr& textColor() const { return textColor_; }
    void setTextColor(platform::UIColorPtr color) { textColor_ = std::move(color), setNeedsDisplay(); }
    const platform::UIColorPtr& borderColor() const { return borderColor_; }
    void setBorderColor(platform::UIColorPtr color) { borderColor_ = std::move(color), setNeedsDisplay(); }
    const platform::UIColorPtr& bubbleBackgroundColor() const { return bubbleBackgroundColor_; }
    void setBubbleBackgroundColor(platform::UIColorPtr color) { bubbleBackgroundColor_ = std::move(color), setNeedsDisplay(); }
    const platform::UIFontPtr& font() const { return font_; }
    void setFont(platform::UIFontPtr font) { font_ = std::move(font), setNeedsDisplay(); }
    platform::CGPoint arrowPoint() const { return arrowPoint_; }
    void setArrowPoint(platform::CGPoint point) { arrowPoint_ = point, setNeedsDisplay(); }
    double arrowSize() const { return arrowSize_; }
    void setArrowSize(double size) { arrowSize_ = size, setNeedsDisplay(); }
    double arrowOffset() const { return arrowOffset_; }
    void setArrowOffset(double offset) { arrowOffset_ = offset, setNeedsDisplay(); }
    double borderRadius() const { return borderRadius_; }
    void setBorderRadius(double radius) { borderRadius_ = radius, setNeedsDisplay(); }
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width) { strokeWidth_ = width, setNeedsDisplay(); }
    double paddingWidth() const { return paddingWidth_; }
    void setPaddingWidth(double padding) { paddingWidth_ = padding, setNeedsDisplay(); }
    double paddingHeight() const { return paddingHeight_; }
    void setPaddingHeight(double padding) { paddingHeight_ = padding, setNeedsDisplay(); }
    int32_t arrowPosition() const { return arrowPosition_; }
    void setArrowPosition(int32_t position) { arrowPosition_ = position, setNeedsDisplay(); }

private:
    std::optional<std::string> text_;
    platform::UIColorPtr textColor_;
    platform::UIColorPtr borderColor_;
    platform::UIColorPtr bubbleBackgroundColor_;
    platform::UIFontPtr font_;
    platform::CGPoint arrowPoint_{0, 0};
    double arrowSize_ = 14;
    double arrowOffset_ = 10;
    double borderRadius_ = 8;
    double strokeWidth_ = 2;
    double paddingWidth_ = 12;
    double paddingHeight_ = 10;
    int32_t arrowPosition_ = Top;
};
