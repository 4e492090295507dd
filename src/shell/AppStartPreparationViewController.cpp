#include "shell/AppStartPreparationViewController.h"
#include "shell/AppDelegate.h"
#include "shell/CommonProcessor.h"

void AppStartPreparationViewController::viewDidAppearTheFirstTime() {
    auto delegate = AppDelegate::shared();
    auto processor = processor_.lock();
    if (!delegate || !processor) return;
    switch (delegate->prepareResourceAccess()) {
        case StorePreparation::kStoresUsable: processor->nextWithTransitionType(1); break;
        case StorePreparation::kSyncNeeded: processor->nextWithTransitionType(6); break;
        case StorePreparation::kFirstStart: processor->nextWithTransitionType(8); break;
        default: break;
    }
}
