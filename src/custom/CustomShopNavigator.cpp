/*
 * Lets the generic router fill the URL map, then swaps three of its entries for content pages, and
 * names a department's screen class from its style, its depth and the device.
 */
#include "custom/CustomShopNavigator.h"
#include "platform/DeviceProfile.h"
#include "shell/ZDRURL.h"

void CustomShopNavigator::addToURLMap(platform::URLMap& map) {
    // Must run first: the removals below then find the generic entries, and the new ones are not
    // overwritten.
    ShopNavigator::addToURLMap(map);
    const std::pair<const char*, const char*> pages[] = {
        {"info/overview", "InfoPageViewController"},
        {"info/fromAccount", "InfoPageViewController"},
        {"info/terms", "TermsAndConditionsPageViewController"},
    };
    for (const auto& [path, screen] : pages) map.removeURL(ZDRURL::URL(path));
    for (const auto& [path, screen] : pages) map.fromPush(ZDRURL::URL(path), screen);
}

std::string CustomShopNavigator::departmentClassForAggregate(const RoutedDepartment& department, bool isRootDepartment) const {
    bool tablet = platform::DeviceProfile::current().isTablet();
    // Compared unsigned, as the generic router does: a negative style counts as beyond the known ones.
    uint64_t style = static_cast<uint64_t>(department.style().value_or(0));
    // Rewritten before the switch, so style 1 below the root also gets the iPad table on a tablet,
    // unlike style 3.
    if (style == 1 && !isRootDepartment) style = 0;
    switch (style) {
        case 0: return tablet ? "DepartmentTableControllerIPad" : "DepartmentTableController";
        case 1: return tablet ? "DepartmentGridControllerIPad" : "DepartmentGridController";
        case 2: return "DepartmentShowcaseViewController";
        case 3: return "DepartmentTableController";
        case 4: return "DepartmentStretchViewController";
        // Style 5, or -1 wrapped to a huge unsigned number, ends here with an empty name.
        default: return {};
    }
}
