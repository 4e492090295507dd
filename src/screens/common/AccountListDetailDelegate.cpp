/*
 * Tracks which rows of a list can be chosen and which are, and paints that onto the cells as
 * marks. Two sets of index paths are the shared state: a scan of the table fills the selectable
 * set, and the toggles move paths in and out of the chosen one. Changes to the choice repaint the
 * affected cells first and then report a single state number to the selection delegate. Cells that
 * scroll in later get their mark as they are about to be displayed. Because paths and not elements
 * are stored, the scan has to run again after rows move, appear or go.
 */
#include "screens/common/AccountListDetailDelegate.h"
#include "model/AggregatePosition.h"
#include "model/AggregateSuggestionPosition.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableViewCell.h"
#include "config/ZDRShopConfig.h"
#include "screens/common/SelectableListViewCell.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRTableViewDataSource.h"

namespace {
// A null element gives false as well, since casting an empty pointer yields an empty pointer.
bool isPositionRow(const DatasourceElementPtr& element) {
    return std::dynamic_pointer_cast<AggregatePosition>(element) != nullptr;
}
}  // namespace

// Switching on starts with every selectable row chosen; switching off empties both sets. The sets
// must be settled before the marks are refreshed, because each mark is drawn from them, and the
// delegate hears of it last.
void AccountListDetailDelegate::setSelectionEnabled(bool enabled, platform::UITableView& table) {
    SC_ASSERT_MAIN_THREAD();
    selectionEnabled_ = enabled;
    selectable_.clear();
    selected_.clear();
    if (enabled) {
        updateSelectableIndexPathsForTableView(table);
        selected_ = selectable_;
    }
    updateSelectionAccessoryForVisibleRows(table);
    selectionDidChange();
}

// Rebuilds the selectable set from scratch by asking the controller for the element of each row.
// It neither repaints marks nor notifies the delegate, so a caller other than setSelectionEnabled
// has to do both itself. Rows that become selectable here are not chosen, so a state of 2 can turn
// into 1.
void AccountListDetailDelegate::updateSelectableIndexPathsForTableView(platform::UITableView& table) {
    SC_ASSERT_MAIN_THREAD();
    selectable_.clear();
    auto& controller = fetchedResultsController();
    if (!controller) return;
    for (long section = 0; section < table.numberOfSections(); ++section)
        for (long row = 0; row < table.numberOfRowsInSection(section); ++row) {
            auto path = NSIndexPath::indexPathForRow(row, section);
            auto element = controller->objectAtIndexPath(path);
            if (isPositionRow(element) && canSelectPosition(element)) selectable_.insert(path);
        }
    // The chosen rows stay a part of the selectable ones.
    std::erase_if(selected_, [&](const NSIndexPath& path) { return !selectable_.count(path); });
}

// Without a configured key path any non-null element passes. With one, the row's value decides:
// none bars the row, a number bars it when non-zero (0 gives true, 1 gives false), and a value of
// another kind lets it pass.
bool AccountListDetailDelegate::canSelectPosition(const DatasourceElementPtr& element) const {
    SC_ASSERT_MAIN_THREAD();
    if (!element) return false;
    bool configured = false;
    auto config = ListShopConfig::get();
    std::string keyPath = config ? config->getString(config::kScopeShop, "cellChosableKeyPath", &configured) : std::string();
    if (!configured || keyPath.empty()) return true;
    platform::Value value;
    try {
        value = element->valueForKeyPath(keyPath);
    } catch (const std::exception& e) {
        // Just the unknown-key error is taken as an answer; other exceptions go on to the caller.
        if (!platform::Object::isUnknownKey(e)) throw;
        return false;  // a key the row does not know: as a missing value
    }
    if (value.isNone()) return false;
    if (value.isNumber()) return !value.toBool();
    return true;
}

