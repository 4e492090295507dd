#include "config/ZDRApplicationConfig.h"
#include <cctype>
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

// A service address is taken only with its scheme ("https://", "http://"): the HTTP client would guess one
// for an address written without it, and a login or an order meant for "https" would then go out unencrypted
// to whatever host the text names. Such an address is read as absent, so the call that needs it fails, and the
// log names the element. An address with its scheme is kept as written (white space around it included).
std::optional<std::string> appConfigSchemedUrl(const char* element, std::optional<std::string> url) {
    if (!url) return url;
    std::string_view text = *url;
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos) text.remove_prefix(start);
    size_t colon = text.find("://");
    bool schemed = colon != std::string_view::npos && colon > 0 &&
                   std::isalpha(static_cast<unsigned char>(text.front())) &&
                   text.substr(0, colon).find_first_not_of(
                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") == std::string_view::npos;
    if (schemed) return url;
    SC_LOG_WNG(std::string("\"") + kFileName + "\": the address of " + element +
               " has no scheme (such as \"https://\"); read as absent");
    return std::nullopt;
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
    // Every getter tries again while nothing is loaded, and requests ask for their address each time: a failure
    // already said is not said again until it changes, so the log keeps room for what happens meanwhile.
    const std::string failure = error ? error->message() : std::string();
    if (error && failure != failureSaid_) SC_LOG_ERR("application configuration not loaded: " + failure);
    failureSaid_ = failure;
    return error;
}

ErrorPtr ZDRApplicationConfig::parseWithBuf(std::string_view text, int32_t environment) {
    platform::MutexLock lock(mutex_);
    std::string why;
    auto doc = platform::XmlDocument::parse(text, &why);
    if (!doc)
        return makeError(kApplicationConfigErrorDomain, kApplicationConfigNotXml,
                         std::string("\"") + kFileName + "\": " + why);
    // Another document in the file's place (a shop configuration copied over it, say) is not an application
    // configuration without addresses: taken as loaded, the application would start with no service address and
    // no start configuration, every sync failing without a word about the cause. It fails like a damaged file.
    if (platform::xml::name(doc->root()) != "application")
        return makeError(kApplicationConfigErrorDomain, kApplicationConfigNotApplication,
                         std::string("\"") + kFileName + "\" is another document: its root is \"" +
                             platform::xml::name(doc->root()) + "\", not \"application\"");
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
    v.syncurl = appConfigSchemedUrl("syncurl", configuration->syncurl());
    v.resourceurl = appConfigSchemedUrl("resourceurl", configuration->resourceurl());
    v.checkouturl = appConfigSchemedUrl("checkouturl", configuration->checkouturl());
    v.accounturl = appConfigSchemedUrl("accounturl", configuration->accounturl());
    v.loginurl = appConfigSchemedUrl("loginurl", configuration->loginurl());
    v.pictosurl = appConfigSchemedUrl("pictosurl", configuration->pictosurl());
    v.longtailurl = appConfigSchemedUrl("longtailurl", configuration->longtailurl());
    v.searchurl = appConfigSchemedUrl("searchurl", configuration->searchurl());
    v.addressurl = appConfigSchemedUrl("addressurl", configuration->addressurl());
    v.testingurl = appConfigSchemedUrl("testingurl", configuration->testingurl());
    v.livebookurl = appConfigSchemedUrl("livebookurl", configuration->livebookurl());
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
