#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/UserListServices.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ScreenViewController.h"

class CommonProcessor;
class ZDRActivityBarButtonItem;

// The root of the account tab ("account/overview"): a grouped table of menu rows in up to three sections
// (account: log in or out, delivery addresses; lists: shopping lists, orders, data sheets; settings: hide prices,
// shop and language, information, synchronise, currency). Which rows show follows the login state and the shop's
// switches as they are at each reload (the rows are worked out at the first question after it and kept until the
// next); every appearance, every login or logout, the hide-prices switch and the shop record of each finished
// sync reload (the currency row shows while the shop record held lists more than one currency). Rows open the
// sync processor's login, logout, shop and sync flows, the checkout processor's delivery addresses, the list
// overview, the documents, the information menu and the currency choice.
//
// Orders with states ("orderListShowState", logged in): the orders row first refreshes the stored orders while
// the screen waits in its activity mode (panes over the table and the tabs, a Back button that gives up), then
// leaves that mode and opens the orders.
//
// On a tablet with the shop's "fixedPopoverSize" it takes the fixed size in a popover (the configured bar's
// account item opens it there).
//
// Listens for login and logout while it exists (the subscription goes with it). Owned by the account tab's
// navigation stack. Main thread only.
class AccountController : public ScreenViewController,
                          public platform::UITableViewDataSource,
                          public platform::UITableViewDelegate,
                          public platform::UIAlertViewDelegate,
                          public LoginListener {
public:
    enum SectionType { kSectionAccount = 0, kSectionLists = 1, kSectionSettings = 2 };
    enum RowType {
        kRowNone = -1,
        kRowLogin = 0,
        kRowLogout = 1,
        kRowDeliveryAddresses = 2,
        kRowShoppingLists = 3,
        kRowOrders = 4,
        kRowDataSheets = 5,
        kRowHidePrices = 6,
        kRowShopSelection = 7,
        kRowSynchronize = 8,
        kRowInformation = 9,
        kRowCurrency = 10,
    };

    // What decides which rows a section holds.
    struct Conditions {
        bool loggedIn = false;
        bool hasUserAccount = false;
        bool hideAddresses = false;
        bool separateListsController = false;
        bool hasDataSheets = false;
        bool showHidePriceOption = false;
        bool severalShops = false;
        bool showCurrencySelection = false;
    };
    // The present rows of a section type, in order.
    static std::vector<int> rowTypesForSection(int sectionType, const Conditions& conditions);

    AccountController();
    ~AccountController() override;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // The shop's "accountTabIcon", else "tabbar_account.pdf".
    std::string iconImageName() const { return iconImageName_; }
    platform::UIImagePtr tabIcon() const { return tabIcon_; }
    platform::UIImagePtr tabIconOn() const { return tabIconOn_; }
    platform::UIImagePtr tabIconOff() const { return tabIconOff_; }
    std::string backgroundPrefix() const { return "account"; }

    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }
    const std::optional<platform::NSIndexPath>& loginIndexPath() const { return loginIndexPath_; }
    bool isInActivityMode() const { return bool(viewGlassPane_); }

    // The conditions as they are now (login state, configuration, shop record, selectable shops).
    Conditions currentConditions() const;
    virtual long numberOfSections() const;
    virtual int sectionTypeForIndex(long index) const;
    int cellTypeForIndexPath(const platform::NSIndexPath& path) const;
    bool showHidePriceOption() const;
    bool orderStatesNeedToUpdated() const;
    // The detail text of a row type ("" for none).
    std::string detailTextForType(int type) const;

    void openUrlAction(const std::string& url);
    void loginRequest(const platform::NSIndexPath& path);
    void backRequest();
    void setActivityMode();
    void setNormalMode();

    // LoginListener
    void didLogin() override;
    void didLogout() override;

    // Table
    long numberOfSectionsInTableView(platform::UITableView&) override { return numberOfSections(); }
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    void setEditing(bool editing, bool animated) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::string className() const override { return "AccountController"; }

protected:
    virtual std::shared_ptr<platform::UITableViewCell> cellForType(platform::UITableView& table, int type,
                                                                   const platform::NSIndexPath& path);
    virtual void didSelectType(int type, const platform::NSIndexPath& path);
    // Closes the popover of the screen on top, when it sits in one; true when it did.
    bool dismissVisiblePopover() const;
    void askToLogout();
    void logout();
    platform::CGSize iconSize() const { return iconSize_; }

private:
    void makeTabItems();
    // The present rows of a section type, worked out once per reload.
    const std::vector<int>& rowsOfSectionType(int sectionType) const;
    // Forgets the rows and reloads the table.
    void reloadRows();
    // Reloads the rows once the shop record a finished sync brought is held.
    void followShopRecord();
    // Runs after the activity mode showed: the stored orders are read again, then the orders open.
    void refreshOrderStates();

    std::shared_ptr<CommonProcessor> checkoutProcessor_;
    bool hasUserAccount_ = false;
    platform::CGSize iconSize_{0, 0};
    // The rows of each section type as the table shows them; none until asked after a reload.
    mutable std::optional<std::array<std::vector<int>, 3>> rows_;
    std::optional<platform::NSIndexPath> loginIndexPath_;
    std::shared_ptr<platform::UIView> viewGlassPane_, tabBarGlassPane_;
    std::shared_ptr<ZDRActivityBarButtonItem> activityButton_;
    std::shared_ptr<platform::UITableView> tableView_;
    std::string iconImageName_;
    platform::UIImagePtr tabIcon_, tabIconOn_, tabIconOff_;
};
