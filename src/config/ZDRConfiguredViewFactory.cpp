/*
 * Makes the view that matches an element's configuration and holds the behaviour the element views
 * share. viewForConfiguration() picks the view class; the view then gets its element through
 * setConfigurationElement(), from which object() and the condition are reached. At drawing time
 * shouldDraw() decides whether the view has anything to paint, and fillBackground() lays the
 * colour under it.
 */
#include "config/ZDRConfiguredViewFactory.h"
#include <typeinfo>
#include "config/ZDRConfigurationElement.h"
#include "config/ZDRConfiguredButton.h"
#include "config/ZDRConfiguredImageView.h"
#include "config/ZDRConfiguredLabel.h"
#include "config/ZDRConfiguredScroller.h"
#include "config/ZDRElementConfiguration.h"

namespace config {

void ZDRConfiguredSubViewProtocol::applyConfiguration(platform::UIView& view,
                                                      const ZDRElementConfiguration& configuration) {
    view.setHidden(configuration.ZDRrendered());
    view.setAutoresizingMask(configuration.autoresizing());
    view.setBackgroundColor(configuration.backgroundColor());
}

// The element is replaced before the view is marked stale, so a drawing that follows the mark
// reads from the new element's object.
void ZDRConfiguredSubViewProtocol::setConfigurationElement(std::shared_ptr<ZDRConfigurationElement> element) {
    configurationElement_ = std::move(element);
    setNeedsReload();
}

std::shared_ptr<platform::Object> ZDRConfiguredSubViewProtocol::object() const {
    return configurationElement_ ? configurationElement_->object() : nullptr;
}

// The cheap tests come first, and the condition, which may have to read key paths, is computed
// only when asked for and when the frame meets the dirty rectangle. A missing element or condition
// counts as not holding when the check is on.
bool ZDRConfiguredSubViewProtocol::shouldDraw(const platform::CGRect& dirty, bool checkCondition) {
    if (!configuration_ || !configuration_->ZDRrendered()) return false;
    if (!platform::CGRectIntersectsRect(dirty, view().frame())) return false;
    if (!checkCondition) return true;
    auto& element = configurationElement_;
    return element && element->condition() && element->condition()->conditionValue();
}

void fillBackground(platform::CGContext& context, const platform::CGRect& rect, const platform::UIColorPtr& color) {
    if (!color || color->alpha() <= 0 || color->isEqual(*platform::UIColor::clearColor())) return;
    context.setFillColor(color);
    context.fillRect(rect);
}

std::shared_ptr<ZDRConfiguredSubViewProtocol> ZDRConfiguredViewFactory::viewForConfiguration(
    const ZDRConfigurationElement& element) {
    auto& configuration = element.configuration();
    if (!configuration) return nullptr;
    const auto& exact = *configuration;
    // typeid on a reference to a polymorphic object gives its dynamic class, and the comparisons
    // are exact. A badge configuration, though derived from the label one, is thus not taken for a
    // label, and the order of the tests does not matter. A new configuration subclass needs its
    // own line here, or it gets no view.
    const std::type_info& type = typeid(exact);
    if (type == typeid(ZDRElementConfigurationLabel)) return std::make_shared<ZDRConfiguredLabel>(configuration);
    if (type == typeid(ZDRElementConfigurationImage)) return std::make_shared<ZDRConfiguredImageView>(configuration);
    if (type == typeid(ZDRElementConfigurationFlags))
        return std::make_shared<ZDRConfiguredPropertyFlags>(configuration);
    if (type == typeid(ZDRElementConfigurationBadge)) return std::make_shared<ZDRConfiguredBadge>(configuration);
    if (type == typeid(ZDRElementConfigurationButton)) return std::make_shared<ZDRConfiguredButton>(configuration);
    if (type == typeid(ZDRElementConfigurationScroller))
        return std::make_shared<ZDRConfiguredScroller>(configuration);
    if (type == typeid(ZDRElementConfigurationRebateBanner))
        return std::make_shared<ZDRConfiguredRebateBanner>(configuration);
    if (type == typeid(ZDRElementConfigurationPrice)) return std::make_shared<ZDRConfiguredPrice>(configuration);
    return nullptr;
}

}  // namespace config
