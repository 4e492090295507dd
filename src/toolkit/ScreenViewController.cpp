#include "toolkit/ScreenViewController.h"
#include <optional>
#include "config/BackgroundView.h"
#include "model/SyncNotifications.h"
#include "platform/RunLoop.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

ScreenViewController::InterfaceTurner& installedTurner() {
    static ScreenViewController::InterfaceTurner turner;
    return turner;
}

// The orientation a screen last turned the interface to away from how the device is held (Unknown: none, or the
// interface has since followed the device).
UIInterfaceOrientation& turnedAwayTo() {
    static UIInterfaceOrientation orientation = UIInterfaceOrientation::Unknown;
    return orientation;
}

// The interface orientation of the way the device is held (face up or down, unknown: none).
std::optional<UIInterfaceOrientation> heldOrientation() {
    return interfaceOrientationForDevice(UIDevice::currentDevice().orientation());
}

}  // namespace

void ScreenViewController::setInterfaceTurner(InterfaceTurner turner) {
    SC_ASSERT_MAIN_THREAD();
    installedTurner() = std::move(turner);
    turnedAwayTo() = UIInterfaceOrientation::Unknown;
}

ScreenViewController::ScreenViewController() { SC_ASSERT_MAIN_THREAD(); }

ScreenViewController::~ScreenViewController() {
    SC_ASSERT_MAIN_THREAD();
    dropSubscriptions();
}

void ScreenViewController::viewDidLoad() {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
}

void ScreenViewController::viewWillAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::viewWillAppear(animated);
}

void ScreenViewController::viewDidAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::viewDidAppear(animated);
    // Not inside the appearance: the turn calls the screens' rotation methods, which expect a settled tree.
    if (installedTurner()) MainLoop::post(weak_from_this(), [this] { turnToAllowedOrientation(); });
}

void ScreenViewController::turnToAllowedOrientation() {
    SC_ASSERT_MAIN_THREAD();
    const auto& turner = installedTurner();
    if (!turner || appearanceState() != UIAppearanceState::Appeared || !isViewLoaded()) return;
    // What the interface allows is what the screen deciding for the window allows (a navigation or tab controller
    // asks the screen it shows): a screen inside another that allows more, or in a popover, turns nothing.
    auto window = view()->window();
    auto decider = window ? UIViewController::decidingController(window->rootViewController()) : nullptr;
    if (!decider) return;
    auto allows = [&decider](UIInterfaceOrientation o) { return decider->shouldAutorotateToInterfaceOrientation(o); };
    const UIInterfaceOrientation current = interfaceOrientation();
    const auto held = heldOrientation();
    std::optional<UIInterfaceOrientation> target;
    if (!allows(current)) {
        if (held && allows(*held)) {
            target = held;
        } else {
            for (auto candidate : {UIInterfaceOrientation::Portrait, UIInterfaceOrientation::LandscapeLeft,
                                   UIInterfaceOrientation::LandscapeRight, UIInterfaceOrientation::PortraitUpsideDown})
                if (allows(candidate)) {
                    target = candidate;
                    break;
                }
        }
    } else if (held && *held != current && current == turnedAwayTo() && allows(*held)) {
        target = held;
    }
    if (!target || *target == current) return;
    // The application asks the screens that decide; one that refuses leaves the interface as it is.
    if (turner(*target)) turnedAwayTo() = target == held ? UIInterfaceOrientation::Unknown : *target;
}

void ScreenViewController::viewWillDisappear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::viewWillDisappear(animated);
}

void ScreenViewController::viewDidDisappear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    UIViewController::viewDidDisappear(animated);
}

void ScreenViewController::keep(Subscription subscription) {
    SC_ASSERT_MAIN_THREAD();
    if (subscription) subscriptions_.push_back(std::move(subscription));
}

void ScreenViewController::endSubscriptions() {
    SC_ASSERT_MAIN_THREAD();
    dropSubscriptions();
}

void ScreenViewController::dropSubscriptions() {
    // Taken out first: a registration's end may call back into the screen.
    auto ending = std::move(subscriptions_);
    subscriptions_.clear();
    while (!ending.empty()) ending.pop_back();
}

void ScreenViewController::observe(std::string name, const Object* sender,
                                   std::function<void(const Notification&)> callback) {
    keep(NotificationCenter::defaultCenter().addObserver(
        std::move(name), sender, RunLoop::main(),
        [weak = weak_from_this(), callback = std::move(callback)](const Notification& notification) {
            // Called on the main loop only: the screen is locked there or not at all.
            if (auto self = weak.lock()) callback(notification);
        }));
}

void ScreenViewController::observeCatalogueChanges(std::function<void()> changed) {
    // The answer's change count comes before the sync's end, both through the main loop in that order; a sync
    // that fails in between leaves its count for the next one, which then shows the changes it wrote.
    auto changes = std::make_shared<bool>(false);
    observe(SyncNotification::kDoesSync, nullptr, [changes](const Notification& notification) {
        if (notification.userInfo[SyncNotification::kChangeCountKey].toInt() > 0) *changes = true;
    });
    observe(SyncNotification::kSyncFinished, nullptr, [changes, changed = std::move(changed)](const Notification&) {
        if (!*changes) return;
        *changes = false;
        changed();
    });
}

std::shared_ptr<config::BackgroundView> ScreenViewController::setThemedBackground(const std::string& prefix) {
    SC_ASSERT_MAIN_THREAD();
    auto root = view();
    if (auto old = root->viewWithTag(kThemedBackgroundTag)) old->removeFromSuperview();
    auto background = std::make_shared<config::BackgroundView>(root->bounds(), prefix);
    background->setTag(kThemedBackgroundTag);
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->insertSubviewAtIndex(background, 0);
    return background;
}
