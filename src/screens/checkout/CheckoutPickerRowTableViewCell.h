#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The base of the form rows whose value is chosen on a screen of their own (the chooser row, the date row): a
// caption and a field that never edits, laid out as CheckoutFormLook::layoutCaptionAndField does, the fonts and
// the placeholder of a mandatory or optional row. Selecting the row opens its screen once (openPicker) until
// the row is deselected or set up again; the missing-input selection only colours it. Main thread only.
class CheckoutPickerRowTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutPickerRowTableViewCell(const std::string& reuseIdentifier);

    // The caption, the fonts and the placeholder, then readData.
    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    bool selectCell() override;
    bool selectCellMissingInput() override;
    bool deselectCell() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    const std::shared_ptr<platform::UITextField>& textField() const { return textField_; }
    bool isFirstResponder() const { return isFirstResponder_; }

protected:
    // Opens the row's screen through the form (the keyboard is already handed back).
    virtual void openPicker(CheckoutTemplateViewController& form) = 0;

    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UITextField> textField_;

private:
    bool isFirstResponder_ = false;
};
