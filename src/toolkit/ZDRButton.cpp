/*
 * Sizes, draws and tracks a push button built from a segmented control with a single segment. The
 * make functions measure a width, and the constructor then settles the height through
 * calculateHeight, which orientationChanged calls again when the interface turns. Drawing lends
 * the button's title look to the shared appearance for the length of the base class's drawing,
 * then strokes an outline on top. The touch handlers are tied together by touching_, which
 * touchesBegan sets and the end or cancellation of the touch clears.
 */
#include "toolkit/ZDRButton.h"
#include <algorithm>
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ThreadChecker.h"

using platform::CGRect;
using platform::CGRectMake;
using platform::UIInterfaceOrientation;

namespace {

constexpr double kButtonDefaultHeight = 30;
constexpr double kButtonLandscapeFactor = 0.8;
constexpr double kButtonTitleFontSize = 17;

UIInterfaceOrientation buttonStatusBarOrientation() { return platform::UIScreen::mainScreen()->statusBarOrientation(); }

}  // namespace

ZDRButton::ZDRButton(const CGRect& frame, platform::UIFontPtr font, const std::string& text, platform::UIImagePtr)
    : UISegmentedControl(), font_(std::move(font)) {
    // The frame must be in place before calculateHeight runs, because on a phone the portrait
    // height is taken from it. A frame 44 high gives 44 in portrait and 35.2 in landscape.
    setFrame(frame);
    currentOrientation_ = buttonStatusBarOrientation();
    CGRect sized = this->frame();
    sized.size.height = calculateHeight();
    setFrame(sized);
    insertSegmentWithTitle(text, 0, false);
    setSegmentedControlStyle(platform::UISegmentedControlStyle::Plain);
    setMomentary(true);
}

std::shared_ptr<ZDRButton> ZDRButton::make(platform::UIFontPtr font, const std::string& text, platform::UIImagePtr image) {
    return make(std::move(font), text, std::move(image), defaultHeight());
}

std::shared_ptr<ZDRButton> ZDRButton::make(platform::UIFontPtr font, const std::string& text, platform::UIImagePtr image,
                                           double height) {
    // The height passed on is a proposal, since the constructor runs calculateHeight: on a phone
    // in portrait 32.5 becomes 33, while an iPad ends at 30 whatever is given.
    double width = widthForText(text, image);
    return std::make_shared<ZDRButton>(CGRectMake(0, 0, width, std::ceil(height)), std::move(font), text, image);
}

double ZDRButton::widthForText(const std::string& text, const platform::UIImagePtr& image) {
    double textWidth =
        text.empty() ? 0 : platform::sizeWithFont(text, platform::UIFont::boldSystemFontOfSize(kButtonTitleFontSize)).width;
    double imageWidth = image ? image->size().width : 0;
    // The allowance is larger when text and image stand side by side. Text 50.3 wide with an image
    // of 20 gives 50.3 + 20 + 1 + 42 = 113.3, so 114; the text alone gives 79.3, so 80.
    double extra = imageWidth > 0 && textWidth > 0 ? 42 : 28;
    return std::ceil(textWidth + imageWidth + 1 + extra);
}

double ZDRButton::defaultHeight() {
    if (ZDRDeviceHardware::isIpad()) return kButtonDefaultHeight;
    return platform::UIInterfaceOrientationIsPortrait(buttonStatusBarOrientation()) ? kButtonDefaultHeight
                                                                                : kButtonDefaultHeight * kButtonLandscapeFactor;
}

double ZDRButton::calculateHeight() {
    SC_ASSERT_MAIN_THREAD();
    if (ZDRDeviceHardware::isIpad()) return kButtonDefaultHeight;
    // Zero means not fixed yet. The value is kept from the first call on, so repeated turns go 40,
    // 32, 40 instead of shrinking by a fifth each time. Later changes of the frame do not alter
    // it.
    if (portraitHeight_ == 0) {
        double height = frame().size.height;
        portraitHeight_ = height > 10 ? height : kButtonDefaultHeight;
    }
    return platform::UIInterfaceOrientationIsPortrait(buttonStatusBarOrientation()) ? portraitHeight_
                                                                                : portraitHeight_ * kButtonLandscapeFactor;
}

// The width is not measured again here, so the button keeps the size computed for its first text.
void ZDRButton::setTitle(const std::string& title) { UISegmentedControl::setTitle(title, 0); }

void ZDRButton::setEnabled(bool enabled) {
    UISegmentedControl::setEnabled(enabled);
    // The segment carries its own enabled state, so it is set along with the control's, provided
    // there is a segment at index 0.
    if (numberOfSegments() > 0) UISegmentedControl::setEnabled(enabled, 0);
}

void ZDRButton::setTintColor(const platform::UIColorPtr&) {
    SC_ASSERT_MAIN_THREAD();
    // The qualified name reaches the base setter; without it this method would call itself without
    // end.
    UISegmentedControl::setTintColor(config::ConfigLook().colorOrDefault(config::kScopeShop, "navigationBarTint"));
}

void ZDRButton::orientationChanged(const platform::Notification*) {
    SC_ASSERT_MAIN_THREAD();
    // Changing the height alone moves the centre, so it is saved and put back. At y 100, going
    // from 30 to 24 high would shift it from 115 to 112.
    platform::CGPoint keep = center();
    UIInterfaceOrientation now = buttonStatusBarOrientation();
    bool wasPortrait = platform::UIInterfaceOrientationIsPortrait(currentOrientation_);
    bool isPortrait = platform::UIInterfaceOrientationIsPortrait(now);
    bool wasLandscape = platform::UIInterfaceOrientationIsLandscape(currentOrientation_);
    bool isLandscape = platform::UIInterfaceOrientationIsLandscape(now);
    // Turning within a pair, such as portrait to upside down, changes neither the height nor
    // currentOrientation_, which then still names the same pair.
    if ((wasPortrait && isLandscape) || (wasLandscape && isPortrait)) {
        currentOrientation_ = now;
        CGRect sized = frame();
        sized.size.height = calculateHeight();
        setFrame(sized);
    }
    setCenter(keep);
}

