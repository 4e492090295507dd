#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "platform/Object.h"
#include "platform/Mutex.h"

namespace config {

class ZDRShopConfig;

// The elements of one named cell configuration, in insertion order, keyed by element identity (the id of the
// element configuration's ident), optionally bound to a data object. A container made by
// configurationWithName holds the shop configuration's own element configurations (shared, not copies); one
// made by the observing dispatcher holds ZDRConfigurationElements of one object.
class ZDRConfigurationContainer : public platform::Object {
public:
    using Entry = std::pair<uint32_t, std::shared_ptr<platform::Object>>;

    // The catalog-scope cell configuration of that name from the given configuration (the view host's when
    // none is given); empty when there is none.
    static std::shared_ptr<ZDRConfigurationContainer> configurationWithName(
        const std::string& name, std::shared_ptr<const ZDRShopConfig> config = nullptr);

    std::vector<Entry> elements() const;
    std::shared_ptr<platform::Object> element(uint32_t key) const;
    std::shared_ptr<platform::Object> object() const;
    void setObject(std::shared_ptr<platform::Object> object);
    // Stores the element under the key, replacing what was there (keeping its place).
    void setConfigurationElement(std::shared_ptr<platform::Object> element, uint32_t key);

private:
    mutable platform::RecursiveMutex mutex_;
    std::vector<Entry> elements_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<platform::Object> object_ SC_GUARDED_BY(mutex_);
};

}  // namespace config
