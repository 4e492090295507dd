/*
 * Lists one row per warehouse of the shop, filled from the bound article's stock record, and keeps
 * the popover as high as its rows together. The number of rows comes from the shop while the
 * quantities come from the record, so rows exist before a record does. A new article, a stock
 * update and each appearance take the same path: updateContentSize, then a reload of the table.
 * The popover's height and the table's row heights both come from orderedAt and the cell's
 * heightForOrderCount, so a change to one has to reach the other.
 */
#include "screens/catalog/ArticleAvailabilityViewControllerIPad.h"
#include "config/ThemeHelper.h"
#include "model/AggregateArticle.h"
#include "model/RShop.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "screens/catalog/ArticleDetailSeparatorBackground.h"
#include "screens/catalog/WarehouseStockCellIPad.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

namespace {

// No shop counts as no warehouses: the table is then empty and the content height 0.
size_t availabilityWarehouseCount() {
    auto shop = detaillook::shop();
    return shop ? shop->warehouses().size() : 0;
}

}  // namespace

ArticleAvailabilityViewControllerIPad::ArticleAvailabilityViewControllerIPad()
    : TableModelTableViewController(UITableViewStyle::Plain) {}

void ArticleAvailabilityViewControllerIPad::setArticle(std::shared_ptr<AggregateArticle> article) {
    SC_ASSERT_MAIN_THREAD();
    // The old subscription is given up before the article changes, so a null article leaves the
    // list with no listening at all.
    stockListening_ = {};
    article_ = std::move(article);
    if (article_) stockListening_ = article_->addStockListener(std::dynamic_pointer_cast<StockListener>(selfPtr()));
    if (article_) article_->stock();  // starts the load when the record is not there yet
    // Before the view is loaded only the article and its subscription are kept; loadView sets the
    // size and viewWillAppear fills the rows later.
    if (isViewLoaded()) {
        updateContentSize();
        tableView()->reloadData();
    }
}

void ArticleAvailabilityViewControllerIPad::updatedStock(const RecordPtr<RStock>&, AggregateObject& aggregate) {
    if (&aggregate != article_.get()) return;
    // Told on the store's thread: the rows and the popover's height follow on the main loop.
    MainLoop::post(weak_from_this(), [this] {
        if (!isViewLoaded()) return;
        updateContentSize();
        tableView()->reloadData();
    });
}

// Gives 0 both without a record and for a row beyond the record's warehouses, so callers can pass
// any row of the table.
uint32_t ArticleAvailabilityViewControllerIPad::orderedAt(long index) const {
    auto stock = article_ ? article_->stock() : nullptr;
    if (!stock || index < 0 || uint32_t(index) >= stock->warehouseCount()) return 0;
    // The inner cast keeps the low 16 bits: a result of -1 becomes 65535, where widening it
    // directly would give 4294967295.
    return uint32_t(uint16_t(stock->orderedAtIndex(uint32_t(index))));
}

// Adds up the rows instead of multiplying, since a row's height depends on its ordered quantity.
// With three warehouses in the shop and two in the record, the third adds the height for 0
// ordered.
double ArticleAvailabilityViewControllerIPad::contentHeight() const {
    SC_ASSERT_MAIN_THREAD();
    double height = 0;
    for (size_t i = 0, n = availabilityWarehouseCount(); i < n; ++i)
        height += WarehouseStockCellIPad::heightForOrderCount(orderedAt(long(i)));
    return height;
}

void ArticleAvailabilityViewControllerIPad::updateContentSize() {
    setContentSizeForViewInPopover(CGSizeMake(kPopoverWidth, contentHeight()));
}

void ArticleAvailabilityViewControllerIPad::loadView() {
    SC_ASSERT_MAIN_THREAD();
    // The themed background and the table above it, with white indicators on a dark background.
    TableModelTableViewController::loadView();
    auto& table = tableView();
    table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    // An article set before loading has not been measured yet, so the size is worked out here.
    updateContentSize();
}

void ArticleAvailabilityViewControllerIPad::viewDidLoad() {
    TableModelTableViewController::viewDidLoad();
    tableView()->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
}

void ArticleAvailabilityViewControllerIPad::viewWillAppear(bool animated) {
    TableModelTableViewController::viewWillAppear(animated);
    // The list may also stand outside a navigation controller, in which case there is no toolbar
    // to hide.
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    updateContentSize();
    tableView()->reloadData();
}

long ArticleAvailabilityViewControllerIPad::numberOfRowsInSection(UITableView&, long section) {
    return section == 0 ? long(availabilityWarehouseCount()) : 0;
}

std::shared_ptr<UITableViewCell> ArticleAvailabilityViewControllerIPad::warehouseCellForIndexPath(const NSIndexPath& path,
                                                                                                  UITableView& table) {
    SC_ASSERT_MAIN_THREAD();
    auto cell = std::dynamic_pointer_cast<WarehouseStockCellIPad>(table.dequeueReusableCellWithIdentifier("Stock"));
    if (!cell) cell = std::make_shared<WarehouseStockCellIPad>(UITableViewCellStyle::Default, "Stock");
    auto stock = article_ ? article_->stock() : nullptr;
    // The row number is the warehouse index. Each call fills the cell again, because a dequeued
    // one still carries the row it showed before; without a record the cell is handed null.
    cell->showWarehouse(uint32_t(path.row), stock.get());
    return cell;
}

std::shared_ptr<UITableViewCell> ArticleAvailabilityViewControllerIPad::cellForRowAtIndexPath(UITableView& table,
                                                                                              const NSIndexPath& path) {
    auto cell = warehouseCellForIndexPath(path, table);
    cell->setUserInteractionEnabled(false);
    // The rows lie on the popover's themed background: its theme's colour where one is configured, clear
    // otherwise.
    auto themed = config::ThemeHelper("articleAvailability").backgroundColor();
    cell->setBackgroundColor(themed ? themed : UIColor::clearColor());
    cell->contentView()->setBackgroundColor(UIColor::clearColor());
    // A separator goes under each row but the last: of three rows, 0 and 1 get one, and row 2
    // fails 2 + 1 < 3. Setting null there matters, as a reused cell may bring a separator along.
    if (path.row + 1 < numberOfRowsInSection(table, path.section))
        cell->setBackgroundView(std::make_shared<ArticleDetailSeparatorBackground>(cell->frame()));
    else
        cell->setBackgroundView(nullptr);
    return cell;
}

std::optional<double> ArticleAvailabilityViewControllerIPad::heightForRowAtIndexPath(UITableView& table,
                                                                                     const NSIndexPath& path) {
    // A table that has no width yet answers with its standard row height; the height by ordered
    // quantity applies once it has been laid out.
    if (table.frame().size.width == 0) return table.rowHeight();
    return WarehouseStockCellIPad::heightForOrderCount(orderedAt(path.row));
}
