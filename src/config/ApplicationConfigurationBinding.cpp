/*
 * Includes the configuration's description file twice between pass headers, at namespace scope and
 * again inside registerApplicationConfigurationBinding, where the expansion becomes the function's
 * body. The remaining functions turn a mode name into its number and a number into the
 * application's matching environment.
 */
#include "config/ApplicationConfigurationBinding.h"
#include "platform/xmlbinding/detail/XmlFieldBuilders.h"

namespace config {

#include "platform/xmlbinding/detail/XmlDefinePass.h"
#include "config/ApplicationConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

void registerApplicationConfigurationBinding() {
#include "platform/xmlbinding/detail/XmlRegisterPass.h"
#include "config/ApplicationConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"
}

int32_t applicationShopModeFromString(std::string_view text) {
    return ZDRApplicationConfiguration_shopModeFromString(text);
}

// Number 0 and unknown numbers give null, as a name that was not recognised does, so callers must
// check the result.
std::shared_ptr<ZDRApplicationConfiguration_configuration> ZDRApplicationConfiguration_application::environment(
    int32_t number) const {
    switch (number) {
        case ZDRApplicationConfiguration_shopMode_local: return local();
        case ZDRApplicationConfiguration_shopMode_test: return test();
        case ZDRApplicationConfiguration_shopMode_integration: return integration();
        case ZDRApplicationConfiguration_shopMode_acceptance: return acceptance();
        case ZDRApplicationConfiguration_shopMode_production: return production();
        default: return nullptr;
    }
}

}  // namespace config
