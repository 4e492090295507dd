#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "screens/checkout/CheckoutInputFocus.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The form's input field: a caption in a left column and a one-line field bound to a value of the record's target
// by key path (the target itself when there is none), written back on every keystroke. The record's input type
// gives the keyboard, capitalisation and secure entry (0: read-only). The caption column is 35 % of the row and
// grows in steps of 50 to fit the caption. Selecting the row gives the field the keyboard; "Done" gives it back
// and leaves no row selected; a tap straight into the field selects the row. Main thread only.
class CheckoutTextTableViewCell : public CheckoutTemplateTableViewCell, public platform::UITextFieldDelegate {
public:
    explicit CheckoutTextTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutTextTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);
    // Not mandatory, or the value is present and not the empty string (blanks pass, so does a number).
    static bool dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration);
    // Applies an input type to a field; false for type 0 (the field is read-only). Other types than 0 to 6 leave
    // the field's traits as they are.
    static bool applyInputType(platform::UITextField& field, int inputType);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    void writeData() override;
    // Every change of the text: the form scrolls to the row, then the value is written.
    void changeAction();

    bool selectCell() override;
    bool selectCellMissingInput() override;
    bool deselectCell() override;
    bool deselectOldCell() override;

    bool textFieldShouldBeginEditing(platform::UITextField& field) override;
    void textFieldDidBeginEditing(platform::UITextField& field) override;
    bool textFieldShouldEndEditing(platform::UITextField& field) override;
    bool textFieldShouldReturn(platform::UITextField& field) override;

    void layoutSubviews() override;
    // A row selected before its cell was on screen takes the keyboard when the cell arrives.
    void didMoveToWindow() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    const std::shared_ptr<platform::UITextField>& textField() const { return textField_; }
    const platform::Value& target() const { return target_; }
    const std::string& keyPath() const { return keyPath_; }
    bool isEditable() const { return isEditable_; }
    bool isFirstResponder() const { return focus_.isFirstResponder(); }
    std::string className() const override { return "CheckoutTextTableViewCell"; }

protected:
    // The width of the caption column for a content width.
    double labelColumnWidth(double width) const;

    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UITextField> textField_;
    platform::Value target_;
    std::string keyPath_;
    bool isEditable_ = false;
    CheckoutInputFocus focus_;
};
