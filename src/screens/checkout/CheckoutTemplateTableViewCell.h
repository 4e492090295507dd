#pragma once
#include <memory>
#include <string>
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/checkout/CheckoutTableViewCellConfiguration.h"

class CheckoutTemplateViewController;

// The base of every form row: it keeps the row's index path and its form, draws itself in the form's grouped
// backgrounds and marks itself selected (mode 1) or missing input (mode 2, which stays drawn selected whatever the
// table asks until the row is deselected). The class answers (identifier, height, editing, action type, check) are
// static members that checkoutCellClass<Cell>() collects; a subclass hides those it changes. The form is held
// weakly: a cell never keeps its screen alive. Main thread only.
class CheckoutTemplateTableViewCell : public platform::UITableViewCell {
public:
    enum Mode : int { kNormal = 0, kSelected = 1, kMissingInput = 2 };

    explicit CheckoutTemplateTableViewCell(const std::string& reuseIdentifier);

    // ---- Class answers
    static std::string identifier() { return "CheckoutTemplateTableViewCell"; }
    static double heightFromCellConfiguration(const CheckoutTableViewCellConfiguration&) { return 10.0; }
    static bool canEdit() { return false; }
    static int editingStyle() { return 0; }
    static int cellActionType() { return 0; }
    static bool dataIsOkOfCellConfiguration(const CheckoutTableViewCellConfiguration&) { return true; }

    // Keeps the row and the form, takes the selection style from the record (selectable: the standard highlight,
    // else none), mode 0, and the grouped backgrounds of the checkout scope.
    virtual void setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                            const std::shared_ptr<CheckoutTemplateViewController>& form,
                                            const platform::NSIndexPath& indexPath);
    virtual bool selectCell();
    virtual bool selectCellMissingInput();
    virtual bool deselectCell();
    // The row loses the selection to another row (the base: deselectCell).
    virtual bool deselectOldCell();
    // Model to view and view to model, for rows bound to a value.
    virtual void readData() {}
    virtual void writeData() {}

    const platform::NSIndexPath& indexPath() const { return indexPath_; }
    std::shared_ptr<CheckoutTemplateViewController> tableController() const { return form_.lock(); }
    int mode() const { return mode_; }
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }
    const std::shared_ptr<platform::UIView>& selectedCellBackground() const { return selectedCellBackground_; }

    // While marked as missing input the cell stays drawn selected.
    void setSelected(bool selected, bool animated) override;
    void setHighlighted(bool highlighted, bool animated) override;
    std::string className() const override { return "CheckoutTemplateTableViewCell"; }

protected:
    // Fills the selected background with the colour of the key (when configured).
    void fillSelectedBackground(const char* colorKey);
    // Tells the form that this row needs no keyboard, so a field elsewhere gives it up.
    void handKeyboardBack();

private:
    platform::NSIndexPath indexPath_{};
    std::weak_ptr<CheckoutTemplateViewController> form_;
    int mode_ = kNormal;
    int position_ = 0;
    std::shared_ptr<platform::UIView> selectedCellBackground_;
};

// The class answers of a cell class, one constant per class.
template <class Cell>
const CheckoutCellClass& checkoutCellClass(const char* name) {
    static const CheckoutCellClass cls{
        name,
        &Cell::identifier,
        &Cell::heightFromCellConfiguration,
        &Cell::canEdit,
        &Cell::editingStyle,
        &Cell::cellActionType,
        &Cell::dataIsOkOfCellConfiguration,
        [](const std::string& reuseIdentifier) -> std::shared_ptr<CheckoutTemplateTableViewCell> {
            return std::make_shared<Cell>(reuseIdentifier);
        },
    };
    return cls;
}
