#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include "platform/ui/UIView.h"

namespace platform {
class UITableView;
class UIViewController;
struct NSIndexPath;
}  // namespace platform
class AggregateObject;
class HierarchyRebuilder;

// The interfaces between the tablet page shell (ScrollViewControllerIPad, DoublePageScrollView,
// HierarchyRebuilder) and the catalogue's page screens, which live in a library above the shell and implement
// them. Main thread only.

// Who drops the pages after a page of the row: the shell.
class SwipeNavigationDelegateIPad {
public:
    virtual ~SwipeNavigationDelegateIPad() = default;
    virtual void popToController(const std::shared_ptr<platform::UIViewController>& controller) = 0;
};

// A page screen of the shell's row: a department grid or list, an article detail. Ids are department or article
// ids; none while the page's record is not loaded.
class SwipeNavigationBaseControllerIPad {
public:
    virtual ~SwipeNavigationBaseControllerIPad() = default;
    virtual std::optional<uint32_t> id() const = 0;
    // Ids of the child departments followed by the article ids (or the ids of the listed articles).
    virtual std::vector<uint32_t> childrenIds() const = 0;
    virtual bool instanceLoaded() const = 0;
    // YES for the root grid: always appended, never the cause of a rebuild.
    virtual bool preventHierarchyRebuild() const { return false; }
    // The parent department's id; none until the record is loaded (and for pages that do not know theirs).
    virtual std::optional<uint32_t> parentId() const { return std::nullopt; }
    // Kept (weakly) to call popToController on.
    virtual void setSwipeNavigationDelegate(const std::weak_ptr<SwipeNavigationDelegateIPad>&) {}
    // The page registers the rebuilder as a listener of its aggregate (department or article), and removes it;
    // the rebuilder then hears of every update of the page's record (HierarchyRebuilder::updatedAggregate).
    virtual void addListenerToAggregate(const std::shared_ptr<HierarchyRebuilder>&) {}
    virtual void removeListenerFromAggregate(const std::shared_ptr<HierarchyRebuilder>&) {}
    // Lays the screen out again after its page frame changed.
    virtual void updateLayout() {}
    // A content page (an information or article page): always appended as the new last page.
    virtual bool isContentPage() const { return false; }
};

// A department list page: the table whose row leads to the page on its right is highlighted.
class DepartmentListPageIPad {
public:
    virtual ~DepartmentListPageIPad() = default;
    virtual std::shared_ptr<platform::UITableView> tableView() = 0;
    // The row to select once the table has loaded.
    virtual void setRowToSelectAfterLoading(const platform::NSIndexPath& path) = 0;
    // The table delegate's highlighting: clear it, highlight one row, scroll to it.
    virtual void removeHighlighting() = 0;
    virtual void setHighlightedForIndexPath(const platform::NSIndexPath& path) = 0;
    virtual void scrollToIndexPath(const platform::NSIndexPath& path) = 0;
    // Selects the row as a touch would (the shell fills the second half of the screen with its first entry).
    virtual void selectRowAsTouched(const platform::NSIndexPath& path) = 0;
};

// The root department grid, the shell's base layer.
class DepartmentGridPageIPad {
public:
    virtual ~DepartmentGridPageIPad() = default;
    // Ids of its child departments, in grid order.
    virtual std::vector<uint32_t> childrenIds() const = 0;
    // The index-th tile among the grid's subviews; none when there is none.
    virtual std::shared_ptr<platform::UIView> departmentViewForIndex(size_t index) = 0;
    // Puts the grid's title into the navigation bar.
    virtual void setupTitle() {}
};

// The tile of one department in the root grid (a control holding an image view with the department's image).
// The shell recognises tiles by this interface (the top view remembers the last one touched); the catalogue's
// department tile implements it.
class DepartmentGridTileIPad {
public:
    virtual ~DepartmentGridTileIPad() = default;
};
