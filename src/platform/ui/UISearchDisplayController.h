#pragma once
#include <memory>
#include <string>
#include "platform/Subscription.h"
#include "platform/ui/UISearchBar.h"

namespace platform {

class UIControl;
class UITableView;
class UITableViewDataSource;
class UITableViewDelegate;
class UIViewController;
class UISearchDisplayController;

// The search display controller's delegate; every message is optional.
class UISearchDisplayDelegate {
public:
    virtual ~UISearchDisplayDelegate() = default;
    virtual void searchDisplayControllerWillBeginSearch(UISearchDisplayController&) {}
    virtual void searchDisplayControllerDidBeginSearch(UISearchDisplayController&) {}
    virtual void searchDisplayControllerWillEndSearch(UISearchDisplayController&) {}
    virtual void searchDisplayControllerDidEndSearch(UISearchDisplayController&) {}
    virtual void didLoadSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void willShowSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void didShowSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void willHideSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    virtual void didHideSearchResultsTableView(UISearchDisplayController&, UITableView&) {}
    // Should the results table reload for the new text (NO when the delegate reloads it itself)?
    virtual bool shouldReloadTableForSearchString(UISearchDisplayController&, const std::string&) { return true; }
    virtual bool shouldReloadTableForSearchScope(UISearchDisplayController&, long) { return true; }
};

// Runs a search over a search bar in a contents controller's view. It becomes active when the bar begins
// editing (or setActive): the bar shows its cancel button, the navigation bar of the contents controller's
// navigation controller hides, and a dimming control (black, alpha 0.8) covers the contents below the bar; a touch
// on it ends the search. While the text is not empty the results table (plain, made on first use, with the
// results data source and delegate) lies over the contents below the bar and reloads for each new text unless
// the delegate says not to. Cancel empties the text and ends the search; ending takes the table and the dimming
// away, shows the navigation bar, hides the cancel button and resigns the bar's first responder. A screen that
// the navigation controller shows over the contents controller while the search is active (a tapped result
// pushed) gets the navigation bar back, with its title and back button; coming back to the contents controller
// with the search still active hides it again. The bar's own
// delegate is untouched: the controller listens beside it. Delegates and the contents controller are not owned.
// Main thread only.
class UISearchDisplayController : public UISearchBarDisplayHook,
                                  public std::enable_shared_from_this<UISearchDisplayController> {
public:
    static std::shared_ptr<UISearchDisplayController> make(const std::shared_ptr<UISearchBar>& searchBar,
                                                           const std::shared_ptr<UIViewController>& contentsController);
    ~UISearchDisplayController() override;

    const std::shared_ptr<UISearchBar>& searchBar() const { return searchBar_; }
    std::shared_ptr<UIViewController> searchContentsController() const { return contents_.lock(); }

    std::shared_ptr<UISearchDisplayDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UISearchDisplayDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<UITableViewDataSource> searchResultsDataSource() const { return dataSource_.lock(); }
    void setSearchResultsDataSource(const std::shared_ptr<UITableViewDataSource>& source);
    std::shared_ptr<UITableViewDelegate> searchResultsDelegate() const { return tableDelegate_.lock(); }
    void setSearchResultsDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

    // Made on first use.
    const std::shared_ptr<UITableView>& searchResultsTableView();
    bool isShowingResults() const { return showingResults_; }
    // The control that dims the contents while the search is active without results; none otherwise.
    const std::shared_ptr<UIControl>& dimmingView() const { return dimming_; }

    bool isActive() const { return active_; }
    virtual void setActive(bool active, bool animated);
    void setActive(bool active) { setActive(active, false); }

    void searchBarDidBeginEditing(UISearchBar&) override;
    void searchBarTextDidChange(UISearchBar&, const std::string& searchText) override;
    void searchBarCancelClicked(UISearchBar&) override;
    void searchBarScopeDidChange(UISearchBar&, long selectedScope) override;

protected:
    UISearchDisplayController() = default;

private:
    // The contents view's area below the search bar.
    CGRect coveredFrame() const;
    void showResults();
    void hideResults();
    // The navigation bar follows the controller the contents' navigation controller is about to show.
    void followNavigation(const std::shared_ptr<UIViewController>& next, bool animated);
    std::shared_ptr<UISearchBar> searchBar_;
    std::weak_ptr<UIViewController> contents_;
    std::weak_ptr<UISearchDisplayDelegate> delegate_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> tableDelegate_;
    std::shared_ptr<UITableView> table_;
    std::shared_ptr<UIControl> dimming_;
    Subscription navigationObservation_;  // while active
    bool active_ = false;
    bool showingResults_ = false;
};

}  // namespace platform
