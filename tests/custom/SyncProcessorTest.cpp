// The customer's sync flow: starts by type, the automatic shop choice of a first start, the moves between
// shop choice, login and sync, language first, the configuration-changed question and the end of the flow.
#include <gtest/gtest.h>
#include <functional>
#include "foundation/ZDRLocalization.h"
#include "model/User.h"
#include "custom/CustomClasses.h"
#include "custom/CustomLanguageViewController.h"
#include "custom/CustomSyncProcessor.h"
#include "custom/CustomSyncViewController.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "screens/checkout/CheckoutScreens.h"
#include "screens/checkout/CustomLoginViewController.h"
#include "screens/StandInServices.h"
#include "shell/ShellClasses.h"
#include "shell/SyncFlowTestSupport.h"

using namespace platform;

namespace {

class TestSyncProcessor : public CustomSyncProcessor {
public:
    std::shared_ptr<UIViewController> presenter;
    int rebuilds = 0;

protected:
    std::shared_ptr<UIViewController> topPresentingViewController() override {
        auto top = presenter;
        while (top && top->presentedViewController()) top = top->presentedViewController();
        return top;
    }
    void applicationReloadUI() override { ++rebuilds; }
};

class SyncProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousClock = RunLoop::main()->clock();
        RunLoop::main()->setClock(clock);
        registerShellClasses();
        registerCheckoutScreens(platform::ClassRegistry::shared());
        registerCustomClasses();
        UIAlertBase::dismissAllSilently();
        flow.services->shops = {Shop(7, "Demo Shop", "en", "ch", "demoShop"), Shop(8, "Boutique", "fr", "ch", "demoShop")};
        processor = std::make_shared<TestSyncProcessor>();
        SyncFlow::setSource([p = processor] { return std::static_pointer_cast<SyncFlow>(p); });
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<UINavigationController>();
        root->pushViewController(std::make_shared<UIViewController>(), false);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        processor->presenter = root;
    }
    void TearDown() override {
        UIAlertBase::dismissAllSilently();
        settle();
        window->setRootViewController(nullptr);
        RunLoop::main()->setClock(previousClock);
    }
    static void settle() { RunLoop::main()->runFor(Clock::fromSeconds(2)); }
    // An update whose shop list changed, and "yes" to the question whether to choose the shop anew.
    void chooseAnewAfterAnUpdate() {
        processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
        settle();
        processor->nextWithTransitionType(1);
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
        ASSERT_TRUE(alert);
        alert->pressButton(1);
    }
    // The screen on top of the flow's navigation controller.
    std::shared_ptr<UIViewController> top() {
        auto presented = root->presentedViewController();
        auto navigation = std::dynamic_pointer_cast<UINavigationController>(presented ? presented : root);
        return navigation ? navigation->topViewController() : nullptr;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Clock> previousClock;
    synctest::ScopedFlow flow;
    std::shared_ptr<TestSyncProcessor> processor;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> root;
};

TEST_F(SyncProcessorTest, AFirstStartWithOneAutomaticShopAndARememberedLoginSyncsAtOnce) {
    flow.services->automaticShop = 7;
    flow.services->loggedIn_ = true;
    processor->startWithTransitionType(SyncProcessor::kStartFirstStart, nullptr);
    settle();
    EXPECT_EQ(processor->state(), uint32_t(SyncFlow::kStateSync));
    EXPECT_EQ(processor->shopId(), 7u);
    auto screen = std::dynamic_pointer_cast<CustomSyncViewController>(top());
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->navigationItem()->hidesBackButton());
    EXPECT_EQ(flow.services->events.front(), "language 7");  // language first
    processor->nextWithTransitionType(1);  // the sync ended
    settle();
    EXPECT_EQ(processor->rebuilds, 1);
    EXPECT_EQ(processor->state(), SyncProcessor::kNoState);
}

TEST_F(SyncProcessorTest, AFirstStartWithAShopInUseShowsTheChoiceAndCancellingTheLoginStillSyncs) {
    flow.services->currentShop = 8;
    processor->startWithTransitionType(SyncProcessor::kStartFirstStart, nullptr);
    settle();
    EXPECT_EQ(processor->state(), uint32_t(SyncFlow::kStateShopChoice));
    ASSERT_TRUE(std::dynamic_pointer_cast<CustomLanguageViewController>(top()));

    // Without a shop in use: choice, then login (not logged in), cancel, sync.
    processor->reloadUI();
    flow.services->currentShop = kNoShopId;
    processor->startWithTransitionType(SyncProcessor::kStartFirstStart, nullptr);
    settle();
    ASSERT_EQ(processor->state(), uint32_t(SyncFlow::kStateShopChoice));
    processor->setShopId(7);
    processor->nextWithTransitionType(1);
    settle();
    EXPECT_EQ(processor->state(), uint32_t(SyncFlow::kStateLogin));
    // The customer's login form, the checkout's own, logging in to the flow's shop; "remember" starts off.
    auto login = std::dynamic_pointer_cast<CustomLoginViewController>(top());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->loginShopId(), 7u);
    EXPECT_FALSE(login->rememberPassword());
    EXPECT_EQ(login->processor(), std::static_pointer_cast<CommonProcessor>(processor));
    login->cancelButtonAction();
    settle();
    EXPECT_EQ(processor->state(), uint32_t(SyncFlow::kStateSync));
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomSyncViewController>(top()));
}

