#pragma once
#include <memory>
#include <string>
#include <vector>
#include "screens/checkout/CheckoutChooserItem.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

// The chooser list that a chooser row opens ("checkout/chooserCell"): titled with the row's caption, one
// check-mark row per choice (greyed for a choice that cannot be taken), the current value's choice ticked. A tap
// on a choice that can be taken writes its item into the target at the key path and goes back; "back" goes back
// without a change. Made by the URL navigator with the query keys "label", "target", "keyPath", "itemsTarget"
// and "itemsKeyPath". Main thread only.
class CheckoutChooserCellViewController : public CheckoutTemplateViewController {
public:
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void viewWillAppear(bool animated) override;
    void setupMode() override;

    long numberOfRows(long section) override;
    CheckoutTableViewCellConfiguration cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void backButtonAction() override;

    const std::vector<std::shared_ptr<CheckoutChooserItem>>& items() const { return items_; }
    std::string className() const override { return "CheckoutChooserCellViewController"; }

private:
    void goBack();

    std::string label_, keyPath_;
    platform::Value target_;
    std::vector<std::shared_ptr<CheckoutChooserItem>> items_;
};
