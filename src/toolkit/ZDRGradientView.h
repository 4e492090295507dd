#pragma once
#include <memory>
#include <vector>
#include "platform/ui/CALayer.h"
#include "platform/ui/UIView.h"

// A view whose layer is a gradient layer, set up with colours. Until colours are set it shows magenta over
// green, so a forgotten set-up is visible. The catalogue's menu buttons render it into their background images.
// Main thread only.
class ZDRGradientView : public platform::UIView {
public:
    explicit ZDRGradientView(const platform::CGRect& frame = platform::CGRectZero);

    platform::CAGradientLayer& gradientLayer() const;

    const std::vector<platform::UIColorPtr>& colors() const { return colors_; }
    // Nothing when the list is the same as the one set last; otherwise kept and given to the layer in order.
    void setColors(const std::vector<platform::UIColorPtr>& colors);
    const std::vector<double>& locations() const { return gradientLayer().locations(); }
    void setLocations(std::vector<double> locations);
    platform::CGPoint startPoint() const { return gradientLayer().startPoint(); }
    void setStartPoint(platform::CGPoint point);
    platform::CGPoint endPoint() const { return gradientLayer().endPoint(); }
    void setEndPoint(platform::CGPoint point);

private:
    std::vector<platform::UIColorPtr> colors_;
};
