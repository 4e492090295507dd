/*
 * Shows the stores delivered by a store source as a plain table. viewDidLoad subscribes, the two
 * listener callbacks fill or clear rows_ and reload, and the table methods read rows_ by index.
 * rows_ holds no list before the first delivery and after a withdrawal, which the table shows as
 * zero rows.
 */
#include "screens/info/StoreListViewController.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/info/StorePage.h"

using namespace platform;

void StoreListViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    table_ = std::make_shared<UITableView>(UIScreen::mainScreen()->applicationFrame(), UITableViewStyle::Plain);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    setView(table_);
}

void StoreListViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    if (!source_) source_ = PhysicalStoreDatasource::of(services());
    if (source_)
        listening_ = source_->addListener(std::dynamic_pointer_cast<PhysicalStoreDatasourceListener>(selfPtr()));
}

void StoreListViewController::physicalStoresDidBecomeAvailable(const RecordsById<RPhysicalStore>& stores) {
    // Replaces the list of an earlier delivery with an empty one, so repeated deliveries do not
    // pile up.
    rows_.emplace();
    rows_->reserve(stores.size());
    // Null records and stores without a location are skipped, so there can be fewer rows than
    // stores and a row's index is not a position in the delivered set.
    for (const auto& [id, store] : stores)
        if (store && store->hasLocation()) rows_->emplace_back(store);
    if (table_) table_->reloadData();
}

void StoreListViewController::physicalStoresDidBecomeUnavailable() {
    rows_.reset();
    if (table_) table_->reloadData();
}

long StoreListViewController::numberOfRowsInSection(UITableView&, long) { return rows_ ? long(rows_->size()) : 0; }

std::shared_ptr<UITableViewCell> StoreListViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = table.dequeueReusableCellWithIdentifier("STORE_CELL");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "STORE_CELL");
    if (rows_ && path.row >= 0 && size_t(path.row) < rows_->size()) {
        const auto& store = (*rows_)[size_t(path.row)].store();
        cell->textLabel()->setText(store->name());
        cell->detailTextLabel()->setText(store->address());
    }
    cell->setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void StoreListViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // Deselected before the bounds check, so the highlight goes even when the row's store has been
    // withdrawn meanwhile.
    table.deselectRowAtIndexPath(path, true);
    if (!rows_ || path.row < 0 || size_t(path.row) >= rows_->size()) return;
    storepage::open((*rows_)[size_t(path.row)].store(), navigationController(), services());
}
