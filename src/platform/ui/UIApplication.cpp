#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyboard.h"
#include <algorithm>
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

std::string lowercasedUrlPart(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The controllers that show now, parents before children: through the shown children of containers and
// through what is presented.
// A controller covered by one presented full screen has disappeared, but what it presents is on screen: the chain
// of presented controllers is followed past the covered ones.
void collectVisible(const std::shared_ptr<UIViewController>& c, std::vector<std::shared_ptr<UIViewController>>& out) {
    if (!c) return;
    if (c->appearanceState() == UIAppearanceState::Appeared) {
        out.push_back(c);
        for (auto& child : c->childViewControllersForAppearance()) collectVisible(child, out);
    }
    if (auto presented = c->presentedViewController()) collectVisible(presented, out);
}

// The windows that fill the screen take the interface's shape: portrait bounds, turned for landscape. What a
// window shows is laid out, touched and pictured in its own points, so a window left portrait under a landscape
// interface would cut off all that reaches past its side. A window of another size (the keyboard's, one a test
// made) keeps its own place.
bool sameSize(const CGSize& a, const CGSize& b) { return a.width == b.width && a.height == b.height; }

void shapeScreenWindows() {
    auto screen = UIScreen::mainScreen();
    CGRect portrait = screen->bounds();
    CGSize turned = CGSizeMake(portrait.size.height, portrait.size.width);
    CGSize shape = screen->interfaceBounds().size;
    for (auto& window : UIWindow::allWindows()) {
        CGRect f = window->frame();
        bool fills = f.origin.x == 0 && f.origin.y == 0 &&
                     (sameSize(f.size, portrait.size) || sameSize(f.size, turned));
        if (fills && !sameSize(f.size, shape)) window->setFrame(CGRectMake(0, 0, shape.width, shape.height));
    }
}

}  // namespace

UIApplication::UIApplication() {
    UIResponder::setFirstResponderHook(
        [](const std::shared_ptr<UIResponder>& now) { UIKeyboard::shared().firstResponderChanged(now); });
}

UIApplication& UIApplication::shared() {
    static UIApplication app;
    return app;
}

void UIApplication::enterBackground() {
    SC_ASSERT_MAIN_THREAD();
    if (state_ == UIApplicationState::Background) return;
    auto& center = NotificationCenter::defaultCenter();
    state_ = UIApplicationState::Inactive;
    if (auto d = delegate()) d->applicationWillResignActive();
    center.post(UIApplicationWillResignActiveNotification);
    state_ = UIApplicationState::Background;
    if (auto d = delegate()) d->applicationDidEnterBackground();
    center.post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground() {
    SC_ASSERT_MAIN_THREAD();
    if (state_ == UIApplicationState::Active) return;
    auto& center = NotificationCenter::defaultCenter();
    state_ = UIApplicationState::Inactive;
    if (auto d = delegate()) d->applicationWillEnterForeground();
    center.post(UIApplicationWillEnterForegroundNotification);
    state_ = UIApplicationState::Active;
    if (auto d = delegate()) d->applicationDidBecomeActive();
    center.post(UIApplicationDidBecomeActiveNotification);
}

UIApplication::URLKind UIApplication::kindOfURL(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos) return URLKind::Other;
    std::string scheme = lowercasedUrlPart(url.substr(0, colon));
    if (scheme == "tel" || scheme == "telprompt") return URLKind::Phone;
    if (scheme == "mailto") return URLKind::Mail;
    if (scheme == "sms") return URLKind::Message;
    if (scheme == "maps" || scheme == "geo") return URLKind::Map;
    if (scheme == "http" || scheme == "https") {
        std::string rest = lowercasedUrlPart(url.substr(colon + 1));
        if (rest.rfind("//maps.", 0) == 0) return URLKind::Map;
        return URLKind::Web;
    }
    return URLKind::Other;
}

bool UIApplication::openURL(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    if (!canOpenURL(url)) {
        SC_LOG_WNG("cannot open the URL " + url);
        return false;
    }
    opened_.push_back(url);
    return true;
}

bool UIApplication::rotateInterface(UIInterfaceOrientation orientation, double duration) {
    SC_ASSERT_MAIN_THREAD();
    auto from = statusBarOrientation();
    if (orientation == from || orientation == UIInterfaceOrientation::Unknown) return false;
    std::vector<std::shared_ptr<UIViewController>> visible;
    for (auto& window : UIWindow::allWindows()) {
        auto root = window->rootViewController();
        if (!root || window->isHidden()) continue;
        auto decider = UIViewController::decidingController(root);
        if (!decider->shouldAutorotateToInterfaceOrientation(orientation)) return false;
        collectVisible(root, visible);
    }
    for (auto& c : visible) c->willRotateToInterfaceOrientation(orientation, duration);
    const CGRect keyboardBefore = UIKeyboard::shared().frame();
    UIScreen::mainScreen()->setStatusBarOrientation(orientation);
    shapeScreenWindows();
    // The controllers that fill a window take the new shape.
    for (auto& window : UIWindow::allWindows()) {
        auto root = window->rootViewController();
        if (!root || !root->isViewLoaded()) continue;
        root->view()->setFrame(rootViewFrame(root->wantsFullScreenLayout()));
        for (auto c = root->presentedViewController(); c; c = c->presentedViewController())
            if (!c->formSheetContainerView() && c->isViewLoaded()) c->view()->setFrame(rootViewFrame(c->wantsFullScreenLayout()));
    }
    UIKeyboard::shared().interfaceTurned(keyboardBefore);
    NotificationCenter::defaultCenter().post(UIApplicationDidChangeStatusBarOrientationNotification);
    for (auto& c : visible) c->willAnimateRotationToInterfaceOrientation(orientation, duration);
    // A popover left where its anchor was before the turn would point at nothing, partly past the window's edge.
    UIPopoverController::interfaceTurned();
    for (auto& c : visible) c->didRotateFromInterfaceOrientation(from);
    return true;
}

CGRect UIApplication::keyboardFrame() const { return UIKeyboard::shared().frame(); }

bool UIApplication::isKeyboardShown() const { return UIKeyboard::shared().isShown(); }

void UIApplication::reset() {
    SC_ASSERT_MAIN_THREAD();
    state_ = UIApplicationState::Active;
    opened_.clear();
    idleTimerDisabled_ = false;
    networkIndicator_ = false;
    UIKeyboard::shared().reset();
    UIScreen::mainScreen()->setStatusBarOrientation(UIInterfaceOrientation::Portrait);
    shapeScreenWindows();
    UIDevice::currentDevice().setOrientation(UIDeviceOrientation::Portrait);
}

// ---- UIDevice

UIDevice& UIDevice::currentDevice() {
    static UIDevice device;
    return device;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    NotificationCenter::defaultCenter().post(UIDeviceOrientationDidChangeNotification);
    if (auto interface = interfaceOrientationForDevice(orientation)) UIApplication::shared().rotateInterface(*interface);
}

std::string UIDevice::model() const { return UIScreen::mainScreen()->profile().isTablet() ? "iPad" : "iPhone"; }

std::string UIDevice::systemVersion() const { return UIScreen::mainScreen()->profile().systemVersion; }

}  // namespace platform
