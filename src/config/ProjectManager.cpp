/*
 * Supplies the generic answers to questions a customer build may answer differently: error texts,
 * the first language, which basket positions may stay. Both make functions ask the class registry
 * for a replacement by name and fall back to the class here. Error texts run from the error's
 * domain and user info through soapFaultString to the string table, or to the host for
 * synchronizer errors. The host is held weakly and locked anew in each call that needs it, so
 * those calls also have an answer for when it is gone.
 */
#include "config/ProjectManager.h"
#include <algorithm>
#include "config/ZDRApplicationConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ClassRegistry.h"
#include "platform/Locale.h"

namespace config {

std::shared_ptr<ProjectManager> ProjectManager::make(std::weak_ptr<ConfigHost> host) {
    auto manager = platform::ClassRegistry::shared().createAs<ProjectManager>("ProjectManagerImpl");
    if (!manager) manager = std::make_shared<ProjectManager>();
    // Both ways of creating the object construct it without a host, so it has to be set here
    // before the manager is handed out.
    manager->setHost(std::move(host));
    return manager;
}

std::string ProjectManager::localized(const std::string& key) {
    return ZDRLocalization::sharedLocalization().localizedStringForKey(key);
}

// The codes must be equal as whole strings. With "de", "en" and "fr" offered, a device set to "fr"
// gets "fr" and one set to "it" gets "en"; that last answer comes even when "en" is not among
// those offered.
std::string ProjectManager::firstMatchingLanguage(const std::vector<std::string>& offered) {
    std::string language = platform::Locale::current().languageCode();
    for (auto& code : offered)
        if (code == language) return code;
    return "en";
}

std::optional<std::string> ProjectManager::soapFaultString(const platform::Error* error) {
    if (!error || error->domain() != kSoapErrorDomain) return std::nullopt;
    const platform::Value& fault = error->userInfo()["faultstring"];
    if (!fault.isString()) return std::nullopt;
    return fault.string();
}

std::string ProjectManager::passwordHashFromString(const std::string& password) { return password; }

std::shared_ptr<platform::Object> ProjectManager::deserializeSoapFaultDetails(const _xmlNode*) { return nullptr; }

std::optional<std::string> ProjectManager::crashReportBetaIdentifier() { return std::nullopt; }

std::optional<std::string> ProjectManager::crashReportLiveIdentifier() { return std::nullopt; }

int ProjectManager::errorTypeFromAsyncLoaderError(const platform::Error*) { return 0; }

std::string ProjectManager::messageFromAsyncLoaderError(const platform::Error* error) {
    if (error && error->domain() == kSoapErrorDomain) {
        const platform::Value& detail = error->userInfo()["detail"];
        // Only these two details let the server's own text through. Any other SOAP fault, or one
        // of these without a fault string, drops to the general text at the end.
        if (detail.isString() && (detail.string() == "authenticationException" || detail.string() == "modelChangedException"))
            if (auto fault = soapFaultString(error)) return localized(*fault);  // the server's text, translated when the tables know it
    }
    // When the host is already gone, a synchronizer error also ends with the general text.
    if (error && error->domain() == kSynchronizerErrorDomain)
        if (auto h = host()) return h->syncMessageFromError(error);
    return localized("no_network_connection");
}

std::string ProjectManager::titleFromAsyncLoaderError(const platform::Error*) { return localized("error"); }

bool ProjectManager::asyncLoaderError(const platform::Error* error, const std::string* exceptionName) {
    if (!error || !exceptionName || error->domain() != kSoapErrorDomain) return false;
    const platform::Value& detail = error->userInfo()["detail"];
    return detail.isString() && detail.string() == *exceptionName;
}

unsigned ProjectManager::removeInvalidPositionsFromBasket(ProjectBasket& basket) {
    auto h = host();
    // With no host or no part list no part can be confirmed, so every list position counts as
    // invalid and is removed.
    std::shared_ptr<const ProjectPartList> partList = h ? h->shopPartList() : nullptr;
    // A configured list position may be ordered when it consists of exactly six parts, all from the
    // shop's part list.
    constexpr uint64_t kPartsPerConfiguredPosition = 6;
    std::vector<size_t> invalid;
    for (size_t i = 0; i < basket.positionCount(); ++i) {
        auto parts = basket.listPositionParts(i);
        if (!parts) continue;
        bool valid = !parts->empty();
        // The sum is 64 bits wide because the quantities are 32-bit: 4294967295 and 7 would wrap
        // to exactly 6 in 32 bits and pass the check below.
        uint64_t total = 0;
        for (auto& part : *parts) {
            if (!partList || !partList->partListContainsIdent(part.ident)) valid = false;
            // Quantities count, not entries: two parts with 4 and 2 make a valid six, while 5 and
            // 2 make seven and are refused.
            total += part.number;
        }
        if (!valid || total != kPartsPerConfiguredPosition) invalid.push_back(i);
    }
    // From the highest index down, so that removing one does not move the others.
    for (auto it = invalid.rbegin(); it != invalid.rend(); ++it) basket.removeObjectFromPositionsAtIndex(*it);
    return unsigned(invalid.size());
}

std::string ProjectManager::fallbackLanguage() { return firstMatchingLanguage({"de", "en", "fr"}); }

std::optional<std::string> ProjectManager::fallbackShopConfig() {
    // None comes back alike for a missing host, a host without an application configuration, and a
    // configuration that names no shop configuration.
    auto h = host();
    auto applicationConfig = h ? h->applicationConfig() : nullptr;
    return applicationConfig ? applicationConfig->fallbackShopConfig() : std::nullopt;
}

std::shared_ptr<ControllerFactory> ControllerFactory::make(std::weak_ptr<ControllerFactoryDelegate> delegate) {
    auto factory = platform::ClassRegistry::shared().createAs<ControllerFactory>("CustomControllerFactory");
    if (!factory) factory = std::make_shared<ControllerFactory>();
    factory->setDelegate(std::move(delegate));
    return factory;
}

}  // namespace config
