// The request loader's life cycle, the waiting overlay and the re-login wrapper on the main loop, with the
// virtual clock and doubles for the application, the alert and the handler.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <deque>
#include <thread>
#include "LoaderTestSupport.h"
#include "engine/core/ZDRStorageError.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "webservice/AsyncLoaderWrapper.h"
#include "webservice/CheckoutRequestLoader.h"
#include "webservice/LoginRequestLoader.h"
#include "webservice/SOAPFault.h"
#include "webservice/SoapResponse.h"
#include "webservice/SyncRequestLoader.h"

using namespace webservice;
using namespace loadertest;
using platform::RunLoop;

namespace {

// A loader whose runs follow a script: each run takes the next step ("ok", "fail:<domain>", "fault:<detail>",
// or "hold", which waits for the test) and answers on a later turn of the main loop.
class ScriptedLoader : public AsyncLoader {
public:
    using AsyncLoader::AsyncLoader;
    static constexpr double kReplyDelay = 0.5;
    std::deque<std::string> script;
    int requests = 0;
    int stops = 0;

    void onPreExecute() override {
        ++requests;
        std::string step = script.empty() ? "hold" : script.front();
        if (!script.empty()) script.pop_front();
        AsyncLoader::onPreExecute();
        if (step == "hold") return;
        std::weak_ptr<AsyncLoader> weak = sharedLoader();
        int run = requests;
        RunLoop::main()->postDelayed([weak, step, run] {
            auto self = weak.lock();
            if (!self) return;
            if (step == "ok")
                self->onPostExecute(std::make_shared<platform::Object>());
            else if (step.rfind("fault:", 0) == 0) {
                SOAPFault fault;
                fault.setDetail(step.substr(6));
                self->onError(errorFromSOAPFault(&fault));
            } else if (auto colon = step.find(':', 5); colon != std::string::npos) {
                self->onError(platform::makeError(step.substr(5, colon - 5), std::stol(step.substr(colon + 1))));
            } else
                self->onError(platform::makeError(step.substr(5), run));
        }, platform::Clock::fromSeconds(kReplyDelay));
    }
    void onCancelled() override {
        if (isExecuting()) ++stops;
        AsyncLoader::onCancelled();
    }
};

class AsyncLoaderTest : public ::testing::Test {
public:
    LoaderEnvironment env;
    std::shared_ptr<Recorder> handler = std::make_shared<Recorder>();

    std::shared_ptr<ScriptedLoader> loader(std::deque<std::string> script, std::shared_ptr<ResponseHandler> h = nullptr) {
        auto l = std::make_shared<ScriptedLoader>(h ? h : std::static_pointer_cast<ResponseHandler>(handler));
        l->script = std::move(script);
        return l;
    }
    bool overlayDown() { return env.pane()->isHidden() && !env.pane()->outermostAsyncLoader(); }
};

const char* stateName(AsyncLoader::State s) {
    switch (s) {
        case AsyncLoader::State::Idle: return "idle";
        case AsyncLoader::State::Preparing: return "preparing";
        case AsyncLoader::State::Running: return "running";
        case AsyncLoader::State::Alerting: return "alerting";
    }
    return "?";
}

}  // namespace

