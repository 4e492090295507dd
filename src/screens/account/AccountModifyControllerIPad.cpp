/*
 * Takes the finished cell from the base class and removes its accessory only if that is still the
 * arrow, so the hide-prices row keeps its check mark.
 */
#include "screens/account/AccountModifyControllerIPad.h"
#include "platform/ui/UITableViewCell.h"
#include "toolkit/ZDRTableViewAdditions.h"

using namespace platform;

std::shared_ptr<UITableViewCell> AccountModifyControllerIPad::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = AccountModifyController::cellForRowAtIndexPath(table, path);
    if (ZDRAdditions::accessoryTypeZDR(*cell) == UITableViewCellAccessoryType::DisclosureIndicator)
        ZDRAdditions::setAccessoryTypeZDR(*cell, UITableViewCellAccessoryType::None);
    return cell;
}
