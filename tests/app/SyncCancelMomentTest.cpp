// The user's cancel on the sync screen at each moment of a sync, the application driven in-process: before the
// answer, while the last domain commits, and once the engine has told the sync's end on its thread but before the
// screen heard of it. Whatever the moment, the sync screen ends, the interface settles, the stores hold one whole
// catalogue (the one before, or the new one the commit finished) and the next start opens it without a sync loop.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include "DemoApplication.h"
#include "DrivenRun.h"
#include "DrivenScript.h"
#include "FreshInstallation.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/SyncNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/SyncViewController.h"

using namespace platform;

namespace {

// Cancels the sync shown on the sync screen from the engine's thread at the moment a notification of the sync is
// posted there, and holds that thread until the main loop has carried the cancel out: the cancel lands at that
// moment, not when the scheduler pleases.
class CancelAt {
public:
    explicit CancelAt(const char* notification) {
        token_ = NotificationCenter::defaultCenter().addObserver(notification, nullptr, [this](const Notification&) {
            if (armed_.exchange(false)) cancelOnTheMainLoop();
        });
    }
    void arm() { armed_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    void cancelOnTheMainLoop() {
        threadcheck::MainThreadWaitAllowance held("a test holds the engine's thread until its cancel has run");
        auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        auto ran = std::make_shared<bool>(false);
        MainLoop::post([this, done, ran] {
            if (auto screen = std::dynamic_pointer_cast<SyncViewController>(URLNavigator::shared().topViewController())) {
                screen->cancel();
                cancelled_ = true;
            }
            std::lock_guard lock(done->first);
            *ran = true;
            done->second.notify_all();
        });
        std::unique_lock lock(done->first);
        done->second.wait_for(lock, std::chrono::seconds(10), [&] { return *ran; });
    }

    std::atomic<bool> armed_{false};
    std::atomic<bool> cancelled_{false};
    Subscription token_;
};

class SyncCancelMomentTest : public ::testing::Test {
protected:
    int type(const std::string& lines) {
        return typeLines(application, lines, out, [this](Driver& driver) {
            driver.registerTestCommand("cancel-at", "cancel-at commit|end  (the sync screen's cancel at that moment)",
                                       [this](Driver&, const Driver::Arguments& a) {
                                           if (a.size() != 1 || (a[0] != "commit" && a[0] != "end"))
                                               throw DriverError("usage: cancel-at commit|end");
                                           (a[0] == "commit" ? atCommit : atEnd).arm();
                                       });
            driver.registerTestCommand("edition", "edition N  (the demo shop's catalogue from the next sync on)",
                                       [this](Driver&, const Driver::Arguments& a) {
                                           std::string why;
                                           if (a.size() != 1 || !application.server().setEdition(std::stoi(a[0]), &why))
                                               throw DriverError("no edition: " + why);
                                       });
            registerSlowServer(driver, application);
            driver.registerTestCommand("note-stamp", "note-stamp  (remembers the catalogue's sync stamp)",
                                       [this](Driver&, const Driver::Arguments&) { stamp = syncStamp(); });
            driver.registerTestCommand("expect-stamp", "expect-stamp same|newer  (the catalogue's sync stamp)",
                                       [this](Driver&, const Driver::Arguments& a) {
                                           if (a.size() != 1) throw DriverError("usage: expect-stamp same|newer");
                                           uint64_t now = syncStamp();
                                           if (a[0] == "same" ? now != stamp : now <= stamp)
                                               throw DriverError("the sync stamp is " + std::to_string(now) +
                                                                 ", it was " + std::to_string(stamp));
                                       });
            registerExpectCatalogue(driver);
        });
    }
    static uint64_t syncStamp() {
        auto delegate = AppDelegate::shared();
        auto access = delegate ? delegate->ra() : nullptr;
        if (!access) throw DriverError("no resource access");
        return access->lastSyncInfo().syncStamp;
    }
    // The first start at the demo shop, its login left out: synced, the main tabs open.
    static constexpr const char* kFirstStart =
        "wait text Demo-Shop 30\n"
        "tap text Demo-Shop\n"
        "wait label username 10\n"
        "tap button Abbrechen\n"
        "wait notification syncFinished 30\n"
        "wait condition idle 60\n"
        "expect-catalogue\n";