// Each run: the states it passes, the one outcome, and the overlay lowered at its end.
TEST_F(AsyncLoaderTest, StatesAndOutcomesOfOneRun) {
    struct Case {
        const char* name;
        std::deque<std::string> script;
        std::function<void(AsyncLoaderTest&, ScriptedLoader&)> drive;  // after the fade-in
        std::vector<std::string> states;
        std::vector<std::string> outcomes;
        int requests;
    };
    const Case cases[] = {
        {"completed", {"ok"}, [](auto& t, auto&) { t.env.advance(ScriptedLoader::kReplyDelay); }, {"preparing", "running", "idle"}, {"completed"}, 1},
        {"failed with alert", {"fail:HttpClient"},
         [](auto& t, auto& l) {
             t.env.advance(ScriptedLoader::kReplyDelay);
             EXPECT_EQ(stateName(l.state()), std::string("alerting"));
             EXPECT_TRUE(t.handler->outcomes.empty()) << "the handler hears of a failure after the alert";
             EXPECT_FALSE(t.env.pane()->outermostAsyncLoader()) << "the overlay is lowered before the alert";
             ASSERT_EQ(t.env.alerts->shown.size(), 1u);
             EXPECT_EQ(t.env.alerts->shown[0].buttons, std::vector<std::string>{"<ok>"});
             t.env.alerts->press();
         },
         {"preparing", "running", "idle"}, {"failed HttpClient"}, 1},
        {"cancelled while running", {"hold"}, [](auto&, auto& l) { l.cancel(true); }, {"preparing", "running", "idle"},
         {"cancelled"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler->outcomes.clear();
        env.alerts->shown.clear();
        auto l = loader(c.script);
        std::vector<std::string> states;
        l->execute();
        states.push_back(stateName(l->state()));
        env.advance(AsyncLoaderGlassPane::kAnimationDuration);
        states.push_back(stateName(l->state()));
        c.drive(*this, *l);
        states.push_back(stateName(l->state()));
        env.advance(AsyncLoaderGlassPane::kAnimationDuration);
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(handler->outcomes, c.outcomes);
        EXPECT_EQ(l->requests, c.requests);
        EXPECT_TRUE(overlayDown());
    }
}

TEST_F(AsyncLoaderTest, CancelledBeforeStartAndReExecuted) {
    // Cancelled while the overlay fades in: one cancellation, and the request is never started.
    auto l = loader({"ok", "ok"});
    l->execute();
    l->execute();  // ignored while running
    EXPECT_TRUE(l->cancel(true));
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    env.advance(1);
    EXPECT_EQ(l->requests, 0);
    EXPECT_TRUE(l->cancel(true));  // idle: nothing happens
    EXPECT_EQ(handler->outcomes.size(), 1u);
    EXPECT_TRUE(overlayDown());

    // Executed again, the loader runs its whole cycle again, overlay included.
    platform::UIView::clearAnimationLog();
    l->execute();
    env.advance(1);
    EXPECT_EQ(l->requests, 1);
    EXPECT_EQ(handler->outcomes, (std::vector<std::string>{"cancelled", "completed"}));
    EXPECT_EQ(env.animationNames(), (std::vector<std::string>{"prepare", "finish"}));
    EXPECT_EQ(l->runCount(), 2u);

    // A fade-in that does not finish ends the run as cancelled, with the overlay lowered.
    l->execute();
    l->onPreExecuteWithPrepareFinished(false);
    EXPECT_EQ(handler->outcomes.back(), "cancelled");
    EXPECT_FALSE(l->isExecuting());
    env.advance(1);
    EXPECT_TRUE(overlayDown());
}

TEST_F(AsyncLoaderTest, OutcomesGoToBlocksOrAreDroppedForAGoneHandler) {
    std::vector<std::string> seen;
    auto blocks = BlockResponseHandler::handlerWithCompletion([&](auto&) { seen.push_back("block completed"); });
    auto l = loader({"ok", "fail:X"}, blocks);
    l->setSuppressAlertDialog(true);
    l->execute();
    env.advance(1);
    l->execute();
    env.advance(1);  // no failure block: the failure is dropped, without an alert
    EXPECT_EQ(seen, std::vector<std::string>{"block completed"});
    EXPECT_TRUE(env.alerts->shown.empty());

    // The loader does not keep its handler: one freed during the call is not called back.
    auto gone = std::make_shared<Recorder>();
    auto g = loader({"hold"}, gone);
    g->execute();
    env.advance(1);
    std::weak_ptr<Recorder> watch = gone;
    gone.reset();
    EXPECT_TRUE(watch.expired());
    g->onPostExecute(nullptr);
    EXPECT_FALSE(g->isExecuting());

    // The loader keeps itself alive while it runs: its owner may let go.
    auto held = loader({"ok"});
    std::weak_ptr<ScriptedLoader> weak = held;
    held->execute();
    held.reset();
    EXPECT_FALSE(weak.expired());
    env.advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"completed"});
}

TEST_F(AsyncLoaderTest, ExecuteAndCancelFromAnotherThreadMoveToTheMainLoop) {
    auto l = loader({"hold"});
    std::thread([&] { l->execute(); }).join();
    EXPECT_FALSE(l->isExecuting());
    env.advance(1);
    EXPECT_EQ(l->requests, 1);
    std::thread([&] { l->cancel(true); }).join();
    EXPECT_TRUE(handler->outcomes.empty());
    env.advance(0.01);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
}

// A double tap on the button that starts a call (a login) meets the overlay the first tap raised, not the button
// again: no second call goes out while the first runs. Once the call has ended, the button takes taps again.
TEST_F(AsyncLoaderTest, ASecondTapWhileACallRunsMeetsTheOverlay) {
    auto button = std::make_shared<platform::UIView>(platform::CGRectMake(100, 200, 120, 44));
    env.host->window_->addSubview(button);
    const auto onButton = platform::CGPointMake(160, 222);
    ASSERT_EQ(env.host->window_->hitTest(onButton, nullptr), button);
    auto call = loader({"hold"});
    call->execute();
    auto hit = env.host->window_->hitTest(onButton, nullptr);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit == env.pane() || hit->isDescendantOfView(env.pane().get()));
    call->onPostExecute(nullptr);
    env.advance(1);
    EXPECT_EQ(env.host->window_->hitTest(onButton, nullptr), button);
}

