/*
 * Runs a single-choice step on answers supplied by a derived class: the texts, the first tick, the
 * title and the storing. The tick is a row number kept together with the list it was placed in,
 * and a tap changes just this pair. The model is written when next calls storeChoice(). The texts
 * are asked for anew at each use, so the pair is what reveals a changed list.
 */
#include "screens/checkout/CheckoutChoiceStepViewController.h"
#include "foundation/ZDRLocalization.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutProcessor.h"

void CheckoutChoiceStepViewController::didInitWithModel() {
    tickedRow_ = initialRow();
    tickedAmong_ = choices();
    setupMode();
}

void CheckoutChoiceStepViewController::viewWillAppear(bool animated) {
    // Settled before the base class prepares the appearance, so that rows built from there on see
    // the right tick. With row 1 ticked in A, B, C, a list shrunk to B, C would otherwise move the
    // tick from B to C. An unchanged list keeps a tick that is not stored yet.
    if (auto shown = choices(); shown != tickedAmong_) {
        tickedRow_ = initialRow();
        tickedAmong_ = std::move(shown);
    }
    CheckoutStepViewController::viewWillAppear(animated);
}

void CheckoutChoiceStepViewController::viewDidAppear(bool animated) {
    CheckoutStepViewController::viewDidAppear(animated);
    // An empty list has no row to select, though tickedRow_ may still be 0.
    if (tickedRow_ < numberOfRows(0)) selectRowAtIndexPath(platform::NSIndexPath::indexPathForRow(tickedRow_, 0), false);
}

void CheckoutChoiceStepViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString(titleKey()), kButtonBack, kButtonNext, kButtonAbort, kButtonNone, 1);
}

long CheckoutChoiceStepViewController::numberOfRows(long section) { return section == 0 ? long(choices().size()) : 0; }

std::optional<std::string> CheckoutChoiceStepViewController::titleForHeader(long section) {
    return section == 0 ? header() : std::optional<std::string>(ZDRLocalizedString("not_set"));
}

CheckoutTableViewCellConfiguration CheckoutChoiceStepViewController::cellConfigurationForRowAtIndexPath(
    const platform::NSIndexPath& path) {
    CheckoutTableViewCellConfiguration record;
    auto texts = choices();
    // The list is fetched once, so the check and the access below use the same texts. A path
    // outside it gets an empty record.
    if (path.section != 0 || path.row < 0 || size_t(path.row) >= texts.size()) return record;
    record.cellClass = &checkoutCellClass<CheckoutCheckMarkTableViewCell>("CheckoutCheckMarkTableViewCell");
    record.label = texts[size_t(path.row)];
    return record;
}

std::shared_ptr<platform::UITableViewCell> CheckoutChoiceStepViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const platform::NSIndexPath& path) {
    auto cell = CheckoutStepViewController::cellForRowAtIndexPath(table, path);
    if (auto mark = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(cell))
        mark->setAccessoryTypeZDR(path.section == 0 && path.row == tickedRow_ ? 3 : 0);
    return cell;
}

void CheckoutChoiceStepViewController::selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) {
    if (path.section != 0) return;
    tickedRow_ = path.row;
    // Row and list change together; otherwise the next appearance would compare against an older
    // list and could drop this tap.
    tickedAmong_ = choices();
    if (tableView()) tableView()->reloadData();
}

void CheckoutChoiceStepViewController::nextButtonAction() {
    // Storing comes before moving on, so the processor's next step finds the choice in the model.
    // A refusal keeps the step on screen.
    if (!storeChoice(tickedRow_)) {
        markMissingChoice();
        return;
    }
    if (auto processor = checkoutProcessor()) processor->nextWithTransitionType(CheckoutProcessor::kForward);
}
