#include "screens/checkout/CheckoutDateTableViewCell.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Locale.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

CheckoutDateTableViewCell::CheckoutDateTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    CheckoutFormLook::setDisclosureAccessory(*this);
    label_ = CheckoutFormLook::rowLabel(nullptr);
    textField_ = std::make_shared<platform::UITextField>(platform::CGRectZero);
    CheckoutFormLook::styleRowView(*textField_);
    if (auto color = CheckoutFormLook::color("textColor")) textField_->setTextColor(color);
    textField_->setEnabled(false);
    contentView()->addSubview(label_);
    contentView()->addSubview(textField_);
}

double CheckoutDateTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

bool CheckoutDateTableViewCell::dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    if (!configuration.mandatory) return true;
    return !CheckoutKeyPath::read(configuration.target, configuration.keyPath).isNone();
}

std::string CheckoutDateTableViewCell::textForDate(platform::Date date) {
    return platform::DateFormatter(platform::DateFormatter::Style::Long, platform::DateFormatter::Style::None,
                                   ZDRLocalization::sharedLocalization().locale())
        .format(date);
}

void CheckoutDateTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                           const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                           const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    isFirstResponder_ = false;
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    label_->setText(configuration.label);
    textField_->setFont(CheckoutFormLook::fieldFont(configuration.mandatory));
    label_->setFont(CheckoutFormLook::labelFont(configuration.mandatory));
    textField_->setPlaceholder(CheckoutFormLook::placeholder(configuration.mandatory));
    readData();
    setNeedsLayout();
}

void CheckoutDateTableViewCell::readData() {
    platform::Value value = CheckoutKeyPath::read(target_, keyPath_);
    if (value.type() == platform::Value::Type::Date) textField_->setText(textForDate(value.date()));
    // Without a date the field keeps what it shows (the placeholder on a fresh row).
}

bool CheckoutDateTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    if (isFirstResponder_) return true;
    isFirstResponder_ = true;
    auto form = tableController();
    if (!form) return true;
    form->hideKeyboardAtIndexPath(indexPath());
    form->navigateToURL("checkout/dateCell", {{"label", label_->text()}, {"target", target_}, {"keyPath", keyPath_}});
    return true;
}

bool CheckoutDateTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    if (auto form = tableController()) form->hideKeyboardAtIndexPath(indexPath());
    return true;
}

bool CheckoutDateTableViewCell::deselectCell() {
    CheckoutTemplateTableViewCell::deselectCell();
    isFirstResponder_ = false;
    return true;
}

void CheckoutDateTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    CheckoutFormLook::layoutCaptionAndField(*contentView(), *label_, *textField_);
}
