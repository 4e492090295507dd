#include "shell/AppStartPreparationViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/HttpClient.h"
#include "platform/StartSteps.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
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
        if (auto screen = lockScreen(weak)) screen->prepareStoresOnceTheStoreCallsAreStill();
    });
}

// The check reads the store files from this thread (and sets aside a meta file it finds damaged): a write still
// under way on the store calls (the profile saved after a shop chosen during its read) leaves a file whose
// header does not yet match its size, which would be taken for damage, the catalogue synced anew and a meta
// file in use moved away. The check therefore comes after every call queued so far; the main thread queues
// none while it checks.
void AppStartPreparationViewController::prepareStoresOnceTheStoreCallsAreStill() {
    auto delegate = AppDelegate::shared();
    auto access = delegate ? delegate->ra() : nullptr;
    if (!access) {
        prepareStores();
        return;
    }
    std::weak_ptr<AppStartPreparationViewController> weak =
        std::dynamic_pointer_cast<AppStartPreparationViewController>(shared_from_this());
    access->calls().run([](ResourceAccess&) {}, weak, [](AppStartPreparationViewController& screen) { screen.prepareStores(); });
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
