// Launch reads the stored profile on the store calls: it arrives on a later turn, the start-up flow prepares the
// stores only once it is in, nobody who asks early gets a new profile in its place, and the next start reads
// what this one stored.
#include <gtest/gtest.h>
#include <future>
#include <thread>
#include "ShellFixture.h"
#include "config/ZDRShopConfig.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/User.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "shell/AppStartPreparationViewController.h"

namespace {

using LaunchProfileReadTest = shelltest::DelegateFixture;

bool launchProfileStepSeen(const AppDelegate& app) {
    for (const auto& step : app.launchSteps())
        if (step.rfind("localUser", 0) == 0) return true;
    return false;
}

TEST_F(LaunchProfileReadTest, TheStorePreparationWaitsUntilTheProfileHasArrived) {
    navigators.push_back(std::make_unique<platform::URLNavigator>());
    delegate = std::make_shared<shelltest::TestAppDelegate>(navigators.back().get());
    // The store calls are held busy, so the profile's read (queued by the launch behind this call) is late.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    delegate->ra()->calls().run([held](ResourceAccess&) { held.wait(); });
    ASSERT_TRUE(delegate->applicationDidFinishLaunching());

    // The start screen starts the flow and the preparation screen appears; the preparation does not run yet.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] {
        return std::dynamic_pointer_cast<AppStartPreparationViewController>(delegate->navigator().topViewController()) != nullptr;
    }));
    platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(delegate->startWaitsForReads());
    EXPECT_FALSE(launchProfileStepSeen(*delegate));
    EXPECT_EQ(StorePreparation::serializationVersionMajor(), 0xFFFFFFFFu);  // absent: nothing prepared

    release.set_value();
    ASSERT_TRUE(platform::RunLoop::runUntil(
        [&] { return StorePreparation::serializationVersionMajor() == StorePreparation::kSerializationVersionMajor; }));
    EXPECT_TRUE(launchProfileStepSeen(*delegate));
    // The preparation rebuilt the stores of the fresh installation, which reads the profile again.
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    EXPECT_EQ(delegate->lUser()->selectedShopId(), User::kNoShop);  // a fresh installation: a new profile
}

TEST_F(LaunchProfileReadTest, AStoredProfileSurvivesAStartThatAsksForItEarlyAndTheNextStartReadsIt) {
    launch();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    auto first = delegate->lUser();
    ASSERT_TRUE(first->setSelectedShopId(7));
    ASSERT_TRUE(first->setShopConfig("demoBase"));
    ASSERT_TRUE(first->setLanguage("de"));
    StorePreparation::updateSerializationVersion();
    terminate();

    launch();
    // Before the answer is taken: other threads get no profile at all, and the configuration reads the fallback.
    std::shared_ptr<User> offMain = std::make_shared<User>();
    std::thread([&] { offMain = delegate->lUser(); }).join();
    EXPECT_EQ(offMain, nullptr);
    EXPECT_EQ(delegate->config()->shopConfig(), "demoShop");
    // The main thread asking this early gets the stored profile (it waits for the read), never a new one. That
    // wait is what this case looks at, so it is allowed here; the application asks with withLUser instead.
    std::shared_ptr<User> early;
    {
        platform::threadcheck::MainThreadWaitAllowance asking("LaunchProfileReadTest asks for the profile early");
        early = delegate->lUser();
    }
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->selectedShopId(), 7u);
    EXPECT_EQ(early->language(), "de");
    EXPECT_EQ(delegate->shopId(), 7u);
    // The configuration follows the profile's shop configuration once the profile is in.
    EXPECT_EQ(delegate->config()->shopConfig(), "demoBase");
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    EXPECT_EQ(delegate->lUser(), early);
    ASSERT_TRUE(early->setLanguage("fr"));
    terminate();

    launch();
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    auto again = delegate->lUser();
    EXPECT_EQ(again->selectedShopId(), 7u);
    EXPECT_EQ(again->shopConfig(), "demoBase");
    EXPECT_EQ(again->language(), "fr");
}

// A profile set while the read is out stays: the answer arriving later does not replace it.
TEST_F(LaunchProfileReadTest, AProfileSetWhileTheReadIsOutIsKept) {
    // Prepared stores, so that the start-up's preparation rebuilds nothing (a rebuild reads the profile again).
    StorePreparation::updateSerializationVersion();
    auto defaults = platform::UserDefaults::standard();
    defaults->setBool(true, "migrationFromOrvo2.0IsCompleted");
    StorePreparation::updateSyncExpirationDate(86400);  // as a sync leaves it with the demo shop's day
    launch();
    auto set = std::make_shared<User>();
    delegate->setLUser(set);
    ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !delegate->startWaitsForReads(); }));
    EXPECT_EQ(delegate->lUser(), set);
}

}  // namespace
