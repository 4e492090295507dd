#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "config/ZDRConfiguredViewFactory.h"
#include "platform/Object.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"

// The screen that owns a search data source. The results table is the one thing it must answer; every other
// message has a default that does nothing.
class SearchDatasourceDelegate {
public:
    virtual ~SearchDatasourceDelegate() = default;
    virtual std::shared_ptr<platform::UITableView> searchResultsTableView() = 0;
    virtual void searchFinished() {}
    virtual void searchWillStart() {}
    virtual void searchDidStart() {}
    virtual void searchWillEnd() {}
    virtual void searchDidEnd() {}
    virtual void searchResultsUpdated() {}
    virtual void searchBarCancelButtonClicked(platform::UISearchBar&) {}
    virtual void searchTableViewDidSelectRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) {}
};

// The search bar's and search display's delegate and the results table's data source and delegate of a list
// screen that offers a search. The list screen makes it on first use through the class-override lookup
// ("SearchDatasource"), so the catalogue's full search (hits of the local index per resource, the omitted
// results row, opening a tapped hit) takes its place by registering a class of its own; this base holds what
// the screen relies on: the resources to search, the owner kept weakly, the owner told of every step of the
// search display, and a results table without rows. Main thread only.
class SearchDatasource : public platform::Object,
                         public platform::UISearchBarDelegate,
                         public platform::UISearchDisplayDelegate,
                         public platform::UITableViewDataSource,
                         public platform::UITableViewDelegate,
                         public config::ZDRConfiguredContainerViewDelegate {
public:
    static constexpr uint32_t kResourceArticles = 1;
    static constexpr uint32_t kResourceDepartments = 4;

    SearchDatasource() = default;
    // Keeps the owner (weakly) and picks the resources from the search configuration: departments only with
    // "displayOnlyDepartments", articles only with "displayOnlyArticles", else departments and articles.
    virtual void initWithSearchDelegate(const std::shared_ptr<SearchDatasourceDelegate>& owner);
    std::shared_ptr<SearchDatasourceDelegate> searchDatasourceDelegate() const { return owner_.lock(); }
    const std::vector<uint32_t>& resourceIds() const { return resourceIds_; }

    // Empties the results: the owner's results table reloads.
    virtual void resetSearchList();
    // Starts a search for the text; the base finds nothing.
    virtual void searchWithQuery(const std::string&) {}

    // Search bar.
    void textDidChange(platform::UISearchBar&, const std::string& searchText) override;
    void searchBarSearchButtonClicked(platform::UISearchBar& bar) override;
    void searchBarCancelButtonClicked(platform::UISearchBar& bar) override;
    void searchBarTextDidBeginEditing(platform::UISearchBar&) override;
    void searchBarTextDidEndEditing(platform::UISearchBar&) override;
    // Search display.
    bool shouldReloadTableForSearchString(platform::UISearchDisplayController&, const std::string&) override {
        return false;
    }
    void searchDisplayControllerWillBeginSearch(platform::UISearchDisplayController&) override;
    void searchDisplayControllerDidBeginSearch(platform::UISearchDisplayController&) override;
    void searchDisplayControllerWillEndSearch(platform::UISearchDisplayController&) override;
    void searchDisplayControllerDidEndSearch(platform::UISearchDisplayController&) override;
    // Results table: no rows in the base.
    long numberOfSectionsInTableView(platform::UITableView&) override { return 0; }
    long numberOfRowsInSection(platform::UITableView&, long) override { return 0; }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView&,
                                                                     const platform::NSIndexPath&) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    std::string className() const override { return "SearchDatasource"; }

private:
    std::weak_ptr<SearchDatasourceDelegate> owner_;
    std::vector<uint32_t> resourceIds_{kResourceDepartments, kResourceArticles};
};
