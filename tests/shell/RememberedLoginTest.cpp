// The remembered login's items are written one by one; a process killed between two writes, or a write that
// fails, must never leave a state that reads as one user's name with another user's password, nor keep a
// password after its name went.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "foundation/ZDRKeyChainUtil.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Clock.h"
#include "platform/KeyChain.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "shell/RememberedLogin.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

// Failures name the trouble.
void PrintTo(RememberedLogin::Trouble trouble, std::ostream* out) {
    *out << (trouble == RememberedLogin::Trouble::PasswordNotKept ? "PasswordNotKept"
             : trouble == RememberedLogin::Trouble::LoginNotRead  ? "LoginNotRead"
                                                                  : "LoginNotForgotten");
}

namespace {

using RememberedItemsMap = std::map<std::string, std::string>;

// The key chain's two items as a map. Each write replaces one item whole (the key chain replaces its file
// atomically), so every state a kill can leave is the map after some write: all are kept.
struct RememberedItemsRecorder {
    RememberedItemsMap items;
    std::set<std::string> failing;  // items whose writes fail, the stored item unchanged
    std::vector<RememberedItemsMap> afterEachWrite;

    RememberedLogin::Items handedIn() {
        return {[this](const char* item) -> std::optional<std::string> {
                    auto found = items.find(item);
                    if (found == items.end()) return std::nullopt;
                    return found->second;
                },
                [this](const char* item, const std::optional<std::string>& text) {
                    // Removing what is not there leaves the store as asked, as with the key chain.
                    if (failing.count(item)) return !text && !items.count(item);
                    if (text)
                        items[item] = *text;
                    else
                        items.erase(item);
                    afterEachWrite.push_back(items);
                    return true;
                },
                nullptr};
    }
};

// A later start reading what a kill left.
RememberedLogin::Items readOnlyRememberedItems(const RememberedItemsMap& items) {
    return {[items](const char* item) -> std::optional<std::string> {
                auto found = items.find(item);
                if (found == items.end()) return std::nullopt;
                return found->second;
            },
            [](const char*, const std::optional<std::string>&) { return true; },
            nullptr};
}

// As the application records a login and a logout.
void recordRememberedLogin(RememberedLogin& login, const std::string& name, const std::string& password, bool remember) {
    login.setRememberPassword(remember);
    login.setUsername(name);
    login.setPassword(password);
}
void recordRememberedLogout(RememberedLogin& login) {
    login.setUsername(std::nullopt);
    login.setPassword(std::nullopt);
}

TEST(RememberedLoginTest, AKillBetweenAnyTwoWritesNeverPairsOneUsersNameWithAnothersPassword) {
    const std::set<std::pair<std::string, std::string>> truePairs = {
        {"anna", "anna-pw"}, {"bert", "bert-pw"}, {"anna", "same"}, {"bert", "same"}};
    struct Case {
        const char* name;
        RememberedItemsMap before;
        std::set<std::string> failing;
        std::function<void(RememberedLogin&)> act;
        RememberedItemsMap after;
        bool startsWithALonePassword = false;
        std::vector<RememberedLogin::Trouble> told = {};  // what the user is told, in order
    };
    using T = RememberedLogin::Trouble;
    const Case cases[] = {
        {"a first login, remembered", {}, {},
         [](RememberedLogin& l) { recordRememberedLogin(l, "bert", "bert-pw", true); },
         {{"username", "bert"}, {"password", "bert-pw"}}},
        {"a login the form then keeps without its password", {}, {},
         [](RememberedLogin& l) {
             recordRememberedLogin(l, "bert", "bert-pw", true);
             recordRememberedLogin(l, "bert", "bert-pw", false);
         },
         {{"username", "bert"}}},
        {"a logout", {{"username", "anna"}, {"password", "anna-pw"}}, {},
         [](RememberedLogin& l) { recordRememberedLogout(l); }, {}},
        {"another user logs in over a remembered one", {{"username", "anna"}, {"password", "anna-pw"}}, {},
         [](RememberedLogin& l) { recordRememberedLogin(l, "bert", "bert-pw", true); },
         {{"username", "bert"}, {"password", "bert-pw"}}},
        {"a password left without its name (a stopped logout, an older version)", {{"password", "anna-pw"}}, {},
         [](RememberedLogin& l) { recordRememberedLogin(l, "bert", "bert-pw", true); },
         {{"username", "bert"}, {"password", "bert-pw"}}, true},
        {"the next user's password is the same text", {{"username", "anna"}}, {},
         [](RememberedLogin& l) {
             recordRememberedLogin(l, "anna", "same", false);
             recordRememberedLogout(l);
             recordRememberedLogin(l, "bert", "same", true);
         },
         {{"username", "bert"}, {"password", "same"}}},
        {"the new name cannot be written", {{"username", "anna"}, {"password", "anna-pw"}}, {"username"},
         [](RememberedLogin& l) { recordRememberedLogin(l, "bert", "bert-pw", true); }, {{"username", "anna"}},
         false, {T::PasswordNotKept}},
        {"the new name cannot be written, the password not to be kept", {{"username", "anna"}}, {"username"},
         [](RememberedLogin& l) { recordRememberedLogin(l, "bert", "bert-pw", false); }, {{"username", "anna"}}},
        {"the password cannot be written", {}, {"password"},
         [](RememberedLogin& l) { recordRememberedLogin(l, "bert", "bert-pw", true); }, {{"username", "bert"}},
         false, {T::PasswordNotKept}},
        {"the password cannot be written at two logins", {}, {"password"},
         [](RememberedLogin& l) {
             recordRememberedLogin(l, "bert", "bert-pw", true);
             platform::RunLoop::main()->runPending();
             recordRememberedLogin(l, "anna", "anna-pw", true);
         },
         {{"username", "anna"}}, false, {T::PasswordNotKept, T::PasswordNotKept}},
        {"the password cannot be written, then a logout", {}, {"password"},
         [](RememberedLogin& l) {
             recordRememberedLogin(l, "bert", "bert-pw", true);
             recordRememberedLogout(l);
         },
         {}},
        {"the old password cannot be removed", {{"username", "anna"}, {"password", "anna-pw"}}, {"password"},
         [](RememberedLogin& l) { recordRememberedLogin(l, "bert", "bert-pw", true); },
         {{"username", "anna"}, {"password", "anna-pw"}}, false, {T::PasswordNotKept, T::LoginNotForgotten}},
        {"a logout that cannot remove the kept login", {{"username", "anna"}, {"password", "anna-pw"}},
         {"username", "password"}, [](RememberedLogin& l) { recordRememberedLogout(l); },
         {{"username", "anna"}, {"password", "anna-pw"}}, false, {T::LoginNotForgotten}},
        {"a login without keeping the password that cannot remove the kept one",
         {{"username", "anna"}, {"password", "anna-pw"}}, {"password"},
         [](RememberedLogin& l) { recordRememberedLogin(l, "anna", "anna-pw", false); },
         {{"username", "anna"}, {"password", "anna-pw"}}, false, {T::LoginNotForgotten}},
    };
    for (const auto& c : cases) {
        RememberedItemsRecorder store;
        store.items = c.before;
        store.failing = c.failing;
        std::vector<RememberedLogin::Trouble> told;
        RememberedLogin login({}, store.handedIn(), [&told](RememberedLogin::Trouble t) { told.push_back(t); });
        login.loggedIn();  // the launch reads what is stored
        c.act(login);
        platform::RunLoop::main()->runPending();
        EXPECT_EQ(store.items, c.after) << c.name;
        EXPECT_EQ(told, c.told) << c.name;
        for (size_t i = 0; i < store.afterEachWrite.size(); ++i) {
            RememberedLogin later({}, readOnlyRememberedItems(store.afterEachWrite[i]));
            bool in = later.loggedIn();
            auto name = later.username();
            auto password = later.password();
            std::string where = std::string(c.name) + ", killed after write " + std::to_string(i + 1);
            if (in) {
                EXPECT_TRUE(truePairs.count({*name, *password})) << where << ": " << *name << " with " << *password;
            }
            if (password && !c.startsWithALonePassword) {
                EXPECT_TRUE(name) << where << ": a password kept without its name";
            }
        }
    }
}

// The key chain itself: items an earlier version stored still read, and a damaged key chain reads as logged out
// and takes the next login.
TEST(RememberedLoginTest, OldItemsStillReadAndADamagedKeyChainTakesTheNextLogin) {
    testsupport::TempDir dir;
    const std::string folder = dir / "Keychains";
    ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(folder));
    ZDRKeyChainUtil::storeData(ZDRData::copyOf(std::string("anna")), std::nullopt, "username");
    ZDRKeyChainUtil::storeData(ZDRData::copyOf(std::string("anna-pw")), std::nullopt, "password");
    {
        RememberedLogin login;
        EXPECT_TRUE(login.loggedIn());
        EXPECT_EQ(login.username(), "anna");
        EXPECT_TRUE(login.rememberPassword());
    }
    std::ofstream(folder + "/keychain.db", std::ios::binary | std::ios::trunc) << "not a key chain";
    {
        RememberedLogin login;
        EXPECT_FALSE(login.loggedIn());
        recordRememberedLogin(login, "bert", "bert-pw", true);
        EXPECT_TRUE(login.loggedIn());
    }
    RememberedLogin later;
    EXPECT_TRUE(later.loggedIn());
    EXPECT_EQ(later.username(), "bert");
    EXPECT_EQ(later.password(), "bert-pw");
    ZDRKeyChainUtil::setKeyChain(nullptr);
}

