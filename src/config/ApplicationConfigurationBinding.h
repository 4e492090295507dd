#pragma once
#include "config/XmlBinding.h"

// The binding of the application configuration file "ZDRApplicationConfig.xml" (standard prefix
// "ZDRApplicationConfiguration"): the root with its environments, each a set of service URLs. Every class is
// described once, in ApplicationConfiguration.def.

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

#include "platform/xmlbinding/detail/XmlForwardPass.h"
#include "config/ApplicationConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

#include "platform/xmlbinding/detail/XmlDeclarePass.h"
#include "config/ApplicationConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

// The environment number of an environment name ("local" ... "production", exact), 0 for anything else.
int32_t applicationShopModeFromString(std::string_view text);

}  // namespace config
