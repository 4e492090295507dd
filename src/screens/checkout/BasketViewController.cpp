#include "screens/checkout/BasketViewController.h"
#include "model/BasketTotalShown.h"
#include "model/UserLists.h"
#include "toolkit/services/ListServices.h"
#include "config/ProjectManager.h"
#include "model/AggregatePosition.h"
#include "foundation/ZDRLocalization.h"
#include "model/ArticlePosition.h"
#include "model/ListPosition.h"
#include "model/ModelServices.h"
#include "model/RShop.h"
#include "model/UserListServices.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/services/NavigationServices.h"
#include "platform/ui/TabTitleFit.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UITabBarController.h"
#include "screens/checkout/BasketDataSource.h"
#include "screens/checkout/BasketPullSyncView.h"
#include "screens/checkout/PullDownTableView.h"
#include "screens/common/PositionListObject.h"
#include "shell/DelegateScreenServices.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "toolkit/services/AccountServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "toolkit/services/SettingsServices.h"
#include "shell/TabIcons.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace {
BasketCheckoutHooks& checkoutHooks() {
    static BasketCheckoutHooks hooks;
    return hooks;
}

// The basket as the project's checkout rules see it.
class ProjectBasketOfBasket : public config::ProjectBasket {
public:
    explicit ProjectBasketOfBasket(Basket& basket) : basket_(basket) {}
    size_t positionCount() const override { return basket_.count(); }
    std::optional<std::vector<config::ProjectSubPosition>> listPositionParts(size_t index) const override {
        auto list = std::dynamic_pointer_cast<ListPosition>(basket_.positions().at(index));
        if (!list) return std::nullopt;
        std::vector<config::ProjectSubPosition> parts;
        for (const auto& member : *list->positions()) {
            auto article = std::dynamic_pointer_cast<ArticlePosition>(member);
            if (!article) continue;
            auto& part = parts.emplace_back();
            part.ident = platform::Value(int64_t(article->articleId()));
            part.number = article->number();
        }
        return parts;
    }
    void removeObjectFromPositionsAtIndex(size_t index) override { basket_.removeObjectFromPositionsAtIndex(uint32_t(index)); }

private:
    Basket& basket_;
};

std::shared_ptr<User> localUser(const ScreenServices& services) {
    auto store = services.store();
    return store ? store->lUser() : nullptr;
}

void informationAlert(const std::string& title, const std::string& message) {
    std::make_shared<UIAlertView>(ZDRLocalizedString(title), message.empty() ? std::string() : ZDRLocalizedString(message),
                                  nullptr, ZDRLocalizedString("ok"))
        ->show();
}
}  // namespace

void BasketViewController::setCheckoutHooks(BasketCheckoutHooks hooks) { checkoutHooks() = std::move(hooks); }

BasketViewController::BasketViewController() = default;

BasketViewController::~BasketViewController() { unsubscribe(); }

void BasketViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    initWithMode("basket", query);
}

void BasketViewController::initWithMode(const std::string& mode, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    NavigatorQuery withBasket = query;
    auto store = services().store();
    if (auto basket = store ? store->basket() : nullptr) withBasket["list"] = PositionListObject::value(basket);
    AccountListDetailController::initWithMode(mode, withBasket);
    active_ = true;
    subscribe();
    buildTabItems();
    // A refused write and the user's data the stores lost are told by the application for the whole run
    // (AppDelegate::watchStoredData), whichever screens its shop opens.
    if (useAsMainBasketViewController()) {
        if (auto parts = services().parts())
            parts->setActiveBasketViewController(std::dynamic_pointer_cast<BasketViewController>(shared_from_this()));
    }
}

void BasketViewController::initMode(const std::string& mode) {
    if (mode != "basket") {
        AccountListDetailController::initMode(mode);
        return;
    }
    setIsReadOnly(false);
    setAccountListMode(0);
    setInteractionModeDefault();
}

void BasketViewController::subscribe() {
    auto self = std::dynamic_pointer_cast<BasketViewController>(shared_from_this());
    std::vector<platform::Subscription> parts;
    if (auto shown = basket()) {
        parts.push_back(shown->addBasketValueListener(std::static_pointer_cast<BasketValueListener>(self)));
        parts.push_back(shown->addTimestampListener(std::static_pointer_cast<TimestampListener>(self)));
    }
    if (auto user = localUser(services())) parts.push_back(user->addUserListener(std::static_pointer_cast<UserListener>(self)));
    if (auto store = services().store(); store && store->rUser())
        parts.push_back(store->rUser()->addUserLoginStateListener(std::static_pointer_cast<UserLoginStateListener>(self)));
    basketListening_ = platform::joined(std::move(parts));
}

