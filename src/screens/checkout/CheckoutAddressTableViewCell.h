#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

class RAddress;

// A row of the address list: the address in lines of the small font (the addressee; street and number; ZIP and
// town; then the e-mail address or the phone when fewer lines are filled), a line too long for the row wrapped
// at its words. The row's target is
// the CheckoutAddressValues of the address it shows. In editing mode a read-only address shows no accessory; any other the disclosure
// accessory of the checkout's look. Selecting it hands the keyboard back. Main thread only.
class CheckoutAddressTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutAddressTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutAddressTableViewCell"; }
    // Three lines of the small font: ascender − descender + 24 + 2 × line height, rounded; one line height more
    // for each line beyond three that the address takes wrapped in the record's content width.
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);
    static bool canEdit() { return true; }

    // The lines of the address, joined by line feeds.
    static std::string addressText(const RAddress& address);

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    bool selectCell() override;
    bool selectCellMissingInput() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    std::string className() const override { return "CheckoutAddressTableViewCell"; }

private:
    std::shared_ptr<platform::UILabel> label_;
};

// The address row with a box at its right: empty for an address not ticked, ticked for the chosen one
// (setAccessoryTypeZDR 0 or 3, set by the list); deletable in editing mode.
class CheckoutAddressTableViewCellWithCheckMark : public CheckoutAddressTableViewCell {
public:
    explicit CheckoutAddressTableViewCellWithCheckMark(const std::string& reuseIdentifier)
        : CheckoutAddressTableViewCell(reuseIdentifier) {}

    static std::string identifier() { return "CheckoutAddressTableViewCellWithCheckMark"; }
    static int editingStyle() { return 1; }

    // 0: the empty box ("checkbox_notselected_image" of the checkout scope in 30 × 30); other types as the
    // toolkit's accessory setter (3: the ticked box).
    void setAccessoryTypeZDR(int type);
    std::string className() const override { return "CheckoutAddressTableViewCellWithCheckMark"; }
};
