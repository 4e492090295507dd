#include "shell/ShellClasses.h"
#include "config/ConfigClasses.h"
#include "engine/EngineClasses.h"
#include "foundation/FoundationClasses.h"
#include "model/ModelClasses.h"
#include "platform/PlatformClasses.h"
#include "toolkit/ToolkitClasses.h"
#include "webservice/WebserviceClasses.h"
#include "platform/ClassRegistry.h"
#include "config/ConfiguredBarHost.h"
#include "shell/AppDelegate.h"
#include "shell/CrashReportDelegate.h"
#include "shell/CustomizableTabBarController.h"
#include "shell/ShopNavigationController.h"
#include "shell/TabBarController.h"
#include "shell/ConfiguredBarServices.h"
#include "shell/ShopNavigator.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "shell/AppStartModel.h"
#include "shell/AppStartPreparationViewController.h"
#include "shell/AppStartProcessor.h"
#include "shell/DummyRootViewController.h"
#include "shell/ShopConfigurationModel.h"
#include "shell/ZDRNavigationController.h"
#include "shell/LanguageViewController.h"
#include "shell/LoginViewController.h"
#include "shell/SyncProcessor.h"
#include "shell/SyncViewController.h"
#include "shell/SyncViewControllerTabPlaceholder.h"

void registerShellClasses() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<AppDelegate>("AppDelegate");
    registry.add<CrashReportDelegate>("CrashReportDelegate");
    registry.add<ShopNavigator>("ShopNavigator");
    registry.add<TabBarController>("TabBarController", "UITabBarController");
    registry.add<CustomizableTabBarController>("CustomizableTabBarController", "ZDRTabBarController");
    registry.add<ShopNavigationController>("ShopNavigationController", "UINavigationController");
    registry.add<ZDRConfiguredBarViewController>("ZDRConfiguredBarViewController");
    if (!config::ConfiguredBarHost::current()) config::ConfiguredBarHost::setCurrent(std::make_shared<ConfiguredBarServices>());
    registry.add<ZDRNavigationController>("ZDRNavigationController");
    // The screens of the shop, login and sync flow.
    registry.add<SyncViewController>("SyncViewController", "UIViewController");
    registry.add<SyncViewControllerTabPlaceholder>("SyncViewControllerTabPlaceholder", "UIViewController");
    registry.add<LanguageViewController>("LanguageViewController", "UIViewController");
    registry.add<LoginViewController>("LoginViewController", "UIViewController");
    registry.add<SyncProcessor>("SyncProcessor");
    SyncFlow::setSource([]() -> std::shared_ptr<SyncFlow> { return SyncProcessor::instance(); });
    registry.add<ShopConfigurationModel>("ShopConfigurationModel");
    registry.add<AppStartProcessor>("AppStartProcessor");
    registry.add<AppStartModel>("AppStartModel");
    registry.add<DummyRootViewController>("DummyRootViewController");
    registry.add<AppStartPreparationViewController>("AppStartPreparationViewController", "DummyRootViewController");
}

void registerClassesUpToShell() {
    platform::registerPlatformClasses();
    registerFoundationClasses();
    registerEngineClasses();
    config::registerConfigClasses();
    webservice::registerWebserviceClasses();
    registerModelClasses();
    registerToolkitClasses();
    registerShellClasses();
}
