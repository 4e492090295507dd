#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The action row: a caption with a disclosure arrow; every tap runs the action that the record's key path names
// on the record's target (a CheckoutActionTarget, normally the form itself), with the cell as argument, and
// leaves no row selected. A target that is no action target, or an action it does not know, is logged and does
// nothing. Main thread only.
class CheckoutActionTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutActionTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutActionTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    bool selectCell() override;
    bool selectCellMissingInput() override;
    bool deselectCell() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    const platform::Value& target() const { return target_; }
    const std::string& keyPath() const { return keyPath_; }
    std::string className() const override { return "CheckoutActionTableViewCell"; }

private:
    std::shared_ptr<platform::UILabel> label_;
    platform::Value target_;
    std::string keyPath_;
    bool isFirstResponder_ = false;  // never set: every tap performs the action
};
