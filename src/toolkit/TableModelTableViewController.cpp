/*
 * Runs a list screen's table: builds and binds it lazily, keeps search results clear of the
 * keyboard and turns the results controller's change messages into table updates. A batch opens
 * with a snapshot of the table's rows as tokens, each change edits that copy, and the end of the
 * batch either applies the difference or falls back to a full reload. The fallback covers an
 * unseen table, messages off the main thread and any mismatch between table, copy and controller.
 * Table, data source and delegate are made on first use, so subclass overrides are in effect by
 * then.
 */
#include "toolkit/TableModelTableViewController.h"
#include <algorithm>
#include "config/BackgroundView.h"
#include "config/ZDRConfiguredViewFactory.h"
#include "model/ModelServices.h"
#include "model/User.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIWindow.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ShadowedTableView.h"

namespace {
// The local user's currency index (of the screen's store access); 0 without a user.
uint32_t currentCurrencyIndex(const ScreenServices& services) {
    auto store = services.store();
    auto user = store ? store->lUser() : nullptr;
    return user ? user->currencyIndex() : 0;
}
}  // namespace

TableModelTableViewController::TableModelTableViewController(platform::UITableViewStyle style) : style_(style) {}

TableModelTableViewController::~TableModelTableViewController() {
    // The table is shared and may outlive the screen in its view hierarchy, so it is unhooked
    // here.
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setTableDelegate(nullptr);
    }
}

// A factory: each call makes a new object over the results controller. Code that needs the one
// bound to the table goes through tableViewDataSoure(), which calls this once and keeps the
// result.
std::shared_ptr<ZDRTableViewDataSource> TableModelTableViewController::tableViewDataSource() {
    SC_ASSERT_MAIN_THREAD();
    return std::make_shared<ZDRTableViewDataSource>(fetchedResultsController());
}

std::shared_ptr<ZDRTableViewDelegate> TableModelTableViewController::tableViewDelegate() {
    SC_ASSERT_MAIN_THREAD();
    return std::make_shared<ZDRTableViewDelegate>(fetchedResultsController());
}

const std::shared_ptr<ZDRTableViewDataSource>& TableModelTableViewController::tableViewDataSoure() {
    SC_ASSERT_MAIN_THREAD();
    if (!dataSource_) dataSource_ = tableViewDataSource();
    return dataSource_;
}

const std::shared_ptr<ZDRTableViewDelegate>& TableModelTableViewController::tableViewDelegateObject() {
    SC_ASSERT_MAIN_THREAD();
    if (!delegate_) delegate_ = tableViewDelegate();
    return delegate_;
}

const std::shared_ptr<platform::UITableView>& TableModelTableViewController::tableView() {
    SC_ASSERT_MAIN_THREAD();
    if (!tableView_) {
        // Stored before it is set up, so that an override called during the set-up that asks for
        // tableView() gets this table instead of making a second one.
        tableView_ = makeTableView();
        tableView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
        tableView_->setBackgroundColor(platform::UIColor::clearColor());
        tableView_->setSeparatorColor(ListShopConfig::getColor(config::kScopeShop, "tableViewSeparator"));
        tableView_->setSeparatorStyle(platform::UITableViewCellSeparatorStyle::None);
        tableView_->setDataSource(tableViewDataSoure());
        // A delegate already set by makeTableView() wins; the delegate object is then not made
        // here.
        if (!tableView_->tableDelegate()) tableView_->setTableDelegate(tableViewDelegateObject());
    }
    return tableView_;
}

std::shared_ptr<platform::UITableView> TableModelTableViewController::makeTableView() {
    SC_ASSERT_MAIN_THREAD();
    if (ListShopConfig::getBoolean(config::kScopeShop, "useShadowedTableView"))
        return std::make_shared<ShadowedTableView>(platform::CGRectZero, style_);
    return std::make_shared<platform::UITableView>(platform::CGRectZero, style_);
}

void TableModelTableViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    TableModelViewController::loadView();
    auto bounds = view()->bounds();
    auto background = std::make_shared<config::BackgroundView>(bounds, backgroundPrefix());
    background->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    // Added before the table, so that it lies beneath it; the table's own background is clear and
    // lets it show through.
    view()->addSubview(background);
    auto& table = tableView();
    table->setFrame(bounds);
    view()->addSubview(table);
    // Light indicators on a dark background.
    if (ListShopConfig::getBoolean(config::kScopeShop, "backgroundIsDark"))
        table->setIndicatorStyle(platform::UIScrollViewIndicatorStyle::White);
}

