#include "shell/RememberedLogin.h"
#include <chrono>
#include "foundation/ZDRData.h"
#include "foundation/ZDRKeyChainUtil.h"
#include "foundation/ZDRWriter.h"
#include "platform/Clock.h"
#include "platform/ThreadChecker.h"

namespace {

constexpr double kLastUsernameSeconds = 300;

double wallSeconds() {
    auto wall = platform::Clock::defaultClock()->wallNow();
    return std::chrono::duration<double>(wall.time_since_epoch()).count();
}

std::optional<std::string> keyChainText(const char* account) {
    auto data = ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, account);
    if (!data) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data->data()), data->size());
    if (!ZDRIsValidUTF8(text)) return std::nullopt;
    return text;
}

void storeKeyChainText(const char* account, const std::optional<std::string>& text) {
    if (text)
        ZDRKeyChainUtil::storeData(ZDRData::copyOf(*text), std::nullopt, account);
    else
        ZDRKeyChainUtil::removeDataForAppId(std::nullopt, account);
}

}  // namespace

std::optional<std::string> RememberedLogin::username() {
    SC_ASSERT_MAIN_THREAD();
    if (!username_) {
        if (auto text = keyChainText("username")) {
            username_ = text;
            updateLoggedIn();
        }
    }
    return username_;
}

void RememberedLogin::setUsername(std::optional<std::string> username) {
    SC_ASSERT_MAIN_THREAD();
    if (username && username_ && !username->empty() && *username == *username_) return;
    username_ = std::move(username);
    storeKeyChainText("username", username_);
    updateLoggedIn();
}

std::optional<std::string> RememberedLogin::password() {
    SC_ASSERT_MAIN_THREAD();
    if (!password_) {
        if (auto text = keyChainText("password")) {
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
    // Kept in the key chain only when the user asked to remember it; else in memory alone.
    storeKeyChainText("password", rememberPassword_ ? password_ : std::nullopt);
    updateLoggedIn();
}

void RememberedLogin::setRememberPassword(bool remember) {
    SC_ASSERT_MAIN_THREAD();
    rememberPassword_ = remember;
    rememberPasswordRead_ = true;
    storeKeyChainText("password", password_ && remember ? password_ : std::nullopt);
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
    lastUsernameTime_ = wallSeconds();
}

std::optional<std::string> RememberedLogin::lastUsername() const {
    if (wallSeconds() > lastUsernameTime_ + kLastUsernameSeconds) return std::nullopt;
    return lastUsername_;
}
