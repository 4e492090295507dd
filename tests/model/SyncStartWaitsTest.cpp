// The start of a sync from the main thread: the domains' stores, state files and local changes are read for the
// request on the sync's own start thread, so the caller never waits on the engine, and a cancel that comes while
// the request is still being prepared ends the sync as cancelled rather than being lost.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "CheckedStoresFixture.h"
#include "ModelTestSupport.h"
#include "model/SyncNotifications.h"

namespace {

class SyncStartWaitsTest : public modeltest::CheckedStoresFixture {
protected:
    // The names of the sync notifications seen, in their order.
    std::vector<std::string> syncStartNames() const {
        std::vector<std::string> names;
        for (const auto& entry : log.entries()) names.push_back(entry.name);
        return names;
    }
    int syncStartWillSyncType() const {
        for (const auto& entry : log.entries())
            if (entry.name == SyncNotification::kWillSync)
                return int(entry.userInfo[SyncNotification::kSyncTypeKey].toInt(-1));
        return -1;
    }

    modeltest::NotificationLog log;
};

TEST_F(SyncStartWaitsTest, AFullSyncAndAnUpdateStartWithoutTheMainThreadWaiting) {
    for (int expectedType : {1, 0}) {  // first a full load, then an update from the stored stamp
        log.clear();
        ASSERT_TRUE(access.ra->syncWithShopId(demo::kDemoShopId));
        ASSERT_TRUE(log.waitForEnd());
        auto names = syncStartNames();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), SyncNotification::kWillSync);
        EXPECT_EQ(names.back(), SyncNotification::kSyncFinished);
        EXPECT_EQ(syncStartWillSyncType(), expectedType);
    }
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(SyncStartWaitsTest, ACancelWhileTheRequestIsPreparedEndsTheSyncAsCancelled) {
    log.clear();
    ASSERT_TRUE(access.ra->syncWithShopId(demo::kDemoShopId));
    // At once: the start thread is most likely still reading the stores; the cancel is kept for the exchange.
    EXPECT_TRUE(access.ra->cancelSync());
    ASSERT_TRUE(log.waitForEnd());
    auto entries = log.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().name, SyncNotification::kWillSync);
    ASSERT_EQ(entries.back().name, SyncNotification::kSyncFailed);
    auto error = entries.back().userInfo[SyncNotification::kErrorKey].error();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 2);

    // Nothing of the cancelled exchange is left behind: the next sync runs to its end.
    log.clear();
    ASSERT_TRUE(access.ra->syncWithShopId(demo::kDemoShopId));
    ASSERT_TRUE(log.waitForEnd());
    EXPECT_EQ(syncStartNames().back(), SyncNotification::kSyncFinished);
    EXPECT_TRUE(broken.empty()) << broken.front();
}

TEST_F(SyncStartWaitsTest, ASecondStartWhileTheFirstRunsIsRefusedAtOnceAndPostsNothing) {
    log.clear();
    ASSERT_TRUE(access.ra->syncWithShopId(demo::kDemoShopId));
    EXPECT_FALSE(access.ra->syncWithShopId(demo::kDemoShopId));  // the domains are taken by the first
    ASSERT_TRUE(log.waitForEnd());
    auto names = syncStartNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string(SyncNotification::kWillSync)), 1);
    EXPECT_EQ(names.back(), SyncNotification::kSyncFinished);
    EXPECT_TRUE(broken.empty()) << broken.front();
}

}  // namespace
