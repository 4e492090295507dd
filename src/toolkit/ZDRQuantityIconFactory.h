#pragma once
#include <memory>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

// Draws the minus and plus symbols of the quantity stepper's buttons: one horizontal bar, or a horizontal and a
// vertical bar, each `thickness` wide, with an optional shadow drawn first, moved by `shadowOffset`. The drawing
// space is flipped (y grows upwards), so a shadow offset of (0, 1) puts the shadow one point above the symbol on
// screen. A null colour draws no symbol, a null shadow colour no shadow. Main thread only.
class ZDRQuantityIconFactory {
public:
    enum Type : int { Minus = 0, Plus = 1 };

    ZDRQuantityIconFactory();

    // Draws into the current graphics context, in the rectangle (0, 0, size); nothing without one.
    void drawType(int type, platform::CGSize size) const;
    // A new image of the size (not opaque, the screen's scale) with the drawing.
    platform::UIImagePtr imageForType(int type, platform::CGSize size) const;

    const platform::UIColorPtr& color() const { return color_; }
    void setColor(platform::UIColorPtr color) { color_ = std::move(color); }
    const platform::UIColorPtr& shadowColor() const { return shadowColor_; }
    void setShadowColor(platform::UIColorPtr color) { shadowColor_ = std::move(color); }
    platform::CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(platform::CGSize offset) { shadowOffset_ = offset; }
    double thickness() const { return thickness_; }
    void setThickness(double thickness) { thickness_ = thickness; }

private:
    platform::UIColorPtr color_;
    platform::UIColorPtr shadowColor_;
    platform::CGSize shadowOffset_{0, 1};
    double thickness_ = 1;
};