TEST_F(AsyncLoaderTest, OverlayFadesAndOffersCancelAfterThreeSeconds) {
    auto pane = env.pane();
    EXPECT_EQ(pane->superview(), std::static_pointer_cast<platform::UIView>(env.host->window_));
    // A call that ends within 3 s never shows the button, and leaves no offer of it queued on the main loop.
    env.advance(10);  // what earlier tests left queued has run
    const size_t idle = platform::RunLoop::main()->pendingCount();
    auto quick = loader({"hold"});
    quick->execute();
    EXPECT_FALSE(pane->isHidden());
    env.advance(2.9);
    EXPECT_TRUE(pane->cancelButton()->isHidden());
    quick->onPostExecute(nullptr);
    env.advance(AsyncLoaderGlassPane::kAnimationDuration + 0.05);  // faded out, before the button's time
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(platform::RunLoop::main()->pendingCount(), idle);
    env.advance(5);
    EXPECT_TRUE(pane->cancelButton()->isHidden());
    EXPECT_TRUE(pane->isHidden());
    EXPECT_EQ(pane->alpha(), 0);

    // A longer one shows button and indicator 3 s after its request started; the button cancels it.
    platform::UIView::clearAnimationLog();
    handler->outcomes.clear();
    auto slow = loader({"hold"});
    slow->execute();
    env.advance(AsyncLoaderGlassPane::kAnimationDuration);  // request started
    env.advance(2.99);
    EXPECT_TRUE(pane->cancelButton()->isHidden());
    env.advance(0.02);
    EXPECT_FALSE(pane->cancelButton()->isHidden());
    EXPECT_EQ(pane->cancelButton()->alpha(), 1);
    EXPECT_TRUE(pane->activityIndicator()->isAnimating());
    EXPECT_EQ(pane->cancelButton()->title(), "<cancel>");
    pane->cancelButton()->sendAction();
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(slow->stops, 1);
    EXPECT_FALSE(pane->isHidden());  // fading out
    env.advance(0.3);
    EXPECT_TRUE(pane->isHidden());
    EXPECT_FALSE(pane->activityIndicator()->isAnimating());
    EXPECT_EQ(env.animationNames(), (std::vector<std::string>{"prepare", "showCancelButton", "finish"}));
    for (const auto& record : platform::UIView::animationLog()) EXPECT_DOUBLE_EQ(record.duration, 0.3);

    // The timer of a loader that finished before it fired does nothing for the next loader.
    auto first = loader({"hold"});
    first->execute();
    env.advance(2);
    first->onPostExecute(nullptr);
    auto second = loader({"hold"});
    second->setSuppressCancelButton(true);
    second->execute();
    env.advance(2);
    EXPECT_TRUE(pane->cancelButton()->isHidden());
    second->cancel(true);
    env.advance(1);

    // An outermost loader that suppresses the overlay leaves it invisible and never offers the button.
    auto invisible = loader({"hold"});
    invisible->setSuppressGlassPane(true);
    invisible->execute();
    env.advance(10);
    EXPECT_TRUE(pane->isHidden());
    EXPECT_TRUE(pane->cancelButton()->isHidden());
    invisible->cancel(true);
    env.advance(1);
}

TEST_F(AsyncLoaderTest, SequentialLoadersKeepTheOverlayOfTheLaterOne) {
    // The fade-out of the first loader must not hide the overlay that the next one raised meanwhile.
    auto pane = env.pane();
    auto first = loader({"ok"});
    first->execute();
    env.advance(AsyncLoaderGlassPane::kAnimationDuration + ScriptedLoader::kReplyDelay + 0.01);
    ASSERT_EQ(handler->outcomes, std::vector<std::string>{"completed"});
    auto second = loader({"hold"});
    env.advance(0.1);  // the first fade-out is under way
    second->execute();
    env.advance(1);
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->outermostAsyncLoader(), second);
    second->cancel(true);
    env.advance(1);
    EXPECT_TRUE(pane->isHidden());
}

TEST_F(AsyncLoaderTest, NestedLoadersShareTheOverlay) {
    auto pane = env.pane();
    auto main = loader({"hold"});
    auto wrapper = AsyncLoaderWrapper::make(main, loader({"ok"}));
    wrapper->execute();
    EXPECT_EQ(pane->outermostAsyncLoader(), wrapper);
    env.advance(AsyncLoaderGlassPane::kAnimationDuration);
    // The main loader starts at once, without an animation of its own, and arms the one timer.
    EXPECT_EQ(main->requests, 1);
    EXPECT_EQ(env.animationNames(), std::vector<std::string>{"prepare"});
    EXPECT_TRUE(pane->hasPendingCancelButtonTimer());
    env.advance(3);
    EXPECT_FALSE(pane->cancelButton()->isHidden());
    // The button cancels the wrapper, which cancels its main loader; one cancellation reaches the handler.
    pane->cancelButton()->sendAction();
    EXPECT_EQ(main->stops, 1);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    EXPECT_FALSE(wrapper->isExecuting());
    env.advance(1);
    EXPECT_TRUE(overlayDown());

    // A nested loader that suppresses the cancel button withdraws it while it runs.
    auto outer = loader({"hold"});
    outer->execute();
    env.advance(4);
    EXPECT_FALSE(pane->cancelButton()->isHidden());
    auto inner = loader({"ok"}, std::make_shared<Recorder>());
    inner->setSuppressCancelButton(true);
    inner->execute();
    env.advance(0.31);
    EXPECT_TRUE(pane->cancelButton()->isHidden());
    EXPECT_FALSE(pane->isHidden());
    EXPECT_EQ(pane->outermostAsyncLoader(), outer);  // a nested loader's end changes nothing on screen
    outer->cancel(true);
    env.advance(1);
    EXPECT_TRUE(overlayDown());
}