TEST_F(SyncProcessorTest, TheLoginFormGetsTheServicesHandedToTheFlow) {
    screenstest::StandInServices app;
    processor->setServices(app.services());
    flow.services->currentShop = 7;
    processor->startWithTransitionType(SyncProcessor::kStartLogin, root);
    settle();
    ASSERT_EQ(processor->state(), uint32_t(SyncFlow::kStateLogin));
    auto login = std::dynamic_pointer_cast<CustomLoginViewController>(top());
    ASSERT_TRUE(login);
    ASSERT_TRUE(login->services().account());
    EXPECT_EQ(login->services().account(), app.services().account());
    EXPECT_EQ(login->services().store(), app.services().store());
    login->cancelButtonAction();
    settle();
}

TEST_F(SyncProcessorTest, ALoginStartedOnItsOwnEndsAfterTheFormWhicheverWayItIsLeft) {
    flow.services->currentShop = 7;
    for (std::string exit : {"logged in", "cancel", "back"}) {
        processor->startWithTransitionType(SyncProcessor::kStartLogin, root);
        settle();
        ASSERT_EQ(processor->state(), uint32_t(SyncFlow::kStateLogin));
        auto login = std::dynamic_pointer_cast<CustomLoginViewController>(top());
        ASSERT_TRUE(login);
        if (exit == "logged in") login->processor()->nextWithTransitionType(1);  // as the form does after a login
        else if (exit == "cancel") login->cancelButtonAction();
        else login->backButtonAction();
        settle();
        EXPECT_EQ(processor->state(), SyncProcessor::kNoState) << exit;
        EXPECT_EQ(root->viewControllers().size(), 1u) << exit;  // no sync follows a login of its own
    }
    EXPECT_EQ(processor->rebuilds, 0);
}

TEST_F(SyncProcessorTest, ChoosingTheShopInUseEndsTheFlowWithoutASync) {
    flow.services->currentShop = 7;
    processor->startWithTransitionType(SyncProcessor::kStartShopChange, root);
    settle();
    ASSERT_EQ(processor->state(), uint32_t(SyncFlow::kStateShopChoice));
    processor->setShopId(7);
    processor->nextWithTransitionType(1);
    settle();
    EXPECT_EQ(processor->state(), SyncProcessor::kNoState);
    EXPECT_EQ(processor->rebuilds, 0);
    EXPECT_EQ(root->viewControllers().size(), 1u);  // back where the flow began
}

TEST_F(SyncProcessorTest, AChangedShopListAsksAndNoEndsYesChoosesAgain) {
    flow.services->currentShop = 7;
    flow.services->shopsChanged = true;
    for (long answer : {0L, 1L}) {
        processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
        settle();
        ASSERT_EQ(processor->state(), uint32_t(SyncFlow::kStateSync));
        processor->nextWithTransitionType(1);
        auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), ZDRLocalizedString("change_shop_confirm"));
        EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{ZDRLocalizedString("no"), ZDRLocalizedString("yes")}));
        alert->pressButton(answer);
        settle();
        if (answer == 0) {
            EXPECT_EQ(processor->state(), SyncProcessor::kNoState);
            continue;
        }
        EXPECT_EQ(processor->state(), uint32_t(SyncFlow::kStateShopChangeAfterConfigChange));
        EXPECT_TRUE(std::dynamic_pointer_cast<CustomLanguageViewController>(top()));
        processor->setShopId(7);  // the current shop again: no second sync
        processor->nextWithTransitionType(1);
        settle();
        EXPECT_EQ(processor->state(), SyncProcessor::kNoState);
    }
    EXPECT_EQ(processor->rebuilds, 0);
}

