/*
 * Keeps the user's choice as an id and works out the ticked path from it again when the stored
 * cards or methods may have changed. didInitWithModel takes over the model's selection, taps
 * change the held id and path, and nextButtonAction writes the choice back to the model.
 * updatedIndexPathForPayment can also turn the step to editing, so initialisation and reload call
 * it before setupMode. Mode switches and deletions change the state at once, while the bars and
 * rows follow through reloadLater.
 */
#include "screens/checkout/CheckoutPaymentViewController.h"
#include "foundation/ZDRLocalization.h"
#include "model/RPaymentMethod.h"
#include "model/UserRecordCoding.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "screens/checkout/CheckoutAddTableViewCell.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

namespace {

std::string paymentMethodLabel(const RPaymentMethod& method) {
    if (method.name() == "INVOICE") return ZDRLocalizedString("payment_method_invoice");
    if (method.name() == "EINVOICE") return ZDRLocalizedString("payment_method_einvoice");
    return ZDRLocalizedString("payment_method_unkown");
}

// Two lines, the holder above the masked number; a missing part leaves its line empty. A method
// that is not a card falls back to its name.
std::string cardLabel(const RPaymentMethod& method) {
    auto card = dynamic_cast<const RCreditCard*>(&method);
    if (!card) return method.name();
    return card->cardHolder.value_or("") + "\n" + card->maskedNumber.value_or("");
}

}  // namespace

// The order matters: whether cards can be added and which id is held both feed
// updatedIndexPathForPayment, and setupMode then reads the mode that call may have changed.
// Without a processor no card can be added.
void CheckoutPaymentViewController::didInitWithModel() {
    tableViewMode_ = TableViewMode::Selection;
    if (auto processor = checkoutProcessor()) canAddCreditCard_ = !processor->creditCardPaymentMethods().empty();
    if (auto selected = model()->selectedPaymentMethodId()) paymentMethodId_ = usercoding::dataOf(*selected);
    indexPath_ = updatedIndexPathForPayment();
    setupMode();
}

std::vector<std::shared_ptr<RPaymentMethod>> CheckoutPaymentViewController::creditCards() const {
    return RCreditCard::creditCards(model()->paymentMethods());
}

std::vector<std::shared_ptr<RPaymentMethod>> CheckoutPaymentViewController::allowedPaymentMethods() const {
    return RPaymentMethod::allowedPaymentMethods(model()->paymentMethods());
}

// Finds the held id among the cards, then among the allowed methods, and otherwise picks a new
// default, so it can change the held id and the mode as well as return a path. The path uses the
// selection mode's sections in either mode. With cards A and B and the method C, a held C gives
// section 1, row 0; if C is no longer allowed, A is held and section 0, row 0 returned.
std::optional<platform::NSIndexPath> CheckoutPaymentViewController::updatedIndexPathForPayment() {
    auto cards = creditCards();
    auto methods = allowedPaymentMethods();
    if (paymentMethodId_) {
        for (size_t row = 0; row < cards.size(); ++row)
            if (cards[row]->id_() == *paymentMethodId_) return platform::NSIndexPath::indexPathForRow(long(row), 0);
        for (size_t row = 0; row < methods.size(); ++row)
            if (methods[row]->id_() == *paymentMethodId_) return platform::NSIndexPath::indexPathForRow(long(row), 1);
    }
    // The held id names nothing stored (none held, or the card was deleted): the first card, else the first method.
    if (!cards.empty() && !cards.front()->id_().empty()) {
        paymentMethodId_ = cards.front()->id_();
        return platform::NSIndexPath::indexPathForRow(0, 0);
    }
    // As for the cards, a first entry with an empty id is not taken as the default, since nothing
    // could be found by it later.
    if (!methods.empty() && !methods.front()->id_().empty()) {
        paymentMethodId_ = methods.front()->id_();
        return platform::NSIndexPath::indexPathForRow(0, 1);
    }
    paymentMethodId_.reset();
    // The way back to selection is doneButtonAction, which refuses as long as no row is ticked.
    if (canAddCreditCard_) tableViewMode_ = TableViewMode::Editing;
    return std::nullopt;
}

