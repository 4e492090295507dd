#pragma once
// The application delegate launched on the demo servers and synced with the demo shop, for the screens' tests
// that show the catalogue as a user sees it: records, the basket, the login. Pictures go to the build's
// pictures/screens folder.
#include <condition_variable>
#include <mutex>
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "config/ZDRApplicationConfig.h"
#include "model/AggregateArticle.h"
#include "model/RDepartment.h"
#include "model/RShop.h"
#include "model/ResourceAccess.h"
#include "model/SyncNotifications.h"
#include "platform/ClassRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "screens/ScreensClasses.h"
#include "screens/ScreensTestSupport.h"
#include "screens/common/ZDRSinglePicker.h"
#include "shell/ShellFixture.h"
#include "shell/ShopConfigurationModel.h"
#include "shell/TabBarController.h"

namespace screenstest {

// Waits for the end of a sync, told on the sync's own threads.
class SyncEnd {
public:
    SyncEnd() {
        auto& center = platform::NotificationCenter::defaultCenter();
        tokens_.push_back(center.addObserver(SyncNotification::kSyncFinished, nullptr, [this](const platform::Notification&) { end(true); }));
        tokens_.push_back(center.addObserver(SyncNotification::kSyncFailed, nullptr, [this](const platform::Notification&) { end(false); }));
    }
    bool waitSucceeded() {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; });
        return done_ && ok_;
    }

private:
    void end(bool ok) {
        std::lock_guard lock(mutex_);
        done_ = true;
        ok_ = ok;
        ended_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false, ok_ = false;
    std::vector<platform::Subscription> tokens_;  // last: they end first
};

class DemoCatalogueFixture : public shelltest::DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        registerScreensClasses(platform::ClassRegistry::shared());
        ZDRSinglePicker::resetShared();
        ASSERT_GT(server.start(0), 0);
    }
    void TearDown() override {
        ZDRSinglePicker::resetShared();
        DelegateFixture::TearDown();
        server.stop();
        platform::DeviceProfile::resetCurrent();
        platform::UIScreen::mainScreen()->reset();
    }
    // Launches the delegate on the demo server, syncs the demo shop and logs the demo user in.
    void launchSynced() {
        navigators.push_back(std::make_unique<platform::URLNavigator>());
        delegate = std::make_shared<shelltest::TestAppDelegate>(navigators.back().get());
        delegate->applicationConfig()->setLoopbackPort(uint16_t(server.port()));
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        settleStoreCalls();
        delegate->prepareResourceAccess();
        settleStoreCalls();
        // The start-up flow loads the shop list and then points the stores at the selected shop: the shop is
        // chosen once that is done, or the late answer would point them at no shop.
        ASSERT_TRUE(platform::RunLoop::runUntil(
            [&] { return delegate->shopConfigurationModel()->selectableShopForId(demo::kDemoShopId).has_value(); },
            std::chrono::seconds(20)));
        platform::RunLoop::main()->runPending();
        delegate->setSelectedShopId(demo::kDemoShopId);
        ASSERT_EQ(delegate->shopId(), demo::kDemoShopId);
        auto access = delegate->ra();
        ASSERT_NE(access, nullptr);
        access->updateDomainsWithShopId(demo::kDemoShopId);
        SyncEnd end;
        {
            // The test's own sync, started and waited for here as the sync screen would.
            platform::threadcheck::MainThreadWaitAllowance syncing("DemoCatalogueFixture sync");
            ASSERT_TRUE(access->syncWithShopId(demo::kDemoShopId));
            ASSERT_TRUE(end.waitSucceeded());
        }
        delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
        // The synced shop record is read on the store calls; the screens find it held.
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return delegate->heldRShop() != nullptr; }, std::chrono::seconds(20)));
        // Logged in, the wheel colours its rows by the stock (a guest sees them greyed in the demo shop).
        delegate->didLoginUsername(std::string("demo"), std::string("demo"));
        // The basket tab's end point as a four-tab bar (shop, search, basket, account) keeps it.
        // The start-up screens settle before anything is shown above them.
        platform::RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(300));
        TabBarController::storeAnimationEndPoints(
            TabBarController::endPointForOrientation(platform::UIInterfaceOrientation::Portrait, 200, 24.5),
            TabBarController::endPointForOrientation(platform::UIInterfaceOrientation::Portrait, 280, 24.5));
    }
    // An article of the catalogue with its record and stock at hand (a stock the synchronous load missed on a
    // busy machine is waited for).
    std::shared_ptr<AggregateArticle> article(uint32_t id) {
        // The test reads the records it sets its case up with; the screens under test do not.
        platform::threadcheck::MainThreadWaitAllowance reading("DemoCatalogueFixture article");
        auto access = delegate->ra();
        auto stocks = access->loadStocksSynchronous({id});
        auto made = AggregateArticle::make(id, access->loadArticleSynchronous(id), stocks.count(id) ? stocks[id] : nullptr);
        platform::RunLoop::runUntil([&] { return made->stock() != nullptr; }, std::chrono::seconds(10));
        return made;
    }
    // The first article of the catalogue, depth first from the root.
    std::shared_ptr<AggregateArticle> firstArticle() {
        platform::threadcheck::MainThreadWaitAllowance reading("DemoCatalogueFixture first article");
        auto access = delegate->ra();
        auto shop = access->loadShop();
        if (!shop || !shop->rootDepartment()) return nullptr;
        std::vector<uint32_t> pending{*shop->rootDepartment()};
        while (!pending.empty()) {
            auto record = access->loadDepartmentSynchronous(pending.front());
            pending.erase(pending.begin());
            if (!record) continue;
            if (!record->articleIds().empty()) return article(record->articleIds().front());
            pending.insert(pending.end(), record->childrenIds().begin(), record->childrenIds().end());
        }
        return nullptr;
    }
    // The window as it is now: the main loop does not turn first, so an answer on its way is not taken.
    void savePictureWithoutATurn(const std::string& name) {
        auto window = delegate->window();
        window->layoutIfNeeded();
        ASSERT_TRUE(window->snapshotImage()->writePNG(pictureDir() + "/" + name));
    }
    // A navigation controller over the whole of the delegate's window, appeared (the test takes its view away).
    void showOverWindow(const std::shared_ptr<platform::UINavigationController>& navigation) {
        auto window = delegate->window();
        navigation->view()->setFrame(window->bounds());
        window->addSubview(navigation->view());
        navigation->viewWillAppear(false);
        navigation->viewDidAppear(false);
    }
    void savePicture(const std::string& name) {
        auto window = delegate->window();
        platform::RunLoop::main()->runPending();
        window->layoutIfNeeded();
        ASSERT_TRUE(window->snapshotImage()->writePNG(pictureDir() + "/" + name));
    }

    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    platform::ScopedFixedTextMetric metric;
};

}  // namespace screenstest
