#pragma once
#include "config/ProjectManager.h"

namespace config {

// The project hooks of this customer's build: the fault string of any SOAP error as the message (the shop's
// refusal, "shop_refused_request", for a fault string with nothing to read), its own
// first-start languages, and crash reporting with the identifier of the application configuration.
class ProjectManagerImpl : public ProjectManager {
public:
    std::optional<std::string> crashReportBetaIdentifier() override;
    std::optional<std::string> crashReportLiveIdentifier() override;
    std::string messageFromAsyncLoaderError(const platform::Error* error) override;
    std::string fallbackLanguage() override;
    std::optional<std::string> fallbackShopConfig() override;
};

}  // namespace config