void BasketViewController::unsubscribe() {
    basketListening_.reset();
}

// ---- Tab

std::string BasketViewController::iconImageName() const {
    SC_ASSERT_MAIN_THREAD();
    auto name = text("basketTabIcon");
    return name.empty() ? std::string("tabbar_basket.pdf") : name;
}

void BasketViewController::buildTabItems() {
    auto icon = TabIcons::tabIcon(iconImageName());
    setTabBarItem(std::make_shared<UITabBarItem>(basketTabText(), icon, 0));
    zdrTab_ = std::make_shared<ZDRTab>(basketTabText(), TabIcons::tabIconOff(iconImageName()),
                                       TabIcons::tabIconOn(iconImageName()), TabIcons::tabItemFont());
    retitleTabs();
}

bool BasketViewController::showsTotalOf(const Basket& shown) const {
    auto account = services().account();
    return basketTotalShown(shown, localUser(services()).get(), account && account->loggedIn(),
                            flag("showBasketTotalAnonymous"));
}

std::string BasketViewController::basketTabText() const {
    SC_ASSERT_MAIN_THREAD();
    auto shown = basket();
    return shown && showsTotalOf(*shown) ? basketTotalText(*shown) : localized("basket");
}

std::string BasketViewController::basketTotalText(const Basket& shown) const {
    if (flag("showBasketTotalWithCurrency")) {
        // The currency the total was computed in: after a change of currency the tab keeps the old total with
        // the old currency until the total in the new one has come, then shows both at once.
        auto store = services().store();
        auto shop = store ? store->rshop() : nullptr;
        // Named as the rows name it: a chosen currency that converts no price leaves the amounts in the main
        // currency, and the title names that one, not the chosen one.
        const uint32_t index = shown.valueCurrencyIndex();
        const std::string name = shop ? shop->currency(index) : std::string();
        const std::string code = shop ? shop->currencyCode(index) : std::string();
        std::string text = shown.basketTotalWithCurrency(name);
        // A long currency name ("Franc suisse") leaves a phone's tab no room for the amount even at its smallest
        // size: the currency's ISO code stands for it there, as in the article rows, and the amount stays whole.
        if (const double width = tabTitleWidth(); !code.empty() && width > 0) {
            auto fitted = platform::fitTabTitle(text, platform::UIFont::boldSystemFontOfSize(10), width);
            if (platform::sizeWithFont(fitted.text, fitted.font).width > width)
                return shown.basketTotalWithCurrency(code);
        }
        return text;
    }
    return shown.basketTotal();
}

double BasketViewController::tabTitleWidth() const {
    SC_ASSERT_MAIN_THREAD();
    constexpr double kTitleSides = 4;  // both kinds of tab keep two points beside their title
    if (zdrTab_ && zdrTab_->bounds().size.width > 0) return zdrTab_->bounds().size.width - kTitleSides;
    if (auto tabs = tabBarController(); tabs && tabs->tabBar())
        for (const auto& button : tabs->tabBar()->buttons())
            if (button && button->bounds().size.width > 0) return button->bounds().size.width - kTitleSides;
    return 0;
}

void BasketViewController::retitleTabs() {
    const auto title = basketTabText();
    if (tabBarItem()) tabBarItem()->setTitle(title);
    if (zdrTab_) {
        zdrTab_->setTitle(title);
        // The bar's titles share one size, which the new title may change.
        if (auto bar = zdrTab_->superview())
            for (const auto& tab : bar->subviews()) tab->setNeedsLayout();
    }
    // The tab bar shows the navigation controller's tab when the basket is its root.
    if (auto navigation = navigationController()) {
        if (navigation->tabBarItem()) navigation->tabBarItem()->setTitle(title);
        if (auto own = std::dynamic_pointer_cast<ZDRTabBarProtocol>(navigation))
            if (auto tab = own->zdrTabBarItem(); tab && tab != zdrTab_) tab->setTitle(title);
    }
    // The bar's buttons take their item's title when they are laid out.
    if (auto tabs = tabBarController())
        for (const auto& button : tabs->tabBar()->buttons()) button->setNeedsLayout();
}

