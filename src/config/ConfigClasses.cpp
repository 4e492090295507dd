/*
 * Fills the shared class registry with the four classes named here, then runs the set-up of the
 * XML binding classes and of the element configuration converter.
 */
#include "config/ConfigClasses.h"
#include "config/CustomPopoverBackgroundView.h"
#include "config/ProjectManager.h"
#include "config/ZDRConfiguredBar.h"
#include "config/XmlBinding.h"
#include "config/ZDRElementConfiguration.h"
#include "platform/ClassRegistry.h"

namespace config {

void registerConfigClasses() {
    auto& registry = platform::ClassRegistry::shared();
    registry.add<ProjectManager>();
    registry.add<ControllerFactory>();
    registry.add<CustomPopoverBackgroundView>();
    registry.add<ZDRConfiguredBar>();
    registerConfigBindingClasses();
    installElementConfigurationConverter();
}

}  // namespace config
