#include "shell/AppStartPreparationViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/HttpClient.h"
#include "platform/StartSteps.h"
#include "shell/AppDelegate.h"
#include "shell/CommonProcessor.h"

namespace {

std::shared_ptr<AppStartPreparationViewController> lockScreen(const std::weak_ptr<platform::Object>& weak) {
    return std::dynamic_pointer_cast<AppStartPreparationViewController>(weak.lock());
}

}  // namespace

void AppStartPreparationViewController::viewDidAppearTheFirstTime() {
    platform::noteStartStep("start screen shown");
    auto delegate = AppDelegate::shared();
    if (!delegate || processor_.expired()) return;
    // The preparation reads the profile, which launch asked the store calls for: it starts when that is in.
    delegate->whenStartReadsIn([weak = weak_from_this()] {
        if (auto screen = lockScreen(weak)) screen->prepareStores();
    });
}

void AppStartPreparationViewController::prepareStores() {
    auto delegate = AppDelegate::shared();
    auto processor = processor_.lock();
    // A screen no longer in the key window belongs to a start that has gone (the interface was rebuilt).
    auto window = isViewLoaded() ? view()->window() : nullptr;
    if (!delegate || !processor || !window || window != platform::UIWindow::keyWindow()) return;
    uint32_t type = 0;
    switch (delegate->prepareResourceAccess()) {
        case StorePreparation::kStoresUsable: type = 1; break;
        case StorePreparation::kSyncNeeded: type = 6; break;
        case StorePreparation::kFirstStart: type = 8; break;
        default: return;
    }
    platform::noteStartStep("stores checked");
    // The HTTP library opens while the waiting overlay fades in (the main thread idle), before the first request.
    platform::preloadHttpLibrary();
    // The profile read again after a rebuild of the stores is in before the flow goes on.
    delegate->whenStartReadsIn([weak = weak_from_this(), type] {
        auto screen = lockScreen(weak);
        if (auto next = screen ? screen->processor_.lock() : nullptr) next->nextWithTransitionType(type);
    });
}