void BasketViewController::updateTitle() {
    setTitle(localized("basket"));
    navigationItem()->setTitle(localized("basket"));
    retitleTabs();
}

// ---- Checkout

const std::shared_ptr<ZDRActivityBarButtonItem>& BasketViewController::checkoutButton() {
    SC_ASSERT_MAIN_THREAD();
    if (!checkoutButton_) {
        std::weak_ptr<BasketViewController> weak = std::dynamic_pointer_cast<BasketViewController>(shared_from_this());
        checkoutButton_ = ZDRActivityBarButtonItem::make(localized("basket_checkout_button"), UIBarButtonItemStyle::Plain,
                                                         color("action"), [weak](UIBarButtonItem&) {
                                                             if (auto self = weak.lock()) self->checkoutRequest();
                                                         });
    }
    return checkoutButton_;
}

void BasketViewController::checkoutRequest() {
    SC_ASSERT_MAIN_THREAD();
    auto shown = basket();
    if (!shown) return;
    // An order is made of the whole basket: while its stored lines are still being read, the request waits for
    // them (the button spins) and goes on once they are in. Nothing blocks meanwhile.
    if (!shown->isLoaded()) {
        if (checkoutAwaitsBasket_) return;
        checkoutAwaitsBasket_ = true;
        checkoutButton()->start();
        std::weak_ptr<BasketViewController> weak = std::dynamic_pointer_cast<BasketViewController>(shared_from_this());
        shown->whenLoaded([weak] {
            auto self = weak.lock();
            if (!self || !self->checkoutAwaitsBasket_) return;
            self->checkoutAwaitsBasket_ = false;
            self->checkoutButton()->stop();
            self->checkoutRequest();
        });
        return;
    }
    auto settings = services().settings();
    auto project = settings ? settings->projectManager() : nullptr;
    unsigned removed = 0;
    if (project) {
        ProjectBasketOfBasket rules(*shown);
        removed = project->removeInvalidPositionsFromBasket(rules);
    }
    auto& hooks = checkoutHooks();
    if (removed != 0) {
        if (hooks.positionRemovedFromBasketIndication) hooks.positionRemovedFromBasketIndication();
        else informationAlert("basket_positions_removed", "");
        return;
    }
    if (shown->count() > 0) {
        if (hooks.start) hooks.start(checkoutNavigation());
        else log::write(LogLevel::Warning, "checkout requested, but no checkout is installed");
        return;
    }
    if (hooks.emptyBasketError) hooks.emptyBasketError();
    else informationAlert("error", "basket_is_empty");
}

// A basket in a popover (the configured bar's) is closed before the checkout comes. Presented from inside the
// popover, the checkout's screens covered the window while the popover stayed open beneath them: the first touch on
// them only closed it ("Weiter" did nothing), and the end of the checkout put the basket back over the whole
// window, without the bar, in place of the screen the user had left.
std::shared_ptr<UINavigationController> BasketViewController::checkoutNavigation() {
    SC_ASSERT_MAIN_THREAD();
    auto own = navigationController();
    if (!isInPopover()) return own;
    auto navigation = services().navigation();
    auto beneath = navigation ? navigation->navigator().topNavigationController() : nullptr;
    if (auto bar = std::dynamic_pointer_cast<ZDRConfiguredBarViewController>(beneath)) {
        // Closed by the bar, which then knows it is closed: its basket item opens it again at the next touch.
        bar->dismissVisiblePopoverAnimated(true);
    } else {
        auto self = shared_from_this();
        for (const auto& popover : UIPopoverController::visiblePopovers()) {
            const auto& content = popover->contentViewController();
            if (content && (content == self || content == own)) popover->dismissPopoverAnimated(true);
        }
    }
    return beneath ? beneath : own;
}

// ---- Hooks

std::shared_ptr<UITableView> BasketViewController::makeTableView() {
    if (!flag("pullBasketToSync")) return AccountListDetailController::makeTableView();
    auto table = PullDownTableView::make(std::make_shared<BasketPullSyncView>(), CGRectZero, tableViewStyle());
    table->setTableViewDelegate(tableViewDelegateObject());
    return table;
}