// The cards or methods may have changed while another screen was in front, so the tick is found
// again on each appearance.
void CheckoutPaymentViewController::viewWillAppear(bool animated) {
    indexPath_ = updatedIndexPathForPayment();
    CheckoutStepViewController::viewWillAppear(animated);
}

void CheckoutPaymentViewController::reload() {
    SC_ASSERT_MAIN_THREAD();
    indexPath_ = updatedIndexPathForPayment();
    setupMode();
    if (tableView()) tableView()->reloadData();
}

// The posted call holds a weak reference, so a pending reload does not keep a closed screen alive.
void CheckoutPaymentViewController::reloadLater() {
    std::weak_ptr<CheckoutPaymentViewController> weak =
        std::static_pointer_cast<CheckoutPaymentViewController>(shared_from_this());
    platform::MainLoop::postDelayed(weak, [](CheckoutPaymentViewController& screen) { screen.reload(); },
                                    platform::Clock::fromSeconds(kReloadDelay));
}

void CheckoutPaymentViewController::setupMode() {
    if (tableViewMode_ == TableViewMode::Editing) {
        // With neither a card nor another method, done is refused; back then still leads out of
        // the step.
        setupViewWithTitel(ZDRLocalizedString("change_creditcard"), creditCards().empty() ? kButtonBack : kButtonNone,
                           kButtonNone, kButtonAbort, kButtonDone, 2);
    } else {
        setupViewWithTitel(ZDRLocalizedString("payment"), kButtonBack, kButtonNext, kButtonAbort,
                           canAddCreditCard_ ? kButtonEdit : kButtonNone, 1);
    }
}

// The same path means different things in the two modes: section 1, row 0 is the first allowed
// method in selection but the first card in editing. A section without methods leaves the list
// empty, so its rows give none.
std::shared_ptr<RPaymentMethod> CheckoutPaymentViewController::methodAtIndexPath(const platform::NSIndexPath& path) const {
    std::vector<std::shared_ptr<RPaymentMethod>> list;
    if (tableViewMode_ == TableViewMode::Selection)
        list = path.section == 0 ? creditCards() : path.section == 1 ? allowedPaymentMethods() : list;
    else if (tableViewMode_ == TableViewMode::Editing && path.section == 1) list = creditCards();
    if (path.row < 0 || size_t(path.row) >= list.size()) return nullptr;
    return list[size_t(path.row)];
}

CheckoutDataSourceConfiguration CheckoutPaymentViewController::dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) {
    CheckoutDataSourceConfiguration answer;
    if (tableViewMode_ != TableViewMode::Selection && tableViewMode_ != TableViewMode::Editing) return answer;
    answer.numberOfSectionsInTableView = 2;
    auto& row = answer.cellConfiguration;
    bool addRow = tableViewMode_ == TableViewMode::Editing && path.section == 0;
    bool cards = (tableViewMode_ == TableViewMode::Selection && path.section == 0) ||
                 (tableViewMode_ == TableViewMode::Editing && path.section == 1);
    if (addRow) {
        answer.numberOfRowsInSection = 1;
        if (path.row == 0) {
            row.cellClass = &checkoutCellClass<CheckoutAddTableViewCell>("CheckoutAddTableViewCell");
            row.label = ZDRLocalizedString("add_new_creditcard");
        }
        return answer;
    }
    // The count is set before the row is looked up, so a path beyond the list, such as row 0 of an
    // empty section, still gets the right count with no cell described.
    if (cards) answer.numberOfRowsInSection = int32_t(creditCards().size());
    else if (path.section == 1) answer.numberOfRowsInSection = int32_t(allowedPaymentMethods().size());
    auto method = methodAtIndexPath(path);
    if (!method) return answer;
    if (cards) {
        row.cellClass = &checkoutCellClass<CheckoutCreditCardCheckMarkTableViewCellDeletable>(
            "CheckoutCreditCardCheckMarkTableViewCellDeletable");
        row.label = cardLabel(*method);
    } else {
        row.cellClass = &checkoutCellClass<CheckoutCheckMarkTableViewCell>("CheckoutCheckMarkTableViewCell");
        row.label = paymentMethodLabel(*method);
    }
    return answer;
}