TEST_F(AsyncLoaderTest, WrapperChainsTheReLogin) {
    struct Case {
        const char* name;
        std::deque<std::string> main, login;
        std::vector<std::string> outcomes;
        int mainRequests, loginRequests;
    };
    const Case cases[] = {
        {"first run succeeds", {"ok"}, {"ok"}, {"completed"}, 1, 0},
        {"fault, re-login, retry succeeds", {"fault:authenticationException", "ok"}, {"ok"}, {"completed"}, 2, 1},
        {"re-login fails", {"fail:HttpClient"}, {"fault:authenticationException"}, {"failed SOAP"}, 1, 1},
        {"retry fails: no third attempt", {"fail:A", "fail:B"}, {"ok"}, {"failed B"}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        handler->outcomes.clear();
        env.alerts->shown.clear();
        auto main = loader(c.main);
        auto login = loader(c.login);
        auto wrapper = AsyncLoaderWrapper::make(main, login);
        wrapper->execute();
        env.advance(3);
        // The chain shows no alert in between; the wrapper shows one for its final failure.
        if (!c.outcomes.empty() && c.outcomes[0] != "completed") {
            ASSERT_EQ(env.alerts->shown.size(), 1u);
            env.alerts->press();
        } else {
            EXPECT_TRUE(env.alerts->shown.empty());
        }
        EXPECT_EQ(handler->outcomes, c.outcomes);
        EXPECT_EQ(main->requests, c.mainRequests);
        EXPECT_EQ(login->requests, c.loginRequests);
        EXPECT_EQ(wrapper->phase(), 0);
        EXPECT_TRUE(overlayDown());
    }

    // Without an error loader the failure goes straight on; a success loader's result is not the handler's.
    auto failing = AsyncLoaderWrapper::make(loader({"fail:X"}));
    failing->setSuppressAlertDialog(true);
    handler->outcomes.clear();
    failing->execute();
    env.advance(3);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"failed X"});

    auto mainLoader = loader({"ok"});
    auto success = loader({"ok"});
    handler->outcomes.clear();
    auto chained = AsyncLoaderWrapper::make(mainLoader, nullptr, success);
    chained->execute();
    env.advance(3);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"completed"});
    EXPECT_EQ(success->requests, 1);
}

TEST_F(AsyncLoaderTest, WrapperCancelledInEveryPhase) {
    // Before its main loader started (the wrapper still fading in): one cancellation, no request.
    auto main = loader({"ok"});
    auto wrapper = AsyncLoaderWrapper::make(main, loader({"ok"}));
    wrapper->execute();
    wrapper->cancel(true);
    env.advance(1);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(main->requests, 0);
    EXPECT_TRUE(overlayDown());

    // During the re-login: the login loader is cancelled and the handler hears one cancellation.
    handler->outcomes.clear();
    auto main2 = loader({"fail:X"});
    auto login = loader({"hold"});
    auto wrapper2 = AsyncLoaderWrapper::make(main2, login);
    wrapper2->execute();
    env.advance(1);
    EXPECT_EQ(wrapper2->phase(), AsyncLoaderWrapper::kError);
    wrapper2->cancel(true);
    EXPECT_EQ(login->stops, 1);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    env.advance(1);
    EXPECT_TRUE(overlayDown());
}

TEST_F(AsyncLoaderTest, SoapResponseReducesToOnePartOrOneError) {
    auto reply = std::make_shared<types_Order>();
    auto fault = std::make_shared<SOAPFault>();
    fault->setDetail("authenticationException");
    struct Case {
        const char* name;
        std::optional<SoapBindingResponse::BodyParts> parts;
        platform::ErrorPtr error;
        const char* domain;  // none: the reply itself
    };
    const Case cases[] = {
        {"one reply", SoapBindingResponse::BodyParts{reply}, nullptr, nullptr},
        {"a fault", SoapBindingResponse::BodyParts{fault}, nullptr, "SOAP"},
        {"reply and fault", SoapBindingResponse::BodyParts{reply, fault}, nullptr, "BODYPARTS"},
        {"no body", std::nullopt, nullptr, "BODYPARTS"},
        {"empty body", SoapBindingResponse::BodyParts{}, nullptr, "BODYPARTS"},
        {"transport error wins", SoapBindingResponse::BodyParts{reply}, platform::makeError("HttpClient", 7), "HttpClient"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto binding = std::make_shared<SoapBindingResponse>();
        binding->setBodyParts(c.parts);
        binding->setError(c.error);
        auto r = SoapResponse::soapResponseWithBindingResponse(binding);
        EXPECT_NE(!r->bodyPart(), !r->error());
        if (c.domain)
            EXPECT_EQ(r->error()->domain(), c.domain);
        else
            EXPECT_EQ(r->bodyPart(), reply);
    }
    EXPECT_EQ(SoapResponse::soapResponseWithBindingResponse(reply)->error()->domain(), "BINDINGRESPONSE");
}

TEST_F(AsyncLoaderTest, OverlayRotatesAndResetLeavesNoOldOverlayBehind) {
    auto pane = env.pane();
    platform::UIScreen::mainScreen()->setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeRight);
    platform::NotificationCenter::defaultCenter().post(AsyncLoaderGlassPane::kOrientationDidChangeNotification);
    env.advance(0.01);
    auto t = pane->transform();
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 2, 1e-6);
    auto screen = platform::UIScreen::mainScreen()->bounds();  // still covered
    EXPECT_NEAR(pane->frame().origin.x, screen.origin.x, 1e-3);
    EXPECT_NEAR(pane->frame().origin.y, screen.origin.y, 1e-3);
    EXPECT_NEAR(pane->frame().size.width, screen.size.width, 1e-3);
    EXPECT_NEAR(pane->frame().size.height, screen.size.height, 1e-3);
    EXPECT_EQ(pane->bounds().size.width, platform::UIScreen::mainScreen()->bounds().size.height);
    platform::UIScreen::mainScreen()->reset();
    pane->didRotate();

    auto l = loader({"hold"});
    l->execute();
    env.advance(1);
    AsyncLoaderGlassPane::reset();
    EXPECT_FALSE(pane->superview());
    auto fresh = env.pane();
    EXPECT_NE(fresh, pane);
    EXPECT_EQ(fresh->superview(), std::static_pointer_cast<platform::UIView>(env.host->window_));
    l->cancel(true);  // still ends once, without touching the new overlay
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
    EXPECT_TRUE(fresh->isHidden());
}

