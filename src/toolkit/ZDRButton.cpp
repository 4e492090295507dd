#include "toolkit/ZDRButton.h"
#include <cmath>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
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

ZDRButton::ZDRButton(const CGRect& frame, platform::UIFontPtr, const std::string& text, platform::UIImagePtr)
    : UISegmentedControl() {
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

std::shared_ptr<ZDRButton> ZDRButton::make(platform::UIFontPtr, const std::string& text, platform::UIImagePtr image,
                                           double height) {
    double width = widthForText(text, image);
    return std::make_shared<ZDRButton>(CGRectMake(0, 0, width, std::ceil(height)),
                                       platform::UIFont::boldSystemFontOfSize(kButtonTitleFontSize), text, image);
}

double ZDRButton::widthForText(const std::string& text, const platform::UIImagePtr& image) {
    double textWidth =
        text.empty() ? 0 : platform::sizeWithFont(text, platform::UIFont::boldSystemFontOfSize(kButtonTitleFontSize)).width;
    double imageWidth = image ? image->size().width : 0;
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
    if (portraitHeight_ == 0) {
        double height = frame().size.height;
        portraitHeight_ = height > 10 ? height : kButtonDefaultHeight;
    }
    return platform::UIInterfaceOrientationIsPortrait(buttonStatusBarOrientation()) ? portraitHeight_
                                                                                : portraitHeight_ * kButtonLandscapeFactor;
}

void ZDRButton::setTitle(const std::string& title) { UISegmentedControl::setTitle(title, 0); }

void ZDRButton::setEnabled(bool enabled) {
    UISegmentedControl::setEnabled(enabled);
    if (numberOfSegments() > 0) UISegmentedControl::setEnabled(enabled, 0);
}

void ZDRButton::setTintColor(const platform::UIColorPtr&) {
    SC_ASSERT_MAIN_THREAD();
    UISegmentedControl::setTintColor(config::ConfigLook().colorOrDefault(config::kScopeShop, "navigationBarTint"));
}

void ZDRButton::orientationChanged(const platform::Notification*) {
    SC_ASSERT_MAIN_THREAD();
    platform::CGPoint keep = center();
    UIInterfaceOrientation now = buttonStatusBarOrientation();
    bool wasPortrait = platform::UIInterfaceOrientationIsPortrait(currentOrientation_);
    bool isPortrait = platform::UIInterfaceOrientationIsPortrait(now);
    bool wasLandscape = platform::UIInterfaceOrientationIsLandscape(currentOrientation_);
    bool isLandscape = platform::UIInterfaceOrientationIsLandscape(now);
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
    setSegmentedControlStyle(platform::UISegmentedControlStyle::Bar);
}

void ZDRButton::drawRect(const CGRect& rect) {
    if (!normalTitleColor_ && !normalTitleFont_) {
        UISegmentedControl::drawRect(rect);
        return;
    }
    // The button's own title look holds for this control's drawing only: the control draws from the shared
    // appearance, which is put back as it was however the drawing ends.
    struct SharedTitleLook {
        platform::UISegmentedControlAppearance& shared = UISegmentedControl::appearance();
        const platform::UISegmentedControlAppearance saved = shared;
        ~SharedTitleLook() { shared = saved; }
    } look;
    if (normalTitleColor_) look.shared.normalTextColor = normalTitleColor_;
    if (normalTitleFont_) look.shared.normalFont = normalTitleFont_;
    UISegmentedControl::drawRect(rect);
}

// The segmented control's own tracking is not run: it would send the touch events a second time.
void ZDRButton::touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    if (!isEnabled() || touches.empty()) return;
    touching_ = true;
    sendActionsForControlEvents(platform::UIControlEventTouchDown, event);
    setSelectedSegmentIndex(0);
}

void ZDRButton::touchesMoved(const platform::UITouchSet& touches, const platform::UIEvent*) {
    if (!touching_ || touches.empty()) return;
    bool inside = pointInside(touches.front()->locationInView(this), nullptr);
    setSelectedSegmentIndex(inside ? 0 : kNoSegment);
}

void ZDRButton::touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) {
    if (!touching_ || touches.empty()) return;
    touching_ = false;
    bool inside = pointInside(touches.front()->locationInView(this), nullptr);
    setSelectedSegmentIndex(kNoSegment);
    sendActionsForControlEvents(inside ? platform::UIControlEventTouchUpInside : platform::UIControlEventTouchUpOutside,
                                event);
}

void ZDRButton::touchesCancelled(const platform::UITouchSet&, const platform::UIEvent*) {
    touching_ = false;
    setSelectedSegmentIndex(kNoSegment);
}
