#include "screens/account/AccountScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/account/AccountListNameController.h"
#include "screens/account/BasketSaveListViewController.h"
#include "screens/account/FavoriteListViewController.h"
#include "screens/account/ShoppingListPickerController.h"
#include "screens/common/SocialSharingCenter.h"

void registerAccountScreens() {
    auto& registry = platform::ClassRegistry::shared();
    // "account/detail/(initWithMode:)": an order's or a shopping list's positions.
    registry.add<AccountListDetailController, platform::UIViewController>();
    // "account/newList" and "account/renameList/…".
    registry.add<AccountListNameController, platform::UIViewController>();
    // "favorites": the favourites tab.
    registry.add<FavoriteListViewController, platform::UIViewController>();
    // "list/savetolist": positions (or the basket) into a new or an existing shopping list.
    registry.add<BasketSaveListViewController, platform::UIViewController>();
    // Opened by no route: made by name for a presenter (and a customer's replacement).
    registry.add<ShoppingListPickerController, platform::UIViewController>();
    // The list detail shares a list by e-mail through the application's sharing centre.
    registerSharingClasses();
}
