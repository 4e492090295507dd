#pragma once
#include <memory>
#include "platform/DeviceProfile.h"
#include "platform/ui/Geometry.h"

namespace platform {

// Interface (status-bar) orientations, numbered as the platform numbers them.
enum class UIInterfaceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};
inline bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight;
}
inline bool UIInterfaceOrientationIsPortrait(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::Portrait || o == UIInterfaceOrientation::PortraitUpsideDown;
}

enum class UIUserInterfaceIdiom : int { Phone = 0, Pad = 1 };

// The screen, read from the device profile in force (DeviceProfile::current(), which tests set): a phone of
// 320 × 480 or 320 × 568 points at scale 2, or a tablet of 768 × 1024. Its bounds are in portrait whatever the
// orientation, as on a phone: the screens' layout formulas read them so and turn them for landscape themselves.
// The interface's own shape, turned while the status bar is in landscape, is interfaceBounds(): what the
// platform's windows, root views and keyboard are laid out in. The status bar's orientation and height are kept
// here too.
// Main thread only.
class UIScreen {
public:
    static std::shared_ptr<UIScreen> mainScreen();

    DeviceProfile profile() const { return DeviceProfile::current(); }
    CGRect bounds() const;
    // The screen as the interface stands: bounds() in portrait, with width and height swapped in landscape.
    CGRect interfaceBounds() const;
    double scale() const { return profile().scale; }
    UIUserInterfaceIdiom idiom() const {
        return profile().isTablet() ? UIUserInterfaceIdiom::Pad : UIUserInterfaceIdiom::Phone;
    }
    // A phone whose screen is 568 points high.
    bool isTallPhone() const { return !profile().isTablet() && profile().screenHeight >= 568; }

    // The status bar: its orientation (portrait at start), whether it is hidden, and its height (20 points
    // while shown, else 0).
    UIInterfaceOrientation statusBarOrientation() const { return orientation_; }
    void setStatusBarOrientation(UIInterfaceOrientation orientation) { orientation_ = orientation; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    double statusBarHeight() const { return statusBarHidden_ ? 0 : kStatusBarHeight; }
    // The status bar's frame in screen coordinates (portrait bounds): along the top in portrait, along the side
    // in landscape.
    CGRect statusBarFrame() const;
    // The screen bounds less the status bar.
    CGRect applicationFrame() const;

    // Back to portrait with the status bar shown (tests).
    void reset();

    static constexpr double kStatusBarHeight = 20;

private:
    UIInterfaceOrientation orientation_ = UIInterfaceOrientation::Portrait;
    bool statusBarHidden_ = false;
};

// A phone profile: 320 × 568 when tall, else 320 × 480; scale 2.
DeviceProfile phoneProfile(bool tall);

}  // namespace platform
