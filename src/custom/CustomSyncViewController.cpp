/*
 * Adds the customer's look, texts and a one-time strategy switch to the generic sync screen. Each
 * override also calls the base method, and only the completion does its own work before that call.
 */
#include "custom/CustomSyncViewController.h"
#include "config/ZDRShopConfig.h"
#include "platform/UserDefaults.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "toolkit/ZDRButton.h"
#include "shell/SyncFlow.h"
#include "toolkit/ListShopConfig.h"

void CustomSyncViewController::buildShopsLooks() {
    SyncViewController::buildShopsLooks();
    if (textViewBg()) textViewBg()->setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "syncTextBackground"));
}

void CustomSyncViewController::viewWillAppear(bool animated) {
    SyncViewController::viewWillAppear(animated);
    setTitle(localized("sync"));
    if (auto bar = toolbar(); bar && !bar->items().empty()) {
        // A first item whose custom view is not a label keeps its caption.
        if (auto caption = std::dynamic_pointer_cast<platform::UILabel>(bar->items().front()->customView())) {
            caption->setText(localized("progress"));
            caption->sizeToFit();
            bar->setNeedsLayout();
        }
    }
    if (cancelButton()) cancelButton()->setTitle(localized("cancel"));
    if (cancelBtn()) cancelBtn()->setTitle(localized("cancel"));
}

void CustomSyncViewController::completed() {
    auto defaults = platform::UserDefaults::standard();
    // A stored value of either kind, even false, counts as done. The key is written after the
    // switch, so a run cut off between the two switches again at the next completed sync.
    if (defaults->objectForKey(kMigrationKey).isNone()) {
        SyncFlowServices::shared()->useFullThenDiffStrategies(kInformationResourceId);
        defaults->setBool(true, kMigrationKey);
    }
    SyncViewController::completed();
}
