#include "DrivenRun.h"
#include "Startup.h"
#include "Teardown.h"
#include <fstream>
#include <ostream>
#include "config/ZDRApplicationConfig.h"
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRHTTPFetchStore.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/storage/ZDRStore.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceAccessImpl.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/FavoriteList.h"
#include "platform/ClassRegistry.h"
#include "platform/StartSteps.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/AppStartProcessor.h"
#include "shell/StorePreparation.h"
#include "shell/AppLoaderHost.h"
#include "screens/catalog/ZDRScanViewController.h"
#include "screens/info/GalleryPictureLoad.h"
#include "platform/ui/UIImageDecodeQueue.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "shell/SyncFlow.h"
#include "shell/SyncProcessor.h"
#include "toolkit/ScreenViewController.h"
#include "webservice/AsyncLoaderGlassPane.h"

namespace {

// What the start-up still reads before anyone may act, empty once it is in: the local profile and the shop
// record (AppDelegate::whenStartReadsIn). Until then the profile is not held, and whatever asks for it on the
// main thread (the sync flow made, the favourites, the shop's id) would wait for the stores.
std::string startReadsOut(AppDelegate& app) {
    if (app.startWaitsForReads()) return "the start-up waits for its reads (the local profile, the shop record)";
    return {};
}

// What the interface still waits for while it is being built (the start screen shown at launch or after a sync,
// until the start-up flow has opened the main screens or handed over to the sync flow), empty once it is whole.
std::string interfaceBeingBuilt(AppDelegate& app) {
    if (!app.interfaceIsBeingBuilt()) return {};
    const std::string what = "the interface is being built: ";
    auto start = AppStartProcessor::instance();
    switch (start ? start->state() : AppStartProcessor::kNoState) {
        case AppStartProcessor::kPreparationState:
            return what + "the start-up flow prepares the stores and reads the shop";
        case AppStartProcessor::kWaitingForShopsState:
            return what + "the start-up flow waits for the shop list" +
                   (start->networkErrorAlertView() ? " (its network alert is up)" : "");
        default:
            return what + "the start screen has not started the start-up flow yet";
    }
}

// The sync flow's state as a person sees it.
std::string syncFlowStep(uint32_t state) {
    switch (state) {
        case SyncFlow::kStateShopChoice: return "the shop choice";
        case SyncFlow::kStateLogin: return "the login";
        case SyncFlow::kStateSync: return "a sync";
        case SyncFlow::kStateShopChangeAfterConfigChange: return "the shop choice after the shop list changed";
        default: return "state " + std::to_string(state);
    }
}

// The first screen shown in `controller` (itself, or a child it shows, at any depth) that still waits for what it
// shows, as the reason it is busy; empty when none does.
std::string aShownScreenStillLoads(const platform::UIViewController& controller) {
    if (auto screen = dynamic_cast<const ScreenViewController*>(&controller); screen && screen->isStillLoading())
        return controller.className() + " is still loading";
    for (const auto& child : controller.childViewControllersForAppearance())
        if (auto why = child ? aShownScreenStillLoads(*child) : std::string(); !why.empty()) return why;
    return {};
}

// What keeps the application from having settled, empty when it has: the start-up's reads out, a waiting overlay
// up or fading, a screen on its way in or out, the top screen still loading what it shows, the interface being
// built (at launch, and again after a sync), the sync flow running (a sync runs inside it). The start-up flow's
// own states stay after it has opened the interface, so the interface's own mark says when the start is over.
std::string applicationIsBusyWith(AppDelegate& app) {
    using namespace platform;
    // First, and alone: the sync flow's processor is made on first use and asks for the profile as it is made.
    if (auto reads = startReadsOut(app); !reads.empty()) return reads;
    if (auto building = interfaceBeingBuilt(app); !building.empty()) return building;
    auto overlay = webservice::AsyncLoaderGlassPane::existingInstance();
    if (overlay && overlay->outermostAsyncLoader()) return "a request runs under the waiting overlay";
    if (overlay && overlay->superview() && !overlay->isHidden() && overlay->alpha() >= 0.01) return "the waiting overlay is up";
    auto onItsWay = [](const UIViewController& controller) -> std::string {
        const auto state = controller.appearanceState();
        if (state != UIAppearanceState::Appearing && state != UIAppearanceState::Disappearing) return {};
        return controller.className() + " is on its way " + (state == UIAppearanceState::Appearing ? "in" : "out");
    };
    for (auto controller = app.navigator().rootViewController(); controller;) {
        if (auto moving = onItsWay(*controller); !moving.empty()) return moving;
        auto presented = controller->presentedViewController();
        auto next = presented ? presented : controller->topSubcontroller();
        // The top screen, and the screens it shows beside each other (the tablet's pages).
        if (!next) {
            if (auto loading = aShownScreenStillLoads(*controller); !loading.empty()) return loading;
        }
        controller = next;
    }
    // A popover's screens (the tablet's account and information under the bar) lie beside that chain: one on its way
    // in there moves under a tap just as much.
    for (const auto& popover : UIPopoverController::visiblePopovers()) {
        for (auto controller = popover->contentViewController(); controller; controller = controller->topSubcontroller())
            if (auto moving = onItsWay(*controller); !moving.empty()) return moving + " in a popover";
    }
    auto sync = SyncProcessor::instance();
    if (sync && sync->state() != SyncProcessor::kNoState) {
        std::string why = "the sync flow is in " + syncFlowStep(sync->state());
        // A question the flow asks (the shop list changed after a sync, say) waits for the user, not for the flow.
        if (auto alert = std::dynamic_pointer_cast<UIAlertView>(UIAlertBase::topAlert()))
            why += ", waiting for an answer to the alert \"" + (alert->message().empty() ? alert->title() : alert->message()) + "\"";
        return why;
    }
    // The basket's total (its tab, the tablet's bar) is worked out after its lines change: not settled until it is in.
    if (auto basket = app.basket(); basket && !basket->valueIsSettled())
        return "the basket's total is being worked out";
    return {};
}

// What a person would read as "still loading": an activity indicator turning in sight on the key window.
std::string anIndicatorTurns(const platform::UIView& view) {
    using namespace platform;
    if (view.isHidden() || view.alpha() < 0.01) return {};
    if (auto indicator = dynamic_cast<const UIActivityIndicatorView*>(&view); indicator && indicator->isAnimating())
        return "an activity indicator turns";
    for (const auto& sub : view.subviews())
        if (auto why = anIndicatorTurns(*sub); !why.empty()) return why;
    return {};
}

// Starts the sync flow as the account tab's sync row does: on the main screens, so once the interface is whole.
// A flow running already (a sync, the first start's shop choice) goes on, and the command says why it started
// nothing; so does a flow that could not start.
void startSync(platform::Driver& driver, AppDelegate& app) {
    using platform::DriverError;
    std::string building = interfaceBeingBuilt(app);
    if (!building.empty()) {
        try {
            driver.waitFor([&] { return (building = interfaceBeingBuilt(app)).empty(); }, driver.defaultTimeout(),
                           "the interface to be built");
        } catch (const DriverError& e) {
            throw DriverError(std::string("sync not started: ") + e.what() + " (still: " + building + ")");
        }
    }
    auto processor = SyncProcessor::instance();
    if (!processor) throw DriverError("sync not started: there is no sync flow");
    if (processor->state() != SyncProcessor::kNoState)
        throw DriverError("sync not started: the sync flow runs already (" + syncFlowStep(processor->state()) +
                          "); it goes on");
    processor->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
    if (processor->state() == SyncProcessor::kNoState)
        throw DriverError("sync not started: the sync flow could not show its screen");
}

// Presents the scan screen over what is on top, as a screen offering scanning would.
void presentScanner(AppDelegate& app) {
    using namespace platform;
    if (!ZDRScanViewController::isScanningAvailable()) throw DriverError("this device cannot scan");
    auto scanner = std::dynamic_pointer_cast<ZDRScanViewController>(
        ClassRegistry::shared().createOverridden("ZDRScanViewController"));
    auto top = app.navigator().topViewController();
    if (!scanner || !top) throw DriverError("no scan screen to present");
    scanner->setServices(app.screenServices());
    top->presentViewController(scanner, true);
}

// Starts a checkout of the basket over the navigation on top, as the basket screen's checkout button does: once
// the basket's stored lines are in (the button waits for them too; an order is made of the whole basket), and an
// empty basket gets its alert instead.
void startCheckout(platform::Driver& driver, AppDelegate& app) {
    using namespace platform;
    auto basket = app.basket();
    if (basket && !basket->isLoaded())
        driver.waitFor([&] { return basket->isLoaded(); }, driver.defaultTimeout(), "the basket's stored lines to be read");
    auto top = app.navigator().topViewController();
    auto navigation = top ? top->navigationController() : nullptr;
    if (!navigation) navigation = std::dynamic_pointer_cast<UINavigationController>(top);
    auto processor = CheckoutProcessor::instance();
    if (!processor || !navigation) throw DriverError("no checkout to start here");
    if (!basket || basket->positions().empty()) return processor->emptyBasketError();
    processor->startWithTransitionType(CheckoutProcessor::kStartCheckout, navigation);
}

// The process's peak resident memory (VmHWM) in megabytes; -1 when the system does not tell.
long peakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

// What the engine still fetches from the shop's server, empty when nothing.
std::string fetchesUnderWay(AppDelegate& app) {
    auto access = app.ra();
    auto manager = access ? access->resourceManager() : nullptr;
    auto facade = manager ? manager->storageFacade() : nullptr;
    auto http = facade && facade->store() ? facade->store()->httpStore() : nullptr;
    // Pictures fetched are decoded on the picture workers afterwards: the screen is complete once they are in.
    const size_t decoding = platform::UIImageDecodeQueue::pending();
    const int32_t running = http ? http->connectionsInFlight() : 0;
    const uint32_t queued = http ? http->queuedCount() : 0;
    if (running == 0 && queued == 0 && decoding == 0) return {};
    return std::to_string(running) + " fetch(es) running, " + std::to_string(queued) + " queued, " +
           std::to_string(decoding) + " picture(s) decoding";
}

// The pictures still on their way to the screens, empty when none: icons and images read from the stores (and
// fetched by them) until the screen that asked has them, then decoded on the picture workers, and the gallery's
// pictures, which its screens fetch themselves. A row drawn before its icon came shows a blank icon place, a
// gallery thumbnail a grey square; a picture taken once this is empty shows them all.
std::string picturesUnderWay() {
    const size_t reading = ResourceAccessImpl::picturesBeingRead();
    const size_t decoding = platform::UIImageDecodeQueue::pending();
    const size_t gallery = GalleryPictureLoad::underWay();
    if (reading == 0 && decoding == 0 && gallery == 0) return {};
    return std::to_string(reading) + " picture(s) being read, " + std::to_string(decoding) + " decoding, " +
           std::to_string(gallery) + " gallery picture(s) on their way";
}

// The model's store calls still queued or running (the profile, the basket, the lists and what they read), empty
// when none is: each call writes its file before it returns, so once none is left what the main thread asked to
// store is written, and a process killed then keeps it.
std::string storeCallsUnderWay(AppDelegate& app) {
    auto access = app.ra();
    const uint64_t pending = access ? access->calls().pending() : 0;
    if (pending == 0) return {};
    return std::to_string(pending) + " store call(s) queued or running";
}

}  // namespace

