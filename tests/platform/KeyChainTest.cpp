#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include "platform/KeyChain.h"
#include "platform/PropertyList.h"
#include "support/LogCapture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {
std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class KeyChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("keychain-" + std::to_string(::getpid())) / "Keychains";
        fs::remove_all(dir.parent_path());
    }
    void TearDown() override { fs::remove_all(dir.parent_path()); }
    KeyChainItem item(std::string service, std::string account, std::string value) {
        KeyChainItem i;
        i.service = std::move(service);
        i.account = std::move(account);
        i.value = bytes(value);
        return i;
    }
    fs::path dir;
};
}  // namespace

TEST_F(KeyChainTest, AddFindUpdateRemove) {
    KeyChain chain(dir.string());
    EXPECT_EQ(chain.find("com.example.shop", "userId"), KeyChainStatus::ItemNotFound);
    EXPECT_EQ(chain.remove("com.example.shop", "userId"), KeyChainStatus::ItemNotFound);
    EXPECT_EQ(chain.update("com.example.shop", "userId", {}), KeyChainStatus::ItemNotFound);

    auto first = item("com.example.shop", "userId", "0123abcd");
    first.label = "label";
    EXPECT_EQ(chain.add(first), KeyChainStatus::Success);
    EXPECT_EQ(chain.add(item("com.example.shop", "userId", "other")), KeyChainStatus::DuplicateItem);
    EXPECT_EQ(chain.add(item("com.example.other", "userId", "second")), KeyChainStatus::Success);

    KeyChainItem found;
    ASSERT_EQ(chain.find("com.example.shop", "userId", &found), KeyChainStatus::Success);
    EXPECT_EQ(found.value, bytes("0123abcd"));
    EXPECT_EQ(found.label, "label");
    EXPECT_EQ(found.accessibility, KeyChainAccessibility::WhenUnlocked);
    EXPECT_GT(found.creationDate.seconds, 0);

    KeyChainChanges changes;
    changes.value = bytes("new value");
    changes.comment = "c";
    EXPECT_EQ(chain.update("com.example.shop", "userId", changes), KeyChainStatus::Success);
    // Another process (another object over the same files) sees the change; the item of the other service is
    // untouched, since an update matches service and account only.
    KeyChain again(dir.string());
    ASSERT_EQ(again.find("com.example.shop", "userId", &found), KeyChainStatus::Success);
    EXPECT_EQ(found.value, bytes("new value"));
    EXPECT_EQ(found.label, "label");
    EXPECT_EQ(found.comment, "c");
    ASSERT_EQ(again.find("com.example.other", "userId", &found), KeyChainStatus::Success);
    EXPECT_EQ(found.value, bytes("second"));

    EXPECT_EQ(again.remove("com.example.shop", "userId"), KeyChainStatus::Success);
    EXPECT_EQ(chain.find("com.example.shop", "userId"), KeyChainStatus::ItemNotFound);
    EXPECT_EQ(chain.find("com.example.other", "userId"), KeyChainStatus::Success);
}

