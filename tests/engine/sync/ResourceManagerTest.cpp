#include <gtest/gtest.h>

#include "SyncTestSupport.h"
#include "engine/ZDRResourceManager.h"
#include "engine/http/ZDRHTTP.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/sync/ZDRKVSyncStorage.h"
#include "platform/Log.h"

using namespace synctest;

namespace {

TEST(ResourceManagerTest, SyncDeleteDomainAndShutdown) {
    TempDir tmp;
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    ASSERT_GT(server.start(0), 0);
    auto delegate = std::make_shared<SyncEndDelegate>();
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
    parts.syncSettings.pruneDelaySeconds = 0;
    auto manager = std::make_unique<ZDRResourceManager>(0, 20, server.syncURL(), delegate, parts);
    manager->registerResource(makeResource(1, "article"));
    manager->registerResource(makeResource(2, "price"));
    manager->registerResource(makeResource(3, "department"));
    EXPECT_THROW(manager->registerResource(makeResource(3, "again")), platform::Exception);
    manager->registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1, 2, 3}));

    ASSERT_TRUE(manager->http());
    EXPECT_FALSE(manager->http()->server());  // the local server is not started
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_TRUE(delegate->wait());
    EXPECT_FALSE(delegate->error);  // finished
    auto all = manager->storage()->loadAllDataSynchronously(1, 1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 40u);
    EXPECT_EQ(manager->sync()->readSyncInfo(1).state, ZDRSyncInfo::kCommitted);

    EXPECT_TRUE(manager->deleteDomainSynchronously(1));
    auto left = manager->storage()->loadAllDataSynchronously(1, 1);
    EXPECT_TRUE(!left || left->empty());
    EXPECT_EQ(manager->sync()->readSyncInfo(1), ZDRSyncInfo{});

    manager->unregisterDomain(1);
    EXPECT_FALSE(manager->config()->domainForId(1));

    manager->shutdown();
    EXPECT_FALSE(manager->storage());
    EXPECT_FALSE(manager->http());
    EXPECT_FALSE(manager->sync());
    manager->shutdown();  // a second shutdown does nothing
    manager.reset();
}

TEST(ResourceManagerTest, TheSyncDelegateIsNotKeptAlive) {
    TempDir tmp;
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    ASSERT_GT(server.start(0), 0);
    auto delegate = std::make_shared<SyncEndDelegate>();
    std::weak_ptr<SyncEndDelegate> weak = delegate;
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
    ZDRResourceManager manager(0, 20, server.syncURL(), delegate, parts);
    manager.registerResource(makeResource(1, "article"));
    manager.registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1}));
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    // Reports go nowhere; shutting down while the exchange may still run cancels it and waits.
    EXPECT_TRUE(manager.sync()->syncDomains({1}));
    manager.shutdownNow();
}

// A storage whose stores cannot be deleted.
class UndeletableStorage : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    bool deleteResourcesSynchronously(const ResourceIds&, uint32_t, platform::ErrorPtr* error) override {
        if (error) *error = makeStorageError(kZDRStorageErrorFailure, "Cannot delete store");
        return false;
    }
};

TEST(ResourceManagerTest, AFailedDeletionOfStoresIsReportedAndLogged) {
    TempDir tmp;
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
    parts.storage = [](const std::shared_ptr<ZDRCoreConfig>& config) {
        return std::make_shared<UndeletableStorage>(std::make_shared<ZDRKVSyncStorage>(config));
    };
    ZDRResourceManager manager(0, 20, "http://127.0.0.1:1/sync", nullptr, parts);
    manager.registerResource(makeResource(1, "article"));
    manager.registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1}));

    std::vector<std::string> logged;
    auto previous = platform::log::setSink([&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
    platform::ErrorPtr error;
    EXPECT_FALSE(manager.deleteResourcesSynchronously(std::vector<uint32_t>{1}, 1, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kZDRStorageErrorFailure);
    EXPECT_FALSE(manager.deleteResourceSynchronously(1, 1));
    error = nullptr;
    EXPECT_FALSE(manager.deleteDomainSynchronously(1, &error));
    EXPECT_TRUE(error);
    platform::log::setSink(previous);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("ERR"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("Deleting resources of domain 1 failed: "), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("Cannot delete store"), std::string::npos) << logged[0];

    manager.shutdown();
    EXPECT_FALSE(manager.deleteDomainSynchronously(1));  // nothing is deleted after a shutdown
}

}  // namespace