int runDriven(const DrivenRun& run, std::ostream& out, std::ostream& err) {
    using namespace platform;
    if (auto refusal = refusalToStart()) {
        err << "shopclient: " << *refusal << "\n";
        return 1;
    }
    auto delegate = std::make_shared<AppDelegate>(&URLNavigator::shared());
    // Alive until the run's end (tearDownApplication): the driver's commands and conditions ask it.
    AppDelegate& app = *delegate;
    if (run.port) {
        // The service addresses of the bundle move to the demo servers' port before anything uses them.
        auto config = delegate->applicationConfig();
        config->setLoopbackPort(run.port);
        if (auto error = config->updateLocalConfig()) {
            err << "shopclient: " << error->description() << "\n";
            return 1;
        }
    }
    AppLoaderHost::install(delegate);
    if (run.beforeLaunch) run.beforeLaunch(*delegate);
    platform::noteStartStep("launching");
    delegate->applicationDidFinishLaunching();
    platform::noteStartStep("launched");
    Driver driver(out, err);
    driver.registerApplicationCommands(URLNavigator::shared());
    driver.registerCommand("sync", "sync  (starts the sync flow, as the account tab's sync row does; fails while it runs)",
                           [&app](Driver& d, const Driver::Arguments& a) {
                               if (!a.empty()) throw DriverError("usage: sync");
                               startSync(d, app);
                           });
    driver.registerCommand("scanner", "scanner  (presents the scan screen over what is on top)",
                           [&app](Driver& d, const Driver::Arguments& a) {
                               if (!a.empty()) throw DriverError("usage: scanner");
                               presentScanner(app);
                               d.settle();
                           });
    driver.registerCommand("checkout", "checkout  (starts a checkout of the basket over the screen on top, as the basket's "
                                       "checkout button does)",
                           [&app](Driver& d, const Driver::Arguments& a) {
                               if (!a.empty()) throw DriverError("usage: checkout");
                               startCheckout(d, app);
                               d.settle();
                           });
    driver.registerCommand("favorite", "favorite ARTICLE-ID  (marks the article as a favourite, as the article detail's star does)",
                           [&app](Driver& d, const Driver::Arguments& a) {
                               auto id = a.size() == 1 ? Driver::parseNumber(a[0]) : std::nullopt;
                               if (!id || *id < 1 || *id > 4294967295.0 || *id != double(uint32_t(*id)))
                                   throw DriverError("favorite ARTICLE-ID: a whole article id");
                               auto favourites = app.favoriteList();
                               if (!favourites) throw DriverError("no favourites here");
                               favourites->addArticlePosition(std::make_shared<ArticlePosition>(uint32_t(*id), 1));
                               d.settle();
                           });
    driver.registerCommand("handover", "handover URL  (a URL another program hands to the application; fails when it is refused)",
                           [&app](Driver& d, const Driver::Arguments& a) {
                               if (a.size() != 1) throw DriverError("usage: handover URL");
                               if (!app.applicationHandleOpenURL(a[0]))
                                   throw DriverError("refused from outside: " + a[0]);
                               d.settle();
                           });
    driver.registerCommand("handover-refused", "handover-refused URL  (a URL another program hands over; fails unless it is refused)",
                           [&app](Driver& d, const Driver::Arguments& a) {
                               if (a.size() != 1) throw DriverError("usage: handover-refused URL");
                               if (app.applicationHandleOpenURL(a[0]))
                                   throw DriverError("opened from outside: " + a[0]);
                               d.settle();
                           });
    driver.registerCommand("screen", "screen CLASS  (fails unless the screen on top is of that class)",
                           [](Driver& d, const Driver::Arguments& a) {
                               if (a.size() != 1) throw DriverError("usage: screen CLASS");
                               d.settle();
                               auto top = URLNavigator::shared().topViewController();
                               std::string shown = top ? top->className() : std::string("no screen");
                               if (shown != a[0]) throw DriverError("the screen on top is " + shown + ", not " + a[0]);
                               d.out() << "screen " << shown << "\n";
                           }, Driver::Kind::Looks);
    driver.registerCondition("loaded", std::function<std::string()>([] {
                                 auto window = UIWindow::keyWindow();
                                 return window ? anIndicatorTurns(*window) : std::string();
                             }));
    driver.registerCommand("memory", "memory [below MEGABYTES]  (prints the process's peak memory; fails when it is not below)",
                           [](Driver& d, const Driver::Arguments& a) {
                               auto bound = a.size() == 2 && a[0] == "below" ? Driver::parseNumber(a[1]) : std::nullopt;
                               if (!a.empty() && !bound) throw DriverError("usage: memory [below MEGABYTES]");
                               const long peak = peakMegabytes();
                               d.out() << "memory peak " << peak << " MB\n";
                               if (bound && (peak < 0 || double(peak) >= *bound))
                                   throw DriverError("peak memory " + std::to_string(peak) + " MB, not below " + a[1] + " MB");
                           }, Driver::Kind::Looks);
    // The catalogue counts as expired (its "secondsUntilSyncExpires" past since the last sync, or its date further
    // ahead than that span), so that a journey waits for the moment a return or a rebuild must sync instead of
    // sleeping past it; judged with the span the application itself judges by.
    driver.registerCondition("expired", std::function<bool()>([&app] {
        return StorePreparation::isSyncExpired(app.syncExpirySpan());
    }));
    driver.registerCondition("fetched", std::function<std::string()>([&app] { return fetchesUnderWay(app); }));
    driver.registerCondition("pictures", std::function<std::string()>([] { return picturesUnderWay(); }));
    driver.registerCondition("stored", std::function<std::string()>([&app] { return storeCallsUnderWay(app); }));
    driver.registerCondition("idle", std::function<std::string()>([&app] { return applicationIsBusyWith(app); }));
    driver.setReadiness([&app] { return applicationIsBusyWith(app); });
    driver.setBeforeActing([&app] { return startReadsOut(app); });
    if (run.extend) run.extend(driver);
    int result = run.script == "-" ? driver.runInput(run.input, "stdin") : driver.runFile(run.script);
    endRequestsUnderWay();
    delegate->applicationWillTerminate();
    tearDownApplication(delegate);
    return result;
}
