#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "config/BackgroundView.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Thread.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/ScreenViewController.h"
#include "ToolkitTestSupport.h"

using namespace platform;

namespace {

const char* const kTick = "test.screen.tick";

// What a test screen reports, kept apart from the screen so that it can be read after the screen has gone.
struct Record {
    std::atomic<int> notifications{0}, calls{0}, posts{0};
    std::atomic<int> afterDestruction{0};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedOnMain{false};
    std::vector<std::string> payloads;  // main thread only
};

class TestScreen : public ScreenViewController {
public:
    explicit TestScreen(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    ~TestScreen() override {
        record_->destroyedOnMain = RunLoop::isMainThread();
        record_->destroyed = true;
    }

    // Listens to the tick notification and answers a callback for an engine's results.
    std::function<void(std::string)> listen() {
        observe(kTick, nullptr, [this](const Notification&) { count(record_->notifications); });
        return platform::MainLoop::callback<std::string>(weak_from_this(), [this](Object&, const std::string& payload) {
            count(record_->calls);
            record_->payloads.push_back(payload);
        });
    }
    void later() {
        platform::MainLoop::post(weak_from_this(), [this] { count(record_->posts); });
    }
    using ScreenViewController::color;
    using ScreenViewController::endSubscriptions;
    using ScreenViewController::keep;
    using ScreenViewController::setThemedBackground;

private:
    void count(std::atomic<int>& counter) {
        if (record_->destroyed || !RunLoop::isMainThread()) ++record_->afterDestruction;
        ++counter;
    }
    std::shared_ptr<Record> record_;
};

class ScreenViewControllerTest : public toolkittest::ToolkitTest {};

}  // namespace

TEST_F(ScreenViewControllerTest, KeepsItsSubscriptionsUntilItGoesAway) {
    auto record = std::make_shared<Record>();
    auto screen = std::make_shared<TestScreen>(record);
    size_t before = NotificationCenter::defaultCenter().observerCount();
    int ended = 0;
    screen->keep(Subscription([&] { ++ended; }));
    screen->keep(Subscription());  // an empty handle is not kept
    auto callback = screen->listen();
    EXPECT_EQ(screen->subscriptionCount(), 2u);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before + 1);

    NotificationCenter::defaultCenter().post(kTick);  // on the main thread: at once
    callback("now");
    EXPECT_EQ(record->notifications, 1);
    EXPECT_TRUE(record->payloads.empty());  // a result always arrives on a later turn
    turn();
    EXPECT_EQ(record->payloads, (std::vector<std::string>{"now"}));

    screen->endSubscriptions();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), before);
    NotificationCenter::defaultCenter().post(kTick);
    EXPECT_EQ(record->notifications, 1);

    screen->keep(Subscription([&] { ++ended; }));
    screen.reset();
    EXPECT_EQ(ended, 2);
    EXPECT_TRUE(record->destroyedOnMain);
}

TEST_F(ScreenViewControllerTest, APostForTheScreenRunsOnALaterTurnOnlyWhileItExists) {
    auto record = std::make_shared<Record>();
    auto screen = std::make_shared<TestScreen>(record);
    screen->later();
    EXPECT_EQ(record->posts, 0);
    turn();
    EXPECT_EQ(record->posts, 1);

    std::thread engine([&] { screen->later(); });
    engine.join();
    screen->later();
    screen.reset();
    turn();
    EXPECT_EQ(record->posts, 1);
    EXPECT_EQ(record->afterDestruction, 0);
}

// An engine thread keeps posting notifications and results while the main thread lets the screen go: the
// engine never holds the screen, so the screen is destroyed on the main thread, and nothing still queued for it
// reaches it afterwards.
TEST_F(ScreenViewControllerTest, ReleasedWhileAnEngineThreadDeliversItIsDestroyedOnTheMainThread) {
    RunLoop::main()->setClock(Clock::steady());  // the engine's loop runs in real time
    auto record = std::make_shared<Record>();
    auto screen = std::make_shared<TestScreen>(record);
    auto deliver = screen->listen();

    Thread engine("engine-test");
    engine.start();
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::function<void()> round = [&] {
        NotificationCenter::defaultCenter().post(kTick);
        deliver("result " + std::to_string(rounds));
        ++rounds;
        if (!stop) engine.runLoop()->post(round);
    };
    engine.runLoop()->post(round);

    ASSERT_TRUE(RunLoop::runUntil([&] { return record->notifications >= 5 && record->calls >= 5; }));
    int roundsAtRelease = rounds;
    screen.reset();
    EXPECT_TRUE(record->destroyed);
    EXPECT_TRUE(record->destroyedOnMain);

    // The engine goes on delivering for a while; the main loop runs what reaches it.
    ASSERT_TRUE(RunLoop::runUntil([&] { return rounds >= roundsAtRelease + 200; }));
    stop = true;
    engine.stop();
    engine.join();
    RunLoop::main()->runPending();
    EXPECT_EQ(record->afterDestruction, 0);
    EXPECT_EQ(record->payloads.size(), size_t(record->calls.load()));
}

