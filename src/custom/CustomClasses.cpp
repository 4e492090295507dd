#include "custom/CustomClasses.h"
#include "custom/ProjectManagerImpl.h"
#include "platform/ClassRegistry.h"

void registerCustomClasses() {
    platform::ClassRegistry::shared().add<config::ProjectManagerImpl>("ProjectManagerImpl", "ProjectManager");
}
