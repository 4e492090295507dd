#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The check-mark rows: one choice of a list on a form (a delivery or payment method, an item of a chooser list):
// a caption, an optional picture and at the right an empty or ticked box. The screen that owns the list ticks a
// row with setAccessoryTypeZDR(3) and empties the others with 0; the row only draws the box, and selecting it
// hands the keyboard back. The variants: a grey caption for a choice that cannot be taken, deletable in editing
// mode, and a two-line caption in the small font for a credit card. Main thread only.
class CheckoutCheckMarkTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutCheckMarkTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutCheckMarkTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);
    static bool canEdit() { return true; }

    // Shows the record's caption and picture (a record without one clears the picture of a reused cell).
    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    // 0: the empty box ("checkbox_notselected_image" of the checkout scope, fitted into 30 × 30; no box without
    // the picture); any other type as the toolkit's accessory setter (3: the ticked box).
    void setAccessoryTypeZDR(int type);
    // The same for any row that shows the boxes.
    static void setCheckBoxAccessory(platform::UITableViewCell& cell, int type);
    bool selectCell() override;
    bool selectCellMissingInput() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    std::string className() const override { return "CheckoutCheckMarkTableViewCell"; }

protected:
    std::shared_ptr<platform::UILabel> label_;
};

// A choice that cannot be taken: the caption in the system's grey (a tap still acts when the record is selectable).
class CheckoutCheckMarkTableViewCellNotSelectable : public CheckoutCheckMarkTableViewCell {
public:
    explicit CheckoutCheckMarkTableViewCellNotSelectable(const std::string& reuseIdentifier);
    static std::string identifier() { return "CheckoutCheckMarkTableViewCellNotSelectable"; }
    std::string className() const override { return "CheckoutCheckMarkTableViewCellNotSelectable"; }
};

// A choice that can be deleted in editing mode; its picture lies on white when the background is dark
// ("backgroundIsDark" of the checkout scope).
class CheckoutCheckMarkTableViewCellDeletable : public CheckoutCheckMarkTableViewCell {
public:
    explicit CheckoutCheckMarkTableViewCellDeletable(const std::string& reuseIdentifier)
        : CheckoutCheckMarkTableViewCell(reuseIdentifier) {}
    static std::string identifier() { return "CheckoutCheckMarkTableViewCellDeletable"; }
    static int editingStyle() { return 1; }
    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    std::string className() const override { return "CheckoutCheckMarkTableViewCellDeletable"; }
};

// A deletable credit card: a two-line caption in the small font, as high as the row.
class CheckoutCreditCardCheckMarkTableViewCellDeletable : public CheckoutCheckMarkTableViewCellDeletable {
public:
    explicit CheckoutCreditCardCheckMarkTableViewCellDeletable(const std::string& reuseIdentifier);
    static std::string identifier() { return "CheckoutCreditCardCheckMarkTableViewCellDeletable"; }
    void layoutSubviews() override;
    std::string className() const override { return "CheckoutCreditCardCheckMarkTableViewCellDeletable"; }
};
