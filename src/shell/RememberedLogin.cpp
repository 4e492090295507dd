#include "shell/RememberedLogin.h"
#include <chrono>
#include "foundation/ZDRData.h"
#include "foundation/ZDRKeyChainUtil.h"
#include "foundation/ZDRWriter.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Clock.h"
#include "platform/KeyChain.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"

namespace {

constexpr double kLastUsernameSeconds = 300;

// The name is offered for a span of elapsed time, so it is measured on the steady clock: the device's clock set
// back (or ahead) by its user neither keeps the name longer nor drops it early.
double rememberedLoginSteadySeconds() {
    return platform::Clock::toSeconds(platform::Clock::defaultClock()->now().time_since_epoch());
}

}  // namespace

RememberedLogin::Items RememberedLogin::keyChainItems() {
    return {[](const char* item) -> std::optional<std::string> {
                auto data = ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, item);
                if (!data) return std::nullopt;
                std::string text(reinterpret_cast<const char*>(data->data()), data->size());
                if (!ZDRIsValidUTF8(text)) return std::nullopt;
                return text;
            },
            [](const char* item, const std::optional<std::string>& text) {
                if (text) return ZDRKeyChainUtil::storeData(ZDRData::copyOf(*text), std::nullopt, item);
                // Removing what is not there leaves the store as asked.
                return ZDRKeyChainUtil::removeDataForAppId(std::nullopt, item) ||
                       !ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, item);
            },
            [] {
                // A name that is there but no text (another program's bytes) is as unreadable as a damaged store;
                // so is a store that an earlier write of this run (the installation's own key) set aside.
                auto chain = ZDRKeyChainUtil::keyChain();
                platform::KeyChainItem item;
                auto status = chain->find(ZDRKeyChainUtil::serviceForAppId(std::nullopt), "username", &item);
                if (status == platform::KeyChainStatus::CorruptStore || chain->setAsideADamagedStore()) return true;
                return status == platform::KeyChainStatus::Success &&
                       !ZDRIsValidUTF8(std::string(item.value.begin(), item.value.end()));
            }};
}

void RememberedLogin::checkReadable() {
    if (!items_.unreadable || !items_.unreadable()) return;
    // Nothing of the kept login can be trusted: none of it is offered, the user hears that it is gone, and the
    // store is emptied so that it is not read (and told) as damaged at every start.
    items_.write("password", std::nullopt);
    items_.write("username", std::nullopt);
    note(Trouble::LoginNotRead, false);
}

std::optional<std::string> RememberedLogin::username() {
    SC_ASSERT_MAIN_THREAD();
    if (!username_) {
        if (auto text = items_.read("username")) {
            username_ = text;
            updateLoggedIn();
        } else if (!usernameChecked_) {
            checkReadable();
        }
        usernameChecked_ = true;
    }
    return username_;
}

void RememberedLogin::setUsername(std::optional<std::string> username) {
    SC_ASSERT_MAIN_THREAD();
    if (username && username_ && !username->empty() && *username == *username_ && usernameStored_) return;
    // The name stored, read afresh when none is held yet (the password kept may be its).
    auto stored = username_ ? username_ : items_.read("username");
    bool passwordGone = true;
    if (username != stored) {
        // The kept password is the old name's: it goes before the new name is written, from memory too, so that
        // the password the new name is given next is kept whatever it is.
        password_.reset();
        passwordGone = items_.write("password", std::nullopt);
        note(Trouble::LoginNotForgotten, passwordGone);
    }
    username_ = std::move(username);
    // A new name beside a password that could not be removed would be read as that name logged in with the old
    // one's password: the old login stays stored instead (the key chain has said why). A name that goes, goes.
    if (passwordGone || !username_)
        usernameStored_ = items_.write("username", username_);
    else
        usernameStored_ = false;
    updateLoggedIn();
}

std::optional<std::string> RememberedLogin::password() {
    SC_ASSERT_MAIN_THREAD();
    if (!password_) {
        if (auto text = items_.read("password")) {
            password_ = text;
            if (!password_->empty()) rememberPassword_ = true;
            updateLoggedIn();
        }
    }
    return password_;
}

void RememberedLogin::setPassword(std::optional<std::string> password) {
    SC_ASSERT_MAIN_THREAD();
    if (password && password_ && !password->empty() && *password == *password_) return;
    password_ = std::move(password);
    storePassword();
    updateLoggedIn();
}

void RememberedLogin::setRememberPassword(bool remember) {
    SC_ASSERT_MAIN_THREAD();
    rememberPassword_ = remember;
    rememberPasswordRead_ = true;
    storePassword();
}

void RememberedLogin::storePassword() {
    // Kept in the key chain only when the user asked to remember it, and only beside its own name; else in
    // memory alone.
    bool wanted = password_ && rememberPassword_;
    bool keep = wanted && usernameStored_;
    bool written = items_.write("password", keep ? password_ : std::nullopt);
    note(Trouble::PasswordNotKept, !wanted || (keep && written));
    note(Trouble::LoginNotForgotten, keep || written);
}

void RememberedLogin::note(Trouble trouble, bool fine) {
    troubles_->failed[int(trouble)] = !fine;
    if (fine || troubles_->tellPosted || !tell_) return;
    // A login or a logout is several writes: the user hears once, after the last of them, and only what is
    // still wrong then.
    troubles_->tellPosted = true;
    platform::MainLoop::post([state = troubles_, tell = tell_] {
        state->tellPosted = false;
        for (Trouble t : {Trouble::LoginNotRead, Trouble::PasswordNotKept, Trouble::LoginNotForgotten})
            if (state->failed[int(t)]) tell(t);
        // Told once: the store was started over.
        state->failed[int(Trouble::LoginNotRead)] = false;
    });
}

RememberedLogin::Tell RememberedLogin::troubleAlert() {
    return [](Trouble trouble) {
        const char* key = trouble == Trouble::PasswordNotKept ? "password_not_kept"
                          : trouble == Trouble::LoginNotRead  ? "saved_login_unreadable"
                                                              : "login_not_forgotten";
        auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString(key),
                                                             ZDRLocalizedString(std::string(key) + "_message"), nullptr,
                                                             ZDRLocalizedString("ok"));
        alert->show();
    };
}

bool RememberedLogin::rememberPassword() {
    SC_ASSERT_MAIN_THREAD();
    if (!rememberPasswordRead_) {
        rememberPasswordRead_ = true;
        if (!password_) password();
    }
    return rememberPassword_;
}

bool RememberedLogin::loggedIn() {
    SC_ASSERT_MAIN_THREAD();
    if (!loggedInRead_) {
        loggedInRead_ = true;
        if (!username_) username();
        if (!password_) password();
    }
    return loggedIn_;
}

void RememberedLogin::updateLoggedIn() {
    bool now = username_ && password_ && !username_->empty() && !password_->empty();
    if (now == loggedIn_) return;
    loggedIn_ = now;
    loggedInState_ = now;
    if (loggedInChanged_) loggedInChanged_();
}

void RememberedLogin::setLastUsername(std::optional<std::string> username) {
    SC_ASSERT_MAIN_THREAD();
    lastUsername_ = std::move(username);
    lastUsernameTime_ = rememberedLoginSteadySeconds();
}

std::optional<std::string> RememberedLogin::lastUsername() const {
    if (rememberedLoginSteadySeconds() > lastUsernameTime_ + kLastUsernameSeconds) return std::nullopt;
    return lastUsername_;
}
