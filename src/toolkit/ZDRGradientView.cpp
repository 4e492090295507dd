#include "toolkit/ZDRGradientView.h"

using namespace platform;

ZDRGradientView::ZDRGradientView(const CGRect& frame) : UIView(frame, CAGradientLayer::layer()) {
    setColors({UIColor::magentaColor(), UIColor::greenColor()});
}

CAGradientLayer& ZDRGradientView::gradientLayer() const { return static_cast<CAGradientLayer&>(*layer()); }

void ZDRGradientView::setColors(const std::vector<UIColorPtr>& colors) {
    if (colors == colors_) return;
    colors_ = colors;
    gradientLayer().setColors(colors_);
    setNeedsDisplay();
}

void ZDRGradientView::setLocations(std::vector<double> locations) {
    gradientLayer().setLocations(std::move(locations));
    setNeedsDisplay();
}

void ZDRGradientView::setStartPoint(CGPoint point) {
    gradientLayer().setStartPoint(point);
    setNeedsDisplay();
}

void ZDRGradientView::setEndPoint(CGPoint point) {
    gradientLayer().setEndPoint(point);
    setNeedsDisplay();
}
