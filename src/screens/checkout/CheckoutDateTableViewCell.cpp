/*
 * Shows a date of the form's record as text and opens a separate screen to change it. The value
 * travels from the key path through textForDate() into the field; the cell writes nothing back and
 * only hands target and key path on. The check is static and needs just the configuration, so a
 * row can be tested without a cell.
 */
#include "screens/checkout/CheckoutDateTableViewCell.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Locale.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

CheckoutDateTableViewCell::CheckoutDateTableViewCell(const std::string& reuseIdentifier)
    : CheckoutPickerRowTableViewCell(reuseIdentifier) {
    CheckoutFormLook::setDisclosureAccessory(*this);
}

double CheckoutDateTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

bool CheckoutDateTableViewCell::dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    if (!configuration.mandatory) return true;
    return !CheckoutKeyPath::read(configuration.target, configuration.keyPath).isNone();
}

std::string CheckoutDateTableViewCell::textForDate(platform::Date date) {
    // The time style None drops the time of day, which a stored date can carry because the date
    // screen may start from the present moment.
    return platform::DateFormatter(platform::DateFormatter::Style::Long, platform::DateFormatter::Style::None,
                                   ZDRLocalization::sharedLocalization().locale())
        .format(date);
}

void CheckoutDateTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                           const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                           const platform::NSIndexPath& indexPath) {
    // Stored before the base's setup, so that whatever runs in there, readData() included, sees
    // the new record and not that of the cell's previous row.
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    CheckoutPickerRowTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
}

void CheckoutDateTableViewCell::readData() {
    platform::Value value = CheckoutKeyPath::read(target_, keyPath_);
    if (value.type() == platform::Value::Type::Date) textField_->setText(textForDate(value.date()));
    // Without a date the field keeps what it shows (the placeholder on a fresh row).
}

void CheckoutDateTableViewCell::openPicker(CheckoutTemplateViewController& form) {
    // These keys are the ones CheckoutDateCellViewController::initWithNavigatorURL() reads;
    // renaming one means changing both places.
    form.navigateToURL("checkout/dateCell", {{"label", label_->text()}, {"target", target_}, {"keyPath", keyPath_}});
}
