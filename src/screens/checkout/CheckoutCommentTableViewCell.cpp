/*
 * Binds a multi-line text view to one text of the form's record and leaves the keyboard to a focus
 * helper. Setting up the row stores the target and key path and then reads the text; each edit
 * runs from textViewDidChange() to changeAction(), which scrolls the row into view and writes the
 * whole text back. Selecting and deselecting go through focus_, which also answers the text view's
 * questions whether editing may begin or end.
 */
#include "screens/checkout/CheckoutCommentTableViewCell.h"
#include <cmath>
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "platform/ThreadChecker.h"

CheckoutCommentTableViewCell::CheckoutCommentTableViewCell(const std::string& reuseIdentifier)
    : CheckoutTemplateTableViewCell(reuseIdentifier) {
    label_ = CheckoutFormLook::rowLabel(nullptr);
    textView_ = std::make_shared<platform::UITextView>(platform::CGRectZero);
    textView_->setReturnKeyType(platform::UIReturnKeyType::Done);
    textView_->setAutocorrectionType(platform::UITextAutocorrectionType::No);
    if (auto color = CheckoutFormLook::color("textColor")) textView_->setTextColor(color);
    auto clear = CheckoutFormLook::color("clear");
    textView_->setBackgroundColor(clear ? clear : platform::UIColor::clearColor());  // fixed size: no resizing
    contentView()->addSubview(label_);
    contentView()->addSubview(textView_);
}

double CheckoutCommentTableViewCell::heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) {
    // With a line height of 20 this is 20 + 24 + 80 = 124. The 80 is the text view's height in
    // layoutSubviews(), so the two must change together.
    return std::round(CheckoutFormLook::labelFont(true)->lineHeight() + 24 + 80);
}

void CheckoutCommentTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                              const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                              const platform::NSIndexPath& indexPath) {
    CheckoutTemplateTableViewCell::setupWithCellConfiguration(configuration, form, indexPath);
    // Set here and not in the constructor, because shared_from_this() needs an owning shared_ptr,
    // which does not exist yet while the constructor runs.
    textView_->setTextViewDelegate(std::dynamic_pointer_cast<platform::UITextViewDelegate>(shared_from_this()));
    // A reused cell may still carry the focus state of the row it showed before.
    focus_.reset();
    target_ = configuration.target;
    keyPath_ = configuration.keyPath;
    label_->setText(configuration.label);
    readData();
    textView_->setFont(CheckoutFormLook::fieldFont(configuration.mandatory));
    label_->setFont(CheckoutFormLook::labelFont(configuration.mandatory));
    setNeedsLayout();
}

void CheckoutCommentTableViewCell::readData() { textView_->setText(CheckoutKeyPath::read(target_, keyPath_).toString()); }

void CheckoutCommentTableViewCell::writeData() {
    // Without a key path the text replaces target_ itself, and target() hands out the new value.
    if (keyPath_.empty()) target_ = textView_->text();
    else CheckoutKeyPath::write(target_, keyPath_, textView_->text());
}

void CheckoutCommentTableViewCell::changeAction() {
    SC_ASSERT_MAIN_THREAD();
    if (auto form = tableController()) form->scrollToRowAtIndexPath(indexPath());
    writeData();
}

bool CheckoutCommentTableViewCell::selectCell() {
    CheckoutTemplateTableViewCell::selectCell();
    focus_.take(*this, *textView_);
    return true;
}

bool CheckoutCommentTableViewCell::selectCellMissingInput() {
    CheckoutTemplateTableViewCell::selectCellMissingInput();
    focus_.take(*this, *textView_);
    return true;
}

bool CheckoutCommentTableViewCell::deselectCell() {
    CheckoutTemplateTableViewCell::deselectCell();
    focus_.release(*textView_);
    return true;
}

bool CheckoutCommentTableViewCell::deselectOldCell() {
    CheckoutTemplateTableViewCell::deselectCell();
    focus_.letGo();
    return true;
}

bool CheckoutCommentTableViewCell::textViewShouldBeginEditing(platform::UITextView&) { return focus_.shouldBegin(*this); }

void CheckoutCommentTableViewCell::textViewDidBeginEditing(platform::UITextView&) {
    if (auto form = tableController()) form->scrollToRowAtIndexPath(indexPath());
}

bool CheckoutCommentTableViewCell::textViewShouldEndEditing(platform::UITextView&) { return focus_.shouldEnd(*this); }

// A typed return arrives as the replacement "\n" alone: it is refused and given to the form as the
// row's return. A pasted "a\nb" is not equal to "\n" and goes in unchanged.
bool CheckoutCommentTableViewCell::shouldChangeTextInRange(platform::UITextView&, platform::NSRange, const std::string& replacement) {
    if (replacement != "\n") return true;
    if (auto form = tableController()) form->cellShouldReturn(*this, indexPath());
    return false;
}

void CheckoutCommentTableViewCell::textViewDidChange(platform::UITextView&) { changeAction(); }

void CheckoutCommentTableViewCell::layoutSubviews() {
    CheckoutTemplateTableViewCell::layoutSubviews();
    double width = contentView()->bounds().size.width;
    const auto& font = label_->font();
    // The descender counts as negative, as in UIKit, so the subtraction adds it: 15 and -4 give a
    // label 19 high.
    label_->setFrame(platform::CGRectMake(9, 11, width - 20, font->ascender() - font->descender()));
    // With a line height of 20 the text view covers 31 to 111 of a row 124 high.
    textView_->setFrame(platform::CGRectMake(1, font->lineHeight() + 12 - 1, width - 2, 80));
}

void CheckoutCommentTableViewCell::didMoveToWindow() {
    CheckoutTemplateTableViewCell::didMoveToWindow();
    // Also called when the cell leaves its window; window() is null then and there is nothing to
    // focus.
    if (window()) focus_.arrived(*textView_);
}
