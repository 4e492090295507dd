#include "screens/account/AccountScreens.h"
#include "platform/ClassRegistry.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/account/AccountListNameController.h"
#include "screens/common/SocialSharingCenter.h"

void registerAccountScreens() {
    auto& registry = platform::ClassRegistry::shared();
    // "account/detail/(initWithMode:)": an order's or a shopping list's positions.
    registry.add<AccountListDetailController, platform::UIViewController>();
    // "account/newList" and "account/renameList/…".
    registry.add<AccountListNameController, platform::UIViewController>();
    // The list detail shares a list by e-mail through the application's sharing centre.
    registerSharingClasses();
}
