#include "toolkit/ScreenViewController.h"
#include "config/BackgroundView.h"
#include "model/SyncNotifications.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

using namespace platform;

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
