#pragma once
#include "config/XmlBinding.h"

// The binding of the application configuration file "ZDRApplicationConfig.xml" (standard prefix
// "ZDRApplicationConfiguration"): the root with its environments, each a set of service URLs.

namespace config {

inline constexpr const char* kApplicationConfigurationPrefix = "ZDRApplicationConfiguration";

// The environments, also the numbers of the root's "shopMode" attribute; 0 is no environment.
enum ZDRApplicationConfiguration_shopMode : int32_t {
    ZDRApplicationConfiguration_shopMode_none = 0,
    ZDRApplicationConfiguration_shopMode_local = 1,
    ZDRApplicationConfiguration_shopMode_test = 2,
    ZDRApplicationConfiguration_shopMode_integration = 3,
    ZDRApplicationConfiguration_shopMode_acceptance = 4,
    ZDRApplicationConfiguration_shopMode_production = 5,
};

// The environment number of an environment name ("local" ... "production", exact), 0 for anything else.
int32_t applicationShopModeFromString(std::string_view text);

class ZDRApplicationConfiguration_configuration : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRApplicationConfiguration_configuration)
    ZDR_STRING_FIELD(syncurl, Syncurl)
    ZDR_STRING_FIELD(resourceurl, Resourceurl)
    ZDR_STRING_FIELD(checkouturl, Checkouturl)
    ZDR_STRING_FIELD(accounturl, Accounturl)
    ZDR_STRING_FIELD(loginurl, Loginurl)
    ZDR_STRING_FIELD(pictosurl, Pictosurl)
    ZDR_STRING_FIELD(longtailurl, Longtailurl)
    ZDR_STRING_FIELD(searchurl, Searchurl)
    ZDR_STRING_FIELD(addressurl, Addressurl)
    ZDR_STRING_FIELD(testingurl, Testingurl)
    ZDR_STRING_FIELD(livebookurl, Livebookurl)
};

class ZDRApplicationConfiguration_local : public ZDRApplicationConfiguration_configuration {
    ZDR_BINDING_CLASS(ZDRApplicationConfiguration_local)
};
class ZDRApplicationConfiguration_test : public ZDRApplicationConfiguration_configuration {
    ZDR_BINDING_CLASS(ZDRApplicationConfiguration_test)
};
class ZDRApplicationConfiguration_integration : public ZDRApplicationConfiguration_configuration {
    ZDR_BINDING_CLASS(ZDRApplicationConfiguration_integration)
};
class ZDRApplicationConfiguration_acceptance : public ZDRApplicationConfiguration_configuration {
    ZDR_BINDING_CLASS(ZDRApplicationConfiguration_acceptance)
};
class ZDRApplicationConfiguration_production : public ZDRApplicationConfiguration_configuration {
    ZDR_BINDING_CLASS(ZDRApplicationConfiguration_production)
};

class ZDRApplicationConfiguration_application : public XmlBindingObject {
    ZDR_BINDING_CLASS(ZDRApplicationConfiguration_application)
    ZDR_ENUM_FIELD(shopMode, ShopMode)
    ZDR_STRING_FIELD(shopConfig, ShopConfig)
    // The crash report service's app identifier of this build (none: crash reporting stays off).
    ZDR_STRING_FIELD(crashReportIdentifier, CrashReportIdentifier)
    ZDR_CHILD_FIELD(ZDRApplicationConfiguration_local, local, Local)
    ZDR_CHILD_FIELD(ZDRApplicationConfiguration_test, test, Test)
    ZDR_CHILD_FIELD(ZDRApplicationConfiguration_integration, integration, Integration)
    ZDR_CHILD_FIELD(ZDRApplicationConfiguration_acceptance, acceptance, Acceptance)
    ZDR_CHILD_FIELD(ZDRApplicationConfiguration_production, production, Production)

public:
    // The environment of a number 1 to 5, or null.
    std::shared_ptr<ZDRApplicationConfiguration_configuration> environment(int32_t number) const;
};

std::vector<const BindingType*> applicationConfigurationBindingTypes();

}  // namespace config
