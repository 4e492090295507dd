#include <gtest/gtest.h>

#include "SyncTestSupport.h"
#include "engine/ZDRResourceManager.h"
#include "engine/http/ZDRHTTP.h"

using namespace synctest;

namespace {

class CountingDelegate : public ZDRSyncDelegate {
public:
    void willSyncWithType(int, const std::vector<uint32_t>&, int) override {}
    void doesSyncWithType(int, const std::vector<uint32_t>&, uint32_t) override {}
    void setSyncProgress(float, const std::vector<uint32_t>&) override {}
    void syncDataAvailable(const std::vector<uint32_t>&) override {}
    void syncFinished(const std::vector<uint32_t>&) override { done(true); }
    void syncFailedWithError(const platform::ErrorPtr&, const std::vector<uint32_t>&) override { done(false); }
    bool wait() {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, 20s, [&] { return ended; });
    }
    void done(bool ok) {
        std::lock_guard lock(mutex);
        finished = ok;
        ended = true;
        cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false, finished = false;
};

TEST(ResourceManagerTest, SyncDeleteDomainAndShutdown) {
    TempDir tmp;
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    ASSERT_GT(server.start(0), 0);
    auto delegate = std::make_shared<CountingDelegate>();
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
    EXPECT_TRUE(delegate->finished);
    auto all = manager->storage()->loadAllDataSynchronously(1, 1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 40u);
    EXPECT_EQ(manager->sync()->readSyncInfo(1).state, ZDRSyncInfo::kCommitted);

    manager->deleteDomainSynchronously(1);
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
    auto delegate = std::make_shared<CountingDelegate>();
    std::weak_ptr<CountingDelegate> weak = delegate;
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

}  // namespace
