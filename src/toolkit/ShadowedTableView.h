#pragma once
#include <memory>
#include "platform/ui/CALayer.h"
#include "platform/ui/UITableView.h"

// A table that paints soft gradient shadows: along the top edge of the visible area (below everything else of
// the table), above the first row and below the last row while those rows are on screen. Main thread only.
class ShadowedTableView : public platform::UITableView {
public:
    explicit ShadowedTableView(const platform::CGRect& frame = platform::CGRectZero,
                               platform::UITableViewStyle style = platform::UITableViewStyle::Plain)
        : platform::UITableView(frame, style) {}

    // A new shadow layer: the table's width, 10 high and darkening downwards when inverse (black at alpha 0.25),
    // else 20 high and fading downwards (black at alpha 0.5); the light end is the table's background colour
    // made transparent.
    std::shared_ptr<platform::CAGradientLayer> shadowAsInverse(bool inverse) const;

    void layoutSubviews() override;

    const std::shared_ptr<platform::CAGradientLayer>& originShadow() const { return originShadow_; }
    const std::shared_ptr<platform::CAGradientLayer>& topShadow() const { return topShadow_; }
    const std::shared_ptr<platform::CAGradientLayer>& bottomShadow() const { return bottomShadow_; }

private:
    // Makes the shadow the lowest sublayer of the layer (again, when it is not).
    static void placeLowest(const std::shared_ptr<platform::CAGradientLayer>& shadow, platform::CALayer& layer);
    static void drop(std::shared_ptr<platform::CAGradientLayer>& shadow);

    std::shared_ptr<platform::CAGradientLayer> originShadow_;
    std::shared_ptr<platform::CAGradientLayer> topShadow_;
    std::shared_ptr<platform::CAGradientLayer> bottomShadow_;
};
