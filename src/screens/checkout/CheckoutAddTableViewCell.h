#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"

// The "add a new entry" row of a list in editing mode: it shows the insert control and a disclosure arrow; a tap
// (action type 1) and a commit of its insert control both start the form's insert action. Main thread only.
class CheckoutAddTableViewCell : public CheckoutTemplateTableViewCell {
public:
    explicit CheckoutAddTableViewCell(const std::string& reuseIdentifier);

    static std::string identifier() { return "CheckoutInsertTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&);
    static bool canEdit() { return true; }
    static int editingStyle() { return 2; }
    static int cellActionType() { return 1; }

    void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                    const std::shared_ptr<CheckoutTemplateViewController>& form,
                                    const platform::NSIndexPath& indexPath) override;
    bool selectCell() override;
    bool selectCellMissingInput() override;
    void layoutSubviews() override;

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    std::string className() const override { return "CheckoutAddTableViewCell"; }

private:
    std::shared_ptr<platform::UILabel> label_;
};