void TableModelTableViewController::viewDidUnload() {
    SC_ASSERT_MAIN_THREAD();
    // Only the table is given up. The data source and the delegate stay, and the next tableView()
    // call binds the same ones to a new table.
    if (tableView_) {
        tableView_->setDataSource(nullptr);
        tableView_->setTableDelegate(nullptr);
        tableView_.reset();
    }
    TableModelViewController::viewDidUnload();
}

void TableModelTableViewController::viewWillAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    TableModelViewController::viewWillAppear(animated);
    auto& table = tableView();
    table->setFrame(view()->bounds());
    // The test also stores the new index, so it answers true once per change: from index 0 to 2
    // the first call redraws the visible cells, and the next finds 2 already stored.
    if (shouldReloadTable())
        for (auto& cell : table->visibleCells()) redrawCell(*cell);
    auto& center = platform::NotificationCenter::defaultCenter();
    // A strong reference in the observers would keep the screen alive for as long as they are
    // registered. Taking the weak one needs a screen that is owned by a shared_ptr.
    std::weak_ptr<TableModelTableViewController> weak =
        std::static_pointer_cast<TableModelTableViewController>(shared_from_this());
    // Heard while other screens show too, so that the screen knows where the keyboard is when it comes back
    // (viewDidAppear); only a screen in sight moves its results for it.
    if (!keyboardShown_)
        keyboardShown_ = center.addObserver(platform::UIKeyboardDidShowNotification, nullptr, [weak](const platform::Notification& n) {
            auto self = weak.lock();
            if (!self) return;
            // Stored before the visibility test, so a screen out of sight still learns the place
            // and can use it in viewDidAppear.
            self->keyboardFrame_ = platform::UIKeyboard::frameInUserInfo(n.userInfo, platform::UIKeyboardFrameEndUserInfoKey);
            if (self->isViewLoaded() && self->view()->window()) self->keyboardDidShow();
        });
    // The subscription doubles as the mark that the observer is registered; later appearances add
    // no second one.
    if (!keyboardHidden_)
        keyboardHidden_ = center.addObserver(platform::UIKeyboardDidHideNotification, nullptr, [weak](const platform::Notification&) {
            auto self = weak.lock();
            if (!self) return;
            // An empty frame is how the other methods know that no keyboard shows, so it is
            // cleared even when the screen is out of sight.
            self->keyboardFrame_.reset();
            if (self->isViewLoaded() && self->view()->window()) self->keyboardDidHide();
        });
}

void TableModelTableViewController::viewDidAppear(bool animated) {
    TableModelViewController::viewDidAppear(animated);
    // The keyboard may have gone or come while another screen showed.
    if (keyboardFrame_) keepResultsAboveKeyboard();
    else keyboardDidHide();
}

void TableModelTableViewController::searchFinished() {
    TableModelViewController::searchFinished();
    // The base class goes first, and the inset is then measured against the results table as that
    // call leaves it.
    keepResultsAboveKeyboard();
}

void TableModelTableViewController::searchResultsUpdated() {
    TableModelViewController::searchResultsUpdated();
    keepResultsAboveKeyboard();
}

std::shared_ptr<platform::UITableView> TableModelTableViewController::keyboardCoveredTable() {
    return searchEnabled() ? searchResultsTableView() : nullptr;
}

void TableModelTableViewController::keepResultsAboveKeyboard() {
    SC_ASSERT_MAIN_THREAD();
    auto results = keyboardCoveredTable();
    auto holder = results ? results->superview() : nullptr;
    // Without a superview there is nothing to convert the frame from, and without a window no
    // common coordinates to compare in; the existing insets then stay as they are.
    if (!holder || !results->window() || !keyboardFrame_) return;
    // Both in the window's (the interface's) coordinates: the keyboard's frame is the screen's, which a turned
    // interface does not share.
    platform::CGRect keys = platform::UIKeyboard::convertRectFromScreen(*keyboardFrame_);
    platform::CGRect table = holder->convertRectToView(results->frame(), nullptr);
    // For a table from y 100 to 700 and a keyboard top at 500, 200 is covered. A keyboard top at
    // 50 counts from the table's own top, giving its full height of 600; one at 800 would give
    // -100, which becomes 0.
    double covered = std::max(0.0, platform::CGRectGetMaxY(table) - std::max(keys.origin.y, table.origin.y));
    // Just the bottom is replaced, not added to, so repeated calls do not pile up; the other sides
    // keep their values.
    auto inset = results->contentInset();
    inset.bottom = covered;
    results->setContentInset(inset);
    auto indicators = results->scrollIndicatorInsets();
    indicators.bottom = covered;
    results->setScrollIndicatorInsets(indicators);
    // Hits shorter than the table still scroll, so that the ones under the keys can be pushed up into sight.
    if (covered > 0) results->setAlwaysBounceVertical(true);
}

