/*
 * Lists the customer's addresses, either to tick one for the delivery or invoice step or to add,
 * change and delete them in editing mode. A refresh runs update(), setupMode() and reload() in
 * that order: the first reads the model and settles mode and tick, the second picks the bars from
 * them, the third redraws. The tick is held twice, as an address id that outlives a change of the
 * list and as an index path for drawing. It reaches the model only with the next button, while the
 * insert, modify and delete actions hand an address to the model and let the processor move on.
 */
#include "screens/checkout/CheckoutAddressListViewController.h"
#include <algorithm>
#include "config/ConfigLook.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "model/RAddress.h"
#include "model/UserRecordCoding.h"
#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "screens/checkout/CheckoutAddTableViewCell.h"
#include "screens/checkout/CheckoutAddressTableViewCell.h"
#include "screens/checkout/CheckoutAddressValues.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"

using platform::NSIndexPath;

namespace {
bool sameId(const RAddress& address, const webservice::SoapData& id) { return usercoding::bytesOf(address.id_()) == id; }
}  // namespace

CheckoutAddressListViewController::~CheckoutAddressListViewController() {
    // The posted reload holds the screen weakly, so it could not run on a dead one; cancelling
    // also takes it out of the queue.
    if (pendingReload_) platform::MainLoop::cancel(pendingReload_);
}

void CheckoutAddressListViewController::didInitWithModel() {
    auto processor = checkoutProcessor();
    // Has to come first: the selection, the list and the title set up below all depend on this
    // state through flowState().
    if (processor) servedState_ = processor->state();
    // A checkout starts with ticking (1), the address management with editing (2). update() may
    // still change this when there are no addresses.
    tableViewMode_ = processor && processor->withCheckout() ? 1 : 2;
    initializeSelectionForAddress();
    update();
    setupMode();
    // shared_from_this() needs a screen already owned by a shared_ptr, so this cannot move into a
    // constructor. Registering last means that a notification finds rows and tick already built.
    if (model())
        addressesListening_ =
            model()->addAddressesListener(std::dynamic_pointer_cast<AddressesListener>(shared_from_this()));
}

uint32_t CheckoutAddressListViewController::flowState() const {
    // The state this list was made for, not the processor's current one: a saved address reaches the model
    // while the form's state is still current, and the list, asked then, must not take itself for no list and
    // drop the tick the user had given.
    if (servedState_) return *servedState_;
    // Reached when no processor was there at set-up: its current state is used then, or the
    // delivery list if there is still none.
    auto processor = checkoutProcessor();
    return processor ? processor->state() : CheckoutProcessor::kStateAddressList;
}

bool CheckoutAddressListViewController::mayAddAddresses() const {
    return config::ConfigLook().boolean(config::kScopeAccount, "mayAddAdresses");
}

void CheckoutAddressListViewController::initializeSelectionForAddress() {
    if (!model()) return;
    uint32_t state = flowState();
    // The id is taken over unchecked; update() replaces it when the list has no such address. In
    // any other state the id stays as it is.
    if (state == CheckoutProcessor::kStateAddressList) addressId_ = model()->selectedDeliveryAddressId();
    else if (state == kStateInvoiceAddress) addressId_ = model()->selectedInvoiceAddressId();
}

// The invoice list takes every address, the delivery list leaves out those marked undeliverable;
// an address without a postal part stays in both. Any other state gives an empty list. Null
// entries are dropped here, which lets the rest of the class use the entries of addresses_ without
// a check.
std::vector<std::shared_ptr<RAddress>> CheckoutAddressListViewController::loadAddresses() const {
    if (!model()) return {};
    uint32_t state = flowState();
    std::vector<std::shared_ptr<RAddress>> list;
    for (const auto& address : model()->addresses()) {
        if (!address) continue;
        if (state == kStateInvoiceAddress) list.push_back(address);
        else if (state == CheckoutProcessor::kStateAddressList &&
                 !(address->postalAddress() && address->postalAddress()->unDeliverable))
            list.push_back(address);
    }
    return list;
}

