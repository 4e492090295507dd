#pragma once
#include <optional>
#include <string>
#include <vector>
#include "config/ZDRConfiguredViewFactory.h"
#include "platform/ui/UILabel.h"

namespace config {

class ZDRElementConfigurationLabel;

// A label filled from the element's format and the value at its key path ("articleCount" key paths become the
// localised product count of the value, none without a number; "deliveryState" key paths take the shop's
// delivery colour), aligned vertically in its frame: drawn by its container, it stands centred, at the bottom, or
// (top, fill) from the frame's top.
class ZDRConfiguredLabel : public platform::UILabel, public ZDRConfiguredSubViewProtocol {
public:
    explicit ZDRConfiguredLabel(std::shared_ptr<ZDRElementConfiguration> configuration);

    platform::UIView& view() override { return *this; }
    void setConfigurationElement(std::shared_ptr<ZDRConfigurationElement> element) override;
    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;
    void update() override;
    void drawRect(const platform::CGRect& rect) override;
    void setFrame(const platform::CGRect& frame) override;

    virtual void updateText();
    void recalculateDrawRect();
    platform::CGRect drawRectangle() const { return drawRect_; }
    // 0 centre, 1 top, 2 bottom, 3 fill, as the configuration numbers them.
    static constexpr int32_t kVerticalAlignmentCentre = 0;
    static constexpr int32_t kVerticalAlignmentBottom = 2;
    int32_t verticalAlignment() const { return verticalAlignment_; }
    void setVerticalAlignment(int32_t a) { verticalAlignment_ = a; }
    // The text last read (none before the first reading).
    const std::optional<std::string>& currentText() const { return text_; }
    const platform::UIColorPtr& currentTextColor() const { return currentColor_; }

protected:
    const ZDRElementConfigurationLabel* labelConfiguration() const;
    platform::NSLineBreakMode mode() const;
    platform::NSTextAlignment textAlignment() const;

    std::optional<std::string> text_;
    platform::UIColorPtr currentColor_;
    bool needsDrawRectCalculation_ = true;
    platform::CGRect drawRect_{};
    int32_t verticalAlignment_ = 0;
};

// The price lines of the data object for the element's key path, one under the other; "price.rebatePrice" lines
// are struck through.
class ZDRConfiguredPrice : public ZDRConfiguredLabel {
public:
    using ZDRConfiguredLabel::ZDRConfiguredLabel;
    void drawRect(const platform::CGRect& rect) override;
    void updateText() override;
    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    void drawLines(platform::CGContext& context, const platform::CGRect& frame);
    std::vector<std::string> lines_;
};

// A banner turned by the element's degree around a point 30 points into the view, as wide as the turned
// banner must be to cross the view.
class ZDRConfiguredRebateBanner : public ZDRConfiguredLabel {
public:
    using ZDRConfiguredLabel::ZDRConfiguredLabel;
    void drawRect(const platform::CGRect& rect) override;
    void updateText() override;
    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;
    // The banner's size for a text size, line height, view height and angle in degrees. A sine that is zero
    // up to rounding (0°, 180°, 360°) counts as zero: the banner then lies along the view.
    static platform::CGSize bannerSize(platform::CGSize textSize, double lineHeight, double viewHeight,
                                       double degree);

private:
    void drawBanner(platform::CGContext& context, const platform::CGRect& frame);
};

// A count in a rounded badge with an inset colour, an optional frame and shine, its corners rounded and what it
// draws scaled as configured.
class ZDRConfiguredBadge : public ZDRConfiguredLabel {
public:
    using ZDRConfiguredLabel::ZDRConfiguredLabel;
    void drawRect(const platform::CGRect& rect) override;
    void updateText() override;
    void draw(const platform::CGRect& dirty, platform::CGContext& context, bool highlighted,
              const platform::UIColorPtr& bgColor) override;

    static double cornerRadius(double height, float roundness);
    static double drawingScale(float scaleFactor);

private:
    platform::UIFontPtr badgeFont() const;
    void drawBadge(platform::CGContext& context, const platform::CGRect& frame);
};

}  // namespace config
