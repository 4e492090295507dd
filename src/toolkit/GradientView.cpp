/*
 * Builds a view on a gradient layer handed to the base constructor, then sets its colours; the
 * accessor's unchecked cast relies on the view keeping that layer for its whole life.
 */
#include "toolkit/GradientView.h"
#include "platform/ui/CALayer.h"
#include "platform/ThreadChecker.h"

GradientView::GradientView(const platform::CGRect& frame) : UIView(frame, platform::CAGradientLayer::layer()) {
    setupGradientLayer();
}

platform::CAGradientLayer& GradientView::gradientLayer() const {
    SC_ASSERT_MAIN_THREAD();
    return static_cast<platform::CAGradientLayer&>(*layer());
}

void GradientView::setupGradientLayer() {
    SC_ASSERT_MAIN_THREAD();
    gradientLayer().setColors({platform::UIColor::colorWithRed(1, 1, 1), platform::UIColor::colorWithRed(0.85, 0.85, 0.85)});
    setBackgroundColor(platform::UIColor::clearColor());
}
