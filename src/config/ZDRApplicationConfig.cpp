#include "config/ZDRApplicationConfig.h"
#include <fstream>
#include <sstream>
#include "config/ApplicationConfigurationBinding.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Xml.h"
#include "platform/soap/SoapNamespaceRegistry.h"

namespace config {

using platform::ErrorPtr;
using platform::makeError;

namespace {

constexpr const char* kFileName = "ZDRApplicationConfig.xml";

std::optional<std::string> readMainBundleFile() {
    auto path = platform::Bundle::main()->pathForResource(kFileName, "");
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::optional<std::string> mainBundleRunningEnvironment() {
    const platform::Value& v = platform::Bundle::main()->objectForInfoDictionaryKey("RunningEnvironment");
    if (!v.isString()) return std::nullopt;
    return v.string();
}

}  // namespace

ZDRApplicationConfig::ZDRApplicationConfig() : ZDRApplicationConfig(readMainBundleFile, mainBundleRunningEnvironment) {}

ZDRApplicationConfig::ZDRApplicationConfig(FileSource file, EnvironmentSource environment)
    : file_(std::move(file)), environment_(std::move(environment)) {
    // xsi:type values on the environments resolve through the standard prefix of XML Schema.
    platform::SoapNamespaceRegistry::shared().add(platform::kXmlSchemaNamespace, "xsd");
}

int32_t ZDRApplicationConfig::shopModeFromEnvironmentValue(const std::optional<std::string>& value) {
    if (value) {
        std::string_view v = *value;
        if (v.starts_with("LOC")) return ZDRApplicationConfiguration_shopMode_local;
        if (v.starts_with("DEV")) return ZDRApplicationConfiguration_shopMode_test;
        if (v.starts_with("INT")) return ZDRApplicationConfiguration_shopMode_integration;
        if (v.starts_with("ACC")) return ZDRApplicationConfiguration_shopMode_acceptance;
    }
    return ZDRApplicationConfiguration_shopMode_production;
}

int32_t ZDRApplicationConfig::shopModeFromEnvironment() {
    return shopModeFromEnvironmentValue(environment_ ? environment_() : std::nullopt);
}

ErrorPtr ZDRApplicationConfig::updateLocalConfig() {
    platform::MutexLock lock(mutex_);
    if (loaded_) return nullptr;
    int32_t environment = shopModeFromEnvironment();
    std::optional<std::string> text = file_ ? file_() : std::nullopt;
    ErrorPtr error;
    if (!text)
        error = makeError(kApplicationConfigErrorDomain, kApplicationConfigFileMissing,
                          std::string("no readable \"") + kFileName + "\" in the bundle");
    else if (text->empty())
        error = makeError(kApplicationConfigErrorDomain, kApplicationConfigFileUnreadable,
                          std::string("\"") + kFileName + "\" is empty");
    else
        error = parseWithBuf(*text, environment);
    if (error) SC_LOG_ERR("application configuration not loaded: " + error->message());
    return error;
}

ErrorPtr ZDRApplicationConfig::parseWithBuf(std::string_view text, int32_t environment) {
    platform::MutexLock lock(mutex_);
    std::string why;
    auto doc = platform::XmlDocument::parse(text, &why);
    if (!doc)
        return makeError(kApplicationConfigErrorDomain, kApplicationConfigNotXml,
                         std::string("\"") + kFileName + "\": " + why);
    if (platform::xml::name(doc->root()) != "application") {
        SC_LOG_WNG(std::string("\"") + kFileName + "\" has no \"application\" root; no service URLs configured");
        loaded_ = true;
        return nullptr;
    }
    // An xsi:type that names no suitable type leaves that value empty (the binding logs it with its line); the
    // rest of the file is read, so a typo under an environment not in use costs nothing.
    auto application = ZDRApplicationConfiguration_application::deserializeNode(doc->root());
    int32_t chosen = environment ? environment : application->shopMode();
    auto configuration = application->environment(chosen);
    if (!configuration)
        return makeError(kApplicationConfigErrorDomain, kApplicationConfigNoEnvironment,
                         std::string("\"") + kFileName + "\" has no settings for the environment " +
                             std::to_string(chosen));
    Values v;
    v.shopMode = chosen;
    v.shopConfig = application->shopConfig();
    v.crashReportIdentifier = application->crashReportIdentifier();
    if (auto debug = application->debug()) v.debug = debug->boolValue();
    v.syncurl = configuration->syncurl();
    v.resourceurl = configuration->resourceurl();
    v.checkouturl = configuration->checkouturl();
    v.accounturl = configuration->accounturl();
    v.loginurl = configuration->loginurl();
    v.pictosurl = configuration->pictosurl();
    v.longtailurl = configuration->longtailurl();
    v.searchurl = configuration->searchurl();
    v.addressurl = configuration->addressurl();
    v.testingurl = configuration->testingurl();
    v.livebookurl = configuration->livebookurl();
    values_ = std::move(v);
    loaded_ = true;
    return nullptr;
}

bool ZDRApplicationConfig::isLoaded() {
    platform::MutexLock lock(mutex_);
    return loaded_;
}

void ZDRApplicationConfig::setLoopbackPort(uint16_t port) {
    platform::MutexLock lock(mutex_);
    loopbackPort_ = port;
}

std::optional<std::string> ZDRApplicationConfig::withPort(const std::optional<std::string>& url) const {
    static constexpr std::string_view kLoopback = "http://127.0.0.1:";
    if (!url || loopbackPort_ == 0 || !std::string_view(*url).starts_with(kLoopback)) return url;
    size_t end = url->find_first_not_of("0123456789", kLoopback.size());
    if (end == kLoopback.size()) return url;
    return std::string(kLoopback) + std::to_string(loopbackPort_) + (end == std::string::npos ? "" : url->substr(end));
}

std::optional<std::string> ZDRApplicationConfig::get(std::optional<std::string> Values::*field) {
    platform::MutexLock lock(mutex_);
    if (!loaded_) updateLocalConfig();
    return withPort(values_.*field);
}

int32_t ZDRApplicationConfig::shopMode() {
    platform::MutexLock lock(mutex_);
    if (!loaded_) updateLocalConfig();
    return values_.shopMode;
}

std::optional<std::string> ZDRApplicationConfig::fallbackShopConfig() {
    platform::MutexLock lock(mutex_);
    if (!loaded_) updateLocalConfig();
    return values_.shopConfig;
}

std::optional<std::string> ZDRApplicationConfig::crashReportIdentifier() {
    platform::MutexLock lock(mutex_);
    if (!loaded_) updateLocalConfig();
    return values_.crashReportIdentifier;
}

bool ZDRApplicationConfig::debug() {
    platform::MutexLock lock(mutex_);
    if (!loaded_) updateLocalConfig();
    return values_.debug;
}

std::optional<std::string> ZDRApplicationConfig::syncurl() { return get(&Values::syncurl); }
std::optional<std::string> ZDRApplicationConfig::resourceurl() { return get(&Values::resourceurl); }
std::optional<std::string> ZDRApplicationConfig::checkouturl() { return get(&Values::checkouturl); }
std::optional<std::string> ZDRApplicationConfig::accounturl() { return get(&Values::accounturl); }
std::optional<std::string> ZDRApplicationConfig::loginurl() { return get(&Values::loginurl); }
std::optional<std::string> ZDRApplicationConfig::pictosurl() { return get(&Values::pictosurl); }
std::optional<std::string> ZDRApplicationConfig::longtailurl() { return get(&Values::longtailurl); }
std::optional<std::string> ZDRApplicationConfig::searchurl() { return get(&Values::searchurl); }
std::optional<std::string> ZDRApplicationConfig::addressurl() { return get(&Values::addressurl); }
std::optional<std::string> ZDRApplicationConfig::testingurl() { return get(&Values::testingurl); }
std::optional<std::string> ZDRApplicationConfig::livebookurl() { return get(&Values::livebookurl); }

}  // namespace config