// An overlay placed in a view of its own: over that view alone, its button where it was put, not turned.
TEST_F(AsyncLoaderTest, OverlayResetIntoAViewStaysThere) {
    auto old = env.pane();
    auto panel = std::make_shared<platform::UIView>(platform::CGRectMake(0, 0, 300, 200));
    env.host->window_->addSubview(panel);
    AsyncLoaderGlassPane::resetWithFrame(platform::CGRectMake(10, 20, 280, 160), panel, platform::CGRectMake(5, 6, 70, 28));
    EXPECT_FALSE(old->superview());
    auto pane = env.pane();
    EXPECT_NE(pane, old);
    EXPECT_EQ(pane->superview(), panel);
    EXPECT_EQ(pane->frame(), platform::CGRectMake(10, 20, 280, 160));
    EXPECT_TRUE(pane->clipsToBounds());

    platform::UIScreen::mainScreen()->setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeRight);
    platform::NotificationCenter::defaultCenter().post(AsyncLoaderGlassPane::kOrientationDidChangeNotification);
    env.advance(0.01);
    platform::UIScreen::mainScreen()->reset();
    EXPECT_EQ(pane->transform().b, 0);

    auto l = loader({"hold"});
    l->execute();
    env.advance(AsyncLoaderGlassPane::kAnimationDuration + AsyncLoaderGlassPane::kCancelButtonDelay + 0.01);
    EXPECT_FALSE(pane->isHidden());
    EXPECT_FALSE(pane->cancelButton()->isHidden());
    EXPECT_EQ(pane->cancelButton()->frame(), platform::CGRectMake(5, 6, 70, 28));
    pane->cancelButton()->sendAction();
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"cancelled"});
}

TEST_F(AsyncLoaderTest, OverlayPicture) {
    auto window = env.host->window_;
    window->setBackgroundColor(platform::UIColor::whiteColor());
    auto label = std::make_shared<platform::UILabel>(platform::CGRectMake(20, 200, 280, 40));
    label->setText("Checkout summary");
    window->addSubview(label);
    auto l = loader({"hold"});
    l->execute();
    env.advance(4);
    ASSERT_FALSE(env.pane()->cancelButton()->isHidden());
    platform::UIView::runUpdatePass();
    auto image = window->snapshotImage(1);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->writePNG(std::string(SHOPCLIENT_BINARY_DIR) + "/loader-overlay.png"));
    l->cancel(true);
    env.advance(1);
}

// ---- The sync loader

TEST_F(AsyncLoaderTest, SyncLoaderEndsOnItsOwnSyncOnly) {
    auto post = [](const char* name, std::vector<uint32_t> ids, platform::ErrorPtr error = nullptr) {
        platform::Value::Array list;
        for (auto id : ids) list.emplace_back(id);
        platform::Value::Dictionary info{{"domainIds", platform::Value(list)}};
        if (error) info["error"] = platform::Value(error);
        // Posted on an engine thread, as the engine does.
        std::thread([&] { platform::NotificationCenter::defaultCenter().post(name, nullptr, platform::Value(info)); }).join();
    };
    auto idle = std::make_shared<SyncRequestLoader>(std::make_shared<Recorder>(), 2);  // never executed
    auto sync = std::make_shared<SyncRequestLoader>(handler, 1);
    sync->execute();
    env.advance(1);
    EXPECT_EQ(env.host->syncStarts, 1);
    post("syncFinished", {900, 2});  // another shop's sync
    env.advance(0.01);
    EXPECT_TRUE(sync->isExecuting());
    post("syncFinished", {900, 1});
    env.advance(0.01);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"completed"});
    // Only the running loader told the application, once.
    EXPECT_EQ(std::count(env.host->events.begin(), env.host->events.end(), "syncDidFinish 1"), 1);
    EXPECT_EQ(std::count(env.host->events.begin(), env.host->events.end(), "syncDidFinish 2"), 0);
    post("syncFinished", {1});  // late: nothing more
    env.advance(0.01);
    EXPECT_EQ(handler->outcomes.size(), 1u);

    // Failure with code 402: the sync texts (a server that refused, not a missing network); cancellation
    // through the engine's confirmation (code 2).
    sync->execute();
    env.advance(1);
    post("syncFailed", {1}, platform::makeError("ZDRSynchronizer", 402));
    env.advance(0.01);
    ASSERT_EQ(env.alerts->shown.size(), 1u);
    EXPECT_EQ(env.alerts->shown[0].title, "<sync_error>");
    EXPECT_EQ(env.alerts->shown[0].message, "<sync_request_refused>");
    env.alerts->press();
    EXPECT_EQ(handler->outcomes.back(), "failed ZDRSynchronizer");

    sync->execute();
    env.advance(1);
    sync->cancel(true);
    EXPECT_EQ(env.host->syncCancels, 1);
    EXPECT_TRUE(sync->isExecuting());
    post("syncFailed", {1}, platform::makeError("ZDRSynchronizer", 2));
    env.advance(0.01);
    EXPECT_EQ(handler->outcomes.back(), "cancelled");
    EXPECT_EQ(env.alerts->shown.size(), 1u);

    // Cancelled before its sync started: ends at once and starts no sync.
    int starts = env.host->syncStarts;
    sync->execute();
    sync->cancel(true);
    env.advance(1);
    EXPECT_EQ(handler->outcomes.back(), "cancelled");
    EXPECT_EQ(env.host->syncStarts, starts);
    EXPECT_TRUE(overlayDown());

    // A sync that does not start (no shop, no sync part) posts nothing: the loader ends with its error, and a
    // cancel afterwards finds nothing running.
    env.host->syncCanStart = false;
    size_t outcomes = handler->outcomes.size();
    sync->execute();
    env.advance(1);
    ASSERT_EQ(env.alerts->shown.size(), 2u);
    EXPECT_EQ(env.alerts->shown[1].title, "<sync_error>");
    EXPECT_EQ(env.alerts->shown[1].message, "<sync_failed>");
    env.alerts->press(1);
    EXPECT_EQ(handler->outcomes.back(), "failed SYNCNOTSTARTED");
    EXPECT_FALSE(sync->isExecuting());
    EXPECT_EQ(env.host->syncCancels, 1);
    sync->cancel(true);
    env.advance(1);
    EXPECT_EQ(handler->outcomes.size(), outcomes + 1);
    EXPECT_EQ(env.host->events.back(), "syncDidFinishWithoutSuccess");
    EXPECT_TRUE(overlayDown());
    env.host->syncCanStart = true;

    // Wrapped only when logged in.
    EXPECT_FALSE(SyncRequestLoader::wrappedLoaderWithResponseHandler(handler, 1)->isWrapper());
    env.host->loggedIn_ = true;
    EXPECT_TRUE(SyncRequestLoader::wrappedLoaderWithResponseHandler(handler, 1)->isWrapper());
}

