#include "config/XmlBinding.h"
#include <mutex>

namespace config {

// Defined by the binding tables: they enter their classes.
void registerShopConfigurationBinding();
void registerApplicationConfigurationBinding();

void XmlBindingObject::registerXmlFamily() { registerConfigBindingClasses(); }

void registerConfigBindingClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        registerShopConfigurationBinding();
        registerApplicationConfigurationBinding();
    });
}

}  // namespace config
