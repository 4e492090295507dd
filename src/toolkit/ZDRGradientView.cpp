/*
 * Forwards gradient settings to the view's own backing layer and asks for a redisplay after each
 * change. Only the colours are also kept in the view, to compare with the next list; locations and
 * end points live in the layer alone.
 */
#include "toolkit/ZDRGradientView.h"
#include "platform/ThreadChecker.h"

using namespace platform;

ZDRGradientView::ZDRGradientView(const CGRect& frame) : UIView(frame, CAGradientLayer::layer()) {
    setColors({UIColor::magentaColor(), UIColor::greenColor()});
}

// The cast holds because the constructor gives UIView a CAGradientLayer as its layer.
CAGradientLayer& ZDRGradientView::gradientLayer() const { return static_cast<CAGradientLayer&>(*layer()); }

void ZDRGradientView::setColors(const std::vector<UIColorPtr>& colors) {
    SC_ASSERT_MAIN_THREAD();
    if (colors == colors_) return;
    colors_ = colors;
    gradientLayer().setColors(colors_);
    setNeedsDisplay();
}

void ZDRGradientView::setLocations(std::vector<double> locations) {
    SC_ASSERT_MAIN_THREAD();
    gradientLayer().setLocations(std::move(locations));
    setNeedsDisplay();
}

void ZDRGradientView::setStartPoint(CGPoint point) {
    SC_ASSERT_MAIN_THREAD();
    gradientLayer().setStartPoint(point);
    setNeedsDisplay();
}

void ZDRGradientView::setEndPoint(CGPoint point) {
    SC_ASSERT_MAIN_THREAD();
    gradientLayer().setEndPoint(point);
    setNeedsDisplay();
}
