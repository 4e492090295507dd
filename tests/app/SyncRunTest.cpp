// The sync job: launched through the application delegate over a fresh data directory, it seeds the stores,
// chooses the shop and syncs its catalogue; the next run syncs only the changes; a server that is gone is a
// failure with its message.
#include <gtest/gtest.h>
#include <sstream>
#include "DemoServer.h"
#include "DrivenRun.h"
#include <unistd.h>
#include "FreshInstallation.h"
#include "Startup.h"
#include "SyncRun.h"
#include "model/ModelServices.h"
#include "platform/Bundle.h"
#include "platform/RunLoop.h"
#include "platform/ui/Driver.h"
#include "support/RawHttpServer.h"
#include "shell/AppStartProcessor.h"
#include "shell/AppDelegate.h"
#include "shell/LastSyncRun.h"
#include "model/User.h"
#include "webservice/SyncRequestLoader.h"

namespace {

class SyncRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Bundle::setMainBundlePath(std::string(SHOPCLIENT_SOURCE_DIR) + "/data/demo");
        registerApplicationClasses();
        port = server.start(0);
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        server.stop();
        platform::Bundle::setMainBundlePath("");
    }
    int sync(std::ostringstream& out, SyncRun run = {}) {
        run.port = uint16_t(port);
        return runSync(run, out, out);
    }
    FreshInstallation data{"shopclient-syncrun"};
    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    int port = 0;
};

TEST_F(SyncRunTest, FirstRunSyncsTheShopThenOnlyChangesThenFailsWithoutServer) {
    const double before = platform::Date::now().seconds;
    std::ostringstream first;
    ASSERT_EQ(sync(first), 0) << first.str();
    // The account's sync row tells when the data folder was last synced well, whoever synced it. (Mended fault: a
    // sync of the job was not recorded, and the row went on naming an older sync, or none.)
    EXPECT_GE(lastSyncRun().seconds, before);
    EXPECT_NE(first.str().find("shop 1 (Demo-Shop)\nfull sync\n"), std::string::npos) << first.str();
    EXPECT_NE(first.str().find("sync finished: shop"), std::string::npos) << first.str();
    EXPECT_EQ(first.str().find("departments: 0 stored"), std::string::npos) << first.str();
    EXPECT_EQ(first.str().find("articles: 0 stored"), std::string::npos) << first.str();
    // The delegate was launched and has gone again, and what its launch left on the main loop starts no
    // start-up flow once the loop turns (as it does when the process goes on with another launch).
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    EXPECT_EQ(ModelServices::shared(), nullptr);
    EXPECT_FALSE(platform::RunLoop::runUntil([] { return AppStartProcessor::instance()->state() != CommonProcessor::kNoState; },
                                             std::chrono::seconds(1)));

    std::ostringstream second;
    ASSERT_EQ(sync(second), 0) << second.str();
    // The same shop again, brought up to date from where the first run ended.
    EXPECT_NE(second.str().find("shop 1 (Demo-Shop)\nupdate\n"), std::string::npos) << second.str();

    const double lastWell = lastSyncRun().seconds;
    server.stop();
    std::ostringstream down;
    EXPECT_EQ(sync(down), 1);
    EXPECT_NE(down.str().find("sync failed"), std::string::npos) << down.str();
    EXPECT_EQ(lastSyncRun().seconds, lastWell);
}

// A job whose first sync fails has synced no shop: the next start of the interface still lets the user choose
// the shop (and log in), instead of syncing the shop the job had guessed, skipping both. (Mended fault: the job
// selected its shop before the sync and kept it selected after the failure.)
TEST_F(SyncRunTest, AFailedFirstSyncLeavesTheShopToTheUsersChoice) {
    server.stop();
    std::ostringstream job;
    EXPECT_EQ(sync(job), 1) << job.str();
    EXPECT_NE(job.str().find("shop 1 (Demo-Shop)\nfull sync\nsync failed"), std::string::npos) << job.str();

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string lines = "selected-shop\n";
    ASSERT_EQ(write(fds[1], lines.data(), lines.size()), ssize_t(lines.size()));
    close(fds[1]);
    DrivenRun run;
    run.script = "-";
    run.input = fds[0];
    run.port = uint16_t(port);
    run.extend = [](platform::Driver& driver) {
        // Acts, so it runs once the start's reads (the profile's) are in.
        driver.registerTestCommand("selected-shop", "selected-shop", [](platform::Driver& d, const platform::Driver::Arguments&) {
            auto delegate = AppDelegate::shared();
            d.out() << "selected shop: " << (delegate && delegate->shopId() != User::kNoShop ? std::to_string(delegate->shopId()) : "none") << "\n";
        });
    };
    std::ostringstream start;
    runDriven(run, start, start);
    close(fds[0]);
    EXPECT_NE(start.str().find("selected shop: none\n"), std::string::npos) << start.str();
}

TEST_F(SyncRunTest, ASyncCancelledForTakingTooLongIsAFailure) {
    // A server that answers drop by drop: the sync is still running when it is cancelled at once, and its cancel
    // is given no time to be confirmed.
    demo::ServerOptions options;
    options.transport = demo::Transport::Drip;
    options.dripPiece = 16;
    options.dripPauseMs = 200;
    server.setOptions(options);
    SyncRun run;
    run.timeout = std::chrono::seconds(0);
    run.cancelTimeout = std::chrono::seconds(0);
    std::ostringstream out;
    // Mended fault: a sync whose cancel was not confirmed in time was reported as finished, with status 0.
    EXPECT_EQ(sync(out, run), 1) << out.str();
    EXPECT_NE(out.str().find("sync took too long: cancelled\nsync failed: "), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("sync finished"), std::string::npos) << out.str();
}

TEST_F(SyncRunTest, AServerThatIsNotASyncServerIsNamedSo) {
    // A web server where the sync server was looked for (a wrong --sync-port): its status is an error of its own.
    testsupport::RawHttpServer web([](int fd, const testsupport::RawHttpServer::Request&) {
        testsupport::RawHttpServer::respond(fd, 404, "no such page");
    });
    SyncRun run;
    run.port = uint16_t(web.port());
    std::ostringstream out;
    EXPECT_EQ(runSync(run, out, out), 1) << out.str();
    EXPECT_NE(out.str().find("(the server answered HTTP 404: it is not a sync server, or not the one on port " +
                             std::to_string(web.port()) + " this shop syncs from)"),
              std::string::npos)
        << out.str();
}

TEST_F(SyncRunTest, AWebPageInTheSyncAnswersPlaceIsNotASyncAnswer) {
    // What a proxy or a network that wants a login in a browser answers: "200 OK" and a page. The engine's error
    // must be the one the sync alert names as an answer that is no catalogue update, not as a damaged one.
    testsupport::RawHttpServer web([](int fd, const testsupport::RawHttpServer::Request&) {
        testsupport::RawHttpServer::respond(fd, 200, "<!DOCTYPE html><html><body>Please log in.</body></html>",
                                            "text/html");
    });
    SyncRun run;
    run.port = uint16_t(web.port());
    std::ostringstream out;
    EXPECT_EQ(runSync(run, out, out), 1) << out.str();
    EXPECT_NE(out.str().find(std::string("sync failed: ZDRSynchronizer 9: ") + webservice::SyncRequestLoader::kSyncAnswerNotSync),
              std::string::npos)
        << out.str();
}

}  // namespace