void TableModelTableViewController::keyboardDidHide() {
    SC_ASSERT_MAIN_THREAD();
    auto results = keyboardCoveredTable();
    if (!results) return;
    results->setContentInset(platform::UIEdgeInsets{0, 0, 0, 0});
    results->setScrollIndicatorInsets(platform::UIEdgeInsets{0, 0, 0, 0});
    // Scrolled to the end above the keys, the last hit comes down to the table's bottom instead of leaving the
    // keyboard's place blank below it.
    auto offset = results->contentOffset();
    // Read after the insets are zeroed, so that the limit no longer includes the keyboard's room:
    // with 1000 of content in a 600 high table, a 200 inset allows an offset of 600, and without
    // it 400.
    double lowest = results->maximumContentOffset().y;
    if (offset.y > lowest) results->setContentOffset(platform::CGPointMake(offset.x, lowest));
}

std::shared_ptr<config::ZDRConfigurationContainer> TableModelTableViewController::cellConfiguration() {
    SC_ASSERT_MAIN_THREAD();
    return cellConfigurationWithName(cellConfigurationName());
}

std::shared_ptr<config::ZDRConfigurationContainer> TableModelTableViewController::cellConfigurationWithName(
    const std::string& name) {
    SC_ASSERT_MAIN_THREAD();
    return cellConfigurations_.configurationWithName(name);
}

bool TableModelTableViewController::shouldReloadTable() {
    SC_ASSERT_MAIN_THREAD();
    uint32_t index = currentCurrencyIndex(services());
    if (index == currencyIndex_) return false;
    currencyIndex_ = index;
    return true;
}

bool TableModelTableViewController::isTableVisible() const {
    SC_ASSERT_MAIN_THREAD();
    // The order matters: view() is asked only once the view is loaded, so that a mere question
    // does not load it. The cast is there because view() is not const.
    return isViewLoaded() && const_cast<TableModelTableViewController*>(this)->view()->window() && tableView_ &&
           tableView_->superview();
}

void TableModelTableViewController::rowUpdated(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // A row of a screen out of sight is not reloaded, and the request is not remembered.
    if (!isViewLoaded() || !view()->window() || !tableView_) return;
    tableView_->reloadRowsAtIndexPaths({path}, platform::UITableViewRowAnimation::None);
}

void TableModelTableViewController::refresh() {
    SC_ASSERT_MAIN_THREAD();
    if (needsRefresh() && tableView_) {
        std::vector<NSIndexPath> reload;
        // The first matching kind decides, so a cell that fits several is refreshed once. Cells of
        // no known kind have no refresh of their own; their rows are collected and reloaded in one
        // call after the loop, which leaves the visible cells alone while they are being walked.
        for (auto& cell : tableView_->visibleCells()) {
            if (auto element = dynamic_cast<config::ZDRConfiguredSubViewProtocol*>(cell.get())) {
                element->setNeedsReload();
            } else if (auto container = dynamic_cast<config::ZDRConfiguredContainerViewProtocol*>(cell.get())) {
                container->refresh();
            } else if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(cell)) {
                async->setNeedsRefresh();
            } else if (auto path = tableView_->indexPathForCell(*cell)) {
                reload.push_back(*path);
            }
        }
        if (!reload.empty()) tableView_->reloadRowsAtIndexPaths(reload, platform::UITableViewRowAnimation::None);
    }
    TableModelViewController::refresh();
}

// ---- Batches

