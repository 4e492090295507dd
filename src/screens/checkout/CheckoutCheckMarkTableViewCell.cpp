/*
 * Draws a caption, an optional picture and a box, and leaves the question of which row is ticked
 * to its callers. Setup fills caption and picture, layout places them by whether a picture is
 * present, and the box is set separately through setAccessoryTypeZDR(). The derived rows change
 * colour, picture background, font or caption frame on top of the shared setup and layout.
 */
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include <cmath>
#include "config/ZDRShopConfig.h"
#include "config/ConfigLook.h"
#include "platform/ui/UIImageView.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "toolkit/ZDRTableViewAdditions.h"

CheckoutCheckMarkTableViewCell::CheckoutCheckMarkTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    // The caption has the mandatory look whatever the record says. Setup in this class leaves the
    // font alone, so a derived row can set its own once in its constructor.
    label_ = CheckoutFormLook::rowLabel(CheckoutFormLook::labelFont(true));
    contentView()->addSubview(label_);
}

double CheckoutCheckMarkTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

void CheckoutCheckMarkTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                                const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                                const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    label_->setText(configuration.label);
    imageView()->setImage(configuration.image);
    setNeedsLayout();
}

void CheckoutCheckMarkTableViewCell::setAccessoryTypeZDR(int type) { setCheckBoxAccessory(*this, type); }

// Type 0 gets a view of its own here, while other types go on to the toolkit's setter. It needs
// just a plain table cell, so rows outside this class can share the boxes.
void CheckoutCheckMarkTableViewCell::setCheckBoxAccessory(platform::UITableViewCell& cell, int type) {
    // The number is cast without a check, so callers must pass a value of the accessory
    // enumeration.
    cell.setAccessoryType(platform::UITableViewCellAccessoryType(type));
    if (type == 0) {
        auto box = CheckoutFormLook::fitted(CheckoutFormLook::picture(config::kScopeCheckout, "checkbox_notselected_image"), 30);
        // Setting null when there is no picture also takes away the view a reused cell may still
        // carry from an earlier tick.
        cell.setAccessoryView(box ? std::make_shared<platform::UIImageView>(box) : nullptr);
        return;
    }
    ZDRAdditions::setAccessoryTypeZDR(cell, platform::UITableViewCellAccessoryType(type));
}

bool CheckoutCheckMarkTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    handKeyboardBack();
    return true;
}

bool CheckoutCheckMarkTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    handKeyboardBack();
    return true;
}

void CheckoutCheckMarkTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double width = contentView()->bounds().size.width;
    const auto& font = label_->font();
    double height = font->ascender() - font->descender();
    // Both layouts end the caption 11 short of the right edge. In a width of 320 it runs from 49
    // for 260 with a picture and from 9 for 300 without, ending at 309 each time.
    if (imageView()->image()) {
        imageView()->setFrame(platform::CGRectMake(9, (CheckoutFormLook::standardRowHeight() - 30) / 2 - 1, 30, 30));
        label_->setFrame(platform::CGRectMake(49, 11, width - 60, height));
    } else {
        label_->setFrame(platform::CGRectMake(9, 11, width - 20, height));
    }
}

CheckoutCheckMarkTableViewCellNotSelectable::CheckoutCheckMarkTableViewCellNotSelectable(const std::string& reuseIdentifier)
    : CheckoutCheckMarkTableViewCell(reuseIdentifier) {
    // The colour is all that differs; refusing the choice is up to the screen, as
    // CheckoutChooserCellViewController does by asking canChoose().
    label_->setTextColor(platform::UIColor::grayColor());
}

void CheckoutCheckMarkTableViewCellDeletable::setupWithCellConfiguration(
    const CheckoutTableViewCellConfiguration& configuration, const std::shared_ptr<CheckoutTemplateViewController>& form,
    const platform::NSIndexPath& indexPath) {
    CheckoutCheckMarkTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    // Both branches set the background, because a reused cell may still have the white of an
    // earlier record with a picture.
    if (configuration.image && config::ConfigLook().boolean(config::kScopeCheckout, "backgroundIsDark"))
        imageView()->setBackgroundColor(platform::UIColor::whiteColor());
    else
        imageView()->setBackgroundColor(nullptr);
}

CheckoutCreditCardCheckMarkTableViewCellDeletable::CheckoutCreditCardCheckMarkTableViewCellDeletable(
    const std::string& reuseIdentifier)
    : CheckoutCheckMarkTableViewCellDeletable(reuseIdentifier) {
    label_->setNumberOfLines(2);
    label_->setFont(CheckoutFormLook::font("small"));
}

void CheckoutCreditCardCheckMarkTableViewCellDeletable::layoutSubviews() {
    CheckoutCheckMarkTableViewCellDeletable::layoutSubviews();
    const auto& font = label_->font();
    platform::CGRect frame = label_->frame();
    frame.origin.y = 0;
    // The shared layout has already set x and width, so it must run first; just y and height are
    // replaced. An ascender of 11.5 and a descender of -3 give 14.5 + 24 = 38.5, rounded to 39.
    frame.size.height = std::round(font->ascender() - font->descender() + 24);
    label_->setFrame(frame);
}
