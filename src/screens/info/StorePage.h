#pragma once
#include <memory>
#include "model/RPhysicalStore.h"
#include "platform/ui/UINavigationController.h"
#include "toolkit/services/ScreenServices.h"

// Opening a store's page from the store screens (the locator's callout, the store list). The page is the
// content screen registered as "PhysicalStoreViewController" (made by name: it lives with the content pages),
// pushed onto the given navigation controller; without that class, or without a navigation controller, the
// router's store page route opens instead. Main thread only.
namespace storepage {

void open(const std::shared_ptr<const RPhysicalStore>& store,
          const std::shared_ptr<platform::UINavigationController>& navigation, const ScreenServices& services);

}  // namespace storepage
