#pragma once
#include <string>
#include "platform/Date.h"
#include "screens/checkout/CheckoutPickerRowTableViewCell.h"

// A form row holding a date that is chosen on a screen of its own: the caption and, in a field that never edits,
// the date at the record's target and key path in the long style of the application's language (the
// placeholder while there is none). Selecting it opens "checkout/dateCell" with the caption, the target and the
// key path, once until it is deselected or set up again; the date screen writes the date and the form shows it
// when it reloads. A mandatory row without a date fails the form's check; its missing-input selection colours
// it but opens nothing. The accessory is the form's disclosure. Main thread only.
class CheckoutDateTableViewCell : public CheckoutPickerRowTableViewCell {
public:
    explicit CheckoutDateTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutDateTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);
    // Not mandatory: passes. Mandatory: passes when the target holds a value at the key path.
    static bool dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration);
    // The date as the row shows it.
    static std::string textForDate(platform::Date date);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    std::string className() const override { return "CheckoutDateTableViewCell"; }

protected:
    void openPicker(CheckoutTemplateViewController& form) override;

private:
    platform::Value target_;
    std::string keyPath_;
};
