/*
 * A button that places its image and title itself and paints a plate behind them. The base class
 * lays out first, then the image is centred through insets and frame, and the title is fitted,
 * written to the label and framed. The fitting looks beyond the tab: through the superview it
 * reads the titles of the other placed tabs, so a change to one title can alter the size its
 * neighbours get at their next layout. Outside a ZDRTabBar the tab is fitted on its own.
 */
#include "toolkit/ZDRTab.h"
#include <algorithm>
#include <cmath>
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "toolkit/ZDRTabBar.h"
#include "toolkit/ZDRViewAdditions.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIControlStateNormal;
using platform::UIControlStateSelected;

namespace {
constexpr double kTabTitleFontSize = 10;
constexpr double kTabTitleBottomGap = 3;
constexpr double kTabPlateInset = 2;
constexpr double kTabPlateRadius = 2;
constexpr double kTabPlateAlpha = 38.0 / 255.0;
constexpr double kTabTitleSide = 2;
}  // namespace

ZDRTab::ZDRTab(const std::string& title, platform::UIImagePtr image, platform::UIFontPtr font)
    : ZDRTab(title, image, image, std::move(font)) {}

ZDRTab::ZDRTab(const std::string& title, platform::UIImagePtr normalImage, platform::UIImagePtr selectedImage,
               platform::UIFontPtr font)
    : UIButton(platform::CGRectZero),
      font_(font ? std::move(font) : platform::UIFont::boldSystemFontOfSize(kTabTitleFontSize)) {
    setAdjustsImageWhenHighlighted(false);
    setBackgroundColor(platform::UIColor::clearColor());
    setOpaque(false);
    UIButton::setTitle(title, UIControlStateNormal);
    titleLabel()->setFont(font_);
    setImage(std::move(normalImage), UIControlStateNormal);
    setImage(std::move(selectedImage), UIControlStateSelected);
}

void ZDRTab::setShowSelected(bool show) {
    SC_ASSERT_MAIN_THREAD();
    showSelected_ = show;
    setNeedsDisplay();
}

// The plate is drawn from the bounds, so a new size needs a new drawing as well as a new layout.
void ZDRTab::setFrame(const CGRect& frame) {
    UIButton::setFrame(frame);
    setNeedsDisplay();
}

void ZDRTab::layoutSubviews() {
    UIButton::layoutSubviews();
    if (auto image = currentImage()) {
        CGRect b = bounds();
        // In a tab of 64 x 49 an image of 30 x 30 gets v = floor(24.5 - 15) = 9 and h = 32 - 15 =
        // 17. An image larger than the tab gives negative insets, which let it stick out evenly.
        double v = std::floor(b.size.height / 2 - image->size().height / 2);
        double h = std::floor(b.size.width / 2 - image->size().width / 2);
        platform::UIEdgeInsets insets = imageEdgeInsets();
        // Setting the insets asks for a layout: only a change may do so, or the passes would never end.
        if (insets.top != v || insets.left != h || insets.bottom != v || insets.right != h)
            setImageEdgeInsets(platform::UIEdgeInsetsMake(v, h, v, h));
        imageView()->setFrame(imageRectForContentRect(contentRectForBounds(b)));
    }
    auto fitted = fittedTitle();
    if (titleLabel()->text() != fitted.text) titleLabel()->setText(fitted.text);
    // The label may have no font yet, so that is tested before the sizes are compared.
    if (!titleLabel()->font() || titleLabel()->font()->pointSize() != fitted.font->pointSize())
        titleLabel()->setFont(fitted.font);
    titleLabel()->setFrame(titleRectForContentRect(contentRectForBounds(bounds())));
}

platform::FittedTabTitle ZDRTab::fittedTitle() const {
    SC_ASSERT_MAIN_THREAD();
    const double width = bounds().size.width - 2 * kTabTitleSide;
    // The titles of a bar share one size: the largest at which each of its placed tabs' titles fits.
    auto font = font_;
    if (auto bar = std::dynamic_pointer_cast<ZDRTabBar>(superview())) {
        std::vector<std::string> titles;
        for (size_t i = 0; i < bar->tabs().size(); ++i)
            if (!bar->isTabHidden(i) && bar->tabs()[i]) titles.push_back(bar->tabs()[i]->title());
        // Each tab works the shared size out from its own width, so the titles agree as far as the
        // tabs are equally wide. The call below then fits this tab's title starting from that
        // font.
        font = platform::tabTitlesFont(titles, font_, width);
    }
    return platform::fitTabTitle(title(), font, width);
}

void ZDRTab::stateDidChange() {
    UIButton::stateDidChange();
    setNeedsLayout();
}

// Works from the bounds and ignores the rectangle passed in, which the image insets may already
// have shrunk. The same rounding as in layoutSubviews keeps insets and frame on the same whole
// point.
CGRect ZDRTab::imageRectForContentRect(const CGRect&) const {
    auto image = currentImage();
    if (!image) return platform::CGRectZero;
    CGRect b = bounds();
    platform::CGSize size = image->size();
    return CGRectMake(std::floor(b.size.width / 2 - size.width / 2), std::floor(b.size.height / 2 - size.height / 2),
                      size.width, size.height);
}

CGRect ZDRTab::titleRectForContentRect(const CGRect& contentRect) const {
    if (platform::CGRectIsEmpty(contentRect)) return contentRect;
    auto fitted = fittedTitle();
    // The inner maximum keeps the width from going negative in a tab narrower than 4 points.
    double w = std::min(platform::sizeWithFont(fitted.text, fitted.font).width,
                        std::max(0.0, contentRect.size.width - 2 * kTabTitleSide));
    double h = ZDRAdditions::ZDRLineHeight(*fitted.font);
    return platform::CGRectIntegral(CGRectMake((contentRect.size.width - w) / 2,
                                               contentRect.size.height - h - kTabTitleBottomGap, w, h));
}

// Rounds outwards after the inset: bounds 63.5 wide leave 2 to 61.5, which becomes 2 to 62.
CGRect ZDRTab::plateRect(const CGRect& bounds) {
    return platform::CGRectIntegral(platform::CGRectInset(bounds, kTabPlateInset, 0));
}

void ZDRTab::drawRect(const CGRect&) {
    if (!showSelected_ || !isSelected()) return;
    platform::CGContext* context = platform::UIGraphicsGetCurrentContext();
    if (!context) return;
    CGRect plate = plateRect(bounds());
    // A corner can be no larger than half the shorter side: a plate 3 points high gets radius 1.5
    // instead of 2.
    double radius = std::min({kTabPlateRadius, plate.size.width / 2, plate.size.height / 2});
    context->setFillColor(platform::UIColor::colorWithWhite(1, kTabPlateAlpha));
    context->beginPath();
    platform::addRoundedRectToPath(*context, plate, radius);
    context->fillPath();
}
