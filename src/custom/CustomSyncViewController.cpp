#include "custom/CustomSyncViewController.h"
#include "config/ZDRShopConfig.h"
#include "platform/UserDefaults.h"
#include "shell/SyncFlow.h"
#include "toolkit/ListShopConfig.h"

void CustomSyncViewController::loadView() {
    SyncViewController::loadView();
    if (textViewBg()) textViewBg()->setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "syncTextBackground"));
}

void CustomSyncViewController::completed() {
    auto defaults = platform::UserDefaults::standard();
    if (defaults->objectForKey(kMigrationKey).isNone()) {
        SyncFlowServices::shared()->useFullThenDiffStrategies(kInformationResourceId);
        defaults->setBool(true, kMigrationKey);
    }
    SyncViewController::completed();
}
