/*
 * Ties an element configuration to a data object: the constructor sizes an image element's object,
 * then builds one combined condition that is given this element as its delegate.
 */
#include "config/ZDRConfigurationElement.h"
#include "config/ConfiguredDataObject.h"
#include "config/ZDRElementConfiguration.h"

namespace config {

ZDRConfigurationElement::ZDRConfigurationElement(std::shared_ptr<ZDRElementConfiguration> configuration,
                                                 std::shared_ptr<platform::Object> object)
    : configuration_(std::move(configuration)), object_(std::move(object)) {
    if (auto image = std::dynamic_pointer_cast<ZDRElementConfigurationImage>(configuration_)) {
        auto r = image->rect();
        auto i = image->insets();
        // A 100 by 80 rect with insets of 5 on each side gives 90 by 70; insets that use up a side
        // leave the object's size alone.
        double width = r.size.width - i.left - i.right;
        double height = r.size.height - i.top - i.bottom;
        if (width > 0 && height > 0)
            if (auto data = dynamic_cast<ConfiguredDataObject*>(object_.get())) data->setSize({width, height});
    }
    std::vector<std::shared_ptr<ZDRElementCondition>> conditions;
    // The presence test goes first; without a configuration it stands alone, with no key path set.
    auto present = std::make_shared<ZDRElementConditionObject>();
    if (configuration_) present->setKeyPath(configuration_->keyPath());
    conditions.push_back(present);
    if (configuration_)
        for (auto& c : configuration_->conditions()) conditions.push_back(c);
    // setObject and setConfiguration do not rebuild this condition.
    condition_ = std::make_shared<ZDRObjectCondition>(object_, std::move(conditions), this);
}

void ZDRConfigurationElement::updateViewForObject(const std::shared_ptr<platform::Object>& object,
                                                  const std::shared_ptr<ZDRElementConfiguration>& config) {
    if (delegate_) delegate_->updateViewForObject(object ? object : object_, config ? config : configuration_);
}

}  // namespace config
