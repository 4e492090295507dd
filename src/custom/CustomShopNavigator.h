#pragma once
#include "shell/ShopNavigator.h"

// The customer's URL router, the one this application uses (the application delegate makes its router from
// the class named "CustomShopNavigator" when it is registered). It differs from the generic router in two
// places:
// - the information tab and the terms open content pages: "info/overview" and "info/fromAccount" go to
//   InfoPageViewController and "info/terms" to TermsAndConditionsPageViewController (pushed), registered after
//   the generic entries in place of theirs;
// - department screens: the tablet variants of the table and grid screens on a tablet, the grid only for the
//   root department (style 1 below the root opens the table), style 3 opens the table, and a department whose
//   record is not loaded yet counts as style 0.
// Main thread only, like the generic router.
class CustomShopNavigator : public ShopNavigator {
public:
    using ShopNavigator::ShopNavigator;

    void addToURLMap(platform::URLMap& map) override;
    std::string departmentClassForAggregate(const RoutedDepartment& department, bool isRootDepartment) const override;
};