// A key chain whose login cannot be read (its file cut or changed, the file of another installation beside this
// one's key, a name that is no text): nobody's name or password is offered, the user is told once that the kept
// login is gone, the next start reads an empty key chain without telling it again, and a new login is kept.
TEST(RememberedLoginTest, AnUnreadableKeptLoginOffersNobodyAndIsToldOnce) {
    auto rewrite = [](const std::string& file, const std::function<void(std::string&)>& change) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        change(bytes);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    struct Case {
        const char* name;
        std::function<void(const std::string& dir, const std::string& folder)> damage;
    };
    const Case cases[] = {
        {"the store cut in half",
         [&](const std::string&, const std::string& folder) {
             rewrite(folder + "/keychain.db", [](std::string& b) { b.resize(b.size() / 2); });
         }},
        {"a byte of the store changed",
         [&](const std::string&, const std::string& folder) {
             rewrite(folder + "/keychain.db", [](std::string& b) { b[b.size() / 2] ^= 0x20; });
         }},
        {"another installation's store",
         [](const std::string& dir, const std::string& folder) {
             ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(dir + "/Other"));
             {
                 RememberedLogin other;
                 recordRememberedLogin(other, "carl", "carl-pw", true);
             }
             std::filesystem::copy_file(dir + "/Other/keychain.db", folder + "/keychain.db",
                                        std::filesystem::copy_options::overwrite_existing);
             ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(folder));
         }},
        {"a name that is no text",
         [](const std::string&, const std::string&) {
             ZDRKeyChainUtil::storeData(ZDRData::copyOf(std::string("\xff\xfe" "anna")), std::nullopt, "username");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string folder = dir / "Keychains";
        ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(folder));
        {
            RememberedLogin login;
            recordRememberedLogin(login, "anna", "anna-pw", true);
        }
        c.damage(dir.path(), folder);
        // What an earlier test left to tell is not this case's.
        platform::RunLoop::main()->runPending();
        platform::UIAlertBase::dismissAllSilently();
        platform::UIAlertBase::clearHistory();
        {
            RememberedLogin login;
            EXPECT_FALSE(login.loggedIn());
            EXPECT_EQ(login.username(), std::nullopt);
            EXPECT_EQ(login.password(), std::nullopt);
            platform::RunLoop::main()->runPending();
            const auto& shown = platform::UIAlertBase::history();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].title, ZDRLocalizedString("saved_login_unreadable"));
            EXPECT_NE(shown[0].message.find(ZDRLocalizedString("saved_login_unreadable_message")), std::string::npos);
            platform::UIAlertBase::dismissAllSilently();
        }
        platform::UIAlertBase::clearHistory();
        // The next start: a key chain of its own, as a new process has.
        ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(folder));
        {
            RememberedLogin next;
            EXPECT_FALSE(next.loggedIn());
            EXPECT_EQ(next.username(), std::nullopt);
            recordRememberedLogin(next, "bert", "bert-pw", true);
            platform::RunLoop::main()->runPending();
            EXPECT_TRUE(platform::UIAlertBase::history().empty());
        }
        RememberedLogin later;
        EXPECT_EQ(later.username(), "bert");
        EXPECT_EQ(later.password(), "bert-pw");
        ZDRKeyChainUtil::setKeyChain(nullptr);
    }
}

