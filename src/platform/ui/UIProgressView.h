#pragma once
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

namespace platform {

enum class UIProgressViewStyle : int { Default = 0, Bar = 1 };

// A bar filled to the progress (0..1, clamped) from the left: the track in the track colour (or image), the
// filled part in the progress colour (or image). Its natural height is 2 points.
class UIProgressView : public UIView {
public:
    explicit UIProgressView(UIProgressViewStyle style = UIProgressViewStyle::Default);
    explicit UIProgressView(const CGRect& frame);

    UIProgressViewStyle progressViewStyle() const { return style_; }
    void setProgressViewStyle(UIProgressViewStyle style) { style_ = style; }
    double progress() const { return progress_; }
    void setProgress(double progress);
    // Animated changes are logged like any animation and reach the end value at once.
    void setProgress(double progress, bool animated);
    UIColorPtr progressTintColor() const;
    void setProgressTintColor(UIColorPtr color);
    UIColorPtr trackTintColor() const;
    void setTrackTintColor(UIColorPtr color);
    const UIImagePtr& progressImage() const { return progressImage_; }
    void setProgressImage(UIImagePtr image);
    const UIImagePtr& trackImage() const { return trackImage_; }
    void setTrackImage(UIImagePtr image);

    static constexpr double kDefaultHeight = 2;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

private:
    UIProgressViewStyle style_ = UIProgressViewStyle::Default;
    double progress_ = 0;
    UIColorPtr progressTint_, trackTint_;
    UIImagePtr progressImage_, trackImage_;
};

}  // namespace platform
