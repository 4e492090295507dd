#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "screens/checkout/CheckoutInputFocus.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The comment row, the multi-line twin of the text row: a caption above a text view 80 points high (it scrolls
// within them; the row does not grow), bound to a text of the record's target by key path and written back on
// every change. The return key ends the editing instead of typing a line break; pasted text keeps its line
// breaks. Selection and keyboard as the text row. Main thread only.
class CheckoutCommentTableViewCell : public CheckoutTemplateTableViewCell, public platform::UITextViewDelegate {
public:
    explicit CheckoutCommentTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutCommentTableViewCell"; }
    // round(leading + 24 + 80) of "fontTextLabelMandatory".
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    void readData() override;
    void writeData() override;
    void changeAction();
    bool selectCell() override;
    bool selectCellMissingInput() override;
    bool deselectCell() override;
    bool deselectOldCell() override;

    bool textViewShouldBeginEditing(platform::UITextView& view) override;
    void textViewDidBeginEditing(platform::UITextView& view) override;
    bool textViewShouldEndEditing(platform::UITextView& view) override;
    bool shouldChangeTextInRange(platform::UITextView& view, platform::NSRange range, const std::string& replacement) override;
    void textViewDidChange(platform::UITextView& view) override;
    void layoutSubviews() override;
    // A row selected before its cell was on screen takes the keyboard when the cell arrives.
    void didMoveToWindow() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    const std::shared_ptr<platform::UITextView>& textView() const { return textView_; }
    const platform::Value& target() const { return target_; }
    bool isFirstResponder() const { return focus_.isFirstResponder(); }
    std::string className() const override { return "CheckoutCommentTableViewCell"; }

private:
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UITextView> textView_;
    platform::Value target_;
    std::string keyPath_;
    CheckoutInputFocus focus_;
};
