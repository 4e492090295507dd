#include "model/ModelClasses.h"
#include "model/ListPosition.h"
#include "model/ResourceAccessConfigImpl.h"
#include "platform/ClassRegistry.h"

void registerModelClasses() {
    auto& registry = platform::ClassRegistry::shared();
    if (!registry.hasClass("ResourceAccessConfigImpl"))
        registry.add<ResourceAccessConfigImpl>("ResourceAccessConfigImpl");
    ListPosition::registerKind();
}
