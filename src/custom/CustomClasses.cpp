#include "custom/CustomClasses.h"
#include "custom/CustomLanguageViewController.h"
#include "custom/CustomShopNavigator.h"
#include "custom/CustomSyncProcessor.h"
#include "custom/CustomSyncViewController.h"
#include "custom/ProjectManagerImpl.h"
#include "platform/ClassRegistry.h"

void registerCustomClasses() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<config::ProjectManagerImpl, config::ProjectManager>();
    registry.add<CustomSyncViewController, SyncViewController>();
    registry.add<CustomLanguageViewController, LanguageViewController>();
    registry.add<CustomSyncProcessor, SyncProcessor>();
    registry.add<CustomShopNavigator, ShopNavigator>();
}
