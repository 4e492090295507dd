#include "shell/AppStartPreparationViewController.h"
#include "shell/AppDelegate.h"
#include "shell/CommonProcessor.h"

void AppStartPreparationViewController::viewDidAppearTheFirstTime() {
    auto delegate = AppDelegate::shared();
    auto processor = processor_.lock();
    if (!delegate || !processor) return;
    switch (delegate->prepareResourceAccess()) {
        case AppDelegate::kStoresUsable: processor->nextWithTransitionType(1); break;
        case AppDelegate::kSyncNeeded: processor->nextWithTransitionType(6); break;
        case AppDelegate::kFirstStart: processor->nextWithTransitionType(8); break;
        default: break;
    }
}
