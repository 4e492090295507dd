#include "Teardown.h"
#include <chrono>
#include <string>
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIViewCensus.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "shell/CommonProcessor.h"
#include "webservice/AsyncLoader.h"
#include "webservice/AsyncLoaderGlassPane.h"

void endRequestsUnderWay() {
    SC_ASSERT_MAIN_THREAD();
    using webservice::AsyncLoaderGlassPane;
    if (AsyncLoaderGlassPane::endLoadersUnderWay("the application ends").empty()) return;
    platform::RunLoop::runUntil([] { return AsyncLoaderGlassPane::loadersUnderWay().empty(); }, std::chrono::seconds(5));
    for (const auto& loader : AsyncLoaderGlassPane::loadersUnderWay())
        SC_LOG_WNG(loader->className() + " is still under way after the application's end");
}

void tearDownApplication(std::shared_ptr<AppDelegate>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    platform::UIAlertBase::dismissAllSilently();
    // Whatever was queued behind the overlay since (or without) endRequestsUnderWay does not outlive it.
    webservice::AsyncLoaderGlassPane::withdrawQueuedLoaders("the application ends");
    webservice::AsyncLoaderGlassPane::discard();
    CommonProcessor::resetInstances();
    // The shared navigator is itself static: what is presented, the root, the shared controllers, the map's
    // entries (their factories may hold objects), the factory, the container, the delegate and the window go.
    auto& navigator = platform::URLNavigator::shared();
    navigator.removeAllViewControllers();
    navigator.urlMap().removeAll();
    navigator.setNavigationControllerFactory(nullptr);
    navigator.setRootContainer(nullptr);
    navigator.setDelegate(nullptr);
    navigator.setWindow(nullptr);
    navigator.clearLog();
    delegate.reset();
    // Releases deferred to a later turn (loaders, screens on their way out) happen now, and animations under
    // way (an alert fading out) end: their completions hold the views they move. A second at the most.
    platform::RunLoop::runUntil([] { return platform::liveViewCount() == 0; }, std::chrono::seconds(1));
    // What is still alive now outlives the application's end: name it, so that it is found.
    if (long left = platform::liveViewCount(); left > 0)
        SC_LOG_WNG(std::to_string(left) + " views are still alive after the application's end");
}