TEST_F(KeyChainTest, NothingIsStoredInTheClear) {
    KeyChain chain(dir.string());
    const std::string secret = "correct horse battery staple";
    auto i = item("com.example.shop", "password", secret);
    i.label = "visible-label";
    ASSERT_EQ(chain.add(i), KeyChainStatus::Success);

    std::string stored = slurp(dir / "keychain.db");
    ASSERT_FALSE(stored.empty());
    for (const std::string& clear : {secret, PropertyList::base64Encode(bytes(secret)), std::string("password"),
                                     std::string("visible-label"), std::string("com.example.shop")})
        EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
    for (const char* name : {"keychain.db", "keychain.key"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::file_size(dir / "keychain.key"), 32u);

    // The same content written twice gives different bytes (a fresh nonce each time).
    KeyChainChanges same;
    same.value = bytes(secret);
    ASSERT_EQ(chain.update("com.example.shop", "password", same), KeyChainStatus::Success);
    EXPECT_NE(slurp(dir / "keychain.db"), stored);
}

TEST_F(KeyChainTest, DamagedStoreOrKeyIsReportedThenMovedAsideByTheNextWrite) {
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } rows[] = {
        {"flipped byte", [](const fs::path& d) {
             std::string s = slurp(d / "keychain.db");
             s[s.size() / 2] ^= 1;
             std::ofstream(d / "keychain.db", std::ios::binary | std::ios::trunc) << s;
         }},
        {"truncated", [](const fs::path& d) { fs::resize_file(d / "keychain.db", 10); }},
        {"other key", [](const fs::path& d) {
             std::ofstream(d / "keychain.key", std::ios::binary | std::ios::trunc) << std::string(32, 'k');
         }},
        {"short key", [](const fs::path& d) { fs::resize_file(d / "keychain.key", 16); }},
        {"missing key", [](const fs::path& d) { fs::remove(d / "keychain.key"); }},
    };
    for (const auto& row : rows) {
        fs::remove_all(dir);
        KeyChain chain(dir.string());
        ASSERT_EQ(chain.add(item("s", "a", "v")), KeyChainStatus::Success);
        row.damage(dir);
        std::string before = slurp(dir / "keychain.db");
        // A read reports the damage and changes nothing.
        EXPECT_EQ(chain.find("s", "a"), KeyChainStatus::CorruptStore) << row.what;
        EXPECT_EQ(slurp(dir / "keychain.db"), before) << row.what;
        EXPECT_FALSE(chain.setAsideADamagedStore()) << row.what;
        // The next write keeps the damaged store (and its key) aside, says so, and starts a new one that holds.
        testsupport::LogCapture log;
        EXPECT_EQ(chain.add(item("s", "b", "w")), KeyChainStatus::Success) << row.what;
        EXPECT_EQ(slurp(dir / "keychain.db.damaged"), before) << row.what;
        EXPECT_TRUE(log.contains("moved aside")) << row.what;
        // A reader that finds its item missing afterwards can tell it was lost with the store, not never stored;
        // a key chain made later (the next start) set nothing aside.
        EXPECT_TRUE(chain.setAsideADamagedStore()) << row.what;
        EXPECT_FALSE(KeyChain(dir.string()).setAsideADamagedStore()) << row.what;
        KeyChainItem found;
        EXPECT_EQ(chain.find("s", "b", &found), KeyChainStatus::Success) << row.what;
        EXPECT_EQ(found.value, bytes("w")) << row.what;
        EXPECT_EQ(chain.find("s", "a"), KeyChainStatus::ItemNotFound) << row.what;
        EXPECT_EQ(KeyChain(dir.string()).find("s", "b"), KeyChainStatus::Success) << row.what;
        EXPECT_EQ(fs::status(dir / "keychain.key").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write) << row.what;
    }
}

TEST_F(KeyChainTest, AnUnreadableStoreOrKeyIsSetAsideOnceByTheNextWrite) {
    // Mended fault: a store file that could not be read failed every write, so every run made a new
    // installation id while the sync reported success. Now the next write sets it aside, once.
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> damage;
        bool needsNonRoot;
    } rows[] = {
        {"a directory in place of the store", [](const fs::path& d) {
             fs::remove(d / "keychain.db");
             fs::create_directories(d / "keychain.db" / "inside");
         }, false},
        {"a directory in place of the key", [](const fs::path& d) {
             fs::remove(d / "keychain.key");
             fs::create_directories(d / "keychain.key");
         }, false},
        {"no permission to read the store", [](const fs::path& d) {
             fs::permissions(d / "keychain.db", fs::perms::none);
         }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.needsNonRoot && ::geteuid() == 0) continue;  // root reads any file
        fs::remove_all(dir);
        ASSERT_EQ(KeyChain(dir.string()).add(item("s", "id", "first")), KeyChainStatus::Success);
        row.damage(dir);
        EXPECT_EQ(KeyChain(dir.string()).find("s", "id"), KeyChainStatus::IOError);
        testsupport::LogCapture log;
        EXPECT_EQ(KeyChain(dir.string()).add(item("s", "id", "second")), KeyChainStatus::Success);
        EXPECT_TRUE(log.contains("cannot be read; it was moved aside"));
        // What was stored then stays: later runs find it, nothing is set aside again.
        for (int run = 0; run < 2; ++run) {
            KeyChainItem found;
            ASSERT_EQ(KeyChain(dir.string()).find("s", "id", &found), KeyChainStatus::Success);
            EXPECT_EQ(found.value, bytes("second"));
        }
        EXPECT_TRUE(fs::exists(dir / "keychain.db.damaged"));
    }
}

TEST_F(KeyChainTest, UnwritableDirectoryIsAnIOError) {
    // A folder that cannot be made (a file in place of its parent); a file in its own place is set aside (below).
    fs::create_directories(dir.parent_path());
    std::ofstream(dir) << "a file in the way";
    KeyChain chain((dir / "inner").string());
    EXPECT_EQ(chain.add(item("s", "a", "v")), KeyChainStatus::IOError);
    EXPECT_EQ(chain.find("s", "a"), KeyChainStatus::IOError);
    EXPECT_STRNE(keyChainStatusText(KeyChainStatus::IOError), "");
}

