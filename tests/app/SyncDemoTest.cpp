/*
 * Runs the sync demo three times against an in-process demo server: a full sync, an update without
 * changes, and a failure once the server has stopped. The order matters, because the second run
 * can only be an update over the stores the first one left behind.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "DemoServer.h"
#include "ZDRSyncDemo.h"
#include "support/TempDir.h"

using TempDir = testsupport::TempDataDirectory;

TEST(SyncDemoTest, FirstRunSyncsTheWholeCatalogueAndTheNextOnlyChanges) {
    // The demo is never handed this directory, yet its output must name it, so the object has to
    // outlive the runs.
    TempDir tmp;
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    ASSERT_GT(server.start(0), 0);
    std::ostringstream first;
    EXPECT_EQ(runSyncDemo(server.syncURL(), first), 0) << first.str();
    EXPECT_NE(first.str().find("full sync"), std::string::npos) << first.str();
    EXPECT_NE(first.str().find("article: 40 stored"), std::string::npos) << first.str();
    EXPECT_NE(first.str().find("department: 4 stored"), std::string::npos) << first.str();
    EXPECT_NE(first.str().find(tmp.path()), std::string::npos) << first.str();

    std::ostringstream second;
    EXPECT_EQ(runSyncDemo(server.syncURL(), second), 0);
    // Nothing changed on the server in between, so 0 changes arrive while the 40 prices are still
    // reported.
    EXPECT_NE(second.str().find("update\nserver sends 0 changes"), std::string::npos) << second.str();
    EXPECT_NE(second.str().find("price: 40 stored"), std::string::npos) << second.str();

    server.stop();
    std::ostringstream down;
    EXPECT_EQ(runSyncDemo(server.syncURL(), down), 1);
    EXPECT_NE(down.str().find("sync failed"), std::string::npos) << down.str();
}
