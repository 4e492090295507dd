#pragma once
#include <memory>
#include "platform/ui/UIControl.h"

// The coloured disclosure arrow that table cells show in place of the platform's accessory when the shop
// configures an arrow colour. For the detail-disclosure type (2) the arrow sits in a filled, outlined circle.
// A touch that begins on it fires its touch-up-inside actions at once. Colours read when unset: the fill
// black, the outline blue, the arrow the outline colour as set, else black. Main thread only.
class ZDRAccessoryView : public platform::UIControl {
public:
    explicit ZDRAccessoryView(const platform::CGRect& frame = platform::CGRectZero);
    // A 25 × 25 accessory at the origin with the colours (any may be null).
    static std::shared_ptr<ZDRAccessoryView> accessoryWithColor(platform::UIColorPtr color,
                                                                platform::UIColorPtr strokeColor = nullptr,
                                                                platform::UIColorPtr arrowColor = nullptr);

    // The table cell accessory type: 0 none, 1 disclosure indicator, 2 detail disclosure, 3 checkmark.
    int accessoryType() const { return accessoryType_; }
    void setAccessoryType(int type) { accessoryType_ = type; }
    platform::UIColorPtr accessoryColor() const;
    void setAccessoryColor(platform::UIColorPtr color) { accessoryColor_ = std::move(color); }
    platform::UIColorPtr strokeColor() const;
    void setStrokeColor(platform::UIColorPtr color) { strokeColor_ = std::move(color); }
    // The stroke colour as set when unset (none when that is unset too; the arrow is then drawn black).
    platform::UIColorPtr arrowColor() const { return arrowColor_ ? arrowColor_ : strokeColor_; }
    void setArrowColor(platform::UIColorPtr color) { arrowColor_ = std::move(color); }

    // Redraws (the drawing does not depend on it).
    void setHighlighted(bool highlighted) override;
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRAccessoryView"; }

private:
    int accessoryType_ = 0;
    platform::UIColorPtr accessoryColor_, strokeColor_, arrowColor_;
};
