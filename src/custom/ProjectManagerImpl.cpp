#include "custom/ProjectManagerImpl.h"
#include "config/ZDRApplicationConfig.h"
#include "webservice/SOAPFault.h"

namespace config {

namespace {
// Beta and live builds report under the same identifier: the one the application configuration holds.
std::optional<std::string> crashReportIdentifierOf(const std::shared_ptr<ConfigHost>& host) {
    auto applicationConfig = host ? host->applicationConfig() : nullptr;
    return applicationConfig ? applicationConfig->crashReportIdentifier() : std::nullopt;
}
}  // namespace

std::optional<std::string> ProjectManagerImpl::crashReportBetaIdentifier() { return crashReportIdentifierOf(host()); }

std::optional<std::string> ProjectManagerImpl::crashReportLiveIdentifier() { return crashReportIdentifierOf(host()); }

std::string ProjectManagerImpl::messageFromAsyncLoaderError(const platform::Error* error) {
    // The server's text, in the shop's language when the language tables translate it. A fault without a text
    // to read (empty, or only white space) was still the shop's answer: it refused the request, and says so
    // rather than showing an empty alert or blaming the network.
    if (auto fault = soapFaultString(error))
        return webservice::SOAPFault::withoutBlanksAround(*fault).empty() ? localized("shop_refused_request")
                                                                          : localized(*fault);
    return localized("no_network_connection");
}

std::string ProjectManagerImpl::fallbackLanguage() {
    return firstMatchingLanguage({"da", "en", "et", "fi", "nl", "no", "pl", "sv"});
}

std::optional<std::string> ProjectManagerImpl::fallbackShopConfig() { return ProjectManager::fallbackShopConfig(); }

}  // namespace config
