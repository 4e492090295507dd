#include "custom/CustomClasses.h"
#include "custom/CustomLanguageViewController.h"
#include "custom/CustomShopNavigator.h"
#include "custom/CustomSyncProcessor.h"
#include "custom/CustomSyncViewController.h"
#include "custom/ProjectManagerImpl.h"
#include "platform/ClassRegistry.h"

void registerCustomClasses() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<config::ProjectManagerImpl>("ProjectManagerImpl", "ProjectManager");
    registry.add<CustomSyncViewController>("CustomSyncViewController", "SyncViewController");
    registry.add<CustomLanguageViewController>("CustomLanguageViewController", "LanguageViewController");
    registry.add<CustomSyncProcessor>("CustomSyncProcessor", "SyncProcessor");
    registry.add<CustomShopNavigator>("CustomShopNavigator", "ShopNavigator");
}