// Rebuilds the rows and finds the tick again by id, because positions shift. With A, B, C and the
// tick on B (row 1), the removal of A puts the tick on row 0, still B; the removal of B puts it on
// the first row, A.
void CheckoutAddressListViewController::update() {
    addresses_ = loadAddresses();
    loaded_ = true;
    rowValues_.clear();
    for (const auto& address : addresses_) rowValues_.push_back(std::make_shared<CheckoutAddressValues>(address));
    if (addresses_.empty()) {
        indexPath_.reset();
        addressId_.reset();
        // With an empty list canEditAddresses() depends on the right to add alone: mode 2 then
        // shows just the add row, mode 0 shows nothing.
        tableViewMode_ = canEditAddresses() ? 2 : 0;
        return;
    }
    if (addressId_) {
        for (size_t i = 0; i < addresses_.size(); ++i)
            if (sameId(*addresses_[i], *addressId_)) {
                // Section 0 is where selection mode has its addresses. The path is compared with
                // rows in that mode only, so it need not follow them to section 1 in editing.
                indexPath_ = NSIndexPath::indexPathForRow(long(i), 0);
                return;
            }
    }
    // No id, or one the list no longer has: the first address is ticked, so a list with addresses
    // leaves here with a tick and can offer the next button.
    indexPath_ = NSIndexPath::indexPathForRow(0, 0);
    addressId_ = usercoding::bytesOf(addresses_.front()->id_());
}

// The right to add is enough even for an empty list; without it at least one address must be
// changeable.
bool CheckoutAddressListViewController::canEditAddresses() const {
    SC_ASSERT_MAIN_THREAD();
    if (mayAddAddresses()) return true;
    return std::any_of(addresses_.begin(), addresses_.end(), [](const auto& a) { return a && !a->isReadOnly(); });
}

void CheckoutAddressListViewController::reload(bool later) {
    // At most one delayed reload is pending, and 0 stands for none. A newer call replaces the
    // older one, so quick changes of mode do not pile up reloads.
    if (pendingReload_) platform::MainLoop::cancel(pendingReload_);
    pendingReload_ = 0;
    // The rows follow the mode at once, so the table never shows rows of the other mode; the later reload
    // comes after the table's own editing transition.
    if (tableView()) tableView()->reloadData();
    if (!later) return;
    std::weak_ptr<CheckoutAddressListViewController> weak =
        std::static_pointer_cast<CheckoutAddressListViewController>(shared_from_this());
    pendingReload_ = platform::MainLoop::postDelayed(
        weak,
        [](CheckoutAddressListViewController& screen) {
            // This entry has already fired, so its number is cleared before reload() could try to
            // cancel it. Passing false ends the chain: the second reload posts no third.
            screen.pendingReload_ = 0;
            screen.reload(false);
        },
        platform::Clock::fromSeconds(kReloadDelay));
}

void CheckoutAddressListViewController::viewWillAppear(bool animated) {
    CheckoutStepViewController::viewWillAppear(animated);
    // The addresses may have changed while another screen was on top, so they are read again on
    // each appearance.
    update();
    setupMode();
    reload(false);
}

// May come while the address form is still the processor's current step; the list is filtered by
// the state it was made for and the tick is found by id, so both hold.
void CheckoutAddressListViewController::addressesDidChange() {
    SC_ASSERT_MAIN_THREAD();
    update();
    setupMode();
    reload(false);
}

// The bars:
//   case                  title                    top left  top right                bottom left  bottom right     mode
//   checkout, mode 1      delivery_address         back      next when ticked         abort        edit when can    1
//   checkout, mode 2      change_delivery_address  -         -                        abort        done             2
//   checkout, mode 0      delivery_address         back      -                        abort        -                0
//   account, mode 2       change_delivery_address  done      -                        -            -                2
// In state 7 the titles are the invoice address's; in another state there is none.
void CheckoutAddressListViewController::setupMode() {
    uint32_t state = flowState();
    bool editing = tableViewMode_ == TableViewMode::Editing;
    std::string title;
    if (state == CheckoutProcessor::kStateAddressList) title = ZDRLocalizedString(editing ? "change_delivery_address" : "delivery_address");
    else if (state == kStateInvoiceAddress) title = ZDRLocalizedString(editing ? "change_invoice_address" : "invoice_address");
    auto processor = checkoutProcessor();
    // A missing processor counts as no checkout and gets the account's bars.
    if (!(processor && processor->withCheckout())) {
        setupViewWithTitel(title, kButtonDone, kButtonNone, kButtonNone, kButtonNone, 2);
        return;
    }
    switch (tableViewMode_) {
        case 1:
            setupViewWithTitel(title, kButtonBack, indexPath_ ? kButtonNext : kButtonNone, kButtonAbort,
                               canEditAddresses() ? kButtonEdit : kButtonNone, 1);
            break;
        case 2: setupViewWithTitel(title, kButtonNone, kButtonNone, kButtonAbort, kButtonDone, 2); break;
        default: setupViewWithTitel(title, kButtonBack, kButtonNone, kButtonAbort, kButtonNone, 0); break;
    }
}

