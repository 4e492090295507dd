#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UISegmentedControl.h"

namespace platform {
struct Notification;
}

// The application's one push button: a momentary segmented control of one segment, sized to its text, whose
// tint is always the shop's configured bar tint ("navigationBarTint" of the shop scope, read at each
// setTintColor), so per-button colours are not possible. It tracks touches itself and sends each control event
// once: touch-down when the touch begins, touch-up-inside or touch-up-outside when it ends; segment 0 shows the
// pressed look while the touch is inside. On a phone the height follows the interface orientation (four fifths
// of the portrait height in landscape) when orientationChanged is sent. Main thread only.
class ZDRButton : public platform::UISegmentedControl {
public:
    // The designated initialiser: the frame (its height replaced by calculateHeight) and one segment titled
    // with the text, drawn in the font (none: the bold system font of 17). The image is not used by the control.
    ZDRButton(const platform::CGRect& frame, platform::UIFontPtr font, const std::string& text,
              platform::UIImagePtr image = nullptr);
    // Sized to the text (and image), at the default height (30, 24 in landscape on a phone); the title is drawn in
    // the font, though the width is always measured in the bold system font of 17.
    static std::shared_ptr<ZDRButton> make(platform::UIFontPtr font, const std::string& text,
                                           platform::UIImagePtr image = nullptr);
    // Sized to the text (and image), `height` high (rounded up).
    static std::shared_ptr<ZDRButton> make(platform::UIFontPtr font, const std::string& text, platform::UIImagePtr image,
                                           double height);
    // ceil(text width in the bold system font of 17 + image width + 1 + 42 with both, else 28).
    static double widthForText(const std::string& text, const platform::UIImagePtr& image);
    // The default height a control without a frame gets (a tablet 30; a phone 30 in portrait, 24 in landscape).
    static double defaultHeight();

    // 30 on a tablet; on a phone the portrait height (fixed at first use: the frame's height when above 10,
    // else 30) in portrait and four fifths of it in landscape.
    double calculateHeight();
    double portraitHeight() const { return portraitHeight_; }
    platform::UIInterfaceOrientation currentOrientation() const { return currentOrientation_; }

    void setTitle(const std::string& title);
    std::string title() const { return titleForSegmentAtIndex(0); }
    // The control and its segment.
    void setEnabled(bool enabled) override;
    // The argument is ignored: the tint becomes the configured "navigationBarTint".
    void setTintColor(const platform::UIColorPtr& ignored);
    void setTextColor(const platform::UIColorPtr&) {}
    // The title colour of the normal state that the screen holding the button gives its segmented controls
    // (as an appearance contained in that screen); drawing takes it in place of the shared appearance's. None:
    // the shared appearance's.
    void setNormalTitleColor(platform::UIColorPtr color) { normalTitleColor_ = std::move(color); setNeedsDisplay(); }
    const platform::UIColorPtr& normalTitleColor() const { return normalTitleColor_; }
    // The title font of the normal state, likewise in place of the shared appearance's for this control's
    // drawing. None: the shared appearance's.
    void setNormalTitleFont(platform::UIFontPtr font) { normalTitleFont_ = std::move(font); setNeedsDisplay(); }
    const platform::UIFontPtr& normalTitleFont() const { return normalTitleFont_; }
    void setShadowColor(const platform::UIColorPtr&) {}
    void setShadowOffset(platform::CGSize) {}

    // Keeps the centre; between the portrait and the landscape pair the height is computed again.
    void orientationChanged(const platform::Notification* notification = nullptr);
    // A debugging aid: "UIDeviceOrientationPortrait" ... "UIDeviceOrientationLandscapeLeft", else "NA".
    static std::string printOrientation(unsigned orientation);

    void layoutSubviews() override;
    void drawRect(const platform::CGRect& rect) override;
    void touchesBegan(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesMoved(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void touchesCancelled(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    std::string className() const override { return "ZDRButton"; }

private:
    platform::UIFontPtr titleFont() const;
    platform::UIFontPtr font_;
    platform::UIInterfaceOrientation currentOrientation_ = platform::UIInterfaceOrientation::Portrait;
    double portraitHeight_ = 0;
    bool touching_ = false;
    platform::UIColorPtr normalTitleColor_;
    platform::UIFontPtr normalTitleFont_;
};
