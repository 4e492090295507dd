/*
 * Keeps an ordered list of keys and elements behind a mutex and can fill it from a shop
 * configuration by name. Every element goes in through setConfigurationElement, so one rule
 * settles order and replacement. Without a configuration or a view host the container comes back
 * empty, never null.
 */
#include "config/ZDRConfigurationContainer.h"
#include "config/ViewHost.h"
#include "config/ZDRElementConfiguration.h"
#include "config/ZDRShopConfig.h"

namespace config {

std::shared_ptr<ZDRConfigurationContainer> ZDRConfigurationContainer::configurationWithName(
    const std::string& name, std::shared_ptr<const ZDRShopConfig> config) {
    auto container = std::make_shared<ZDRConfigurationContainer>();
    if (!config)
        if (auto host = ViewHost::current()) config = host->shopConfig();
    if (!config) return container;
    bool found = false;
    // Elements of another type are skipped, and of two with the same id the later takes the
    // earlier one's place.
    for (auto& element : config->getCellConfiguration(kScopeCatalog, name, &found))
        if (auto e = std::dynamic_pointer_cast<ZDRElementConfiguration>(element))
            container->setConfigurationElement(e, e->ident()->id32());
    return container;
}

// Returns a copy, so a caller can walk it without the lock while others store elements.
std::vector<ZDRConfigurationContainer::Entry> ZDRConfigurationContainer::elements() const {
    platform::MutexLock lock(mutex_);
    return elements_;
}

std::shared_ptr<platform::Object> ZDRConfigurationContainer::element(uint32_t key) const {
    platform::MutexLock lock(mutex_);
    for (auto& [k, e] : elements_)
        if (k == key) return e;
    return nullptr;
}

std::shared_ptr<platform::Object> ZDRConfigurationContainer::object() const {
    platform::MutexLock lock(mutex_);
    return object_;
}

void ZDRConfigurationContainer::setObject(std::shared_ptr<platform::Object> object) {
    platform::MutexLock lock(mutex_);
    object_ = std::move(object);
}

void ZDRConfigurationContainer::setConfigurationElement(std::shared_ptr<platform::Object> element, uint32_t key) {
    platform::MutexLock lock(mutex_);
    for (auto& [k, e] : elements_)
        if (k == key) {
            e = std::move(element);
            return;
        }
    elements_.emplace_back(key, std::move(element));
}

}  // namespace config
