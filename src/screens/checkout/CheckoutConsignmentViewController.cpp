/*
 * Lets the user tick one of the model's consignments or buildings and stores the ticked one on
 * next. Showing and storing both go through kindOfSection() and the same ordered list, so an index
 * path means the same entry in both. A tap changes only indexPath_ and reloads the table;
 * nextButtonAction() writes the model before the processor moves on. The ordered consignments are
 * cached, while the buildings are fetched from the model each time.
 */
#include "screens/checkout/CheckoutConsignmentViewController.h"
#include "foundation/ZDRLocalization.h"
#include "model/RPostalAddress.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "platform/ThreadChecker.h"

namespace {
bool isGeneralConsignment(const RConsignment& consignment) {
    const ZDRData& id = consignment.id();
    // An id of another length, the empty one included, is not general; without this test an empty
    // id would pass the loop and count as all zero.
    if (id.size() != 8) return false;
    for (uint8_t byte : id)
        if (byte != 0) return false;
    return true;
}
}  // namespace

void CheckoutConsignmentViewController::viewDidAppear(bool animated) {
    CheckoutStepViewController::viewDidAppear(animated);
    // The remembered row may not exist, for instance when there are no entries at all, so it is
    // checked before it is selected.
    if (indexPath_.row < numberOfRows(indexPath_.section)) selectRowAtIndexPath(indexPath_, false);
}

void CheckoutConsignmentViewController::viewWillDisappear(bool animated) {
    CheckoutStepViewController::viewWillDisappear(animated);
    // The next access builds the list anew from the model. References obtained from consignments()
    // are invalid from here on.
    consignments_.reset();
}

void CheckoutConsignmentViewController::setupMode() {
    setupViewWithTitel(ZDRLocalizedString("consignment"), kButtonBack, kButtonNext, kButtonAbort, kButtonNone, 1);
}

const std::vector<std::shared_ptr<const RConsignment>>& CheckoutConsignmentViewController::consignments() {
    SC_ASSERT_MAIN_THREAD();
    // The optional tells "not built yet" from "built and empty", so an empty list is not rebuilt
    // on every call.
    if (!consignments_) {
        auto& ordered = consignments_.emplace();
        for (const auto& consignment : model()->consignments()) {
            // Null entries are dropped here, which is why the other methods use the entries of
            // this list without a check.
            if (!consignment) continue;
            // Inserting at the front keeps the order of the others but reverses several general
            // ones: A, G1, B, G2 becomes G2, G1, A, B.
            if (isGeneralConsignment(*consignment)) ordered.insert(ordered.begin(), consignment);
            else ordered.push_back(consignment);
        }
    }
    return *consignments_;
}

// Sections close up when a list is empty: with both lists, 0 is consignments and 1 is buildings;
// with buildings alone, 0 is buildings; with neither, every section is None.
CheckoutConsignmentViewController::Kind CheckoutConsignmentViewController::kindOfSection(long section) {
    bool hasConsignments = !consignments().empty();
    bool hasBuildings = !model()->buildings().empty();
    if (section == 0 && hasConsignments) return Kind::Consignments;
    if (section == (hasConsignments ? 1 : 0) && hasBuildings) return Kind::Buildings;
    return Kind::None;
}

CheckoutDataSourceConfiguration CheckoutConsignmentViewController::dataSourceConfigurationAtIndexPath(
    const platform::NSIndexPath& path) {
    CheckoutDataSourceConfiguration answer;
    auto buildings = model()->buildings();
    // Counts by the same two conditions as kindOfSection(), so each counted section has a kind:
    // three consignments and no building give 1 + 0 = 1.
    answer.numberOfSectionsInTableView = int32_t(!consignments().empty()) + int32_t(!buildings.empty());
    std::vector<std::string> names;
    switch (kindOfSection(path.section)) {
        case Kind::Consignments:
            answer.titleForHeaderInSection = ZDRLocalizedString("consignments");
            for (const auto& consignment : consignments()) names.push_back(consignment->name());
            break;
        case Kind::Buildings:
            answer.titleForHeaderInSection = ZDRLocalizedString("buildings");
            // A null building keeps an empty row, so that row n stays buildings[n] when the choice
            // is stored.
            for (const auto& building : buildings) names.push_back(building ? building->name() : std::string());
            break;
        case Kind::None:
            answer.titleForHeaderInSection = ZDRLocalizedString("not_set");
            break;
    }
    answer.numberOfRowsInSection = int32_t(names.size());
    // Counts and header are answered for any path; a row outside the list merely gets no cell
    // class and no label.
    if (path.row >= 0 && size_t(path.row) < names.size()) {
        answer.cellConfiguration.cellClass =
            &checkoutCellClass<CheckoutCheckMarkTableViewCell>("CheckoutCheckMarkTableViewCell");
        answer.cellConfiguration.label = names[size_t(path.row)];
    }
    return answer;
}

std::shared_ptr<platform::UITableViewCell> CheckoutConsignmentViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const platform::NSIndexPath& path) {
    auto cell = CheckoutStepViewController::cellForRowAtIndexPath(table, path);
    // Set on every cell, unticked ones too, since a reused cell could still show the tick of
    // another row.
    if (auto mark = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(cell))
        mark->setAccessoryTypeZDR(path == indexPath_ ? 3 : 0);
    return cell;
}

void CheckoutConsignmentViewController::selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) {
    indexPath_ = path;
    // Reloading asks for the cells again, which clears the old tick and sets the new one.
    if (tableView()) tableView()->reloadData();
}

// Each stored choice writes all three fields, so that nothing from an earlier choice stays beside
// it. A row outside its list, or one with a null building, leaves the model untouched.
void CheckoutConsignmentViewController::selectConsignmentAtIndexPath(const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (path.row < 0) return;
    switch (kindOfSection(path.section)) {
        case Kind::Consignments:
            if (size_t(path.row) < consignments().size()) {
                model()->setAdhocConsignment(std::nullopt);
                model()->setBuildingId(std::nullopt);
                model()->setConsignmentId(consignments()[size_t(path.row)]->id());
            }
            return;
        case Kind::Buildings: {
            auto buildings = model()->buildings();
            if (size_t(path.row) < buildings.size() && buildings[size_t(path.row)]) {
                model()->setAdhocConsignment(std::nullopt);
                model()->setBuildingId(buildings[size_t(path.row)]->id());
                model()->setConsignmentId(std::nullopt);
            }
            return;
        }
        case Kind::None: return;
    }
}

void CheckoutConsignmentViewController::nextButtonAction() {
    // Stored first, so that the step the processor moves to finds the choice in the model.
    selectConsignmentAtIndexPath(indexPath_);
    if (auto processor = checkoutProcessor()) processor->nextWithTransitionType(CheckoutProcessor::kForward);
}
