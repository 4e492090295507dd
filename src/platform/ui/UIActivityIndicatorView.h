#pragma once
#include "platform/ui/UIView.h"

namespace platform {

enum class UIActivityIndicatorViewStyle : int { WhiteLarge = 0, White = 1, Gray = 2 };

// The spinner: 37 points square in the large style, 20 otherwise. Drawn as twelve spokes of fading alpha
// (a still picture: nothing turns). Hidden while stopped unless hidesWhenStopped is turned off; stopped at first.
class UIActivityIndicatorView : public UIView {
public:
    explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::White);

    UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
    void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style);
    // The spokes' colour: white for the white styles, grey for the grey style unless set.
    UIColorPtr color() const;
    void setColor(UIColorPtr color);
    bool hidesWhenStopped() const { return hidesWhenStopped_; }
    void setHidesWhenStopped(bool hides);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

private:
    UIActivityIndicatorViewStyle style_;
    UIColorPtr color_;
    bool hidesWhenStopped_ = true;
    bool animating_ = false;
};

}  // namespace platform