void AccountListDetailDelegate::setSelectionForAll(bool all, platform::UITableView& table) {
    SC_ASSERT_MAIN_THREAD();
    // This is a copy, so later single toggles change selected_ and leave selectable_ whole.
    if (all) selected_ = selectable_;
    else selected_.clear();
    updateSelectionAccessoryForVisibleRows(table);
    selectionDidChange();
}

// A partial choice is cleared first: with 2 of 5 rows chosen, one call leaves 0 and the next
// chooses all 5.
void AccountListDetailDelegate::toggleSelection(platform::UITableView& table) { setSelectionForAll(selected_.empty(), table); }

// A path outside the selectable set is ignored without a notification, which keeps the chosen rows
// within the selectable ones.
void AccountListDetailDelegate::toggleSelection(platform::UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (!selectable_.count(path)) return;
    // erase answers how many paths it removed, so 0 means the row was not chosen and is now added.
    if (!selected_.erase(path)) selected_.insert(path);
    // A row that is off screen has no cell to repaint; willDisplayCell marks it when it scrolls
    // in.
    if (auto cell = table.cellForRowAtIndexPath(path)) updateSelectionAccessoryForCell(*cell, path);
    selectionDidChange();
}

// The empty test comes first so that a list with no selectable rows answers 0 and not 2. Comparing
// sizes is enough as long as the chosen rows are a subset: with 5 selectable rows, 3 chosen give 1
// and 5 give 2.
int32_t AccountListDetailDelegate::selectionState() const {
    SC_ASSERT_MAIN_THREAD();
    if (selected_.empty()) return 0;
    return selected_.size() < selectable_.size() ? 1 : 2;
}

// The delegate is held weakly; once it is gone the notice is dropped.
void AccountListDetailDelegate::selectionDidChange() {
    SC_ASSERT_MAIN_THREAD();
    if (auto delegate = selectionDelegate_.lock()) delegate->selectionDidChange(selectionState());
}

void AccountListDetailDelegate::updateSelectionAccessoryForVisibleRows(platform::UITableView& table) {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& path : table.indexPathsForVisibleRows())
        if (auto cell = table.cellForRowAtIndexPath(path)) updateSelectionAccessoryForCell(*cell, path);
}

// Has three outcomes: a selectable row gets a configured mark, a cell with its own button has it
// hidden, and any other cell loses its editing accessory view. Cells are reused, so each pass must
// set every property again and not count on what an earlier row left.
void AccountListDetailDelegate::updateSelectionAccessoryForCell(platform::UITableViewCell& cell, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto selectable = dynamic_cast<SelectableListViewCell*>(&cell);
    std::shared_ptr<platform::UIButton> mark = selectable ? selectable->selectionButton() : nullptr;
    if (selectionEnabled_ && selectable_.count(path)) {
        // A cell that offers no button of its own gets a new one on each pass, which replaces the
        // previous accessory view.
        if (!mark) {
            mark = platform::UIButton::buttonWithType(platform::UIButtonType::Custom);
            cell.setEditingAccessoryView(mark);
        }
        auto delegate = selectionDelegate_.lock();
        bool chosen = selected_.count(path) > 0;
        auto image = delegate ? (chosen ? delegate->chosenIcon() : delegate->notChosenIcon()) : nullptr;
        mark->setImage(image, platform::UIControlStateNormal);
        // Both control states get the same picture, so the chosen look comes from the image picked
        // above and not from the button's selected state.
        mark->setImage(image, platform::UIControlStateSelected);
        auto config = ListShopConfig::get();
        auto rect = config ? config->getRect(config::kScopeAccount, "editingViewRect") : config::ZDRShopConfigRect{};
        // A shop that configures no rectangle gets the zero one: the row's own drawing has no free place for a
        // mark (its picture starts at the left edge), so none is laid over it; the rows are still chosen by a tap
        // and all at once by the bar's toggle.
        const bool placed = rect.width > 0 && rect.height > 0;
        if (!placed) rect = {};
        mark->setFrame(platform::CGRectMake(rect.x, rect.y, rect.width, rect.height));
        mark->setContentHorizontalAlignment(platform::UIControlContentHorizontalAlignment::Center);
        mark->setBackgroundColor(cell.backgroundColor());
        // Removing the old target first keeps a reused button from reporting one tap several
        // times.
        mark->removeTarget(this, platform::UIControlEventTouchUpInside);
        // The closure captures a weak pointer, so a button that outlives the list screen neither
        // keeps it alive nor calls into it.
        std::weak_ptr<ZDRTableViewSelectionDelegate> weakDelegate = selectionDelegate_;
        mark->addTarget(
            this,
            [weakDelegate](platform::UIControl& sender, const platform::UIEvent* event) {
                if (auto d = weakDelegate.lock()) d->accessoryButtonTapped(static_cast<platform::UIButton&>(sender), event);
            },
            platform::UIControlEventTouchUpInside);
        mark->setSelected(chosen);
        mark->setHidden(!placed);
    } else if (mark && selectable) {
        // The button belongs to the cell, so it is hidden and can be shown again for another row.
        mark->setHidden(true);
    } else {
        cell.setEditingAccessoryView(nullptr);
    }
    cell.setNeedsDisplay();
}

