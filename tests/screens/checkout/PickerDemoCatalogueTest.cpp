// The quantity picker over the synced demo catalogue with the application delegate: an article of the
// catalogue added by a tap (its picture flying to the basket tab's end point), then its quantity chosen on the
// wheel and applied, the basket holding it; pictures of the phone overlay and the tablet popover
// ("picker-phone.png", "picker-tablet.png" in the build's pictures/screens folder).
#include <condition_variable>
#include <mutex>
#include "DemoServer.h"
#include "DemoShopCatalogue.h"
#include "config/ZDRApplicationConfig.h"
#include "model/AggregateArticle.h"
#include "model/Basket.h"
#include "model/RDepartment.h"
#include "model/RShop.h"
#include "model/ResourceAccess.h"
#include "model/SyncNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/ScreensClasses.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/ZDRSinglePickerRollControllerIpad.h"
#include "screens/common/AnimationHandler.h"
#include "shell/ShellFixture.h"
#include "shell/TabBarController.h"

using namespace platform;
using Outcome = ZDRSinglePickerRollController::Outcome;

namespace {

// Waits for the end of a sync, told on the sync's own threads.
class SyncEnd {
public:
    SyncEnd() {
        auto& center = NotificationCenter::defaultCenter();
        tokens_.push_back(center.addObserver(SyncNotification::kSyncFinished, nullptr, [this](const Notification&) { end(true); }));
        tokens_.push_back(center.addObserver(SyncNotification::kSyncFailed, nullptr, [this](const Notification&) { end(false); }));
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
    std::vector<Subscription> tokens_;  // last: they end first
};

class PickerDemoCatalogueTest : public shelltest::DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        registerScreensClasses();
        ZDRSinglePicker::resetShared();
        ASSERT_GT(server.start(0), 0);
    }
    void TearDown() override {
        ZDRSinglePicker::resetShared();
        DelegateFixture::TearDown();
        server.stop();
        DeviceProfile::resetCurrent();
        UIScreen::mainScreen()->reset();
    }
    // Launches the delegate on the demo server and syncs the demo shop.
    void launchSynced() {
        navigators.push_back(std::make_unique<URLNavigator>());
        delegate = std::make_shared<shelltest::TestAppDelegate>(navigators.back().get());
        delegate->applicationConfig()->setLoopbackPort(uint16_t(server.port()));
        ASSERT_TRUE(delegate->applicationDidFinishLaunching());
        delegate->prepareResourceAccess();
        delegate->setSelectedShopId(demo::kDemoShopId);
        auto access = delegate->ra();
        ASSERT_NE(access, nullptr);
        access->updateDomainsWithShopId(demo::kDemoShopId);
        SyncEnd end;
        ASSERT_TRUE(access->syncWithShopId(demo::kDemoShopId));
        ASSERT_TRUE(end.waitSucceeded());
        delegate->syncDidFinishSuccessfullyWithShopId(demo::kDemoShopId);
        // Logged in, the wheel colours its rows by the stock (a guest sees them greyed in the demo shop).
        delegate->didLoginUsername(std::string("demo"), std::string("demo"));
        // The basket tab's end point as a four-tab bar (shop, search, basket, account) keeps it.
        // The start-up screens settle before the picker is shown above them.
        RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(300));
        TabBarController::storeAnimationEndPoints(TabBarController::endPointForOrientation(UIInterfaceOrientation::Portrait, 200, 24.5),
                                                  TabBarController::endPointForOrientation(UIInterfaceOrientation::Portrait, 280, 24.5));
    }
    // The first article of the catalogue with its record and stock at hand.
    std::shared_ptr<AggregateArticle> firstArticle() {
        auto access = delegate->ra();
        auto shop = access->loadShop();
        if (!shop || !shop->rootDepartment()) return nullptr;
        std::vector<uint32_t> pending{*shop->rootDepartment()};
        while (!pending.empty()) {
            auto record = access->loadDepartmentSynchronous(pending.front());
            pending.erase(pending.begin());
            if (!record) continue;
            if (!record->articleIds().empty()) {
                uint32_t id = record->articleIds().front();
                auto stocks = access->loadStocksSynchronous({id});
                return AggregateArticle::make(id, access->loadArticleSynchronous(id), stocks.count(id) ? stocks[id] : nullptr);
            }
            pending.insert(pending.end(), record->childrenIds().begin(), record->childrenIds().end());
        }
        return nullptr;
    }
    std::shared_ptr<ZDRSinglePickerRollController> picker() {
        return std::dynamic_pointer_cast<ZDRSinglePickerRollController>(ZDRSinglePicker::singlePicker());
    }
    void savePicture(const std::string& name) {
        auto window = delegate->window();
        RunLoop::main()->runPending();
        window->layoutIfNeeded();
        ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/" + name));
    }
    // The flights in the window.
    std::vector<std::shared_ptr<UIView>> flights() {
        std::vector<std::shared_ptr<UIView>> out;
        for (auto& v : delegate->window()->subviews())
            if (!CALayerAnimations::keys(*v->layer()).empty()) out.push_back(v);
        return out;
    }

    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    ScopedFixedTextMetric metric;
};

