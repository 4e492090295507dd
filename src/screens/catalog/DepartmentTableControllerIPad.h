#pragma once
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include "screens/catalog/DepartmentTableController.h"
#include "shell/SwipeNavigationIPad.h"

class CatalogDelegateIPad;

// A department list as a page of the tablet's page shell: the phone's department table, telling the shell its
// department's id, parent and children, and keeping the row that leads to the page on its right highlighted.
//
// The shell names that row by the position of the next page's id in childrenIds (the child departments, then
// the articles). The rows on screen are not that list: teasers come first, hidden departments and articles out
// of stock are left out. So the page turns the position back into the object it names (a department or an
// article, by id) and highlights the row that shows that object; an object with no row (filtered out, or
// not arrived yet) highlights nothing. A row given before the rows are there (setRowToSelectAfterLoading, when
// the shell rebuilds the pages in front of one) waits until the children have arrived and the page has
// appeared, then is highlighted and scrolled into view.
//
// Made by the router on the tablet for styles 0 and 1 below the root. Main thread only.
class DepartmentTableControllerIPad : public DepartmentTableController,
                                      public SwipeNavigationBaseControllerIPad,
                                      public DepartmentListPageIPad {
public:
    DepartmentTableControllerIPad();
    ~DepartmentTableControllerIPad() override;

    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;

    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override;
    std::shared_ptr<ZDRTableViewDelegate> tableViewDelegate() override;
    const std::shared_ptr<CatalogDelegateIPad>& catalogDelegate() const { return delegate_; }

    // The page's interface to the shell.
    std::optional<uint32_t> id() const override;
    std::vector<uint32_t> childrenIds() const override;
    bool instanceLoaded() const override;
    bool preventHierarchyRebuild() const override { return preventHierarchyRebuild_; }
    std::optional<uint32_t> parentId() const override;
    void setSwipeNavigationDelegate(const std::weak_ptr<SwipeNavigationDelegateIPad>& delegate) override;
    void addListenerToAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) override;
    void removeListenerFromAggregate(const std::shared_ptr<HierarchyRebuilder>& rebuilder) override;
    void updateLayout() override;

    // The list page's interface: positions in childrenIds.
    std::shared_ptr<platform::UITableView> tableView() override { return TableModelTableViewController::tableView(); }
    void setRowToSelectAfterLoading(const platform::NSIndexPath& path) override;
    void removeHighlighting() override;
    void setHighlightedForIndexPath(const platform::NSIndexPath& path) override;
    void scrollToIndexPath(const platform::NSIndexPath& path) override;
    void selectRowAsTouched(const platform::NSIndexPath& path) override;

    // The table row that shows the object at that position of childrenIds; none when no row shows it.
    std::optional<platform::NSIndexPath> rowForChildPosition(const platform::NSIndexPath& path) const;
    bool hasPendingRow() const { return pending_.has_value(); }

    void updatedChildren(AggregateObject& aggregate) override;
    void viewDidAppear(bool animated) override;

private:
    // The object a position names: a department or an article, and its id.
    struct ChildRef {
        bool department = false;
        uint32_t id = 0;
    };
    std::optional<ChildRef> childAt(long position) const;
    std::optional<platform::NSIndexPath> rowOf(const ChildRef& child) const;
    // Highlights the pending object's row when it has one; true when it did.
    bool highlightPending();
    void loadingComplete();

    std::shared_ptr<CatalogDelegateIPad> delegate_;
    std::weak_ptr<SwipeNavigationDelegateIPad> swipe_;
    std::optional<ChildRef> pending_;
    bool viewDidAppear_ = false;
    bool tableViewReady_ = false;
    bool preventHierarchyRebuild_ = false;
    // Re-registers the rebuilders with the department a sync put in place of the one they listen to; each is
    // told of the new department's record, whose coming it could not hear.
    void moveRebuildersToDepartment();

    struct RebuilderListening {
        std::weak_ptr<HierarchyRebuilder> rebuilder;
        const AggregateDepartment* department = nullptr;  // the one listened to, compared only
        platform::Subscription listening;
    };
    std::map<const HierarchyRebuilder*, RebuilderListening> rebuilderListening_;
};