// ---- Buttons

void CheckoutAddressListViewController::backButtonAction() {
    if (auto processor = checkoutProcessor()) processor->backWithTransitionType(CheckoutProcessor::kForward);
}

void CheckoutAddressListViewController::doneButtonAction() {
    auto processor = checkoutProcessor();
    if (!processor) return;
    if (!processor->withCheckout()) {
        // Outside a checkout there is no selection to go back to, so done ends the whole flow.
        processor->abort();
        return;
    }
    // Makes the same choice as update() for an empty list, so ticking mode is not entered without
    // an address to tick.
    tableViewMode_ = addresses_.empty() ? (canEditAddresses() ? 2 : 0) : 1;
    setupMode();
    reload(true);
}

void CheckoutAddressListViewController::editButtonAction() {
    tableViewMode_ = TableViewMode::Editing;
    setupMode();
    reload(true);
}

// Writes the tick to the model before the processor moves on, so that the next step finds the
// chosen id there. In a state that is neither delivery nor invoice nothing is written and the
// screen stays.
void CheckoutAddressListViewController::nextButtonAction() {
    auto processor = checkoutProcessor();
    if (!processor || !model()) return;
    uint32_t state = flowState();
    if (state == CheckoutProcessor::kStateAddressList) model()->setSelectedDeliveryAddressId(addressId_);
    else if (state == kStateInvoiceAddress) model()->setSelectedInvoiceAddressId(addressId_);
    else return;
    processor->nextWithTransitionType(CheckoutProcessor::kForward);
}

// ---- Rows

std::optional<long> CheckoutAddressListViewController::indexForAddressAtIndexPath(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    switch (tableViewMode_) {
        // With the add row in section 0 the addresses move to section 1: section 1, row 2 gives
        // index 2 and section 0 gives none. Without the right to add, editing falls through to the
        // layout of mode 1, where section 0, row 2 gives 2.
        case 2:
            if (mayAddAddresses()) {
                if (path.section != 1) return std::nullopt;
                return path.row;
            }
            [[fallthrough]];
        case 1:
            if (path.section != 0) return std::nullopt;
            return path.row;
        default: return std::nullopt;
    }
}

std::shared_ptr<RAddress> CheckoutAddressListViewController::addressAtIndexPath(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    auto index = indexForAddressAtIndexPath(path);
    // A row beyond the list, such as one asked for after the list became shorter, gives null;
    // callers have to check for it.
    if (!index || *index < 0 || size_t(*index) >= addresses_.size()) return nullptr;
    return addresses_[size_t(*index)];
}

bool CheckoutAddressListViewController::addressIsReadOnlyAtIndexPath(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    auto address = addressAtIndexPath(path);
    // Also false where the path has no address, as for the add row.
    return address && address->isReadOnly();
}

// Looks the address up by pointer, not by id. update() fills both lists from the same pointers, so
// a listed address gets the same value object each time its row is described; an unlisted one gets
// a new object that is not kept.
std::shared_ptr<CheckoutAddressValues> CheckoutAddressListViewController::valuesOf(const std::shared_ptr<RAddress>& address) {
    for (const auto& values : rowValues_)
        if (values->address() == address) return values;
    return std::make_shared<CheckoutAddressValues>(address);
}

// The form:
//   mode                      sections  section 0                          section 1
//   2, "mayAddAdresses" set   2         the add row                        one row per address
//   2, not set                1         one row per address               -
//   1                         1         one row per address               -
//   0                         0         -                                  -
// Address rows are selectable unless read-only in mode 2. Every header is the text of "not_set".
CheckoutDataSourceConfiguration CheckoutAddressListViewController::dataSourceConfigurationAtIndexPath(const NSIndexPath& path) {
    CheckoutDataSourceConfiguration form;
    form.titleForHeaderInSection = ZDRLocalizedString("not_set");
    bool withAddRow = tableViewMode_ == TableViewMode::Editing && mayAddAddresses();
    long addressSection = withAddRow ? 1 : 0;
    form.numberOfSectionsInTableView = tableViewMode_ == TableViewMode::Empty ? 0 : (withAddRow ? 2 : 1);
    if (tableViewMode_ == TableViewMode::Empty) return form;
    if (withAddRow && path.section == 0) {
        form.numberOfRowsInSection = 1;
        form.cellConfiguration.cellClass = &checkoutCellClass<CheckoutAddTableViewCell>("CheckoutAddTableViewCell");
        form.cellConfiguration.label = ZDRLocalizedString("add_new_address");
        return form;
    }
    // For other sections the answer holds just the section count and the header.
    if (path.section != addressSection) return form;
    // Set before the row is looked up, so a question about the section alone is answered too: with
    // two addresses, row 5 still reports 2 rows but carries no cell.
    form.numberOfRowsInSection = int32_t(addresses_.size());
    auto address = addressAtIndexPath(path);
    if (!address) return form;
    form.cellConfiguration.cellClass =
        &checkoutCellClass<CheckoutAddressTableViewCellWithCheckMark>("CheckoutAddressTableViewCellWithCheckMark");
    form.cellConfiguration.label = ZDRLocalizedString("delivery_address");
    form.cellConfiguration.target = platform::Value(std::static_pointer_cast<platform::Object>(valuesOf(address)));
    if (tableViewMode_ == TableViewMode::Editing) form.cellConfiguration.selectable = !address->isReadOnly();
    return form;
}