std::string ZDRButton::printOrientation(unsigned orientation) {
    switch (orientation) {
        case 1: return "UIDeviceOrientationPortrait";
        case 2: return "UIDeviceOrientationPortraitUpsideDown";
        case 3: return "UIDeviceOrientationLandscapeRight";
        case 4: return "UIDeviceOrientationLandscapeLeft";
        default: return "NA";
    }
}

void ZDRButton::layoutSubviews() {
    UISegmentedControl::layoutSubviews();
    // The Plain style set by the constructor lasts until the first layout; from then on it is Bar.
    setSegmentedControlStyle(platform::UISegmentedControlStyle::Bar);
}

void ZDRButton::drawRect(const CGRect& rect) {
    // The button's own title look holds for this control's drawing only: the control draws from the shared
    // appearance, which is put back as it was however the drawing ends. Unless a screen gives its own, the title
    // is in the font the button was made with (a bar item's bold 12, as the bar's plain buttons beside it), white
    // on the bar tint, whatever regular font the shared appearance holds for the screens' segmented controls.
    {
        struct SharedTitleLook {
            platform::UISegmentedControlAppearance& shared = UISegmentedControl::appearance();
            // Members are initialised in declaration order, so the reference is bound before the
            // copy is taken through it.
            const platform::UISegmentedControlAppearance saved = shared;
            ~SharedTitleLook() { shared = saved; }
        } look;
        look.shared.normalTextColor = normalTitleColor_ ? normalTitleColor_ : platform::UIColor::whiteColor();
        look.shared.normalFont = normalTitleFont_ ? normalTitleFont_ : titleFont();
        UISegmentedControl::drawRect(rect);
    }
    // A bar segment on a bar of its own tint shows its edge, as the bar's bordered buttons do.
    auto* c = platform::UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect box = platform::CGRectInset(bounds(), 0.5, 0.5);
    // The radius is capped at half the shorter side so that neighbouring corners do not overlap: a
    // button 30 high gets 4, one 6 high gets 5 / 2 = 2.5.
    const double r = std::min(4.0, std::min(box.size.width, box.size.height) / 2);
    platform::CGPath edge;
    edge.arc(platform::CGRectGetMinX(box) + r, platform::CGRectGetMinY(box) + r, r, M_PI, 1.5 * M_PI, false);
    edge.arc(platform::CGRectGetMaxX(box) - r, platform::CGRectGetMinY(box) + r, r, 1.5 * M_PI, 2 * M_PI, false);
    edge.arc(platform::CGRectGetMaxX(box) - r, platform::CGRectGetMaxY(box) - r, r, 0, 0.5 * M_PI, false);
    edge.arc(platform::CGRectGetMinX(box) + r, platform::CGRectGetMaxY(box) - r, r, 0.5 * M_PI, M_PI, false);
    edge.close();
    c->beginPath();
    c->addPath(edge);
    c->setStrokeColor(platform::UIColor::colorWithWhite(0, 0.45));
    c->setLineWidth(1);
    c->strokePath();
}

platform::UIFontPtr ZDRButton::titleFont() const {
    // The font the button was made with (without one, the bold 17 the width is measured with), smaller only where
    // a frame of a screen's own is too low for it.
    auto font = font_ ? font_ : platform::UIFont::boldSystemFontOfSize(kButtonTitleFontSize);
    if (font->lineHeight() <= bounds().size.height - 4) return font;
    const double size = font->pointSize();
    // Scales the size to the height left after 4 points of room, but not below 10, or below the
    // font's own size if that is smaller. For size 17 with line height 20, bounds 18 high give
    // floor(17 * 14 / 20) = 11, and bounds 12 high give 6, raised to 10.
    return font->fontWithSize(std::max(std::min(10.0, size), std::floor(size * (bounds().size.height - 4) / font->lineHeight())));
}

// The segmented control's own tracking is not run: it would send the touch events a second time.
void ZDRButton::touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    // A touch refused here leaves touching_ false, so its later moves and its end are ignored too,
    // even if the button is enabled meanwhile.
    if (!isEnabled() || touches.empty()) return;
    touching_ = true;
    sendActionsForControlEvents(platform::UIControlEventTouchDown, event);
    setSelectedSegmentIndex(0);
}

void ZDRButton::touchesMoved(const platform::UITouchSet& touches, const platform::UIEvent*) {
    if (!touching_ || touches.empty()) return;
    bool inside = pointInside(touches.front()->locationInView(this), nullptr);
    // Sliding off the button drops the pressed look and sliding back restores it; no control event
    // is sent for either.
    setSelectedSegmentIndex(inside ? 0 : kNoSegment);
}

void ZDRButton::touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    if (!touching_ || touches.empty()) return;
    // The state and the pressed look are cleared before the event goes out, so an action handler
    // finds the button already released.
    touching_ = false;
    bool inside = pointInside(touches.front()->locationInView(this), nullptr);
    setSelectedSegmentIndex(kNoSegment);
    sendActionsForControlEvents(inside ? platform::UIControlEventTouchUpInside : platform::UIControlEventTouchUpOutside,
                                event);
}

void ZDRButton::touchesCancelled(const platform::UITouchSet&, const platform::UIEvent*) {
    // A cancelled touch sends no touch-up event, so the button's action does not run.
    touching_ = false;
    setSelectedSegmentIndex(kNoSegment);
}
