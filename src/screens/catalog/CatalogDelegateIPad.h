#pragma once
#include <memory>
#include <optional>
#include "screens/catalog/CatalogDelegate.h"
#include "shell/SwipeNavigationIPad.h"

// The department list page's table delegate on the tablet: the phone's delegate, plus the highlighted row
// that shows which row the page to the right of this one belongs to. The highlight is remembered (row and
// table) and given again to the row's cell whenever it scrolls back into view. A tap on a row first drops the
// pages right of this one (popToController with the table's screen), then opens the row as on the phone, then
// highlights it; without a swipe navigation delegate a tap behaves exactly as on the phone. Both delegates are
// held weakly. Main thread only.
class CatalogDelegateIPad : public CatalogDelegate {
public:
    using CatalogDelegate::CatalogDelegate;

    void setSwipeNavigationDelegate(const std::weak_ptr<SwipeNavigationDelegateIPad>& delegate) { swipe_ = delegate; }
    std::shared_ptr<SwipeNavigationDelegateIPad> swipeNavigationDelegate() const { return swipe_.lock(); }
    // The screen the table belongs to (what popToController is told).
    void setPage(const std::weak_ptr<platform::UIViewController>& page) { page_ = page; }

    const std::optional<NSIndexPath>& highlightedIndexPath() const { return highlightedPath_; }
    std::shared_ptr<platform::UITableView> highlightedTableView() const { return highlightedTable_.lock(); }

    // Whether the table has that section and that row in it.
    static bool isIndexPathReady(platform::UITableView& table, const NSIndexPath& path);
    // Remembers and highlights the row when it is ready; false (nothing changed) otherwise.
    bool setHighlightedForIndexPath(const NSIndexPath& path, const std::shared_ptr<platform::UITableView>& table);
    // Scrolls the row into view when it is ready and its cell is not visible.
    static void scrollToIndexPath(const NSIndexPath& path, platform::UITableView& table);
    // The remembered cell's highlight off; forgets the row and the table.
    void removeHighlightning();

    void didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell, const NSIndexPath& path) override;

private:
    std::weak_ptr<SwipeNavigationDelegateIPad> swipe_;
    std::weak_ptr<platform::UIViewController> page_;
    std::optional<NSIndexPath> highlightedPath_;
    std::weak_ptr<platform::UITableView> highlightedTable_;
};
