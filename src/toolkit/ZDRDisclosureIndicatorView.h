#pragma once
#include <memory>
#include "platform/ui/UIView.h"

// A drawn disclosure chevron ("›") in a colour, inset by its line width. Main thread only.
class ZDRDisclosureIndicatorView : public platform::UIView {
public:
    explicit ZDRDisclosureIndicatorView(const platform::CGRect& frame = platform::CGRectZero);
    // A 15 by 15 view at the origin.
    static std::shared_ptr<ZDRDisclosureIndicatorView> initWithIndicatorColor(platform::UIColorPtr color);

    const platform::UIColorPtr& indicatorColor() const { return color_; }
    // A different colour is stored and redrawn.
    void setIndicatorColor(platform::UIColorPtr color);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }

    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRDisclosureIndicatorView"; }

private:
    platform::UIColorPtr color_;
    double lineWidth_ = 3;
};