    FreshInstallation data{"shopclient-sync-cancel"};
    DemoApplication application;
    CancelAt atCommit{SyncNotification::kSyncDataAvailable};
    CancelAt atEnd{SyncNotification::kSyncFinished};
    uint64_t stamp = 0;
    std::ostringstream out;
};

// The cancel while the last domain commits: the commit goes through, the screen ends as after a finished sync
// and the later edition is there.
TEST_F(SyncCancelMomentTest, ACancelWhileTheCommitRunsEndsWithTheNewCatalogue) {
    EXPECT_EQ(type(std::string(kFirstStart) +
                   "note-stamp\n"
                   "edition 2\n"
                   "cancel-at commit\n"
                   "sync\n"
                   "wait notification syncFinished 30\n"
                   "wait condition idle 30\n"
                   "expect-catalogue\n"
                   "expect-stamp newer\n"),
              0)
        << out.str();
    EXPECT_TRUE(atCommit.cancelled()) << out.str();
    out.str("");
    EXPECT_EQ(type("wait condition idle 60\n"
                   "expect-catalogue\n"),
              0)
        << out.str();
}

// The same at a start that syncs the shop (its catalogue expired meanwhile): the start's sync screen ends and the
// main tabs open on the new catalogue.
TEST_F(SyncCancelMomentTest, ACancelWhileTheStartsCommitRunsOpensTheNewCatalogue) {
    EXPECT_EQ(type(std::string(kFirstStart) + "note-stamp\n"), 0) << out.str();
    UserDefaults::standard()->removeObjectForKey("syncExpirationDate");
    std::string why;
    ASSERT_TRUE(application.server().setEdition(2, &why)) << why;
    atCommit.arm();
    out.str("");
    EXPECT_EQ(type("wait notification syncFinished 30\n"
                   "wait condition idle 60\n"
                   "expect-catalogue\n"
                   "expect-stamp newer\n"),
              0)
        << out.str();
    EXPECT_TRUE(atCommit.cancelled()) << out.str();
}

// The cancel once the engine has told the sync's end, before the screen heard of it: the cancel finds no sync to
// stop, and the end that follows ends the screen.
TEST_F(SyncCancelMomentTest, ACancelJustAfterTheSyncsEndEndsTheScreenWithTheNewCatalogue) {
    EXPECT_EQ(type(std::string(kFirstStart) +
                   "note-stamp\n"
                   "edition 2\n"
                   "cancel-at end\n"
                   "sync\n"
                   "wait notification syncFinished 30\n"
                   "wait condition idle 30\n"
                   "expect-catalogue\n"
                   "expect-stamp newer\n"),
              0)
        << out.str();
    EXPECT_TRUE(atEnd.cancelled()) << out.str();
}

// The cancel before the answer has come: the catalogue before stays, whole, and the next start opens it.
TEST_F(SyncCancelMomentTest, ACancelBeforeTheAnswerKeepsTheCatalogueBefore) {
    EXPECT_EQ(type(std::string(kFirstStart) +
                   "note-stamp\n"
                   "edition 2\n"
                   "slow-server\n"
                   "sync\n"
                   "wait notification willSync 30\n"
                   "wait button Abbrechen 10\n"
                   "tap button Abbrechen\n"
                   "wait condition idle 30\n"
                   "expect-catalogue\n"
                   "expect-stamp same\n"),
              0)
        << out.str();
    application.server().setOptions({});
    out.str("");
    EXPECT_EQ(type("wait condition idle 60\n"
                   "expect-catalogue\n"
                   "expect-stamp same\n"),
              0)
        << out.str();
}

}  // namespace
