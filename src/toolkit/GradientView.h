#pragma once
#include "platform/ui/UIView.h"

namespace platform {
class CAGradientLayer;
}

// A view whose layer is a gradient from opaque white at the top to grey 0.85 at the bottom, over a clear
// background. No screen uses it. Main thread only.
class GradientView : public platform::UIView {
public:
    explicit GradientView(const platform::CGRect& frame = platform::CGRectZero);
    platform::CAGradientLayer& gradientLayer() const;
    // The same colours and clear background again.
    void setupGradientLayer();
    std::string className() const override { return "GradientView"; }
};
