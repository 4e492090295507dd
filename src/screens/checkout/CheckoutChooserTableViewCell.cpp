#include "screens/checkout/CheckoutChooserTableViewCell.h"
#include <algorithm>
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"

CheckoutChooserTableViewCell::CheckoutChooserTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(nullptr);
    textField_ = std::make_shared<platform::UITextField>(platform::CGRectZero);
    CheckoutFormLook::styleRowView(*textField_);
    if (auto color = CheckoutFormLook::color("textColor")) textField_->setTextColor(color);
    textField_->setEnabled(false);
    contentView()->addSubview(label_);
    contentView()->addSubview(textField_);
}

double CheckoutChooserTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

std::vector<std::shared_ptr<CheckoutChooserItem>> CheckoutChooserTableViewCell::itemsAt(const platform::Value& target,
                                                                                        const std::string& keyPath) {
    std::vector<std::shared_ptr<CheckoutChooserItem>> items;
    platform::Value list = CheckoutKeyPath::read(target, keyPath);
    if (!list.isArray()) return items;
    for (const platform::Value& entry : list.array())
        if (entry.isObject())
            if (auto item = std::dynamic_pointer_cast<CheckoutChooserItem>(entry.object())) items.push_back(item);
    return items;
}

bool CheckoutChooserTableViewCell::dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    auto items = itemsAt(configuration.itemsTarget, configuration.itemsKeyPath);
    if (items.empty()) return true;
    platform::Value value = CheckoutKeyPath::read(configuration.target, configuration.keyPath);
    if (value.isNone()) return !configuration.mandatory;
    return std::any_of(items.begin(), items.end(), [&](const auto& item) { return CheckoutKeyPath::same(item->item(), value); });
}

void CheckoutChooserTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                              const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                              const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    isFirstResponder_ = false;
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    itemsTarget_ = configuration.itemsTarget;
    itemsKeyPath_ = configuration.itemsKeyPath;
    items_ = itemsAt(itemsTarget_, itemsKeyPath_);
    if (items_.size() > 1) {
        CheckoutFormLook::setDisclosureAccessory(*this);
    } else {
        setAccessoryView(nullptr);
        setAccessoryType(platform::UITableViewCellAccessoryType::None);
    }
    label_->setText(configuration.label);
    textField_->setFont(CheckoutFormLook::fieldFont(configuration.mandatory));
    label_->setFont(CheckoutFormLook::labelFont(configuration.mandatory));
    textField_->setPlaceholder(CheckoutFormLook::placeholder(configuration.mandatory));
    readData();
    setNeedsLayout();
}

void CheckoutChooserTableViewCell::readData() {
    textField_->setText("");
    platform::Value value = CheckoutKeyPath::read(target_, keyPath_);
    if (value.isNone()) return;
    for (const auto& item : items_)
        if (CheckoutKeyPath::same(item->item(), value)) textField_->setText(item->name());
}

bool CheckoutChooserTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    if (isFirstResponder_) return true;
    isFirstResponder_ = true;
    auto form = tableController();
    if (!form) return true;
    form->hideKeyboardAtIndexPath(indexPath());
    if (items_.empty()) return true;
    platform::NavigatorQuery query{{"label", label_->text()},
                                   {"target", target_},
                                   {"keyPath", keyPath_},
                                   {"itemsTarget", itemsTarget_},
                                   {"itemsKeyPath", itemsKeyPath_}};
    form->navigateToURL("checkout/chooserCell", query);
    return true;
}

bool CheckoutChooserTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

bool CheckoutChooserTableViewCell::deselectCell() {
    CheckoutTemplateTableViewCell::deselectCell();
    isFirstResponder_ = false;
    return true;
}

void CheckoutChooserTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    CheckoutFormLook::layoutCaptionAndField(*contentView(), *label_, *textField_);
}
