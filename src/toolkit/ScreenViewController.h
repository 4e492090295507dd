#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "platform/ui/UIViewController.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/services/ScreenServices.h"

namespace config {
class BackgroundView;
}

// The base of the application's screens: what every screen needs beside its own content.
//
// Thread. A screen lives on the main thread from construction to destruction; the base checks it at both ends and
// at each step of the life cycle (the platform's entry points check too), so a wrong thread fails at once.
// Engine results and notifications reach a screen only as tasks of the main loop, through observe() and
// platform::MainLoop (post(weak_from_this(), ...), callback<Args...>(weak_from_this(), ...)): they carry a weak
// pointer to the screen and lock it on the main thread, so no other thread ever holds the screen, and its last
// release, like every other call, happens on the main thread.
//
// Subscriptions. Every registration the screen makes (an observer, a listener, a control's target) answers a
// platform::Subscription; keep() holds it until the screen goes away, so a screen stops listening by being
// destroyed, and nothing queued for it is delivered after (the task finds the screen gone).
//
// Services. The application's services reach a screen handed in (setServices): by the router when it makes
// the screen, before its initialiser runs, and by a screen to the screens and parts it makes itself; tests hand
// in stand-ins. A screen never looks them up.
//
// Look. The screen reads the configuration through the ScreenLook functions (`color("navigationTint")`) and
// puts the theme's background for its key prefix behind its content with setThemedBackground().
//
// Owned by whoever shows it (a navigation stack, a tab, a presentation), through std::shared_ptr. Main thread only.
class ScreenViewController : public platform::UIViewController, protected ScreenLook {
public:
    // The tag of the background that setThemedBackground puts into the view.
    static constexpr int kThemedBackgroundTag = 0x5C8B;

    ScreenViewController();
    ~ScreenViewController() override;

    // Life cycle: the main-thread check; subclasses call the base first, as with the platform's controller.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The application's services handed to this screen (none of them until then).
    const ScreenServices& services() const { return services_; }
    void setServices(ScreenServices services) { services_ = std::move(services); }

    // True while the screen still waits for what it shows (its records on their way from the store, say), so
    // that whoever waits for the application to settle waits for it too. The default: nothing to wait for.
    virtual bool isStillLoading() const { return false; }

    // How many subscriptions the screen keeps (for tests and diagnostics).
    size_t subscriptionCount() const { return subscriptions_.size(); }

    // Turns the interface to an orientation, answering whether it turned; the application installs its own at
    // launch and removes it at its end (the toolkit does not reach the application object itself). Without one no
    // screen turns the interface.
    using InterfaceTurner = std::function<bool(platform::UIInterfaceOrientation)>;
    static void setInterfaceTurner(InterfaceTurner turner);

protected:
    // Keeps the subscription until the screen goes away or endSubscriptions() is called.
    void keep(platform::Subscription subscription);
    // Ends every kept subscription now (in the reverse order of keeping).
    void endSubscriptions();

    // Observes a notification of the default centre, from any thread: the callback runs on the main loop while
    // the screen exists (at once for a post on the main thread). The subscription is kept.
    void observe(std::string name, const platform::Object* sender,
                 std::function<void(const platform::Notification&)> callback);

    // Runs `changed` on the main loop once a sync has finished whose answer changed the stores (a sync that
    // changed nothing, or failed, is not told), so that a screen showing catalogue records can show what the
    // catalogue holds now. The subscriptions are kept.
    void observeCatalogueChanges(std::function<void()> changed);

    // Puts the theme's background for the key prefix behind everything in the screen's view, the size of the view
    // and resizing with it; replaces the one put there before. Answers it.
    std::shared_ptr<config::BackgroundView> setThemedBackground(const std::string& prefix);

private:
    void dropSubscriptions();
    // On a later turn after the screen appeared: when the screen deciding for its window (itself, or the one
    // that shows it) does not allow the interface's orientation, turns it to the device's when that is allowed,
    // else to the first allowed; an interface so turned away from the device turns back to the device's once a
    // screen appears whose window allows it.
    void turnToAllowedOrientation();

    std::vector<platform::Subscription> subscriptions_;
    ScreenServices services_;
};