// Another shop chosen after the question: the sync screen comes back for that shop, and once it has synced the
// interface is built again for it, instead of the flow ending on the interface of the shop the user left.
TEST_F(SyncProcessorTest, AnotherShopChosenAfterTheQuestionIsSyncedAndTheInterfaceRebuilt) {
    flow.services->currentShop = 7;
    flow.services->shopsChanged = true;
    chooseAnewAfterAnUpdate();
    settle();
    ASSERT_EQ(processor->state(), uint32_t(SyncFlow::kStateShopChangeAfterConfigChange));
    processor->setShopId(8);
    processor->nextWithTransitionType(1);
    settle();
    ASSERT_EQ(processor->state(), uint32_t(SyncFlow::kStateSync));
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomSyncViewController>(top()));
    EXPECT_EQ(processor->shopId(), 8u);
    // Its sync screen, and a failure it tells, speak the chosen shop's language, as after a choice made the usual way.
    EXPECT_EQ(flow.services->events, (std::vector<std::string>{"language 8"}));
    flow.services->shopsChanged = false;
    flow.services->currentShop = 8;  // the sync of shop 8 made it the application's
    processor->nextWithTransitionType(1);
    settle();
    EXPECT_EQ(processor->state(), SyncProcessor::kNoState);
    EXPECT_EQ(processor->rebuilds, 1);
}

// Another shop chosen, by either road, whose sync fails (or is left): the profile records the chosen shop's
// language and configuration for the flow's screens, and gets its own shop's back, which for a shop the shop list
// no longer offers nothing else knows; the next update syncs the application's shop, not the one tried. Before,
// the profile kept the other shop's language over the old shop's catalogue, and the next update synced the shop
// tried, switching shops without a rebuild.
TEST_F(SyncProcessorTest, AFailedSwitchPutsTheProfilesShopBackAndTheNextUpdateSyncsTheApplicationsShop) {
    auto environment = std::make_shared<UserEnvironment>();
    environment->save = [](const User&) { return true; };
    User::setEnvironment(environment);
    screenstest::StandInServices app;
    app.localUser = std::make_shared<User>();
    processor->setServices(app.services());
    flow.services->currentShop = 7;
    struct Road {
        const char* name;
        std::function<void()> toTheChoice;
        std::function<void()> end;
    } roads[] = {
        {"the shop choice, the sync failed", [&] { processor->startWithTransitionType(SyncProcessor::kStartShopChange, root); },
         [&] { processor->abortWithTransitionType(1); }},
        {"the list-changed question, the sync failed",
         [&] {
             flow.services->shopsChanged = true;
             chooseAnewAfterAnUpdate();
             flow.services->shopsChanged = false;
         },
         [&] { processor->abortWithTransitionType(1); }},
        {"the shop choice, the login left", [&] { processor->startWithTransitionType(SyncProcessor::kStartShopChange, root); },
         [&] { processor->backWithTransitionType(1); }},
    };
    for (const auto& road : roads) {
        app.localUser->setShop(7, "de", "demoShopDe");
        road.toTheChoice();
        settle();
        processor->setShopId(8);
        processor->nextWithTransitionType(1);
        settle();
        app.localUser->setShop(std::nullopt, "fr", "demoShopFr");  // what the application's language switch records
        road.end();
        settle();
        EXPECT_EQ(processor->state(), SyncProcessor::kNoState) << road.name;
        EXPECT_EQ(app.localUser->selectedShopId(), 7u) << road.name;
        EXPECT_EQ(app.localUser->language(), "de") << road.name;
        EXPECT_EQ(app.localUser->shopConfig(), "demoShopDe") << road.name;
        processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
        settle();
        EXPECT_EQ(processor->shopId(), 7u) << road.name;
        processor->abortWithTransitionType(2);
        settle();
    }
    // Synced, the chosen shop is the profile's own: its language and configuration stay.
    processor->startWithTransitionType(SyncProcessor::kStartShopChange, root);
    settle();
    processor->setShopId(8);
    processor->nextWithTransitionType(1);
    settle();
    app.localUser->setShop(8, "fr", "demoShopFr");
    processor->abortWithTransitionType(1);
    settle();
    EXPECT_EQ(app.localUser->language(), "fr");
    EXPECT_EQ(app.localUser->shopConfig(), "demoShopFr");
    User::setEnvironment(nullptr);
}

TEST_F(SyncProcessorTest, UnknownStartTypesDoNothingAndARunningFlowTakesNewStarts) {
    for (uint32_t type : {2u, 4u, 10u}) {
        processor->startWithTransitionType(type, nullptr);
        EXPECT_EQ(processor->state(), SyncProcessor::kNoState) << type;
    }
    processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
    settle();
    processor->startWithTransitionType(SyncProcessor::kStartShopChange, root);
    EXPECT_EQ(processor->state(), uint32_t(SyncFlow::kStateSync));
    EXPECT_EQ(processor->startTransitionType(), uint32_t(SyncProcessor::kStartSync));
    // Logout: no screen, the flow ends at once.
    processor->abortWithTransitionType(1);
    settle();
    processor->startWithTransitionType(SyncProcessor::kStartLogout, nullptr);
    EXPECT_EQ(processor->state(), SyncProcessor::kNoState);
    EXPECT_EQ(flow.services->events.back(), "didLogout");
}

}  // namespace
