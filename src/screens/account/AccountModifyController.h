#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/Geometry.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UITableView.h"
#include "model/UserListServices.h"
#include "toolkit/ScreenViewController.h"

class CommonProcessor;

// The account menu ("account/modify"): one section with log out (asked first), the delivery addresses and, for
// a user whose prices the shop lets hide (the catalogue's "userCanHidePrices" and a price permission), hide
// prices with its check box. The check box shows whether prices are hidden now, so it never claims what the
// catalogue does not do. Opened while nobody is logged in (by its link) it offers the login instead, as the account
// tab does, not a logout of nobody. Reloads on every appearance and when a login or logout ends while it is open; a
// tap acts on the row as last laid out, so the row the user saw is the row that acts. Owned by its navigation
// stack; main thread only.
class AccountModifyController : public ScreenViewController,
                                public platform::UITableViewDataSource,
                                public platform::UITableViewDelegate,
                                public platform::UIAlertViewDelegate,
                                public LoginListener {
public:
    enum Row { kRowLogout, kRowDeliveryAddresses, kRowHidePrices, kRowLogin };

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }
    // Whether the hide-prices row shows.
    bool offersHidePrices() const;
    // The rows shown now, top to bottom.
    std::vector<Row> rows() const;

    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    void setEditing(bool editing, bool animated) override;

    // LoginListener
    void didLogin() override;
    void didLogout() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    std::string className() const override { return "AccountModifyController"; }

private:
    void logout();

    // The rows as the table last asked for them: what the user sees.
    std::vector<Row> laidOut_;
    std::shared_ptr<CommonProcessor> checkoutProcessor_;
    std::shared_ptr<platform::UITableView> tableView_;
    platform::CGSize iconSize_{0, 0};
};