TEST_F(PickerDemoCatalogueTest, AnArticleIsAddedFliesToTheBasketTabAndItsQuantityIsChosen) {
    launchSynced();
    auto article = firstArticle();
    ASSERT_NE(article, nullptr);
    auto basket = delegate->basket();
    ASSERT_NE(basket, nullptr);
    auto object = std::make_shared<ZDRPickerArticleObject>(article);
    PositionPtr position = article->positionWithNumber(article->quantityStep());
    auto single = picker();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->className(), "ZDRSinglePickerRollControllerIPhone");
    EXPECT_NE(delegate->animationHandler(), nullptr);

    // A tap in the catalogue list: one step goes into the basket and the article's picture flies.
    auto icon = std::make_shared<UIImageView>(UIImage::imageNamed("shop.png"));
    icon->setFrame(CGRectMake(20, 200, 40, 40));
    single->setSaveList(basket);
    single->setSaveSamePosition(false);
    single->setAnimationView(icon);
    single->createDataSourceWithObject(object, position, false);
    single->addQtyForContext(kPickerContextCatalogueCell);
    EXPECT_EQ(single->lastOutcome(), Outcome::QuickAdded);
    EXPECT_EQ(basket->quantityForIdent(position->ident()), article->quantityStep());
    auto flying = flights();
    ASSERT_EQ(flying.size(), 1u);
    auto flight = CALayerAnimations::forKey(*flying.front()->layer(), "moveTheImage");
    ASSERT_NE(flight, nullptr);
    // Where the flight ends: the basket tab's end point the delegate keeps.
    auto group = std::dynamic_pointer_cast<CAAnimationGroup>(flight);
    ASSERT_NE(group, nullptr);
    CAAnimation::State end{};
    group->applyAt(group->duration(), end);
    EXPECT_NEAR(end.position.x, delegate->basketAnimationEndPoint().x, 0.01);
    EXPECT_NEAR(end.position.y, delegate->basketAnimationEndPoint().y, 0.01);
    EXPECT_DOUBLE_EQ(delegate->basketAnimationEndPoint().x, 200);
    EXPECT_TRUE(RunLoop::runUntil([&] { return flights().empty(); }, std::chrono::seconds(5)));

    // The basket screen's quantity button: the wheel opens at what the basket holds, 3 steps are applied.
    single->setSaveList(basket);
    single->setSaveSamePosition(true);
    single->createDataSourceWithObject(object, position, false);
    single->addQtyForContext(kPickerContextBasket);
    ASSERT_TRUE(single->isShown());
    single->viewDidAppear(false);
    EXPECT_EQ(single->value(), int32_t(article->quantityStep()));
    EXPECT_EQ(single->titleLabel()->text(), article->name());
    single->selectRow(single->datasource()->rowForQuantity(3 * article->quantityStep()), false);
    savePicture("picker-phone.png");
    single->saveObject();
    EXPECT_EQ(single->lastOutcome(), Outcome::Saved);
    EXPECT_EQ(basket->quantityForIdent(position->ident()), 3 * article->quantityStep());
    EXPECT_FALSE(single->isShown());

    // The delegate's shared handler goes with a memory warning and comes back on use.
    auto shared = delegate->animationHandler();
    delegate->didReceiveMemoryWarning();
    EXPECT_NE(delegate->animationHandler(), shared);
}

TEST_F(PickerDemoCatalogueTest, TheTabletShowsThePickerInAPopover) {
    DeviceProfile::setCurrent(DeviceProfile::tablet());
    UIScreen::mainScreen()->reset();
    launchSynced();
    auto article = firstArticle();
    ASSERT_NE(article, nullptr);
    auto single = picker();
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->className(), "ZDRSinglePickerRollControllerIpad");
    auto window = delegate->window();
    auto near = std::make_shared<UIView>(CGRectMake(500, 300, 44, 44));
    near->setBackgroundColor(UIColor::orangeColor());
    window->addSubview(near);

    auto position = article->positionWithNumber(article->quantityStep());
    // The basket's quantity button on the tablet: the popover points at the button.
    auto open = [&](bool same) {
        single->setSaveList(delegate->basket());
        single->setSaveSamePosition(same);
        single->createDataSourceWithObject(std::make_shared<ZDRPickerArticleObject>(article), position, false);
        single->setPresentingView(window);
        single->setNearView(near);
        single->addQtyForContext(kPickerContextBasket);
    };
    open(false);
    ASSERT_TRUE(single->isShown());
    auto popover = std::dynamic_pointer_cast<ZDRSinglePickerRollControllerIpad>(single)->ownPopoverController();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize().width, 320);
    EXPECT_EQ(popover->popoverContentSize().height, single->pickerHeight());
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(50));
    single->viewDidAppear(false);
    EXPECT_EQ(single->okButtonText(), "Add");
    single->selectRow(1, false);
    savePicture("picker-tablet.png");
    single->saveObject();
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->basket()->quantityForIdent(position->ident()), 2 * article->quantityStep());

    // A touch outside closes the popover: nothing is saved and the use's settings are not left behind.
    open(true);
    ASSERT_TRUE(popover->isPopoverVisible());
    EXPECT_TRUE(popover->touchOutside({10, 900}));
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_FALSE(single->saveSamePosition());
    EXPECT_EQ(single->saveList(), nullptr);
    EXPECT_EQ(delegate->basket()->quantityForIdent(position->ident()), 2 * article->quantityStep());
    near->removeFromSuperview();
}

}  // namespace
