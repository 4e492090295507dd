/*
 * Runs a form row made of a caption and a text field. Setup copies target and key path from the
 * record and fills the field; each edit then goes through changeAction to writeData, which stores
 * it at once. Selecting or deselecting the row passes the keyboard through focus_, which the
 * field's delegate methods consult before editing begins or ends. The form is reached through
 * tableController(), which can be null, so each use checks it.
 */
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "platform/ThreadChecker.h"

using platform::UIKeyboardType;
using platform::UITextAutocapitalizationType;

CheckoutTextTableViewCell::CheckoutTextTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(nullptr);
    textField_ = std::make_shared<platform::UITextField>(platform::CGRectZero);
    CheckoutFormLook::styleRowView(*textField_);
    textField_->setReturnKeyType(platform::UIReturnKeyType::Done);
    textField_->setAutocorrectionType(platform::UITextAutocorrectionType::No);
    if (auto color = CheckoutFormLook::color("textColor")) textField_->setTextColor(color);
    textField_->setClearButtonMode(platform::UITextFieldViewMode::WhileEditing);
    // Captures the bare this: no shared pointer to the cell exists during construction, and an
    // owning one would form a cycle, since the cell owns the field. The call reaches the virtual
    // writeData, so a derived cell stores edits in its own way.
    textField_->addTarget(this, [this](platform::UIControl&, const platform::UIEvent*) { changeAction(); },
                          platform::UIControlEventEditingChanged);
    contentView()->addSubview(label_);
    contentView()->addSubview(textField_);
}

double CheckoutTextTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    return CheckoutFormLook::standardRowHeight();
}

// Works from the record alone, so a row can be checked without a cell. A mandatory row fails on no
// value or an empty string; a string of blanks passes, as does a value that is not a string.
bool CheckoutTextTableViewCell::dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration& configuration) {
    if (!configuration.mandatory) return true;
    platform::Value value = CheckoutKeyPath::read(configuration.target, configuration.keyPath);
    if (value.isNone()) return false;
    return !(value.isString() && value.string().empty());
}

// Returns whether the field may be edited. The read-only type leaves before any trait is touched,
// and a number outside 1 to 6 keeps the field's present traits but still allows editing.
bool CheckoutTextTableViewCell::applyInputType(platform::UITextField& field, int inputType) {
    struct Traits {
        UIKeyboardType keyboard;
        UITextAutocapitalizationType capitals;
        bool secure;
    };
    // Ordered by input type, starting at 1: type 3 reads kTypes[2], the secure entry. A new type
    // needs its row at the matching place and a wider range check below.
    static const Traits kTypes[] = {
        {UIKeyboardType::ASCIICapable, UITextAutocapitalizationType::Sentences, false},   // 1
        {UIKeyboardType::ASCIICapable, UITextAutocapitalizationType::None, false},        // 2
        {UIKeyboardType::ASCIICapable, UITextAutocapitalizationType::None, true},         // 3
        {UIKeyboardType::NumbersAndPunctuation, UITextAutocapitalizationType::None, false},  // 4
        {UIKeyboardType::EmailAddress, UITextAutocapitalizationType::None, false},        // 5
        {UIKeyboardType::PhonePad, UITextAutocapitalizationType::None, false},            // 6
    };
    if (inputType == kCheckoutInputReadOnly) return false;
    if (inputType >= 1 && inputType <= 6) {
        const Traits& traits = kTypes[inputType - 1];
        field.setKeyboardType(traits.keyboard);
        field.setAutocapitalizationType(traits.capitals);
        field.setSecureTextEntry(traits.secure);
    }
    return true;
}

void CheckoutTextTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                           const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                           const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    // Done here and not in the constructor, because shared_from_this needs the cell to be owned by
    // a shared pointer already.
    textField_->setDelegate(std::dynamic_pointer_cast<platform::UITextFieldDelegate>(shared_from_this()));
    focus_.reset();
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    label_->setText(configuration.label);
    // Needs target_ and keyPath_ from the lines above. The call is virtual, so a derived cell must
    // have its own source ready before it calls this setup.
    readData();
    textField_->setFont(CheckoutFormLook::fieldFont(configuration.mandatory));
    label_->setFont(CheckoutFormLook::labelFont(configuration.mandatory));
    textField_->setPlaceholder(CheckoutFormLook::placeholder(configuration.mandatory));
    isEditable_ = applyInputType(*textField_, configuration.inputType);
    // The caption's text and font determine the column width, so a reused cell has to be laid out
    // again.
    setNeedsLayout();
}