TEST_F(KeyChainTest, AnyBytesAsAttributesAndConcurrentWriters) {
    KeyChain one(dir.string()), two(dir.string());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ((t % 2 ? one : two).add(item("svc", std::to_string(t) + "\x01\xff" + std::to_string(i), "v")),
                          KeyChainStatus::Success);
        });
    for (auto& th : threads) th.join();
    KeyChainItem found;
    ASSERT_EQ(KeyChain(dir.string()).find("svc", "3\x01\xff" "4", &found), KeyChainStatus::Success);
    EXPECT_EQ(found.value, bytes("v"));
}

TEST_F(KeyChainTest, ValueTooLargeToReadBackIsRefusedAndTheStoreStaysReadable) {
    KeyChain chain(dir.string());
    ASSERT_EQ(chain.add(item("s", "small", "v")), KeyChainStatus::Success);
    KeyChainItem huge = item("s", "huge", "");
    huge.value.assign(13 * 1024 * 1024, 0x5a);  // its Base64 form is beyond what the reader accepts
    EXPECT_EQ(chain.add(huge), KeyChainStatus::IOError);
    EXPECT_EQ(chain.find("s", "small"), KeyChainStatus::Success);
    EXPECT_EQ(chain.find("s", "huge"), KeyChainStatus::ItemNotFound);
}

TEST_F(KeyChainTest, AFileInTheFoldersPlaceIsSetAsideOnceAndAnUnusableChainIsSaidOnce) {
    // Mended fault: a file in the folder's place gave a new installation id and eleven log lines on every run.
    fs::path base = dir.parent_path();
    fs::create_directories(base);
    std::ofstream(base / "Keychains") << "a file where the folder should be";
    {
        testsupport::LogCapture log;
        KeyChain chain((base / "Keychains").string());
        EXPECT_EQ(chain.find("s", "id"), KeyChainStatus::IOError);
        EXPECT_EQ(chain.add(item("s", "id", "kept")), KeyChainStatus::Success);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("is not a folder; moved to"), std::string::npos) << log.lines()[0];
        EXPECT_EQ(KeyChain((base / "Keychains").string()).find("s", "id"), KeyChainStatus::Success);
    }
    {
        // A folder that cannot be made at all: one line, however often it is used.
        testsupport::LogCapture log;
        KeyChain chain((base / "Keychains" / "keychain.lock" / "inner").string());
        for (int call = 0; call < 4; ++call) {
            EXPECT_EQ(chain.find("s", "id"), KeyChainStatus::IOError);
            EXPECT_EQ(chain.add(item("s", "id", "v")), KeyChainStatus::IOError);
        }
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("cannot be used"), std::string::npos) << log.lines()[0];
    }
}

TEST_F(KeyChainTest, ADamagedKeyBesideNoStoreIsSetAsideByTheNextWrite) {
    // Mended fault: with no store yet (or the store deleted) a damaged key failed every write for ever, so the
    // installation id changed on every run and no login could be remembered.
    struct Row {
        const char* what;
        std::function<void(const fs::path&)> damage;
    } rows[] = {
        {"a short key", [](const fs::path& d) { std::ofstream(d / "keychain.key", std::ios::binary) << "short"; }},
        {"a directory in place of the key", [](const fs::path& d) { fs::create_directories(d / "keychain.key" / "x"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "keychain.db.damaged") << "an earlier damaged store";
        row.damage(dir);
        KeyChain chain(dir.string());
        EXPECT_NE(chain.find("s", "a"), KeyChainStatus::Success);
        testsupport::LogCapture log;
        EXPECT_EQ(chain.add(item("s", "a", "v")), KeyChainStatus::Success);
        EXPECT_TRUE(log.contains("no item was stored with it")) << (log.lines().empty() ? "" : log.lines()[0]);
        for (int run = 0; run < 2; ++run) {
            KeyChainItem found;
            ASSERT_EQ(KeyChain(dir.string()).find("s", "a", &found), KeyChainStatus::Success);
            EXPECT_EQ(found.value, bytes("v"));
        }
        EXPECT_EQ(fs::file_size(dir / "keychain.key"), 32u);
        EXPECT_TRUE(fs::exists(dir / "keychain.key.damaged"));
        EXPECT_EQ(slurp(dir / "keychain.db.damaged"), "an earlier damaged store");
    }
}
