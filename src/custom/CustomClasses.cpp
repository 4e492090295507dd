#include "custom/CustomClasses.h"
#include "custom/CustomLanguageViewController.h"
#include "custom/CustomShopNavigator.h"
#include "custom/CustomSyncProcessor.h"
#include "custom/CustomSyncViewController.h"
#include "custom/ProjectManagerImpl.h"
#include "platform/ClassRegistry.h"
#include "shell/DelegateScreenServices.h"

void registerCustomClasses() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<config::ProjectManagerImpl, config::ProjectManager>();
    registry.add<CustomSyncViewController, SyncViewController>();
    registry.add<CustomLanguageViewController, LanguageViewController>();
    // The sync flow makes its login form by name, without a screen to hand it the services: the flow gets them
    // from each launch and hands them on. The flow is made on its first use, later than the launch (making it
    // reads the user's shop), so the launch's services wait here for it.
    struct HandOver {
        ScreenServices services;
        std::weak_ptr<CustomSyncProcessor> made;
    };
    auto handOver = std::make_shared<HandOver>();
    registry.add<CustomSyncProcessor, SyncProcessor>([handOver] {
        auto processor = std::make_shared<CustomSyncProcessor>();
        processor->setServices(handOver->services);
        handOver->made = processor;
        return processor;
    });
    screenServiceFactories().syncServices = [handOver](const ScreenServices& services) {
        handOver->services = services;
        if (auto processor = handOver->made.lock()) processor->setServices(services);
    };
    registry.add<CustomShopNavigator, ShopNavigator>();
}
