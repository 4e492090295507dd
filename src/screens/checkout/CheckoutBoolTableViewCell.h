#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The switch row: a yes/no value of the record's target (by key path) as a caption and a check box at the right;
// a tap flips the value and writes it back at once, and the row keeps no selection. An absent value counts as no.
// A mandatory switch row passes the form's check whatever its value (the screen checks it itself). Main thread
// only.
class CheckoutBoolTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutBoolTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutBoolTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    void writeData() override;
    // The box of the value: "checkbox_image" or "checkbox_notselected_image" of the checkout scope, 30 × 30.
    void updateImageView();
    bool selectCell() override;
    bool selectCellMissingInput() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    const std::shared_ptr<platform::UIImageView>& boolImageView() const { return boolImageView_; }
    bool isBoolFieldOn() const { return isBoolFieldOn_; }
    std::string className() const override { return "CheckoutBoolTableViewCell"; }

private:
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UIImageView> boolImageView_;
    platform::Value target_;
    std::string keyPath_;
    bool isBoolFieldOn_ = false;
};