// A logged-in user's sync that fails, and the re-login after it failing too: the alert names the re-login's
// failure as the re-login would (no network), not as a sync error of the same code (code 4 of the sync means a
// refused authentication; of the HTTP client, that the server could not be reached).
TEST_F(AsyncLoaderTest, WrappedSyncNamesTheFailureOfTheLoaderThatFailed) {
    struct Case {
        const char* name;
        std::deque<std::string> login;
        std::vector<platform::ErrorPtr> syncErrors;
        std::string message;
    };
    const Case cases[] = {
        {"re-login finds no network", {"fail:HttpClient:4"}, {platform::makeError("ZDRSynchronizer", 1)},
         "<no_network_connection>"},
        {"re-login times out", {"fail:HttpClient:3"}, {platform::makeError("ZDRSynchronizer", 1)},
         "<request_timed_out>"},
        {"the sync fails again after the re-login", {"ok"},
         {platform::makeError("ZDRSynchronizer", 1), platform::makeError("ZDRSynchronizer", 1)},
         "<no_network_connection>"},
        // The shop has just accepted the remembered user name and password: its refusal of the repeated sync
        // is no failed login.
        {"the sync is refused again after a successful re-login", {"ok"},
         {platform::makeError("ZDRSynchronizer", 4), platform::makeError("ZDRSynchronizer", 4)},
         "<sync_request_refused>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.alerts->shown.clear();
        auto sync = std::make_shared<SyncRequestLoader>(handler, 1);
        auto login = loader(c.login);
        auto wrapper = AsyncLoaderWrapper::make(sync, login);
        wrapper->execute();
        for (const auto& error : c.syncErrors) {
            env.advance(1);
            ASSERT_TRUE(sync->isExecuting());
            platform::Value::Dictionary info{{"domainIds", platform::Value(platform::Value::Array{platform::Value(1)})},
                                             {"error", platform::Value(error)}};
            std::thread([&] {
                platform::NotificationCenter::defaultCenter().post("syncFailed", nullptr, platform::Value(info));
            }).join();
        }
        env.advance(3);
        ASSERT_EQ(env.alerts->shown.size(), 1u);
        EXPECT_EQ(env.alerts->shown[0].title, "<sync_error>");
        EXPECT_EQ(env.alerts->shown[0].message, c.message);
        env.alerts->press();
        EXPECT_FALSE(wrapper->isExecuting());
    }

    // The sync screen names a failure it is handed with the same texts: the synchroniser's codes for its own
    // errors, what a connection's or a service call's failure is for theirs.
    const std::pair<platform::ErrorPtr, std::string> texts[] = {
        {platform::makeError("HttpClient", 4), "<no_network_connection>"},
        {platform::makeError("HttpClient", 3), "<request_timed_out>"},
        {platform::makeError("HttpClient", 6), "<connection_broke_off>"},
        {platform::makeError("ZDRSynchronizer", 4), "<authentication_failed>"},
        {platform::makeError("ZDRSynchronizer", 1), "<no_network_connection>"},
        // The synchroniser's failed connection is named by its cause: cut partway, timed out, or not made.
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 6)), "<connection_broke_off>"},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 3)), "<request_timed_out>"},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 4)), "<no_network_connection>"},
        // A server name that does not resolve is no missing network.
        {platform::makeError("HttpClient", 5), "<server_not_found>"},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 5)), "<server_not_found>"},
        // An answer that is no HTTP came from a server that was reached: neither the network nor the address.
        {platform::makeError("HttpClient", 13), "<unreadable_reply>"},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 13)), "<unreadable_reply>"},
        // An answer that ended before it was whole, and one that cannot be read.
        {platform::makeError("ZDRSynchronizer", 9, SyncRequestLoader::kSyncAnswerEndedEarly), "<connection_broke_off>"},
        {platform::makeError("ZDRSynchronizer", 9, "Invalid sync server response (header block length 3)."),
         "<close_application_due_to_sync_error>"},
        // An answer that does not begin as a sync answer (a web page on the way) is no damaged update: a restart
        // would not mend it. One that begins as one and then breaks is.
        {platform::makeError("ZDRSynchronizer", 9, "Invalid sync server response (magic)."), "<sync_answer_not_catalogue>"},
        {platform::makeError("ZDRSynchronizer", 9, "Invalid sync server response (message type)."),
         "<close_application_due_to_sync_error>"},
        // 500, 502 and 503 are one code of the synchroniser: a server error as much as a server briefly away.
        {platform::makeError("ZDRSynchronizer", 6, "Internal server error."), "<sync_server_error>"},
        // A status of 400 to 404 is the answer of a server that was reached: it refused, or lacks the address.
        {platform::makeError("ZDRSynchronizer", 400, "HTTP status error."), "<sync_request_refused>"},
        {platform::makeError("ZDRSynchronizer", 401, "HTTP status error."), "<sync_request_refused>"},
        {platform::makeError("ZDRSynchronizer", 402, "HTTP status error."), "<sync_request_refused>"},
        {platform::makeError("ZDRSynchronizer", 403), "<sync_request_refused>"},
        {platform::makeError("ZDRSynchronizer", 404, "HTTP status error."), "<sync_address_unknown>"},
        {platform::makeError("ZDRSynchronizer", 405, "HTTP status error."), "<sync_failed>"},
        {platform::makeError("ZDRSynchronizer", 307), "<service_redirected>"},
        // A redirect loop the sync followed until the client gave up: the server was reached, and the request went
        // somewhere each time.
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 10)), "<service_redirect_loop>"},
        // Redirected to an address of another scheme (or from https to http): not followed, nothing sent there; the
        // address the application was given is not at fault.
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 12)), "<service_redirected>"},
        {platform::makeError("ZDRSync", 1), "<sync_failed>"},  // "Unable to create index."
        {platform::makeError("ZDRStorageForwarder", 110), "<sync_failed>"},
        {platform::makeError("SYNCNOTSTARTED", -1), "<sync_failed>"},
        // Failures for want of space, of a sync's large object or of a store's write: the full disk is named.
        {platform::makeError("ZDRSynchronizer", 0, "Cannot write large object to tmp: x: No space left on device", {},
                             diskFullCause("x")),
         "<sync_disk_full>"},
        {storageFailure("Cannot commit transaction (-1): disk full", true), "<sync_disk_full>"},
        {platform::makeError("ZDRSync", 9, "wrapped", {}, storageFailure("Cannot write file. (disk full)", true)),
         "<sync_disk_full>"},
        {storageFailure("Cannot write file.", false), "<sync_failed>"},
    };
    for (const auto& [error, message] : texts)
        EXPECT_EQ(SyncRequestLoader::messageFromSyncError(error, env.host), message) << error->description();
}

