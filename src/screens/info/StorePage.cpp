/*
 * Wraps a store in a route object and gives that route to one of two ways of showing it: a page
 * created by class name and pushed here, or the shop navigator. A null store opens nothing.
 */
#include "screens/info/StorePage.h"
#include "platform/ClassRegistry.h"
#include "platform/ThreadChecker.h"
#include "shell/AggregateRoutes.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/services/NavigationServices.h"
#include "shell/ShopNavigator.h"

using namespace platform;

namespace storepage {

void open(const std::shared_ptr<const RPhysicalStore>& store, const std::shared_ptr<UINavigationController>& navigation,
          const ScreenServices& services) {
    SC_ASSERT_MAIN_THREAD();
    if (!store) return;
    auto route = AggregateRoutes::store(store);
    const auto* registry = services.classes();
    if (navigation && registry && registry->hasClass("PhysicalStoreViewController")) {
        if (auto page = registry->createAs<UIViewController>(registry->resolve("PhysicalStoreViewController"))) {
            // The services go in before initWithNavigatorURL, so the page already has them when it
            // takes its query.
            if (auto* screen = dynamic_cast<ScreenViewController*>(page.get())) screen->setServices(services);
            page->initWithNavigatorURL(ShopNavigator::storeInformationURL(),
                                       {{"store", Value(std::static_pointer_cast<Object>(route))}});
            navigation->pushViewController(page, true);
            return;
        }
    }
    // Also reached when the class is registered but createAs yields no view controller.
    auto router = services.navigation() ? services.navigation()->shopNavigator() : nullptr;
    if (router) router->openPhysicalStorePage(route, "");
}

}  // namespace storepage