std::shared_ptr<platform::UITableViewCell> CheckoutPaymentViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const platform::NSIndexPath& path) {
    auto cell = CheckoutStepViewController::cellForRowAtIndexPath(table, path);
    if (auto mark = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(cell)) {
        // Unticked rows are written too, because a reused cell would otherwise keep the mark of
        // the row it showed before.
        bool ticked = tableViewMode_ == TableViewMode::Selection && indexPath_ && path == *indexPath_;
        mark->setAccessoryTypeZDR(ticked ? 3 : 0);
    }
    return cell;
}

void CheckoutPaymentViewController::selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) {
    if (tableViewMode_ != TableViewMode::Selection) return;
    auto method = methodAtIndexPath(path);
    if (!method) return;
    // The id is held beside the path because it outlasts changes of the lists, where a row number
    // may come to mean another method. The model learns of the tap in nextButtonAction.
    paymentMethodId_ = method->id_();
    indexPath_ = path;
    if (tableView()) tableView()->reloadData();
}

// Allowed methods without a card are not deletable, so their rows are ignored. The later reload
// finds the tick by id: with cards A, B and C and C ticked, deleting A moves the tick from row 2
// to row 1, while deleting C moves it to A.
void CheckoutPaymentViewController::deleteActionFromRowAtIndexPath(const platform::NSIndexPath& path) {
    bool cardRow = (tableViewMode_ == TableViewMode::Selection && path.section == 0) ||
                   (tableViewMode_ == TableViewMode::Editing && path.section == 1);
    auto method = cardRow ? methodAtIndexPath(path) : nullptr;
    if (!method) return;
    model()->deletePaymentMethod(method);
    reloadLater();
}

void CheckoutPaymentViewController::insertActionFromRowAtIndexPath(const platform::NSIndexPath&) {
    if (auto processor = checkoutProcessor()) processor->nextWithTransitionType(kAddCreditCardTransition);
    if (tableView()) tableView()->reloadData();
}

// The model is written before the processor moves on, so what follows sees the new choice. Without
// a ticked row the selection is cleared, and an older id does not stay behind.
void CheckoutPaymentViewController::nextButtonAction() {
    auto method = indexPath_ ? methodAtIndexPath(*indexPath_) : nullptr;
    model()->setSelectedPaymentMethodId(method ? std::optional<webservice::SoapData>(method->id_().toVector()) : std::nullopt);
    if (auto processor = checkoutProcessor()) processor->nextWithTransitionType(CheckoutProcessor::kForward);
}

void CheckoutPaymentViewController::editButtonAction() {
    tableViewMode_ = TableViewMode::Editing;
    reloadLater();
}

// Editing ends just with a ticked row, so selection is not entered from here without a method to
// go on with.
void CheckoutPaymentViewController::doneButtonAction() {
    if (!indexPath_) {
        if (auto processor = checkoutProcessor()) processor->paymentMethodMissingError();
        return;
    }
    tableViewMode_ = TableViewMode::Selection;
    reloadLater();
}

// Asks the model, not the held id: a tapped row counts once nextButtonAction has stored it.
bool CheckoutPaymentViewController::paymentDataIsOk() {
    SC_ASSERT_MAIN_THREAD();
    if (model()->selectedPaymentMethodId()) return true;
    if (auto processor = checkoutProcessor()) processor->paymentMethodMissingError();
    return false;
}