// The one log line of a failure names what failed, the sync engine's errors too (not all as "other").
TEST(LoaderFailureNames, TheLogNamesEachFailureByWhatItIs) {
    const std::pair<platform::ErrorPtr, std::string> cases[] = {
        {platform::makeError("HttpClient", 4), "no connection (HttpClient 4)"},
        {platform::makeError("HttpClient", 5), "host not found (HttpClient 5)"},
        {platform::makeError("HttpClient", 6), "connection broke off (HttpClient 6)"},
        {platform::makeError("HttpClient", 7), "bad address (HttpClient 7)"},
        {platform::makeError("HttpClient", 10), "redirect loop (HttpClient 10)"},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 10)), "redirect loop ("},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 12)), "redirect ("},
        {platform::makeError("ZDRSynchronizer", 0, "Exception: x"), "sync answer unreadable (ZDRSynchronizer 0: Exception: x)"},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 5)), "host not found ("},
        {platform::makeError("ZDRSynchronizer", 1, "", {}, platform::makeError("HttpClient", 3)), "time-out ("},
        {platform::makeError("ZDRSynchronizer", 1), "no connection (ZDRSynchronizer 1)"},
        {platform::makeError("ZDRSynchronizer", 2), "cancelled (ZDRSynchronizer 2)"},
        {platform::makeError("ZDRSynchronizer", 3, "Server is EOL, app must be updated."), "sync unsupported ("},
        {platform::makeError("ZDRSynchronizer", 4, "Authentication error."), "authentication ("},
        {platform::makeError("ZDRSynchronizer", 5, "Concurrent modification error."), "concurrent modification ("},
        {platform::makeError("ZDRSynchronizer", 6, "Internal server error."), "server error (ZDRSynchronizer 6: Internal server error.)"},
        {platform::makeError("ZDRSynchronizer", 7, "Server in maintenance mode, please try again later."),
         "server in maintenance ("},
        {platform::makeError("ZDRSynchronizer", 8, "This app is no longer supported."), "client no longer supported ("},
        {platform::makeError("ZDRSynchronizer", 9, SyncRequestLoader::kSyncAnswerEndedEarly),
         "connection broke off (ZDRSynchronizer 9: Connection closed.)"},
        {platform::makeError("ZDRSynchronizer", 9, "Invalid sync server response (magic)."), "not a sync answer ("},
        {platform::makeError("ZDRSynchronizer", 9, "Invalid sync server response (message type)."), "sync answer unreadable ("},
        {platform::makeError("ZDRSynchronizer", 307, "HTTP status error."), "redirect ("},
        {platform::makeError("ZDRSynchronizer", 404, "HTTP status error."), "HTTP status (ZDRSynchronizer 404: HTTP status error.)"},
        {platform::makeError("SYNCNOTSTARTED", -1, "The sync of shop 1 could not start"), "sync not started ("},
        {platform::makeError("ZDRSync", 1, "Unable to create index."), "other (ZDRSync 1: Unable to create index.)"},
    };
    for (const auto& [error, logged] : cases)
        EXPECT_EQ(describeLoaderFailure(*error).rfind(logged, 0), 0u) << describeLoaderFailure(*error);
}

