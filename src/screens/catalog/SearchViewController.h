#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/Subscription.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "screens/common/EmptyResultNote.h"
#include "screens/common/ZDRSinglePicker.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/TableModelTableViewController.h"
#include "toolkit/ZDRTab.h"

// The search tab's screen ("search"): the themed background ("search") with a search bar at the top and a search
// display whose results table the search data source fills (departments and articles of the local catalogue,
// and the shop server's articles where configured); a tapped result opens its screen through the data source.
//
// Tab: titled with the localised "search", with the icon family of the shop string "searchTabIcon" (default
// "tabbar_search.pdf"; "controlStateSelected" / "controlStateNormal" name the selected and normal pictures,
// the icon name taken as a format through the checked formatter, so a stray "%" in the configuration shows as
// text and never reads an argument that is not there).
//
// With the search scope's "autoActivateSearch" the search starts when the screen appears with no result in
// sight: the keyboard comes up, and a touch on the dimmed area (or cancel) closes the search and pops the
// screen, unless the quantity picker is up, which is then closed alone. Coming back from a result reloads the
// results instead.
//
// A result row's basket button adds one quantity step of its article to the basket through the shared picker
// (search list context), with the flight to the basket; on the phone the results table shortens to the picker's
// top while it shows, keeping the tapped row in sight.
//
// Made by the router (initWithNavigatorURL) or directly; the search views are made on first use either way.
// Main thread only.
class SearchViewController : public TableModelTableViewController,
                             public ZDRTabBarProtocol,
                             public AsyncTableViewCellDelegate,
                             public ZDRSinglePickerPopupDelegate {
public:
    SearchViewController();
    ~SearchViewController() override;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // The screen's search bar, the search display over it and the data source, made once (see the .cpp).
    const std::shared_ptr<platform::UISearchBar>& searchBar();
    const std::shared_ptr<platform::UISearchDisplayController>& searchController();
    // The base's data source, with this screen as its cells' delegate.
    const std::shared_ptr<SearchDatasource>& searchDatasource();
    std::shared_ptr<platform::UITableView> searchResultsTableView() override;

    // The tab's pictures and font.
    static std::string iconImageName();
    static platform::UIImagePtr tabIcon();
    static platform::UIImagePtr tabIconOn();
    static platform::UIImagePtr tabIconOff();
    std::shared_ptr<ZDRTab> zdrTabBarItem() override { return zdrTabBarItem_; }
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { zdrTabBarItem_ = std::move(tab); }

    // The view over which the quantity picker shows.
    virtual std::shared_ptr<platform::UIView> presentingView();
    // The result cell whose basket button was tapped last, while it exists.
    std::shared_ptr<platform::UITableViewCell> pickedCell() const { return cell_.lock(); }

    // Closes an auto-activated search and pops the screen, or only the picker when it shows.
    virtual void dismissAutoActivatedSearch();
    // Redraws the visible results after a login change, then the base's refresh.
    void refresh() override;

    // ---- Views
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Search data source
    void searchBarCancelButtonClicked(platform::UISearchBar&) override { dismissAutoActivatedSearch(); }
    // A search answered without a hit says so ("no_search_results") over the empty results, or, when the shop's
    // server search failed, that the shop could not be searched ("search_shop_unreachable").
    void searchFinished() override;
    void searchResultsUpdated() override;
    const EmptyResultNote& noHitsNote() const { return noHits_; }

    // ---- Result cells and the picker
    void actionOccurredForCell(AsyncTableViewCell& cell, platform::Object* sender) override;
    void willShowSinglePicker(ZDRSinglePicker& picker) override;
    void singlePickerDismissed() override;

    std::string className() const override { return "SearchViewController"; }

protected:
    // The results keep their last rows above the keyboard (the base's), once the search views are made.
    std::shared_ptr<platform::UITableView> keyboardCoveredTable() override;
    // Closes the shared quantity picker when it shows; whether it did.
    static bool closePickerIfShown();
    // The navigation controller's configured top bar of the navigator's top screen closes its popover (the
    // tablet's search popover).
    static void dismissTopBarPopover();

private:
    // Makes the search bar, the search display and the data source once (needs the screen to be owned).
    void prepareSearch();
    // The dimmed area of an auto-activated search closes it (and the screen).
    void takeOverDimming();

    void showWhetherAnythingWasFound();

    bool searchPrepared_ = false;
    EmptyResultNote noHits_;
    std::weak_ptr<platform::UITableViewCell> cell_;
    std::shared_ptr<ZDRTab> zdrTabBarItem_;
};
