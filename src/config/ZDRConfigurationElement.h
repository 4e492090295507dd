#pragma once
#include <memory>
#include "config/ZDRElementCondition.h"

namespace config {

class ZDRElementConfiguration;

// One element configuration bound to one data object, with the element's combined condition for that object:
// the object must have a value at the element's key path (when it has one) and every configured condition
// must hold. Made by the observing dispatcher, one per element and object; an image element gives the object
// the size its icon is requested in.
class ZDRConfigurationElement : public platform::Object, public ZDRConfigurationDelegate {
public:
    ZDRConfigurationElement(std::shared_ptr<ZDRElementConfiguration> configuration,
                            std::shared_ptr<platform::Object> object);

    // Hands the object and configuration (its own where one is missing) to its delegate.
    void updateViewForObject(const std::shared_ptr<platform::Object>& object,
                             const std::shared_ptr<ZDRElementConfiguration>& config) override;

    const std::shared_ptr<ZDRElementConfiguration>& configuration() const { return configuration_; }
    void setConfiguration(std::shared_ptr<ZDRElementConfiguration> c) { configuration_ = std::move(c); }
    const std::shared_ptr<ZDRObjectCondition>& condition() const { return condition_; }
    void setCondition(std::shared_ptr<ZDRObjectCondition> c) { condition_ = std::move(c); }
    const std::shared_ptr<platform::Object>& object() const { return object_; }
    void setObject(std::shared_ptr<platform::Object> o) { object_ = std::move(o); }
    ZDRConfigurationDelegate* delegate() const { return delegate_; }
    void setDelegate(ZDRConfigurationDelegate* d) { delegate_ = d; }

private:
    std::shared_ptr<ZDRElementConfiguration> configuration_;
    std::shared_ptr<ZDRObjectCondition> condition_;
    std::shared_ptr<platform::Object> object_;
    ZDRConfigurationDelegate* delegate_ = nullptr;
};

}  // namespace config