// ---- The host a loader is made with

// A host other than the installed one, whose texts tell it apart.
struct OwnHost : FakeHost {
    std::string localizedString(const std::string& key) override { return "{" + key + "}"; }
};

TEST_F(AsyncLoaderTest, ALoaderAndTheLoadersItsMakerChainsAskTheHostTheyWereMadeWith) {
    auto own = std::make_shared<OwnHost>();
    own->loggedIn_ = true;
    own->username_ = "own-user";
    own->loginURL_ = "http://127.0.0.1:9/login";
    own->checkoutURL_ = "http://127.0.0.1:9/checkout";
    env.host->username_ = "installed-user";  // the installed host is logged out: it would make no wrapper

    // The sync: wrapped for the re-login because its own host is logged in, the login over the same host.
    auto made = SyncRequestLoader::wrappedLoaderWithResponseHandler(handler, 1, own);
    ASSERT_TRUE(made->isWrapper());
    auto wrapper = std::static_pointer_cast<AsyncLoaderWrapper>(made);
    auto login = std::dynamic_pointer_cast<LoginRequestLoader>(wrapper->errorLoader());
    ASSERT_TRUE(login);
    EXPECT_EQ(login->host(), own);
    EXPECT_EQ(login->username(), "own-user");
    EXPECT_EQ(login->url(), own->loginURL_);
    EXPECT_EQ(wrapper->mainLoader()->host(), own);

    // It starts and ends its sync through its own host; the overlay asks that host too.
    made->execute();
    env.advance(1);
    EXPECT_EQ(own->syncStarts, 1);
    EXPECT_EQ(env.host->syncStarts, 0);
    EXPECT_EQ(env.pane()->host(), own);
    platform::Value::Array ids{platform::Value(1)};
    platform::NotificationCenter::defaultCenter().post("syncFinished", nullptr,
                                                       platform::Value(platform::Value::Dictionary{{"domainIds", platform::Value(ids)}}));
    env.advance(0.01);
    EXPECT_EQ(handler->outcomes, std::vector<std::string>{"completed"});
    EXPECT_EQ(own->events.back(), "syncDidFinish 1");
    EXPECT_EQ(std::count(env.host->events.begin(), env.host->events.end(), "syncDidFinish 1"), 0);

    // A failure's alert speaks with the loader's host.
    own->syncCanStart = false;
    auto sync = std::make_shared<SyncRequestLoader>(handler, 1, own);
    sync->execute();
    env.advance(1);
    ASSERT_EQ(env.alerts->shown.size(), 1u);
    EXPECT_EQ(env.alerts->shown[0].title, "{sync_error}");
    EXPECT_EQ(env.alerts->shown[0].message, "{sync_failed}");
    EXPECT_EQ(env.alerts->shown[0].buttons, std::vector<std::string>{"{ok}"});
    env.alerts->press();
    EXPECT_EQ(own->events.back(), "syncDidFinishWithoutSuccess");

    // The checkout's loaders read their address and the re-login's credentials from the host handed in.
    auto model = std::make_shared<FakeCheckoutModel>();
    auto summary = GetSummaryLoader::wrappedLoaderWithResponseHandler(handler, model, own);
    auto main = std::dynamic_pointer_cast<GetSummaryLoader>(summary->mainLoader());
    ASSERT_TRUE(main);
    EXPECT_EQ(main->url(), own->checkoutURL_);
    auto relogin = std::dynamic_pointer_cast<LoginRequestLoader>(summary->errorLoader());
    ASSERT_TRUE(relogin);
    EXPECT_EQ(relogin->username(), "own-user");
    EXPECT_EQ(relogin->host(), own);

    // Made without a host, a loader asks the installed one.
    EXPECT_EQ(std::make_shared<SyncRequestLoader>(handler, 1)->host(), env.host);
}
