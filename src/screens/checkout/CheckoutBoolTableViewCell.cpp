/*
 * Draws a yes/no row and keeps three things in step: the flag in isBoolFieldOn_, the box picture
 * and the value in the target. Setup stores the target and key path, then readData() fills the
 * flag from them and has the picture drawn. A tap goes the other way: flag, picture, then
 * writeData(). Setup must therefore come before a read or a write.
 */
#include "screens/checkout/CheckoutBoolTableViewCell.h"
#include <algorithm>
#include <cmath>
#include "config/ZDRShopConfig.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "platform/ThreadChecker.h"

CheckoutBoolTableViewCell::CheckoutBoolTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(nullptr);
    boolImageView_ = std::make_shared<platform::UIImageView>(platform::CGRectZero);
    boolImageView_->setContentMode(platform::UIViewContentMode::Center);
    contentView()->addSubview(label_);
    contentView()->addSubview(boolImageView_);
}

double CheckoutBoolTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

void CheckoutBoolTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                           const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                           const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    label_->setText(configuration.label);
    readData();
    // The font depends on whether this record is mandatory, so it is chosen here for each record
    // and not in the constructor.
    label_->setFont(CheckoutFormLook::labelFont(configuration.mandatory));
    setNeedsLayout();
}

void CheckoutBoolTableViewCell::readData() {
    // Reading leaves the target untouched: an absent value shows the empty box and stays absent
    // until a tap, which then writes true.
    isBoolFieldOn_ = CheckoutKeyPath::read(target_, keyPath_).toBool(false);
    updateImageView();
}

void CheckoutBoolTableViewCell::writeData() { CheckoutKeyPath::write(target_, keyPath_, platform::Value(isBoolFieldOn_)); }

void CheckoutBoolTableViewCell::updateImageView() {
    SC_ASSERT_MAIN_THREAD();
    const char* key = isBoolFieldOn_ ? "checkbox_image" : "checkbox_notselected_image";
    boolImageView_->setImage(CheckoutFormLook::fitted(CheckoutFormLook::picture(config::kScopeCheckout, key), 30));
}

bool CheckoutBoolTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    auto form = tableController();
    if (form) form->hideKeyboardAtIndexPath(indexPath());
    // The flip starts from the flag last read or flipped, so a target changed elsewhere needs
    // readData() first. Without a form the value still flips and is written; just the keyboard and
    // selection calls fall away.
    isBoolFieldOn_ = !isBoolFieldOn_;
    updateImageView();
    writeData();
    if (form) form->deselectCellAtIndexPath(indexPath());
    return true;
}

bool CheckoutBoolTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

void CheckoutBoolTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double width = contentView()->bounds().size.width;
    const auto& font = label_->font();
    double caption = platform::sizeWithFont(label_->text(), font).width;
    // The descender lies below the baseline and is negative, so subtracting it gives the full line
    // height. A caption 60 wide gets 95, one 140 wide gets 140.
    label_->setFrame(platform::CGRectMake(9, 11, std::max(95.0, caption), font->ascender() - font->descender()));
    // A row height of 45 would give floor(7.5) - 1 = 6, a whole coordinate. In a width of 320 the
    // box spans 279 to 309.
    double y = std::floor((CheckoutFormLook::standardRowHeight() - 30) * 0.5) - 1;
    boolImageView_->setFrame(platform::CGRectMake(width - 41, y, 30, 30));
}
