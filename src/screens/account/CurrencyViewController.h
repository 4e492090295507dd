#pragma once
#include <memory>
#include <string>
#include <vector>
#include "model/RShop.h"
#include "model/User.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ScreenViewController.h"

// The currency choice ("info/currency"): one row per currency of the shop record (copied when the view loads and
// each time it appears, and again when the user's currency follows a new record), the user's chosen one ticked.
// Choosing another stores the user's currency index, renews the basket's timestamp (so its prices are computed
// again) and goes back; choosing the chosen one does nothing. The index stored is the tapped currency's place in
// the record held at the tap; a currency that record no longer lists is refused with a message and the rows show
// the list as it is now. Owned by its navigation stack; main thread only.
class CurrencyViewController : public ScreenViewController,
                               public platform::UITableViewDataSource,
                               public platform::UITableViewDelegate,
                               public UserListener {
public:
    CurrencyViewController();
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    const std::vector<RCurrency>& currencies() const { return currencies_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }

    // The row's title: the ISO code alone when it equals the name, else "<iso>: <name>".
    static std::string titleForCurrency(const RCurrency& currency);
    // "1 <name> = <rate, two decimals in the shop's number format> <main currency>"; empty for a rate of exactly 1.
    static std::string detailForCurrency(const RCurrency& currency, const std::string& mainCurrency);

    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void updatedPriceVisibility(bool) override {}
    void userDidChange(const std::string& key) override;

    std::string className() const override { return "CurrencyViewController"; }

private:
    void takeShopsCurrencies();
    void tellCurrencyGone(const RCurrency& gone);

    std::vector<RCurrency> currencies_;
    std::string mainCurrency_;
    std::shared_ptr<platform::UITableView> tableView_;
};