// Read-only lists and the export mode offer no deletion; in the other cases each row can be
// deleted, whatever its element is.
std::optional<platform::UITableViewCellEditingStyle> AccountListDetailDelegate::editingStyleForRowAtIndexPath(
    platform::UITableView&, const NSIndexPath&) {
    if (readOnly_ || interactionMode_ == InteractionMode::Export) return platform::UITableViewCellEditingStyle::None;
    return platform::UITableViewCellEditingStyle::Delete;
}

void AccountListDetailDelegate::accessoryButtonTappedForRowWithIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    if (selectionEnabled_) toggleSelection(table, path);
}

// Rows that are not positions, or positions without a stock, do nothing but lose their highlight.
// In a modify mode the tap goes to toggleSelection, which ignores rows that are not selectable.
void AccountListDetailDelegate::didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    auto element = fetchedResultsController() ? fetchedResultsController()->objectAtIndexPath(path) : nullptr;
    auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(element);
    if (aggregate && aggregate->stock()) {
        if (InteractionMode::isModify(interactionMode_)) {
            // Clears the table's own highlight, which is separate from the chosen set kept here.
            table.deselectRowAtIndexPath(path, true);
            toggleSelection(table, path);
            return;
        }
        ZDRTableViewDelegate::didSelectRowAtIndexPath(table, path);  // opens the article
        return;
    }
    table.deselectRowAtIndexPath(path, true);
}

// The mark comes after the base class's work because it copies the cell's background colour and
// has to pick up any change made there.
void AccountListDetailDelegate::willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell,
                                                const NSIndexPath& path) {
    ZDRTableViewDelegate::willDisplayCell(table, cell, path);
    updateSelectionAccessoryForCell(cell, path);
}

// The checks run from missing to specific: no element gives the position height plus 21 (80
// becomes 101), an element the data source cannot draw yet gives 0, which collapses the row, and a
// suggestion has its own configured height. The null check must stay first, as the later ones use
// the element.
std::optional<double> AccountListDetailDelegate::heightForRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    auto element = fetchedResultsController() ? fetchedResultsController()->objectAtIndexPath(path) : nullptr;
    const auto positionHeight = double(ListShopConfig::getFloat(config::kScopeCatalog, "positionRowHeight"));
    if (!element) return positionHeight + 21;
    // Asked just of data sources that implement this interface; with others each element counts as
    // ready.
    if (auto ready = std::dynamic_pointer_cast<ZDRConfiguredContainerViewDelegate>(table.dataSource()))
        if (!ready->isObjectReadyToDraw(element)) return 0.0;
    if (element->className() == "AggregateSuggestionPosition")
        return double(ListShopConfig::getFloat(config::kScopeCatalog, "suggestionRowHeight"));
    return positionHeight;
}
