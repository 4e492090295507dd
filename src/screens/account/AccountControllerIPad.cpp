/*
 * Adapts the account screen to a tablet by wrapping the base class: the base builds the cells and
 * acts on the chosen rows. closesPopoverFirst picks the rows that lose their arrow, and, logout
 * apart, close the popover before the base acts.
 */
#include "screens/account/AccountControllerIPad.h"
#include <algorithm>
#include "platform/ui/UITableViewCell.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace {
bool closesPopoverFirst(int type) {
    return type == AccountController::kRowLogin || type == AccountController::kRowLogout ||
           type == AccountController::kRowDeliveryAddresses || type == AccountController::kRowSynchronize;
}
}  // namespace

int AccountControllerIPad::sectionTypeForIndex(long index) const {
    // Without accounts the index moves up by one: 0 becomes 1, settings, and 1 becomes 2, account.
    // With accounts 0 is account and 1 settings.
    bool accounts = flag("hasUserAccount", config::kScopeAccount);
    return index + (accounts ? 0 : 1) == 1 ? kSectionSettings : kSectionAccount;
}

std::shared_ptr<UITableViewCell> AccountControllerIPad::cellForType(UITableView& table, int type, const NSIndexPath& path) {
    auto cell = AccountController::cellForType(table, type, path);
    if (closesPopoverFirst(type)) {
        cell->setAccessoryView(nullptr);
        ZDRAdditions::setAccessoryTypeZDR(*cell, UITableViewCellAccessoryType::None);
    }
    return cell;
}

void AccountControllerIPad::didSelectType(int type, const NSIndexPath& path) {
    // Logging out closes the popover after the question.
    if (closesPopoverFirst(type) && type != kRowLogout) dismissVisiblePopover();
    AccountController::didSelectType(type, path);
}

void AccountControllerIPad::viewDidAppear(bool animated) {
    AccountController::viewDidAppear(animated);
    if (!ZDRAdditions::isPopover(*this) || flag("fixedPopoverSize") || !tableView()) return;
    // Read after the base has appeared. A table 90 high gives 140, one 500 high gives 500.
    setContentSizeForViewInPopover(CGSizeMake(320, std::max(140.0, tableView()->contentSize().height)));
    ZDRAdditions::forcePopoverSize(*this);
}
