/*
 * Fills the shared class registry with the shell's classes and, in the same pass, connects the
 * shell to lower layers through three hooks: the configured-bar host, the source of the sync flow
 * and the check of stored shop lists. The hooks take effect as registerShellClasses runs, so it
 * has to come before code that relies on them. registerClassesUpToShell runs the other libraries'
 * registrations first and ends with the shell's.
 */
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
    registry.add<AppDelegate>();
    registry.add<CrashReportDelegate>();
    registry.add<ShopNavigator>();
    registry.add<TabBarController, platform::UITabBarController>();
    registry.add<CustomizableTabBarController, ZDRTabBarController>();
    registry.add<ShopNavigationController, platform::UINavigationController>();
    registry.add<ZDRConfiguredBarViewController>();
    // A host that is already set stays; the shell's own services are installed only when there is
    // none.
    if (!config::ConfiguredBarHost::current()) config::ConfiguredBarHost::setCurrent(std::make_shared<ConfiguredBarServices>());
    registry.add<ZDRNavigationController>();
    // The screens of the shop, login and sync flow.
    registry.add<SyncViewController, platform::UIViewController>();
    registry.add<SyncViewControllerTabPlaceholder, platform::UIViewController>();
    registry.add<LanguageViewController, platform::UIViewController>();
    registry.add<LoginViewController, platform::UIViewController>();
    registry.add<SyncProcessor>();
    // Passes a function rather than an object, so SyncProcessor::instance() is called when the
    // source is asked, not during registration.
    SyncFlow::setSource([]() -> std::shared_ptr<SyncFlow> { return SyncProcessor::instance(); });
    registry.add<ShopConfigurationModel>();
    // Static, so the check is in place without a model being made. A readable list can fail it
    // too: one with two domain entries and no shop is reported as naming no shop (2 entries).
    ShopConfigurationModel::registerStoredListCheck();
    registry.add<AppStartProcessor>();
    registry.add<AppStartModel>();
    registry.add<DummyRootViewController>();
    registry.add<AppStartPreparationViewController, DummyRootViewController>();
}

void registerClassesUpToShell() {
    platform::registerPlatformClasses();
    registerFoundationClasses();
    registerEngineClasses();
    config::registerConfigClasses();
    webservice::registerWebserviceClasses();
    registerModelClasses();
    registerToolkitClasses();
    // Comes after the config and engine steps, whose ConfiguredBarHost and ZDRDomainRepair it sets
    // up.
    registerShellClasses();
}
