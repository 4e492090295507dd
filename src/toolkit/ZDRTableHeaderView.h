#pragma once
#include <memory>
#include "platform/ui/UIImageView.h"

// A table header that can be enlarged or shrunk with an animation (0.3 s), moving the table's other subviews
// with it, and that shows an arrow ("blackArrow.png", turned by half a turn while collapsed) near its bottom
// right corner; the arrow hides while the header is taller than half the screen. Below that height a
// separator line ("tableViewSeparator") is drawn along its bottom. Main thread only.
class ZDRTableHeaderView : public platform::UIView {
public:
    explicit ZDRTableHeaderView(const platform::CGRect& frame = platform::CGRectZero);

    const std::shared_ptr<platform::UIImageView>& arrowView() const { return arrowView_; }
    void adjustTableHeaderHeight(unsigned newHeight, bool expanded);
    // The end of the resize: the table takes the new height.
    void animationDidStop();
    void drawRect(const platform::CGRect& rect) override;

    static constexpr double kAnimationDuration = 0.3;

private:
    std::shared_ptr<platform::UIImageView> arrowView_;
};
