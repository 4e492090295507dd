#pragma once
#include "screens/account/AccountController.h"

// The account tab on a tablet (made in place of AccountController by the device-variant lookup): two sections,
// account and settings (settings first without user accounts), no lists section; the login, logout, delivery
// address and sync rows have no arrow and first close the popover they were chosen from. In a popover the
// screen takes the shop's fixed popover size (as AccountController does), else 320 wide and as high as its table
// (at least 140).
// Main thread only.
class AccountControllerIPad : public AccountController {
public:
    long numberOfSections() const override { return 2; }
    int sectionTypeForIndex(long index) const override;
    void viewDidAppear(bool animated) override;
    std::string className() const override { return "AccountControllerIPad"; }

protected:
    std::shared_ptr<platform::UITableViewCell> cellForType(platform::UITableView& table, int type,
                                                           const platform::NSIndexPath& path) override;
    void didSelectType(int type, const platform::NSIndexPath& path) override;
};
