/*
 * Expands the table ShopConfiguration.def twice: first to define the binding classes, then inside
 * the function below to register them.
 */
#include "config/ShopConfigurationBinding.h"
#include "platform/xmlbinding/detail/XmlFieldBuilders.h"

namespace config {

#include "platform/xmlbinding/detail/XmlDefinePass.h"
#include "config/ShopConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"

void registerShopConfigurationBinding() {
#include "platform/xmlbinding/detail/XmlRegisterPass.h"
#include "config/ShopConfiguration.def"
#include "platform/xmlbinding/detail/XmlEndPass.h"
}

}  // namespace config
