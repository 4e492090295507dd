#pragma once
#include "screens/account/AccountModifyController.h"

// The account menu on a tablet (by the device-variant lookup): the rows without arrows; the hide-prices check box
// stays. Main thread only.
class AccountModifyControllerIPad : public AccountModifyController {
public:
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::string className() const override { return "AccountModifyControllerIPad"; }
};
