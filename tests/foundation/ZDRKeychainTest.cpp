/*
 * Runs the key chain helpers and the installation id built on them against a key chain in a
 * temporary directory. The fixture installs that key chain, sets a bundle whose identifier serves
 * as the default service, and empties the id cache; all three are process-wide and are put back
 * after each test. An id is taken from the cache or the key chain, and made and stored when
 * neither has one. Tests that play a new run therefore have to reset the cache, or the remembered
 * id would hide what the key chain holds.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>
#include "foundation/ZDRKeyChainUtil.h"
#include "foundation/ZDRUserIdUtil.h"
#include "platform/Bundle.h"
#include "platform/KeyChain.h"
#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {
class ZDRKeychainTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ + "/bundle");
        // The temporary stream closes at the end of this statement, so the property list is
        // complete on disk before the bundle path is pointed at it.
        std::ofstream(dir_ + "/bundle/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.example.shop</string></dict></plist>\n";
        platform::Bundle::setMainBundlePath(dir_ + "/bundle");
        chain_ = std::make_shared<platform::KeyChain>(dir_ + "/keychain");
        ZDRKeyChainUtil::setKeyChain(chain_);
        ZDRUserIdUtil::resetCache();
    }
    void TearDown() override {
        // The helpers hold the key chain in static state, so it is detached here, and the cached
        // id is dropped so that the next test does not inherit it.
        ZDRKeyChainUtil::setKeyChain(nullptr);
        ZDRUserIdUtil::resetCache();
        platform::Bundle::setMainBundlePath("");
    }
    // An id is 16 bytes written as 32 lower-case hex digits; upper-case digits do not pass.
    static bool isHexId(const std::string& id) {
        return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
    // The order of these members matters: dir_ is initialised from tmp_, and members are
    // initialised in the order of declaration.
    testsupport::TempDir tmp_{"zdrkeychain"};
    const std::string dir_ = tmp_.path();
    std::shared_ptr<platform::KeyChain> chain_;
    testsupport::LogCapture log_;
};
}  // namespace

TEST_F(ZDRKeychainTest, StoresLoadsReplacesAndRemovesItems) {
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "username"));
    EXPECT_TRUE(ZDRKeyChainUtil::storeData(ZDRData::copyOf(std::string_view("alice")), std::nullopt, "username"));
    // A second store under the same service and account succeeds and replaces the value, as the
    // load below shows with "bob".
    EXPECT_TRUE(ZDRKeyChainUtil::storeData(ZDRData::copyOf(std::string_view("bob")), std::nullopt, "username"));
    EXPECT_EQ(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "username")->view(), "bob");
    // The bundle identifier is the service when no application id is given; other ids are other services.
    EXPECT_EQ(chain_->find("com.example.shop", "username"), platform::KeyChainStatus::Success);
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::string("other.app"), "username"));
    EXPECT_TRUE(ZDRKeyChainUtil::removeDataForAppId(std::nullopt, "username"));
    // Removal reports whether there was an item to remove, so the repeated call gives false.
    EXPECT_FALSE(ZDRKeyChainUtil::removeDataForAppId(std::nullopt, "username"));
    EXPECT_FALSE(ZDRKeyChainUtil::loadDataWithAppId(std::nullopt, "username"));
}

TEST_F(ZDRKeychainTest, MakesOneStableInstallationId) {
    std::string id = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt);
    EXPECT_TRUE(isHexId(id)) << id;
    EXPECT_EQ(ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt), id);
    platform::KeyChainItem item;
    ASSERT_EQ(chain_->find("com.example.shop", "userId", &item), platform::KeyChainStatus::Success);
    // The key chain item holds the id as its hex text, not as the 16 raw bytes.
    EXPECT_EQ(std::string(item.value.begin(), item.value.end()), id);
    EXPECT_EQ(ZDRUserIdUtil::getOrCreateRawUserIdForAppId(std::nullopt).hexString(), id);
    EXPECT_EQ(ZDRUserIdUtil::getOrCreateRawUserIdForAppId(std::nullopt).size(), 16u);
    // Creating an id neither looks up nor reuses one: each call gives a new value.
    EXPECT_NE(ZDRUserIdUtil::createUserId(), ZDRUserIdUtil::createUserId());
}

TEST_F(ZDRKeychainTest, KeyChainFilesHoldNoSecretInTheClear) {
    std::string id = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt);
    ZDRKeyChainUtil::storeData(ZDRData::copyOf(std::string_view("pa55w0rd-secret")), std::nullopt, "password");
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ + "/keychain")) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(id), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("pa55w0rd-secret"), std::string::npos) << entry.path();
        // The service name is looked for as well, so the names of items must be unreadable in the
        // file and not just their values.
        EXPECT_EQ(bytes.find("com.example.shop"), std::string::npos) << entry.path();
    }
    // Without this check the loop would also pass when no file had been written at all.
    EXPECT_GE(files, 1u);
    for (const auto& line : log_.lines()) EXPECT_EQ(line.find("pa55w0rd"), std::string::npos);
}

TEST_F(ZDRKeychainTest, HashDependsOnTheInstallation) {
    ZDRData data = ZDRData::copyOf(std::string_view("payload"));
    // No id exists yet, so hashing makes one first; the second call below gives the same result
    // because it finds that id.
    ZDRData first = ZDRUserIdUtil::hashData(data, std::nullopt);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(ZDRUserIdUtil::hashData(data, std::nullopt), first);
    // Keyed with the id's 32 characters, not its 16 bytes.
    std::string id = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt);
    EXPECT_EQ(first, data.HMACSHA256WithKey(ZDRData::copyOf(std::string_view(id))));
    // Another installation: the item and the process's memory of it gone.
    ZDRKeyChainUtil::removeDataForAppId(std::nullopt, "userId");
    ZDRUserIdUtil::resetCache();
    EXPECT_NE(ZDRUserIdUtil::hashData(data, std::nullopt), first);
}

TEST_F(ZDRKeychainTest, IdStaysStableWhenTheKeyChainCannotBeWritten) {
    // Mended fault: every use of the id logged again (23 lines a run). Now the key chain says once that it
    // cannot be used, and the id holds for the run.
    std::ofstream(dir_ + "/blocked") << "not a directory";
    // A path below a regular file cannot be created as a directory, so this key chain fails on
    // every write, whatever rights the test runs with.
    ZDRKeyChainUtil::setKeyChain(std::make_shared<platform::KeyChain>(dir_ + "/blocked/Keychains"));
    // Starting from true shows that the call itself writes the flag when storing fails.
    bool stored = true;
    std::string id = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt, &stored);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(isHexId(id));
    // Each round uses the id twice, directly and through the hash, so ten more uses must add
    // nothing to the log.
    for (int use = 0; use < 5; ++use) {
        EXPECT_EQ(ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt, &stored), id);
        ZDRUserIdUtil::hashData(ZDRData::copyOf(std::string_view("x")), std::nullopt);
    }
    EXPECT_FALSE(stored);
    // This has to be an ASSERT, since the next line reads the first entry.
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_NE(log_.lines()[0].find("cannot be used"), std::string::npos) << log_.lines()[0];
    // Once the key chain works again, the same id is stored.
    ZDRKeyChainUtil::setKeyChain(chain_);
    // The remembered id is offered to the key chain again on a later call, which is how it gets
    // stored without changing.
    EXPECT_EQ(ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt, &stored), id);
    EXPECT_TRUE(stored);
    EXPECT_EQ(ZDRUserIdUtil::getUserIdForAppId(std::nullopt).value_or(""), id);
}

TEST_F(ZDRKeychainTest, IdIsStableFromTheRunAfterTheKeyChainWasDamaged) {
    std::string first = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt);
    // Truncating replaces the whole store with seven bytes that are no valid key chain.
    std::ofstream(dir_ + "/keychain/keychain.db", std::ios::binary | std::ios::trunc) << "damaged";
    // Each "run" starts with an empty cache: the damaged store gives a new id once, and that one stays.
    ZDRUserIdUtil::resetCache();
    bool stored = false;
    std::string second = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt, &stored);
    EXPECT_TRUE(stored);
    EXPECT_NE(second, first);
    for (int run = 0; run < 3; ++run) {
        // With the cache emptied, the id can only come from the key chain, so equality proves that
        // the second id was really written.
        ZDRUserIdUtil::resetCache();
        EXPECT_EQ(ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt, &stored), second);
        EXPECT_TRUE(stored);
    }
    // The unreadable store is kept under another name beside the new one.
    EXPECT_TRUE(fs::exists(dir_ + "/keychain/keychain.db.damaged"));
}

TEST_F(ZDRKeychainTest, ConcurrentFirstCallsMakeOneId) {
    // The vector has its full size before any thread starts, so each thread writes its own element
    // and nothing is reallocated under it.
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&, i] { ids[i] = ZDRUserIdUtil::getOrCreateUserIdForAppId(std::nullopt); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
    // The stored id must match too: a thread that lost the race may not have overwritten it with
    // one of its own.
    EXPECT_EQ(ZDRUserIdUtil::getUserIdForAppId(std::nullopt).value_or(""), ids[0]);
}

TEST_F(ZDRKeychainTest, NonAsciiIdIsNotStored) {
    // An id with characters outside ASCII is refused, and the lookup after it shows that nothing
    // was left behind, nor an id made in its place.
    EXPECT_FALSE(ZDRUserIdUtil::storeUserId("grüße", std::nullopt));
    EXPECT_FALSE(ZDRUserIdUtil::getUserIdForAppId(std::nullopt));
    EXPECT_TRUE(ZDRUserIdUtil::storeUserId("0123456789abcdef0123456789abcdef", std::string("app")));
    EXPECT_EQ(ZDRUserIdUtil::getUserIdForAppId(std::string("app")).value_or(""), "0123456789abcdef0123456789abcdef");
}