void CheckoutTextTableViewCell::readData() {
    textField_->setText(CheckoutKeyPath::read(target_, keyPath_).toString());
}

void CheckoutTextTableViewCell::writeData() {
    // With no key path the text replaces target_ itself; otherwise it is written into the target
    // at the path.
    if (keyPath_.empty()) target_ = textField_->text();
    else CheckoutKeyPath::write(target_, keyPath_, textField_->text());
}

void CheckoutTextTableViewCell::changeAction() {
    SC_ASSERT_MAIN_THREAD();
    if (auto form = tableController()) form->scrollToRowAtIndexPath(indexPath());
    writeData();
}

bool CheckoutTextTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    focus_.take(*this, *textField_);
    return true;
}

bool CheckoutTextTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    focus_.take(*this, *textField_);
    return true;
}

bool CheckoutTextTableViewCell::deselectCell() {
    CheckoutTemplateTableViewCell::deselectCell();
    focus_.release(*textField_);
    return true;
}

bool CheckoutTextTableViewCell::deselectOldCell() {
    // The new row takes the keyboard over: this field lets go without giving it up.
    CheckoutTemplateTableViewCell::deselectCell();
    // The base's deselectCell is called above by its qualified name, because this class's own
    // version would go on to release the field.
    focus_.letGo();
    return true;
}

bool CheckoutTextTableViewCell::textFieldShouldBeginEditing(platform::UITextField&) {
    // A row that is not editable is refused before focus_ is asked, so its state stays untouched
    // by the tap.
    return isEditable_ && focus_.shouldBegin(*this);
}

void CheckoutTextTableViewCell::textFieldDidBeginEditing(platform::UITextField&) {
    if (auto form = tableController()) form->scrollToRowAtIndexPath(indexPath());
}

bool CheckoutTextTableViewCell::textFieldShouldEndEditing(platform::UITextField&) { return focus_.shouldEnd(*this); }

bool CheckoutTextTableViewCell::textFieldShouldReturn(platform::UITextField&) {
    auto form = tableController();
    // The form decides what Return does; once the form is gone, the answer is simply true.
    return form ? form->cellShouldReturn(*this, indexPath()) : true;
}

double CheckoutTextTableViewCell::labelColumnWidth(double width) const {
    return CheckoutFormLook::captionColumnWidth(label_->text(), label_->font(), width);
}

void CheckoutTextTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double width = contentView()->bounds().size.width;
    double column = labelColumnWidth(width);
    const auto& labelFont = label_->font();
    const auto& fieldFont = textField_->font();
    // Puts both texts on one baseline despite different fonts. With ascenders of 16 for the field
    // and 13 for the caption, the caption starts at 16 + 12 - 13 - 1 = 14, so its baseline is 27,
    // the same as the field's 11 + 16. The descender is negative, so subtracting it gives the full
    // height.
    label_->setFrame(platform::CGRectIntegral(platform::CGRectMake(
        9, fieldFont->ascender() + 12 - labelFont->ascender() - 1, column, labelFont->ascender() - labelFont->descender())));
    // Leaves 10 between the caption's column and the field, and 11 at the right. At width 300 with
    // a column of 80, the field runs from 99 to 289.
    textField_->setFrame(platform::CGRectIntegral(platform::CGRectMake(
        column + 19, 11, width - 30 - column, fieldFont->ascender() - fieldFont->descender())));
}

void CheckoutTextTableViewCell::didMoveToWindow() {
    CheckoutTemplateTableViewCell::didMoveToWindow();
    // This is also called when the cell leaves its window, and then there is none. A field can
    // take the keyboard only inside a window, so focus_ is told just on arrival.
    if (window()) focus_.arrived(*textField_);
}
