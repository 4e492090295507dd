#pragma once
#include <memory>
#include "platform/ui/UIProgressView.h"

// A progress bar that draws only its filled part, in a colour of its own; the rest stays transparent, so the
// bar lies on whatever is behind it (the sync screen's toolbar or background). Main thread only.
class ZDRProgressView : public platform::UIProgressView {
public:
    ZDRProgressView(platform::UIProgressViewStyle style, platform::UIColorPtr barColor);

    // With a colour: a bar of the style that keeps it. Without one: a plain platform progress view of the
    // style; callers treat the result as a platform progress view either way.
    static std::shared_ptr<platform::UIProgressView> initWithProgressViewStyle(platform::UIProgressViewStyle style,
                                                                               platform::UIColorPtr barColor);

    const platform::UIColorPtr& barColor() const { return barColor_; }
    void setBarColor(platform::UIColorPtr color);

    // Fills (x, y, width × progress, height) of the rectangle with the bar colour, inside the clip in force.
    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRProgressView"; }

private:
    platform::UIColorPtr barColor_;
};
