#pragma once
#include <memory>
#include "screens/common/AccountListDetailController.h"

// The list detail on a tablet: the list's actions sit in the navigation toolbar, which stays shown (an inactive
// "empty.png" mark, trash to empty the list, the action item), the right item is an "edit" button instead of the
// compose item, and in the modify mode save goes left and cancel right. The action menu lies in the screen's view
// without a cancel button of its own: while any overlay shows, the right item is an enabled cancel button. The
// tab bar is left alone. No route makes it (routes make the base class); it is registered by name. Main thread
// only.
class AccountListDetailControllerIPad : public AccountListDetailController {
public:
    // The bordered "edit" item that enters the modify mode (a new item per call).
    std::shared_ptr<platform::UIBarButtonItem> editButton();
    // The inactive mark at the toolbar's left, made once.
    const std::shared_ptr<platform::UIBarButtonItem>& emptyItem();

    void updateItemsForInteractionModeDefaultAnimated(bool animated) override;
    void updateItemsForInteractionModeModifyAnimated(bool animated) override;
    void updateButtons() override;
    bool showActionMenuCancelButton() const override { return false; }
    bool presentActionMenuModal() const override { return false; }

private:
    std::shared_ptr<platform::UIBarButtonItem> emptyItem_;
};