TEST_F(ScreenViewControllerTest, ThemedBackgroundSitsBehindTheContentAndIsReplaced) {
    loadBody(R"(<color name="screenBackgroundColor" red="255" green="0" blue="0"/>
                <color name="otherBackgroundColor" red="0" green="0" blue="255"/>)");
    auto screen = std::make_shared<TestScreen>(std::make_shared<Record>());
    auto root = screen->view();
    root->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)));
    auto first = screen->setThemedBackground("screen");
    ASSERT_EQ(root->subviews().front(), first);
    EXPECT_EQ(first->frame(), root->bounds());
    auto second = screen->setThemedBackground("other");
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews().front(), second);
    EXPECT_EQ(second->prefix(), "other");
    EXPECT_EQ(first->superview(), nullptr);
}

TEST_F(ScreenViewControllerTest, AScreenMadeOrDestroyedOffTheMainThreadIsReported) {
    if (!threadcheck::kEnabled) GTEST_SKIP() << "thread checks are not compiled in";
    std::vector<std::string> rules;
    auto previous = threadcheck::setFailureHandler([&](const char* rule, const char*, int) { rules.push_back(rule); });
    std::thread engine([&] { TestScreen screen(std::make_shared<Record>()); });
    engine.join();
    threadcheck::setFailureHandler(previous);
    EXPECT_EQ(rules, (std::vector<std::string>{"main thread", "main thread"}));
}

namespace {

// A screen that allows the orientations of its mask only.
class OrientedScreen : public ScreenViewController {
public:
    explicit OrientedScreen(unsigned mask) : mask_(mask) {}
    unsigned supportedInterfaceOrientations() const override { return mask_; }

private:
    unsigned mask_;
};

}  // namespace

// A screen that does not allow the interface's orientation turns it as it appears (a turn later): to the way the
// device is held when it allows that, else to the first orientation it allows. The interface such a screen turned
// away from the device turns back once a screen that allows the device's orientation appears; an interface turned
// otherwise (not by a screen) stays. Without the application's turner nothing turns.
TEST_F(ScreenViewControllerTest, AScreenTurnsTheInterfaceToAnOrientationItAllows) {
    using O = UIInterfaceOrientation;
    using D = UIDeviceOrientation;
    const unsigned landscape = UIInterfaceOrientationMaskLandscape, portrait = UIInterfaceOrientationMaskPortrait,
                   any = UIInterfaceOrientationMaskAllButUpsideDown;
    struct Case {
        const char* what;
        bool turner;
        D held;
        O start;  // the interface before the first screen shows
        unsigned first;
        O whileFirst;
        unsigned second;
        O whileSecond;
    } cases[] = {
        {"landscape only on an upright phone, then upright again", true, D::Portrait, O::Portrait, landscape,
         O::LandscapeLeft, any, O::Portrait},
        // The device's sides are named from the other end than the interface's: a device held landscape-left
        // shows its interface landscape-right, and the other way round.
        {"landscape only on a phone held landscape-right", true, D::LandscapeRight, O::LandscapeLeft, landscape,
         O::LandscapeLeft, any, O::LandscapeLeft},
        {"upright only on a phone held landscape-left, then sideways again", true, D::LandscapeLeft,
         O::LandscapeRight, portrait, O::Portrait, any, O::LandscapeRight},
        {"upright only on a phone held landscape-right, then sideways again", true, D::LandscapeRight,
         O::LandscapeLeft, portrait, O::Portrait, any, O::LandscapeLeft},
        {"landscape only on an upright interface of a phone held landscape-left", true, D::LandscapeLeft,
         O::Portrait, landscape, O::LandscapeRight, any, O::LandscapeRight},
        {"a screen that allows the interface leaves it", true, D::Portrait, O::Portrait, any, O::Portrait, landscape,
         O::LandscapeLeft},
        {"an interface turned by no screen stays", true, D::Portrait, O::LandscapeRight, any, O::LandscapeRight, any,
         O::LandscapeRight},
        {"no turner: nothing turns", false, D::Portrait, O::Portrait, landscape, O::Portrait, any, O::Portrait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UIApplication::shared().reset();
        UIDevice::currentDevice().setOrientation(c.held);
        UIApplication::shared().setStatusBarOrientation(c.start);
        if (c.turner)
            ScreenViewController::setInterfaceTurner([](O to) { return UIApplication::shared().rotateInterface(to, 0); });
        auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        window->makeKeyAndVisible();
        window->setRootViewController(std::make_shared<OrientedScreen>(c.first));
        turn();
        turn();
        EXPECT_EQ(UIApplication::shared().statusBarOrientation(), c.whileFirst);
        window->setRootViewController(std::make_shared<OrientedScreen>(c.second));
        turn();
        turn();
        EXPECT_EQ(UIApplication::shared().statusBarOrientation(), c.whileSecond);
        window->setRootViewController(nullptr);
        window.reset();
        ScreenViewController::setInterfaceTurner(nullptr);
    }
    UIApplication::shared().reset();
}
