/*
 * Drives a table from an in-memory list of sections, turning index paths into row objects and
 * handing each question (cell, height, tap) to the row it finds. loadView builds the table and
 * makes the screen its data source and delegate, viewDidLoad colours it and applies a configured
 * popover size, and viewWillAppear reloads it before measuring. Lookups are bounds-checked, so a
 * path outside the sections yields an empty cell or the default height instead of a bad access.
 */
#include "screens/info/StaticTableViewController.h"
#include <algorithm>
#include "config/BackgroundView.h"
#include "config/ThemeHelper.h"
#include "config/ZDRShopConfig.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableViewCell.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;
using ZDRAdditions::forcePopoverSize;
using ZDRAdditions::isPopover;

StaticTableViewController::StaticTableViewController(UITableViewStyle style, size_t capacity) : style_(style) {
    // Only memory is set aside here: the list starts empty and may grow past the capacity.
    sections_.reserve(capacity);
}

void StaticTableViewController::addSection(std::shared_ptr<StaticTableViewSection> section) {
    SC_ASSERT_MAIN_THREAD();
    // A null section is dropped, which lets the lookups below dereference the entries of sections_
    // without a check.
    if (section) sections_.push_back(std::move(section));
}

std::shared_ptr<StaticTableViewRow> StaticTableViewController::rowAtIndexPath(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    if (path.section < 0 || size_t(path.section) >= sections_.size()) return nullptr;
    const auto& rows = sections_[size_t(path.section)]->rows();
    if (path.row < 0 || size_t(path.row) >= rows.size()) return nullptr;
    return rows[size_t(path.row)];
}

void StaticTableViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    table_ = std::make_shared<UITableView>(CGRectMake(0, 0, frame.size.width, frame.size.height), style_);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    table_->setBackgroundView(std::make_shared<config::BackgroundView>(table_->bounds(), backgroundPrefix()));
    setView(table_);
}

void StaticTableViewController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    table_->setSeparatorColor(ListShopConfig::getColor(config::kScopeInfo, "selectedCellBackground"));
    if (presentFlag("fixedPopoverSize"))
        setContentSizeForViewInPopover(CGSizeMake(number("fixedPopoverWidth"), number("fixedPopoverHeight")));
}

CGSize StaticTableViewController::popoverSizeForContentHeight(double height) {
    // A content height of 100 gives 140, since 110 is under the minimum; 300 gives 310.
    return CGSizeMake(320, std::max(height + 10, 140.0));
}

void StaticTableViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    // The reload comes first: the content height read below has to belong to the rows as they are
    // now.
    table_->reloadData();
    if (isPopover(*this) && !presentFlag("fixedPopoverSize")) {
        setContentSizeForViewInPopover(popoverSizeForContentHeight(table_->contentSize().height));
        forcePopoverSize(*this);
    }
}

long StaticTableViewController::numberOfRowsInSection(UITableView&, long section) {
    if (section < 0 || size_t(section) >= sections_.size()) return 0;
    return long(sections_[size_t(section)]->rows().size());
}

std::optional<std::string> StaticTableViewController::titleForHeaderInSection(UITableView&, long section) {
    if (section < 0 || size_t(section) >= sections_.size()) return std::nullopt;
    return sections_[size_t(section)]->title();
}

std::shared_ptr<UITableViewCell> StaticTableViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto row = rowAtIndexPath(path);
    auto cell = row ? row->cellForStaticTableView(table, path) : nullptr;
    // A path without a row, or a row that returns no cell, gets a blank one, so the background
    // call below has a cell to work on.
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "StaticTableViewEmpty");
    config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeInfo);
    return cell;
}

std::optional<double> StaticTableViewController::heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto row = rowAtIndexPath(path);
    const double custom = row ? row->customHeight() : 0;
    // A custom height can only enlarge the row: with a table row height of 44, a row asking for 30
    // gets 44 and one asking for 60 gets 60.
    if (custom > 0) return std::max(table.rowHeight(), custom);
    return table.rowHeight();
}

void StaticTableViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto row = rowAtIndexPath(path);
    // A row that handles its selection is still highlighted at this point; clearing that is up to
    // its didSelect.
    if (row && row->handlesSelection())
        row->didSelect(table, path);
    else
        table.deselectRowAtIndexPath(path, true);
}

void StaticTableViewController::accessoryButtonTappedForRowWithIndexPath(UITableView& table, const NSIndexPath& path) {
    auto row = rowAtIndexPath(path);
    if (row && row->handlesAccessoryButton()) row->accessoryButtonTapped(table, path);
}