// A key chain that cannot be written (here its folder cannot be made): the login holds for the run, the user is
// told once that the password was not saved, and the log says why without a secret in it.
TEST(RememberedLoginTest, AKeyChainThatCannotBeWrittenIsToldOnceAndTheLoginHolds) {
    testsupport::TempDir dir;
    std::ofstream(dir / "file") << "a file where the key chain's folder would go";
    ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(dir / "file/Keychains"));
    // What an earlier test left to tell is not this test's.
    platform::RunLoop::main()->runPending();
    platform::UIAlertBase::dismissAllSilently();
    platform::UIAlertBase::clearHistory();
    testsupport::LogCapture log;
    RememberedLogin login;
    recordRememberedLogin(login, "bert", "bert-pw-secret", true);
    platform::RunLoop::main()->runPending();
    EXPECT_TRUE(login.loggedIn());
    EXPECT_EQ(login.password(), "bert-pw-secret");
    const auto& shown = platform::UIAlertBase::history();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, ZDRLocalizedString("password_not_kept"));
    EXPECT_NE(shown[0].message.find(ZDRLocalizedString("password_not_kept_message")), std::string::npos);
    EXPECT_TRUE(log.contains("key chain"));
    EXPECT_FALSE(log.contains("bert-pw-secret"));
    platform::UIAlertBase::dismissAllSilently();
    ZDRKeyChainUtil::setKeyChain(nullptr);
}

// The last typed name is offered for 300 seconds of elapsed time, whatever the user does to the device's clock.
TEST(RememberedLoginTest, LastUsernameKeptForElapsedTimeWhenTheClockIsSetBackOrAhead) {
    RememberedItemsRecorder recorder;
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Clock::setDefaultClock(clock);
    RememberedLogin login({}, recorder.handedIn());
    struct Case {
        const char* name;
        double wallMove;  // the device's clock set by this many seconds, just after the name was typed
        double elapsed;   // then this much time passes
        bool kept;
    };
    const Case cases[] = {
        {"clock set back an hour, 301 s pass", -3600, 301, false},
        {"clock set ahead an hour, 10 s pass", 3600, 10, true},
        {"clock untouched, 300 s pass", 0, 300, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login.setLastUsername("kim");
        clock->setWallTime(clock->wallNow() +
                           std::chrono::duration_cast<platform::Clock::WallTimePoint::duration>(std::chrono::duration<double>(c.wallMove)));
        clock->advanceSeconds(c.elapsed);
        EXPECT_EQ(login.lastUsername(), c.kept ? std::optional<std::string>("kim") : std::nullopt);
    }
    platform::Clock::setDefaultClock(nullptr);
}

}  // namespace
