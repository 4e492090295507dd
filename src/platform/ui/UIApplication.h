#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Value.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIScreen.h"

namespace platform {

class UIViewController;

inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
// User info of the keyboard notifications: frames as dictionaries {"x", "y", "width", "height"} in screen
// coordinates (UIKeyboard.h says how they relate to a window's), the duration in seconds and the curve as a number.
inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

// Posted when the interface has turned (rotateInterface), after the status bar took the new orientation.
inline constexpr const char* UIApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";

enum class UIApplicationState : int { Active = 0, Inactive = 1, Background = 2 };

// Device orientations, as the platform numbers them (the first five match the interface orientations by number).
// The device names its landscape sides by where its top points, the interface by where its top edge lies, so
// the names cross: a device held landscape-left shows the interface landscape-right.
enum class UIDeviceOrientation : int { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3,
                                       LandscapeRight = 4, FaceUp = 5, FaceDown = 6 };

// The interface orientation that matches the device held so; none for face up, face down and unknown, where
// the way it is held says nothing about the interface.
inline std::optional<UIInterfaceOrientation> interfaceOrientationForDevice(UIDeviceOrientation orientation) {
    switch (orientation) {
        case UIDeviceOrientation::Portrait: return UIInterfaceOrientation::Portrait;
        case UIDeviceOrientation::PortraitUpsideDown: return UIInterfaceOrientation::PortraitUpsideDown;
        case UIDeviceOrientation::LandscapeLeft: return UIInterfaceOrientation::LandscapeRight;
        case UIDeviceOrientation::LandscapeRight: return UIInterfaceOrientation::LandscapeLeft;
        default: return std::nullopt;
    }
}

class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
};

// The application object: its state and the notifications of its changes (driven by a test or the driver with
// enterBackground / enterForeground), the service that opens URLs outside the program (recorded here, never
// acted on), the idle-timer flag, and the interface orientation: rotateInterface asks the controller on top
// of each window whether it turns, and then tells the controllers that are visible, and only those,
// will-rotate, will-animate and did-rotate. Keyboard notifications follow first-responder changes from the
// time the application object exists. Main thread only.
class UIApplication {
public:
    static UIApplication& shared();

    UIApplicationState applicationState() const { return state_; }
    void setDelegate(const std::shared_ptr<UIApplicationDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_.lock(); }
    // Active to background: will-resign-active, did-enter-background (delegate, then notification each).
    void enterBackground();
    // Background to active: will-enter-foreground, did-become-active.
    void enterForeground();

    // Opening URLs outside the program: "tel:", "mailto:", "sms:", web ("http:", "https:") and map addresses
    // are accepted and recorded; anything else is refused. Nothing leaves the program.
    enum class URLKind { Phone, Mail, Message, Web, Map, Other };
    static URLKind kindOfURL(const std::string& url);
    bool canOpenURL(const std::string& url) const { return kindOfURL(url) != URLKind::Other; }
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return opened_; }
    void clearOpenedURLs() { opened_.clear(); }

    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
    void setNetworkActivityIndicatorVisible(bool visible) { networkIndicator_ = visible; }

    UIInterfaceOrientation statusBarOrientation() const { return UIScreen::mainScreen()->statusBarOrientation(); }
    // Sets the status bar orientation alone (no controller is asked or told).
    void setStatusBarOrientation(UIInterfaceOrientation orientation) {
        UIScreen::mainScreen()->setStatusBarOrientation(orientation);
    }
    // Turns the interface when the controllers on top allow it; true when it turned. The windows that fill the
    // screen take the interface's shape (landscape: the screen's height wide), then the controllers that fill
    // them; turning back restores portrait. reset() does the same for portrait.
    bool rotateInterface(UIInterfaceOrientation orientation, double duration = 0.3);

    // The keyboard's frame in screen coordinates while shown, else the zero rectangle (UIKeyboard).
    CGRect keyboardFrame() const;
    bool isKeyboardShown() const;

    // Back to the start (tests): active, no URLs, idle timer on, portrait, no keyboard.
    void reset();

private:
    UIApplication();
    UIApplicationState state_ = UIApplicationState::Active;
    std::weak_ptr<UIApplicationDelegate> delegate_;
    std::vector<std::string> opened_;
    bool idleTimerDisabled_ = false;
    bool networkIndicator_ = false;
};

// The device: its orientation, set by a test or the driver. A change posts the orientation notification and,
// for a portrait or landscape orientation, turns the interface when the controllers allow it.
class UIDevice {
public:
    static UIDevice& currentDevice();
    UIDeviceOrientation orientation() const { return orientation_; }
    void setOrientation(UIDeviceOrientation orientation);
    UIUserInterfaceIdiom userInterfaceIdiom() const { return UIScreen::mainScreen()->idiom(); }
    std::string model() const;
    std::string systemVersion() const;

private:
    UIDeviceOrientation orientation_ = UIDeviceOrientation::Portrait;
};

}  // namespace platform
