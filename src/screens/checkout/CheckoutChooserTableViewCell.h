#pragma once
#include <memory>
#include <string>
#include <vector>
#include "screens/checkout/CheckoutChooserItem.h"
#include "screens/checkout/CheckoutPickerRowTableViewCell.h"

// The chooser row: shows the name of the choice (CheckoutChooserItem) that the value at the record's target and
// key path holds, and on a tap opens the chooser list ("checkout/chooserCell") with the caption, the target and
// key path and where the choices are (`itemsTarget`, `itemsKeyPath`); the list writes the chosen item. The row
// never writes the value itself. A value matches a choice when it is the very object the choice holds (for
// object values; plain values such as country codes match by equality). Once the list is open, further taps
// open nothing until the row is deselected or set up again. The caption column is the text rows' (35 % of the
// row, in steps of 50 for a longer caption), measured on the row's width without its arrow, so that the value
// starts where the values of the text rows above and below it start. A row without choices asks for nothing
// (it passes the check): it shows its caption in the optional look and no placeholder, never "required" over a
// field that no tap can fill. Main thread only.
class CheckoutChooserTableViewCell : public CheckoutPickerRowTableViewCell {
public:
    explicit CheckoutChooserTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutChooserTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);
    // No choices: passes. A value: passes when it is among the choices. No value: passes unless mandatory.
    static bool dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration);
    // The choices at a target and key path (entries that are no choice are left out).
    static std::vector<std::shared_ptr<CheckoutChooserItem>> itemsAt(const platform::Value& target, const std::string& keyPath);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    void layoutSubviews() override;

    const std::vector<std::shared_ptr<CheckoutChooserItem>>& items() const { return items_; }
    std::string className() const override { return "CheckoutChooserTableViewCell"; }

protected:
    // Opens the list when there are choices.
    void openPicker(CheckoutTemplateViewController& form) override;

private:
    platform::Value target_, itemsTarget_;
    std::string keyPath_, itemsKeyPath_;
    std::vector<std::shared_ptr<CheckoutChooserItem>> items_;
};