void TableModelTableViewController::controllerWillChangeContent(ZDRAsyncFetchedResultsController&) {
    // Batch state belongs to the main thread. A batch fed elsewhere leaves it untouched, and its
    // end posts a reload instead.
    if (!platform::RunLoop::isMainThread()) return;
    // Nested batches share the outermost one's snapshot; the depth must fall back to 0 before
    // anything reaches the table.
    if (batchDepth_++ > 0) return;
    batchApplies_ = isTableVisible();
    batchBroken_ = false;
    batch_ = Batch{};
    if (!batchApplies_) return;
    // The rows the table shows now. When they are not what the controller holds (a change fed from an engine
    // thread whose reload is still on its way), the batch cannot be told as changes: it ends in a reload.
    auto counts = tableRowCounts();
    if (counts != fetchedResultsController()->rowCounts()) {
        batchApplies_ = false;
        return;
    }
    // Each token remembers where its row stood before the batch. A section of three rows starts as
    // 0, 1, 2, and the tokens keep those numbers however far later changes shift them.
    for (size_t s = 0; s < counts.size(); ++s) {
        SectionToken section{long(s), {}};
        section.rows.reserve(size_t(counts[s]));
        for (long r = 0; r < counts[s]; ++r) section.rows.push_back(RowToken{r});
        batch_.sections.push_back(std::move(section));
    }
}

std::vector<long> TableModelTableViewController::tableRowCounts() const {
    std::vector<long> counts;
    if (!tableView_) return counts;
    // Asks the table view and not the controller, since the two may differ when a batch begins.
    long sections = tableView_->numberOfSections();
    for (long s = 0; s < sections; ++s) counts.push_back(tableView_->numberOfRowsInSection(s));
    return counts;
}

std::vector<long> TableModelTableViewController::batchRowCounts() const {
    std::vector<long> counts;
    for (const auto& section : batch_.sections) counts.push_back(long(section.rows.size()));
    return counts;
}

void TableModelTableViewController::insertRow(const NSIndexPath& path) {
    // A path that does not fit the copy means that the copy no longer follows the controller. The
    // batch is then marked broken, later changes are ignored and its end reloads the table.
    if (path.section < 0 || path.section >= long(batch_.sections.size())) {
        batchBroken_ = true;
        return;
    }
    auto& rows = batch_.sections[size_t(path.section)].rows;
    // A row equal to the count is allowed here and appends; deleteRow() refuses it, as there is no
    // such row to remove.
    if (path.row < 0 || path.row > long(rows.size())) {
        batchBroken_ = true;
        return;
    }
    rows.insert(rows.begin() + path.row, RowToken{});
}

void TableModelTableViewController::deleteRow(const NSIndexPath& path) {
    if (path.section < 0 || path.section >= long(batch_.sections.size())) {
        batchBroken_ = true;
        return;
    }
    auto& section = batch_.sections[size_t(path.section)];
    if (path.row < 0 || path.row >= long(section.rows.size())) {
        batchBroken_ = true;
        return;
    }
    // Deleting row 0 twice from old rows 0, 1, 2 records old rows 0 and 1, because the second
    // removal finds the token of old row 1 at the front. A row inserted earlier in the same batch
    // has no old path and vanishes without a record, as the table never knew it.
    auto token = section.rows[size_t(path.row)];
    if (token.oldRow >= 0 && section.oldSection >= 0)
        batch_.deletedRows.insert(NSIndexPath::indexPathForRow(token.oldRow, section.oldSection));
    section.rows.erase(section.rows.begin() + path.row);
}

void TableModelTableViewController::controllerDidChangeObject(ZDRAsyncFetchedResultsController&,
                                                              const DatasourceElementPtr&,
                                                              const std::optional<NSIndexPath>& oldPath, int type,
                                                              const std::optional<NSIndexPath>& newPath) {
    // A depth of 0 means that the batch's beginning was not seen on this thread, so there is no
    // copy to edit.
    if (!platform::RunLoop::isMainThread() || batchDepth_ == 0 || !batchApplies_ || batchBroken_) return;
    switch (type) {
        case kFetchedResultsChangeInsert:
            if (newPath) insertRow(*newPath);
            break;
        case kFetchedResultsChangeDelete:
            if (oldPath) deleteRow(*oldPath);
            break;
        case kFetchedResultsChangeMove:
            // The removal comes first, so the new path counts in the rows without the moved one:
            // old row 0 of three moved to row 2 lands at the end. It returns as a new token, so
            // the table sees a deletion and an insertion.
            if (oldPath) deleteRow(*oldPath);
            if (newPath) insertRow(*newPath);
            break;
        // Other change types leave the row structure as it is, so the copy needs no edit.
        default: break;
    }
}

