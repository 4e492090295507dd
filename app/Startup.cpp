/*
 * Sets up what the process needs before its first job: the class registry is filled, the bundle's
 * identifier is checked, and one project manager is made and hooked into SOAP fault reading.
 */
#include "Startup.h"
#include "config/ConfigClasses.h"
#include "custom/CustomClasses.h"
#include "engine/EngineClasses.h"
#include "foundation/FoundationClasses.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "model/ModelClasses.h"
#include "platform/ClassRegistry.h"
#include "platform/PlatformClasses.h"
#include "platform/ThreadChecker.h"
#include "screens/ScreensClasses.h"
#include "shell/ShellClasses.h"
#include "toolkit/ToolkitClasses.h"
#include "webservice/SOAPFault.h"
#include "webservice/WebserviceClasses.h"

void registerApplicationClasses() {
    SC_ASSERT_MAIN_THREAD();
    registerClassesUpToScreens(platform::ClassRegistry::shared());
    registerCustomClasses();
}

std::optional<std::string> refusalToStart() {
    auto bundle = platform::Bundle::main();
    // An empty result lets the start go on; runDriven and runSync print a returned text and exit
    // with 1 before they make the delegate.
    if (!bundle->bundleIdentifier().empty()) return std::nullopt;
    return "the application bundle " + bundle->bundlePath() +
           " names no identifier (its Info.plist is missing or damaged, or has no CFBundleIdentifier); the "
           "application does not start without it, as its settings and login are kept under that name";
}

std::shared_ptr<config::ProjectManager> installProjectHooks(std::weak_ptr<config::ConfigHost> host) {
    SC_ASSERT_MAIN_THREAD();
    auto manager = config::ProjectManager::make(std::move(host));
    // The hook captures its own shared pointer, so the manager outlives a caller that drops the
    // returned one.
    webservice::SOAPFault::setDetailsHook(
        [manager](const _xmlNode* detail) { return manager->deserializeSoapFaultDetails(detail); });
    return manager;
}

// The error is not read, so null is accepted and every failure gets the same text.
std::string ApplicationHost::syncMessageFromError(const platform::Error*) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey("sync_failed");
}
