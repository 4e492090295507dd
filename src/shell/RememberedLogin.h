#pragma once
#include <atomic>
#include <functional>
#include <optional>
#include <string>

// The login the application remembers: the key-chain items "username" and "password" (the password kept there
// only while remember-password is on, else in memory alone), the remember flag, and the user name last typed at
// login (for 300 seconds). Owned by the application delegate, which reports a change of loggedIn() to the
// observers of its "loggedIn" key.
//
// Main thread; loggedInState() answers on any thread with the state last known on the main thread.
class RememberedLogin {
public:
    // Called on the main thread when loggedIn() changes.
    explicit RememberedLogin(std::function<void()> loggedInChanged = {}) : loggedInChanged_(std::move(loggedInChanged)) {}

    // Read from the key chain on the first call.
    std::optional<std::string> username();
    void setUsername(std::optional<std::string> username);
    std::optional<std::string> password();
    void setPassword(std::optional<std::string> password);
    bool rememberPassword();
    void setRememberPassword(bool remember);
    // A user name and a password are held and neither is empty (read from the key chain on the first call).
    bool loggedIn();
    bool loggedInState() const { return loggedInState_.load(); }
    // The user name last typed at login, for 300 seconds.
    void setLastUsername(std::optional<std::string> username);
    std::optional<std::string> lastUsername() const;

private:
    void updateLoggedIn();

    const std::function<void()> loggedInChanged_;
    std::optional<std::string> username_, password_;
    bool rememberPassword_ = false;
    bool loggedIn_ = false;
    bool rememberPasswordRead_ = false;
    bool loggedInRead_ = false;
    std::optional<std::string> lastUsername_;
    double lastUsernameTime_ = 0;
    std::atomic<bool> loggedInState_{false};
};
