#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "platform/Subscription.h"
#include "model/Basket.h"
#include "model/User.h"
#include "screens/common/AccountListDetailController.h"
#include "shell/DelegateScreenServices.h"
#include "toolkit/ZDRShakeView.h"
#include "toolkit/ZDRTab.h"

class ZDRActivityBarButtonItem;
namespace platform {
class UINavigationController;
}

// How the basket's checkout button reaches the checkout: the processor that runs the steps installs these. Until
// one is installed, a checkout request of a basket with positions only logs that there is no checkout.
struct BasketCheckoutHooks {
    // The information that positions were removed from the basket before the checkout.
    std::function<void()> positionRemovedFromBasketIndication;
    // The error that an empty basket cannot be ordered.
    std::function<void()> emptyBasketError;
    // Starts the checkout of the basket (transition 11) on the navigation controller.
    std::function<void(std::shared_ptr<platform::UINavigationController>)> start;
};

// The basket tab: the basket's positions in a table, its total in the tab's title, the checkout button, swipe
// to delete, shake to empty (shop flag "shakeToEmptyBasket"), pull to sync (shop flag "pullBasketToSync"), and the
// list detail screen's modes, batches and action menu (to a new or existing list, or by e-mail with
// "shareBasketViaEmail"). Opened at "basket/detail" (one shared screen); it registers itself with the application
// delegate as the active basket screen, which switches it off before the interface is rebuilt.
//
// The main basket screen tells the user, once per spell, that the basket could not store a change
// (BasketStoreNotice: "quantity_not_saved"), and that the user's own data the stores found missing or damaged is
// lost, or a change of the favourites or the lists was not stored (StoredDataNotice).
//
// The tab reads "basket" while the basket's value leaves out a line whose price could not be read, while the
// user's prices are hidden, or a guest's total is not to be shown
// ("showBasketTotalAnonymous"); otherwise the total (with the currency under "showBasketTotalWithCurrency").
// Main thread only.
class BasketViewController : public AccountListDetailController,
                             public BasketValueListener,
                             public TimestampListener,
                             public UserListener,
                             public ZDRShakeViewProtocol,
                             public ZDRTabBarProtocol,
                             public ActiveBasketScreen {
public:
    BasketViewController();
    ~BasketViewController() override;

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void initWithMode(const std::string& mode, const platform::NavigatorQuery& query) override;
    void initMode(const std::string& mode) override;

    static void setCheckoutHooks(BasketCheckoutHooks hooks);

    const std::shared_ptr<ZDRActivityBarButtonItem>& checkoutButton();
    // Checks the basket and starts the checkout; asked for while the basket's stored lines are still being
    // read, it goes on once they are in (once, however often it was asked meanwhile).
    void checkoutRequest();
    // The basket's total where it may be shown (showsTotalOf), else the localised "basket".
    std::string basketTabText() const;
    std::string iconImageName() const;
    bool isActive() const { return active_; }
    void setActive(bool active) override;
    const std::shared_ptr<ZDRShakeView>& shakeView() const { return shakeView_; }
    std::shared_ptr<Basket> basket() const { return std::dynamic_pointer_cast<Basket>(positionList()); }

    // Hooks of the list detail screen.
    std::shared_ptr<platform::UITableView> makeTableView() override;
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override;
    void setDataSourceInteractionMode(int32_t) override {}
    void setInteractionModeModify() override;
    void setInteractionModeDefault() override;
    void updateItemsForInteractionModeDefaultAnimated(bool animated) override;
    PositionPtr positionForPicker(AggregatePosition& aggregate) override;
    bool doBasketAnimation() const override { return false; }
    int32_t contextForBasketSaveList() const override { return kPickerContextBasket; }
    bool isArticleInBasket(const PositionPtr&) const override { return true; }
    void emptyListQuestion() override;
    std::string emptyListLabelText() const override { return localized("basket_is_empty"); }
    std::string backgroundPrefix() const override { return "basket"; }
    bool addToBasketButton() const override { return false; }
    bool shareViaEmailButton() const override { return true; }
    void updateTitle() override;
    void userLoginStateChanged(bool loggedIn) override;
    void rowUpdated(const NSIndexPath& path) override;

    // The listeners.
    void updatedBasketValue(const std::optional<Decimal>& value, Basket& basket) override;
    void updatedTimestamp(double timestamp, PositionList& list) override;
    void updatedPriceVisibility(bool visible) override;
    void didShake() override;
    std::shared_ptr<ZDRTab> zdrTabBarItem() override { return zdrTab_; }
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { zdrTab_ = std::move(tab); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    // Whether the total may be shown to the user now (basketTotalShown: prices visible to the local user, a guest
    // only with "showBasketTotalAnonymous", every line's price known).
    bool showsTotalOf(const Basket& shown) const;
    // The basket's total, with the currency when "showBasketTotalWithCurrency" asks for it.
    std::string basketTotalText(const Basket& shown) const;
    // The width the tab showing the basket gives its title, once laid out (0 before).
    double tabTitleWidth() const;
    // The tab items, titled with basketTabText.
    void retitleTabs();
    virtual bool useAsMainBasketViewController() const { return true; }

private:
    // The basket's and the local user's listener registrations, in one place.
    void subscribe();
    void unsubscribe();
    void buildTabItems();
    // The navigation the checkout's screens are presented from: the basket's own, or, for a basket shown in a
    // popover, the navigation beneath it once that popover is closed.
    std::shared_ptr<platform::UINavigationController> checkoutNavigation();

    std::shared_ptr<ZDRActivityBarButtonItem> checkoutButton_;
    bool checkoutAwaitsBasket_ = false;  // a checkout asked for while the basket's stored lines are read
    std::shared_ptr<ZDRShakeView> shakeView_;
    std::shared_ptr<ZDRTab> zdrTab_;
    platform::Subscription basketListening_;  // to the basket's value and timestamp and the user, while shown
    bool active_ = true;
};
