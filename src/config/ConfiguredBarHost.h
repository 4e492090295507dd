#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/Subscription.h"
#include "platform/ui/Geometry.h"

namespace config {

// Told about the remote user's login state.
class ConfiguredBarLoginObserver {
public:
    virtual ~ConfiguredBarLoginObserver() = default;
    virtual void userLoginStateChanged(bool loggedIn) = 0;
};

// Told when the basket's total as the bar shows it may have changed: the basket's value, or whether the user
// may see it (prices hidden, logged out).
class ConfiguredBarBasketObserver {
public:
    virtual ~ConfiguredBarBasketObserver() = default;
    virtual void basketTotalChanged() = 0;
};

// What the configured bar needs of the application delegate, the basket and the remote user, which live in
// libraries above this one: the shell implements it and installs it; tests install their own. Without a host
// the bar does without (nobody logged in, no basket total, no checkpoints). Main thread only.
class ConfiguredBarHost {
public:
    virtual ~ConfiguredBarHost() = default;

    virtual bool loggedIn() { return false; }
    // The basket's total as text (the application's number format, no currency); empty while the user may not
    // see it (as on the basket's own tab: prices hidden, or logged out in a shop that shows no total then) and
    // while it leaves out a line whose price could not be read (it would be a wrong sum).
    virtual std::string basketTotal() { return {}; }
    // The shop mode of the remote user's default warehouse (2: drive-in collection); none without a user.
    virtual std::optional<int> remoteUserShopMode() { return std::nullopt; }
    // The salutation of the person of the default invoice address, else of the remote user (0 woman, 1 man,
    // 2 couple, 3 family, 4 other); none without a person.
    virtual std::optional<int> personPrefixIndex() { return std::nullopt; }
    // Where the add-to-basket animation ends, in screen coordinates.
    virtual void setBasketAnimationEndPoint(platform::CGPoint point) { (void)point; }
    // A usage checkpoint ("Popover: basket"); any text is accepted and changes nothing the bar relies on.
    virtual void passCheckpoint(const std::string& text) { (void)text; }
    // Registration with the remote user's login-state listeners (kept weakly), until the handle is reset.
    [[nodiscard]] virtual platform::Subscription addLoginStateObserver(
        const std::shared_ptr<ConfiguredBarLoginObserver>& observer) {
        (void)observer;
        return {};
    }
    // Registration for changes of the basket's total as basketTotal() gives it (kept weakly), until the handle
    // is reset.
    [[nodiscard]] virtual platform::Subscription addBasketObserver(
        const std::shared_ptr<ConfiguredBarBasketObserver>& observer) {
        (void)observer;
        return {};
    }

    // The host in force, or none.
    static std::shared_ptr<ConfiguredBarHost> current();
    static void setCurrent(std::shared_ptr<ConfiguredBarHost> host);
};

}  // namespace config
