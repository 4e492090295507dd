#pragma once
#include <memory>
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"

// A drawn control showing one icon centred in its bounds less the padding, at the icon's own size, inside a
// rounded, clipped area (corner radius 10 from creation, the layer's). While pressed the area is filled with
// the highlight colour (orange-red "F50" by default) and the icon is multiplied onto it; otherwise the
// background colour (clear unless set) is filled and the icon drawn over it, with a soft shadow when a shadow
// colour is set. Tracking and target-action are the platform control's. Main thread only.
class ZDRIconButton : public platform::UIControl {
public:
    explicit ZDRIconButton(const platform::CGRect& frame = platform::CGRectZero);

    const platform::UIImagePtr& image() const { return image_; }
    // Another image, highlight colour or shadow colour is kept and redrawn; the same object again does nothing.
    void setImage(platform::UIImagePtr image);
    const platform::UIColorPtr& highlightedColor() const { return highlightedColor_; }
    void setHighlightedColor(platform::UIColorPtr color);
    const platform::UIColorPtr& shadowColor() const { return shadowColor_; }
    // None: no shadow.
    void setShadowColor(platform::UIColorPtr color);
    // Padding and shadow offset are stored and always redrawn.
    platform::UIEdgeInsets padding() const { return padding_; }
    void setPadding(const platform::UIEdgeInsets& padding);
    platform::CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(platform::CGSize offset);
    double shadowRadius() const { return shadowRadius_; }
    // Stores the blur without redrawing (the screens set it before the first drawing).
    void setShadowRadius(double radius) { shadowRadius_ = radius; }
    // Stores the blur and redraws.
    void setShadowRadiusAndRedraw(double radius);
    double cornerRadius() const { return layer()->cornerRadius(); }
    void setCornerRadius(double radius) { layer()->setCornerRadius(radius); }

    void setHighlighted(bool highlighted) override;
    // The rectangle the icon is drawn in: its own size centred in the bounds less the padding (not rounded);
    // the empty rectangle at the origin without an icon.
    platform::CGRect iconRect() const;

    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRIconButton"; }

private:
    platform::UIEdgeInsets padding_;
    platform::UIImagePtr image_;
    platform::UIColorPtr highlightedColor_;
    platform::CGSize shadowOffset_;
    double shadowRadius_ = 0;
    platform::UIColorPtr shadowColor_;
};

// A filled triangle with rounded corners that reach exactly to the bounds, pointing left (direction 0) or right
// (direction 1); any other direction draws nothing. Main thread only.
class ZDRScrollIndicatorView : public platform::UIView {
public:
    enum Direction : int { kLeft = 0, kRight = 1 };
    explicit ZDRScrollIndicatorView(const platform::CGRect& frame = platform::CGRectZero);

    int direction() const { return direction_; }
    // Another direction or colour is kept and redrawn; the same again does nothing.
    void setDirection(int direction);
    const platform::UIColorPtr& indicatorColor() const { return indicatorColor_; }
    void setIndicatorColor(platform::UIColorPtr color);
    double cornerRadius() const { return cornerRadius_; }

    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRScrollIndicatorView"; }

private:
    int direction_ = 0;
    platform::UIColorPtr indicatorColor_;
    double cornerRadius_ = 1;
};
