#pragma once
#include <memory>
#include <string>
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchDisplayController.h"
#include "platform/ui/UITableView.h"
#include "screens/common/EmptyResultNote.h"
#include "screens/info/SuppliersDatasource.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRTab.h"

// The suppliers tab ("suppliers"): every supplier of the catalogue by first letter with a section index and a
// search field; tapping a supplier opens its department, or the list of its departments. The model is read once,
// when the screen first needs it, on the store calls: the list shows empty until the suppliers arrive, then fills.
// Main thread only.
class SuppliersViewController : public ScreenViewController,
                                public SuppliersDatasourceDelegate,
                                public ZDRTabBarProtocol {
public:
    SuppliersViewController();
    // A screen over the given model (tests).
    explicit SuppliersViewController(std::shared_ptr<SuppliersDatasource> datasource);
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    static std::string iconImageName();
    static platform::UIImagePtr tabIcon();
    static platform::UIImagePtr tabIconOn();
    static platform::UIImagePtr tabIconOff();
    std::shared_ptr<ZDRTab> zdrTabBarItem() override;
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { tab_ = std::move(tab); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }
    // Until the store's suppliers are in: the list, its sections and its index come with them.
    bool isStillLoading() const override { return datasource_ && !datasource_->hasSuppliers(); }

    void searchWillStart() override;
    void searchDidStart() override;
    void searchFinished() override;
    void suppliersArrived() override;
    void searchResultsAvailable() override;
    void selectedSupplier(const std::shared_ptr<const RSupplier>& supplier) override;

    // The URL and query a supplier opens.
    static std::string urlForSupplier(const RSupplier& supplier);

    const std::shared_ptr<SuppliersDatasource>& suppliersDatasource();
    const std::shared_ptr<platform::UITableView>& tableView();
    const std::shared_ptr<platform::UISearchBar>& searchBar();
    const std::shared_ptr<platform::UISearchDisplayController>& searchController() const { return search_; }
    // Said over an empty list ("no_suppliers") and over a search without hits ("no_search_results").
    const EmptyResultNote& noSuppliersNote() const { return noSuppliers_; }
    const EmptyResultNote& noHitsNote() const { return noHits_; }
    std::string className() const override { return "SuppliersViewController"; }

private:
    void zeroResultInsets();

    std::shared_ptr<SuppliersDatasource> datasource_;
    std::shared_ptr<platform::UITableView> table_;
    std::shared_ptr<platform::UISearchBar> searchBar_;
    std::shared_ptr<platform::UISearchDisplayController> search_;
    std::shared_ptr<ZDRTab> tab_;
    platform::Subscription keyboardHidden_;
    EmptyResultNote noSuppliers_, noHits_;
};
