/*
 * Adapts the base content page to the tablet by overriding a few of its steps and adding one
 * remembered highlight. The highlight is stored as an index path and a weak table rather than in a
 * cell, so a row that scrolls away gets it back when displayed again. A tap runs in a fixed order:
 * old highlight off, pages popped, base handling, new highlight on.
 */
#include "screens/catalog/PageViewControllerIPad.h"
#include <algorithm>
#include "config/BackgroundView.h"
#include "screens/catalog/CellFactory.h"
#include "platform/ThreadChecker.h"

using namespace platform;

std::shared_ptr<CellView> PageViewControllerIPad::createCellViewWithCell(const RCellPtr& cell, UITableViewCellStyle style,
                                                                         const std::string& identifier) {
    return CellFactoryIPad::createCellViewWithCell(cell, style, identifier);
}

void PageViewControllerIPad::loadView() {
    PageViewController::loadView();
    if (!tableView()) return;
    tableView()->setBackgroundColor(UIColor::clearColor());
    auto background = std::make_shared<config::BackgroundView>(view()->bounds(), "page");
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(background);
    // The background was added last and would cover the table; the table's clear colour lets it
    // show through from behind.
    view()->bringSubviewToFront(tableView());
}

void PageViewControllerIPad::removeHighlightning() {
    SC_ASSERT_MAIN_THREAD();
    // A row scrolled off screen may have no cell; clearing the path is then enough, as
    // willDisplayCell no longer matches it.
    if (auto table = highlightedTableView_.lock(); table && highlightedIndexPath_)
        if (auto cell = table->cellForRowAtIndexPath(*highlightedIndexPath_)) cell->setHighlighted(false);
    highlightedIndexPath_.reset();
    highlightedTableView_.reset();
}

void PageViewControllerIPad::setHighlightedForIndexPath(const NSIndexPath& path, const std::shared_ptr<UITableView>& table) {
    SC_ASSERT_MAIN_THREAD();
    highlightedIndexPath_ = path;
    highlightedTableView_ = table;
    if (!table) return;
    auto cell = table->cellForRowAtIndexPath(path);
    if (cell) cell->setHighlighted(true);
    auto visible = table->visibleCells();
    // The path is already stored, so a row scrolled into view is highlighted by willDisplayCell.
    if (!cell || std::find(visible.begin(), visible.end(), cell) == visible.end())
        table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, true);
}

void PageViewControllerIPad::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    removeHighlightning();
    if (auto delegate = swipeNavigationDelegate_.lock()) delegate->popToController(selfPtr());
    PageViewController::didSelectRowAtIndexPath(table, path);
    setHighlightedForIndexPath(path, tableView());
}

void PageViewControllerIPad::willDisplayCell(UITableView& table, UITableViewCell& cell, const NSIndexPath& path) {
    if (highlightedIndexPath_ == path && highlightedTableView_.lock().get() == &table) cell.setHighlighted(true);
}