std::shared_ptr<platform::UITableViewCell> CheckoutAddressListViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& path) {
    auto cell = CheckoutStepViewController::cellForRowAtIndexPath(table, path);
    if (auto mark = std::dynamic_pointer_cast<CheckoutAddressTableViewCellWithCheckMark>(cell)) {
        // Both outcomes are set explicitly, because a reused cell may still carry the tick of the
        // row it showed before.
        bool ticked = tableViewMode_ == TableViewMode::Selection && indexPath_ && *indexPath_ == path;
        mark->setAccessoryTypeZDR(ticked ? 3 : 0);
    } else if (tableViewMode_ == TableViewMode::Editing && mayAddAddresses() && path.section == 0 && path.row == 0 &&
               cell) {
        cell->setAccessoryType(platform::UITableViewCellAccessoryType::DisclosureIndicator);
    }
    return cell;
}

std::optional<platform::UITableViewCellEditingStyle> CheckoutAddressListViewController::editingStyleForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& path) {
    // A read-only address gets no editing control. The add row has no address, so it passes this
    // test and the base class decides its style.
    if (addressIsReadOnlyAtIndexPath(path)) return platform::UITableViewCellEditingStyle::None;
    return CheckoutStepViewController::editingStyleForRowAtIndexPath(table, path);
}

void CheckoutAddressListViewController::selectActionFromRowAtIndexPath(const NSIndexPath& path) {
    // A tap opens the address in editing mode, moves the tick in selection mode and does nothing
    // in the empty mode.
    if (tableViewMode_ == TableViewMode::Editing) return modifyActionFromRowAtIndexPath(path);
    if (tableViewMode_ != TableViewMode::Selection) return;
    auto address = addressAtIndexPath(path);
    if (!address) return;
    // Id and path change together, before setupMode() reads the path for the next button; with the
    // path alone, the next update() would put the old tick back.
    addressId_ = usercoding::bytesOf(address->id_());
    indexPath_ = path;
    setupMode();
    reload(false);
}

void CheckoutAddressListViewController::insertActionFromRowAtIndexPath(const NSIndexPath&) {
    auto processor = checkoutProcessor();
    if (!processor || !model()) return;
    // The address form edits the model's address if there is one and otherwise starts a new one,
    // so an address left from an earlier edit must be cleared first.
    model()->setAddress(nullptr);
    processor->nextWithTransitionType(CheckoutProcessor::kOpenAddressForm);
}

void CheckoutAddressListViewController::modifyActionFromRowAtIndexPath(const NSIndexPath& path) {
    auto address = addressAtIndexPath(path);
    auto processor = checkoutProcessor();
    // Checked here as well as in the row's record, since this method is the last step before the
    // form opens.
    if (!address || address->isReadOnly() || !processor || !model()) return;
    // The form works on a copy of this address, so the row shown here keeps its values until a
    // save.
    model()->setAddress(address);
    processor->nextWithTransitionType(CheckoutProcessor::kOpenAddressForm);
}

void CheckoutAddressListViewController::deleteActionFromRowAtIndexPath(const NSIndexPath& path) {
    auto address = addressAtIndexPath(path);
    auto processor = checkoutProcessor();
    if (!address || address->isReadOnly() || !processor || !model()) return;
    // Names the address to delete before the processor is asked to act. The rows are not touched
    // here; they follow when update() next reads the model.
    model()->setAddress(address);
    processor->nextWithTransitionType(CheckoutProcessor::kDeleteAddress);
}
