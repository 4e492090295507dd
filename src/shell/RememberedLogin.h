#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The login the application remembers: the key-chain items "username" and "password" (the password kept there
// only while remember-password is on, else in memory alone), the remember flag, and the user name last typed at
// login (for 300 seconds). Owned by the application delegate, which reports a change of loggedIn() to the
// observers of its "loggedIn" key.
//
// Each item is written on its own, so a process killed between two writes leaves some of them. A kept password
// belongs to the name it was kept with: a new name (a login as someone else, a logout) removes the kept password
// before it is written, and a password is kept only beside a name that was stored, so that no such stop, nor a
// write that failed, leaves one user's name beside another's password (read as that user logged in) or a
// password kept after its name went. What a stop leaves reads as the login before, the login after, or logged
// out with the name kept (as without remember-password).
//
// What the key chain does not take (a full disk, a folder that cannot be written) is told: a password the user
// asked to keep (the login holds for this run all the same, but the next start does not know it), and a kept
// login that was to go and stays (a logout, a login as someone else: the next start would log in with it).
// A key chain whose items cannot be read (its file damaged or cut, or come from another installation without
// the key it was written with) reads as logged out, and the user is told once that the kept login is gone: its
// items are removed, so the key chain starts over and the next start reads it as empty, not damaged.
//
// Main thread; loggedInState() answers on any thread with the state last known on the main thread.
class RememberedLogin {
public:
    // Where the items are kept: the key chain (keyChainItems), or what a test hands in. `write` with none
    // removes the item and answers whether the store now holds what it was given. `unreadable` (none: never)
    // answers whether the store holds items it cannot give back, asked when the name reads as absent.
    struct Items {
        std::function<std::optional<std::string>(const char* item)> read;
        std::function<bool(const char* item, const std::optional<std::string>& text)> write;
        std::function<bool()> unreadable;
    };
    static Items keyChainItems();

    // What the user is told on a later turn of the main loop, once for the writes of that turn, and not at all
    // when a later write of the turn mended it. troubleAlert shows an alert in the language of the application.
    enum class Trouble { PasswordNotKept, LoginNotForgotten, LoginNotRead };
    using Tell = std::function<void(Trouble)>;
    static Tell troubleAlert();

    // Called on the main thread when loggedIn() changes.
    explicit RememberedLogin(std::function<void()> loggedInChanged = {}, Items items = keyChainItems(),
                             Tell tell = troubleAlert())
        : loggedInChanged_(std::move(loggedInChanged)), items_(std::move(items)), tell_(std::move(tell)) {}

    // Who tells the troubles from now on: its owner's choice of where and when (the application holds a kept
    // login found unreadable until the shop's language is set). Set before the first read.
    void setTell(Tell tell) { tell_ = std::move(tell); }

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
    // The user name last typed at login, for 300 seconds of elapsed time (the steady clock).
    void setLastUsername(std::optional<std::string> username);
    std::optional<std::string> lastUsername() const;

private:
    void updateLoggedIn();
    // Keeps the held password in the key chain when asked to and its name is stored; else removes it.
    void storePassword();
    // Called when the stored name reads as absent: a store that cannot be read is told and started over.
    void checkReadable();
    // Whether the key chain now holds what it was asked to in that respect; a trouble still there once the turn's
    // writes are done is told.
    void note(Trouble trouble, bool fine);

    // Shared with the told call waiting on the main loop.
    struct TroubleState {
        bool failed[3] = {false, false, false};  // by Trouble
        bool tellPosted = false;
    };

    const std::function<void()> loggedInChanged_;
    const Items items_;
    Tell tell_;
    const std::shared_ptr<TroubleState> troubles_ = std::make_shared<TroubleState>();
    // The stored name is the held one (false after a write of the name failed: no password is kept beside it).
    bool usernameStored_ = true;
    std::optional<std::string> username_, password_;
    bool rememberPassword_ = false;
    bool loggedIn_ = false;
    bool rememberPasswordRead_ = false;
    bool loggedInRead_ = false;
    bool usernameChecked_ = false;  // the store was asked once whether an absent name is an unreadable one
    std::optional<std::string> lastUsername_;
    double lastUsernameTime_ = 0;  // seconds on the steady clock
    std::atomic<bool> loggedInState_{false};
};
