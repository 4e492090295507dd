/*
 * Answers the screen's rectangles from the device profile and the current interface orientation.
 * bounds() stays the same however the interface turns, and the status bar and application frames
 * are given in those fixed coordinates, so the bar moves to another edge; only interfaceBounds()
 * swaps width and height.
 */
#include "platform/ui/UIScreen.h"
#include <utility>

namespace platform {

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
    static std::shared_ptr<UIScreen> screen = std::make_shared<UIScreen>();
    return screen;
}

CGRect UIScreen::bounds() const {
    DeviceProfile p = profile();
    return CGRectMake(0, 0, p.screenWidth, p.screenHeight);
}

CGRect UIScreen::interfaceBounds() const {
    CGRect b = bounds();
    if (UIInterfaceOrientationIsLandscape(orientation_)) std::swap(b.size.width, b.size.height);
    return b;
}

CGRect UIScreen::statusBarFrame() const {
    CGRect b = bounds();
    double h = statusBarHeight();
    switch (orientation_) {
        case UIInterfaceOrientation::PortraitUpsideDown: return CGRectMake(0, b.size.height - h, b.size.width, h);
        // On a 320 by 480 screen with a bar of 20, this is a strip at x 300, 20 wide and 480 high.
        case UIInterfaceOrientation::LandscapeLeft: return CGRectMake(b.size.width - h, 0, h, b.size.height);
        case UIInterfaceOrientation::LandscapeRight: return CGRectMake(0, 0, h, b.size.height);
        default: return CGRectMake(0, 0, b.size.width, h);
    }
}

// Each case must leave out the same edge that statusBarFrame() uses, so that the two tile the
// bounds; a bar height of 0 gives the whole bounds.
CGRect UIScreen::applicationFrame() const {
    CGRect b = bounds();
    double h = statusBarHeight();
    switch (orientation_) {
        case UIInterfaceOrientation::PortraitUpsideDown: return CGRectMake(0, 0, b.size.width, b.size.height - h);
        case UIInterfaceOrientation::LandscapeLeft: return CGRectMake(0, 0, b.size.width - h, b.size.height);
        case UIInterfaceOrientation::LandscapeRight: return CGRectMake(h, 0, b.size.width - h, b.size.height);
        default: return CGRectMake(0, h, b.size.width, b.size.height - h);
    }
}

void UIScreen::reset() {
    orientation_ = UIInterfaceOrientation::Portrait;
    statusBarHidden_ = false;
}

// Starts from the stock phone profile and replaces only the size and scale.
DeviceProfile phoneProfile(bool tall) {
    DeviceProfile p = DeviceProfile::phone();
    p.screenWidth = 320;
    p.screenHeight = tall ? 568 : 480;
    p.scale = 2;
    return p;
}

}  // namespace platform