void TableModelTableViewController::controllerDidChangeSection(ZDRAsyncFetchedResultsController&,
                                                               const std::shared_ptr<Section>&, long index, int type) {
    if (!platform::RunLoop::isMainThread() || batchDepth_ == 0 || !batchApplies_ || batchBroken_) return;
    auto& sections = batch_.sections;
    if (type == kFetchedResultsChangeInsert) {
        if (index < 0 || index > long(sections.size())) {
            batchBroken_ = true;
            return;
        }
        // The new section starts empty in the copy; its rows must be reported as insertions of
        // their own for the final counts to match the controller's.
        sections.insert(sections.begin() + index, SectionToken{});
    } else if (type == kFetchedResultsChangeDelete) {
        if (index < 0 || index >= long(sections.size())) {
            batchBroken_ = true;
            return;
        }
        // Deletions are recorded by old section number, which the erase below would otherwise
        // lose. A section inserted in this batch just disappears.
        if (sections[size_t(index)].oldSection >= 0) batch_.deletedSections.insert(sections[size_t(index)].oldSection);
        sections.erase(sections.begin() + index);
    }
}

void TableModelTableViewController::controllerDidChangeContent(ZDRAsyncFetchedResultsController&, int type) {
    if (!platform::RunLoop::isMainThread()) {
        // Fed off the main thread: the table follows with a full reload there. Only a weak reference is taken
        // here, so that this thread never holds the screen last.
        platform::MainLoop::post([weak = weak_from_this()] {
            if (auto self = std::static_pointer_cast<TableModelTableViewController>(weak.lock())) self->reloadAfterBatch();
        });
        return;
    }
    if (batchDepth_ == 0) {
        // The end of a batch that began on another thread.
        reloadAfterBatch();
        return;
    }
    // Only the outermost end goes on. Visibility is tested again below, because the screen may
    // have gone out of sight since the batch began.
    if (--batchDepth_ > 0) return;
    // The rows the batch leaves must be the controller's, else the table would refuse the update.
    if (batchApplies_ && !batchBroken_ && isTableVisible() && batchRowCounts() == fetchedResultsController()->rowCounts())
        applyBatch(type);
    else
        reloadAfterBatch();
    // Dropped after either outcome, so that no tokens are carried into the next batch.
    batch_ = Batch{};
}

void TableModelTableViewController::applyBatch(int type) {
    std::set<long> insertedSections;
    std::vector<NSIndexPath> insertedRows;
    for (size_t s = 0; s < batch_.sections.size(); ++s) {
        const auto& section = batch_.sections[s];
        // A new section brings all its rows from the data source, so listing them as row
        // insertions too would count them twice.
        if (section.oldSection < 0) {
            insertedSections.insert(long(s));
            continue;
        }
        for (size_t r = 0; r < section.rows.size(); ++r)
            if (section.rows[r].oldRow < 0) insertedRows.push_back(NSIndexPath::indexPathForRow(long(r), long(s)));
    }
    std::vector<NSIndexPath> deletedRows;
    // Rows of a deleted section go with it. Both sets use the old numbering, so the sections can
    // be compared directly.
    for (const auto& path : batch_.deletedRows)
        if (!batch_.deletedSections.count(path.section)) deletedRows.push_back(path);

    auto& table = *tableView_;
    // Inside the update block deletions refer to the rows before it and insertions to the rows
    // after it, whatever the order of the calls. That is why the old numbers of the tokens and the
    // final positions in the copy can be passed on without correction.
    table.beginUpdates();
    if (!batch_.deletedSections.empty()) table.deleteSections(batch_.deletedSections, platform::UITableViewRowAnimation::Fade);
    if (!insertedSections.empty()) table.insertSections(insertedSections, platform::UITableViewRowAnimation::None);
    if (!deletedRows.empty()) table.deleteRowsAtIndexPaths(deletedRows, platform::UITableViewRowAnimation::Fade);
    if (!insertedRows.empty()) table.insertRowsAtIndexPaths(insertedRows, platform::UITableViewRowAnimation::None);
    table.endUpdates();
    // The update leaves the cells of surviving rows as they were, so after a batch that ends as a
    // delete or a move the visible ones are redrawn in place.
    if (type == kFetchedResultsChangeDelete || type == kFetchedResultsChangeMove)
        for (auto& cell : table.visibleCells()) redrawCell(*cell);
}

void TableModelTableViewController::reloadAfterBatch() {
    // Needs no batch state, so it also serves batches never tracked; without a table there is
    // nothing to bring up to date, as one made later reads the data source afresh.
    if (tableView_) tableView_->reloadData();
}
