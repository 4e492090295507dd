#pragma once
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

// A background colour with one image centred on the window (not on the view), optionally 10 points lower for
// the status bar, so that a full-screen launch image lines up with the one shown at launch whatever the view's
// own position. Main thread only.
class ZDRCenteredBackgroundView : public platform::UIView {
public:
    explicit ZDRCenteredBackgroundView(const platform::CGRect& frame = platform::CGRectZero, bool statusBar = false);

    const platform::UIImagePtr& backgroundImage() const { return image_; }
    // A different image is kept and drawn; the same one again does nothing.
    void setBackgroundImage(platform::UIImagePtr image);
    bool statusBar() const { return statusBar_; }

    void drawRect(const platform::CGRect& rect) override;
    std::string className() const override { return "ZDRCenteredBackgroundView"; }

private:
    platform::UIImagePtr image_;
    bool statusBar_ = false;
};