std::shared_ptr<ZDRTableViewDataSource> BasketViewController::tableViewDataSource() {
    auto source = std::make_shared<BasketDataSource>(fetchedResultsController());
    source->setServices(services());
    source->setDelegate(std::dynamic_pointer_cast<BasketViewController>(shared_from_this()));
    return source;
}

void BasketViewController::setInteractionModeModify() {
    AccountListDetailController::setInteractionModeModify();
    if (auto pull = std::dynamic_pointer_cast<PullDownTableView>(tableView())) pull->setPullDownEnabled(false);
}

void BasketViewController::setInteractionModeDefault() {
    AccountListDetailController::setInteractionModeDefault();
    if (auto pull = std::dynamic_pointer_cast<PullDownTableView>(tableView())) pull->setPullDownEnabled(true);
}

void BasketViewController::updateItemsForInteractionModeDefaultAnimated(bool animated) {
    ZDRAdditions::setTabBarHidden(*this, false);
    setToolbarItems({}, animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    const bool any = positionList() && positionList()->count() > 0;
    auto& checkout = checkoutButton();
    checkout->setEnabled(any);
    navigationItem()->setRightBarButtonItem(checkout, animated);
    auto edit = editItem();
    edit->setEnabled(any);
    navigationItem()->setLeftBarButtonItems({edit, exportItem()}, animated);
}

PositionPtr BasketViewController::positionForPicker(AggregatePosition& aggregate) { return aggregate.position(); }

void BasketViewController::emptyListQuestion() {
    if (deleteQuestionVisible_) return;
    deleteQuestionVisible_ = true;
    std::make_shared<UIAlertView>(localized("empty_basket_confirm"), "",
                                  std::dynamic_pointer_cast<BasketViewController>(shared_from_this()), localized("cancel"),
                                  std::vector<std::string>{localized("ok")})
        ->show();
}

void BasketViewController::userLoginStateChanged(bool loggedIn) {
    // The basket stays open on logout; only the rows are brought up to date.
    MutableListViewController::userLoginStateChanged(loggedIn);
    retitleTabs();
}

void BasketViewController::rowUpdated(const NSIndexPath& path) {
    AccountListDetailController::rowUpdated(path);
    if (isViewLoaded() && tableView())
        if (auto cell = tableView()->cellForRowAtIndexPath(path)) cell->setNeedsDisplay();
}

// ---- Listeners

void BasketViewController::updatedBasketValue(const std::optional<Decimal>&, Basket&) {
    if (interactionMode() == InteractionMode::Default && isViewLoaded())
        updateItemsForInteractionModeDefaultAnimated(true);
    retitleTabs();
}

void BasketViewController::updatedTimestamp(double, PositionList&) {
    auto userLists = services().userLists();
    const bool pending = userLists && userLists->pendingOrder();
    if (emptyListLabel()) emptyListLabel()->setHidden(!(positionList() && positionList()->count() == 0 && !pending));
}

void BasketViewController::updatedPriceVisibility(bool) { updateTitle(); }

void BasketViewController::didShake() {
    if (shakeView_ && shakeView_->isFirstResponder()) emptyListQuestion();
}

void BasketViewController::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active) {
        if (isViewLoaded()) tableView()->setDataSource(tableViewDataSoure());
    } else {
        unsubscribe();
        setPositionList(nullptr);
        if (isViewLoaded()) tableView()->setDataSource(nullptr);
    }
}

// ---- View life

void BasketViewController::loadView() {
    AccountListDetailController::loadView();
    if (flag("shakeToEmptyBasket")) {
        shakeView_ = std::make_shared<ZDRShakeView>(CGRectZero);
        shakeView_->setDelegate(std::dynamic_pointer_cast<BasketViewController>(shared_from_this()));
        view()->addSubview(shakeView_);
    }
}

void BasketViewController::viewDidLoad() {
    AccountListDetailController::viewDidLoad();
    tableView()->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    tableView()->setTableFooterView(std::make_shared<UIView>(CGRectZero));
}

void BasketViewController::viewWillAppear(bool animated) {
    AccountListDetailController::viewWillAppear(animated);
    checkoutButton()->setEnabled(positionList() && positionList()->count() > 0);
    if (shakeView_) shakeView_->becomeFirstResponder();
    if (positionList()) updatedTimestamp(0, *positionList());
}

void BasketViewController::viewWillDisappear(bool animated) {
    AccountListDetailController::viewWillDisappear(animated);
    if (shakeView_) shakeView_->resignFirstResponder();
}
