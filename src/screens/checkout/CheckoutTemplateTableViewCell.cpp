/*
 * Draws a form row's selection and its missing-input mark, and builds the default row record.
 * setupWithCellConfiguration must run before the select and deselect methods, because it supplies
 * the background view they recolour. From then on mode_ decides how the table's own selection and
 * highlight calls are answered, and the form is reached through a weak pointer that may have
 * expired.
 */
#include "screens/checkout/CheckoutTemplateTableViewCell.h"
#include "config/ThemeHelper.h"
#include "config/ZDRShopConfig.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"
#include "platform/ThreadChecker.h"

// Defined here because the template needs the complete cell class, which the record's header only
// declares. The pointer stays valid because the constant it names is a function static.
CheckoutTableViewCellConfiguration::CheckoutTableViewCellConfiguration()
    : cellClass(&checkoutCellClass<CheckoutTemplateTableViewCell>("CheckoutTemplateTableViewCell")) {}

CheckoutTemplateTableViewCell::CheckoutTemplateTableViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(platform::UITableViewCellStyle::Subtitle, reuseIdentifier) {}

void CheckoutTemplateTableViewCell::setupWithCellConfiguration(const CheckoutTableViewCellConfiguration& configuration,
                                                               const std::shared_ptr<CheckoutTemplateViewController>& form,
                                                               const platform::NSIndexPath& indexPath) {
    SC_ASSERT_MAIN_THREAD();
    indexPath_ = indexPath;
    form_ = form;
    setSelectionStyle(configuration.selectable ? platform::UITableViewCellSelectionStyle::Blue
                                               : platform::UITableViewCellSelectionStyle::None);
    // The mode must be cleared before setSelected: a reused cell still in mode 2 would turn the
    // false into true and stay drawn selected.
    mode_ = kNormal;
    setSelected(false, false);
    if (form && form->tableView())
        config::ThemeHelper::setCellBackgroundForCell(*this, indexPath, *form->tableView(), config::kScopeCheckout);
    // Read after the theme helper has run, so it is the background now in place. With selection
    // style none it is null, and fillSelectedBackground then does nothing.
    selectedCellBackground_ = selectionStyle() == platform::UITableViewCellSelectionStyle::None ? nullptr
                                                                                                : selectedBackgroundView();
}

void CheckoutTemplateTableViewCell::fillSelectedBackground(const char* colorKey) {
    auto background = std::dynamic_pointer_cast<ZDRGroupedTableViewCellBackground>(selectedCellBackground_);
    if (!background) return;
    if (auto color = CheckoutFormLook::color(colorKey)) background->setFillColor(color);
}

void CheckoutTemplateTableViewCell::handKeyboardBack() {
    // The form ignores this unless the row is its current selection.
    if (auto form = tableController()) form->hideKeyboardAtIndexPath(indexPath_);
}

bool CheckoutTemplateTableViewCell::selectCell() {
    SC_ASSERT_MAIN_THREAD();
    fillSelectedBackground("selectedCellBackground");
    mode_ = kSelected;
    return true;
}

bool CheckoutTemplateTableViewCell::selectCellMissingInput() {
    SC_ASSERT_MAIN_THREAD();
    fillSelectedBackground("missingCell");
    mode_ = kMissingInput;
    // Calls the base class directly, so the cell is drawn selected at once and not at the table's
    // next request.
    UITableViewCell::setSelected(true, true);
    return true;
}

bool CheckoutTemplateTableViewCell::deselectCell() {
    SC_ASSERT_MAIN_THREAD();
    // Puts the normal colour back, or the next highlight would still show the missing-input
    // colour.
    fillSelectedBackground("selectedCellBackground");
    mode_ = kNormal;
    UITableViewCell::setSelected(false, true);
    return true;
}

bool CheckoutTemplateTableViewCell::deselectOldCell() { return deselectCell(); }

void CheckoutTemplateTableViewCell::setSelected(bool selected, bool animated) {
    // The table's request to unselect is overruled here; only a change of mode_ ends the mark.
    if (mode_ == kMissingInput) selected = true;
    UITableViewCell::setSelected(selected, animated);
}

void CheckoutTemplateTableViewCell::setHighlighted(bool highlighted, bool animated) {
    if (mode_ == kMissingInput) highlighted = true;
    UITableViewCell::setHighlighted(highlighted, animated);
}
