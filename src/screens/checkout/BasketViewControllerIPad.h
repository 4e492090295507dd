#pragma once
#include <memory>
#include "screens/checkout/BasketViewController.h"

namespace platform {
class UILabel;
}

// The basket's tablet form (made only through the device-variant class lookup): the count and the total in a
// bottom toolbar with a sync button, trash and action items; an edit button on the right and the checkout on the
// left. The total is shown only where the phone's tab would show it (prices visible, and a guest's total only
// with "showBasketTotalAnonymous"); otherwise the label shows the count alone. Main thread only.
class BasketViewControllerIPad : public BasketViewController {
public:
    void initWithMode(const std::string& mode, const platform::NavigatorQuery& query) override;
    void updateBasketTotalItem();
    // Shown in a popover (the configured bar's basket), the screen asks for a width that holds its toolbar's
    // items whole, and never less than a phone's width.
    void fitPopoverToToolbar();
    static constexpr double kNarrowestPopoverWidth = 320;
    const std::shared_ptr<platform::UILabel>& basketTotalLabel() const { return basketTotalLabel_; }

    void updateTitle() override;
    void updateItemsForInteractionModeDefaultAnimated(bool animated) override;
    void updateItemsForInteractionModeModifyAnimated(bool animated) override;
    void updateButtons() override;
    bool showActionMenuCancelButton() const override { return false; }
    bool presentActionMenuModal() const override { return false; }
    void updatedBasketValue(const std::optional<Decimal>& value, Basket& basket) override;
    void updatedPriceVisibility(bool visible) override;
    void userLoginStateChanged(bool loggedIn) override;
    void syncBasket();

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<platform::UIBarButtonItem> syncItem();

    std::shared_ptr<platform::UIBarButtonItem> syncItem_, basketTotalItem_;
    std::shared_ptr<platform::UILabel> basketTotalLabel_;
};
