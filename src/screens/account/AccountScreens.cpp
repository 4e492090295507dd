#include "screens/account/AccountScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/account/AccountListDetailControllerIPad.h"
#include "screens/account/AccountListDetailController_old.h"
#include "screens/account/AccountListNameController.h"
#include "screens/account/BasketSaveListViewController.h"
#include "screens/account/FavoriteListViewController.h"
#include "screens/account/ShoppingListPickerController.h"
#include "screens/account/AccountController.h"
#include "screens/account/AccountControllerIPad.h"
#include "screens/account/AccountListController.h"
#include "screens/account/AccountModifyController.h"
#include "screens/account/AccountModifyControllerIPad.h"
#include "screens/account/CurrencyViewController.h"
#include "screens/common/SocialSharingCenter.h"

void registerAccountScreens(platform::ClassRegistry& registry) {
    // "account/detail/(initWithMode:)": an order's or a shopping list's positions.
    registry.add<AccountListDetailController, platform::UIViewController>();
    // Made by name only: the tablet form of the list detail, and its older form.
    registry.add<AccountListDetailControllerIPad, AccountListDetailController>();
    registry.add<AccountListDetailController_old, platform::UIViewController>();
    // "account/newList" and "account/renameList/…".
    registry.add<AccountListNameController, platform::UIViewController>();
    // "favorites": the favourites tab.
    registry.add<FavoriteListViewController, platform::UIViewController>();
    // "list/savetolist": positions (or the basket) into a new or an existing shopping list.
    registry.add<BasketSaveListViewController, platform::UIViewController>();
    // Opened by no route: made by name for a presenter (and a customer's replacement).
    registry.add<ShoppingListPickerController, platform::UIViewController>();
    // "account/overview", the account tab; the tablet form by the device-variant lookup.
    registry.add<AccountController, platform::UIViewController>();
    registry.add<AccountControllerIPad, AccountController>();
    // "account/modify", the account menu.
    registry.add<AccountModifyController, platform::UIViewController>();
    registry.add<AccountModifyControllerIPad, AccountModifyController>();
    // "account/list/(initWithAccountListMode:)": orders or shopping lists.
    registry.add<AccountListController, platform::UIViewController>();
    // "info/currency".
    registry.add<CurrencyViewController, platform::UIViewController>();
    // The list detail shares a list by e-mail through the application's sharing centre.
    registerSharingClasses(registry);
}
