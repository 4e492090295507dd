/*
 * Builds the account menu from a snapshot of conditions and turns a tapped row into a processor
 * flow or an opened URL. The table's questions go from section index to section type to a cached
 * row list, so counts, cells and taps agree until reloadRows() drops the cache. Logins, logouts,
 * finished syncs, appearances and the price switch lead to that reload. The orders row may take a
 * detour through an activity mode, where loginIndexPath_ marks the request as still wanted.
 */
#include "screens/account/AccountController.h"
#include "config/BackgroundView.h"
#include "model/ModelServices.h"
#include "model/RShop.h"
#include "model/RUser.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/SyncNotifications.h"
#include "model/User.h"
#include "platform/Locale.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/URLNavigator.h"
#include "screens/account/AccountMenuLook.h"
#include "toolkit/services/AccountServices.h"
#include "screens/common/CheckoutStart.h"
#include "shell/CommonProcessor.h"
#include "shell/RememberedLogin.h"
#include "shell/LastSyncRun.h"
#include "shell/ShopConfigurationModel.h"
#include "shell/SyncProcessor.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRImageAdditions.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

namespace {

constexpr int kScopeAccountRows = config::kScopeAccount;

// The row type is the index into the table below, so its entries must keep the order of the
// RowType values: kRowSynchronize is 8 and finds the ninth entry, "sync_image". A new row type
// needs its entry at the matching place.
struct AccountRowLook {
    const char* iconKey;
    int iconScope;
    const char* textKey;
};

// Icon key, its scope and text key of each row type, by type.
const AccountRowLook kAccountRowLooks[] = {
    {"login_image", config::kScopeAccount, "login"},
    {"logout_image", config::kScopeAccount, "logout"},
    {"addr_image", config::kScopeAccount, "delivery_address"},
    {"lists_image", config::kScopeAccount, "shopping_lists"},
    {"orders_image", config::kScopeAccount, "orders"},
    {"datasheets_image", config::kScopeAccount, "datasheets"},
    {"hide_price_image", config::kScopeAccount, "hide_price"},
    {"language_image", config::kScopeInfo, "shop_selection"},
    {"sync_image", config::kScopeInfo, "synchronize"},
    {"info_image", config::kScopeAccount, "info"},
    {"currency_image", config::kScopeInfo, "currency_selection"},
};

// A missing account service counts as logged out.
bool accountLoggedIn(const ScreenServices& services) {
    auto account = services.account();
    return account && account->loggedIn();
}

std::shared_ptr<SyncProcessor> accountSyncProcessor() { return SyncProcessor::instance(); }

}  // namespace

// Depends on nothing but its arguments. For example, with hasUserAccount set and the other
// conditions false, the account section holds the login row, the lists section holds the shopping
// lists, and the settings section holds information and synchronise. An unknown section type gives
// no rows.
std::vector<int> AccountController::rowTypesForSection(int sectionType, const Conditions& c) {
    std::vector<int> rows;
    switch (sectionType) {
        case kSectionAccount:
            rows.push_back(c.loggedIn ? kRowLogout : kRowLogin);
            if (c.loggedIn && !c.hideAddresses) rows.push_back(kRowDeliveryAddresses);
            break;
        case kSectionLists:
            if (!c.separateListsController) rows.push_back(kRowShoppingLists);
            // Orders are hidden only while logged out of a shop that has user accounts; a shop
            // without accounts shows them regardless of login.
            if (c.loggedIn || !c.hasUserAccount) rows.push_back(kRowOrders);
            if (c.hasDataSheets) rows.push_back(kRowDataSheets);
            break;
        case kSectionSettings:
            if (c.showHidePriceOption) rows.push_back(kRowHidePrices);
            if (c.severalShops) rows.push_back(kRowShopSelection);
            rows.push_back(kRowInformation);
            rows.push_back(kRowSynchronize);
            if (c.showCurrencySelection) rows.push_back(kRowCurrency);
            break;
        default: break;
    }
    return rows;
}

AccountController::AccountController() = default;

AccountController::~AccountController() = default;

void AccountController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    // This is done here and not in the constructor because shared_from_this() needs a shared_ptr
    // that already owns the screen. The result of addLoginListener goes to keep(), which ties the
    // subscription to the screen.
    if (auto lists = services().userLists())
        keep(lists->addLoginListener(std::dynamic_pointer_cast<LoginListener>(shared_from_this())));
    checkoutProcessor_ = CommonProcessor::instanceNamed("CheckoutProcessor");
    // Read once, unlike the other conditions, so the number of sections stays the same across
    // reloads.
    hasUserAccount_ = flag("hasUserAccount", config::kScopeAccount);
    followShopRecord();
    // Must come before makeTabItems(), which puts title() on the tab item.
    setTitle(localized("account_alias"));
    makeTabItems();
}

void AccountController::makeTabItems() {
    bool present = false;
    std::string name = text("accountTabIcon", &present);
    iconImageName_ = present && !name.empty() ? name : "tabbar_account.pdf";
    // A name containing ".pdf" is drawn at 35 by 35; other names are loaded as ordinary images.
    // tabIcon_ must be set before the state icons below, which fall back to it when their state
    // has no configured text.
    if (iconImageName_.find(".pdf") == std::string::npos) tabIcon_ = UIImage::imageNamed(iconImageName_);
    else tabIcon_ = ZDRAdditions::imageForPDF(iconImageName_, CGSizeMake(35, 35));
    auto stateIcon = [this](const char* key) {
        bool configured = false;
        std::string state = text(key, &configured);
        if (!configured) return tabIcon_;
        // The icon's name is a pattern with the state's text in place of its one "%@".
        std::string named = iconImageName_;
        // For example, the icon name "tab_%@.png" with the state text "on" gives "tab_on.png". A
        // name without the placeholder is used unchanged.
        if (auto at = named.find("%@"); at != std::string::npos) named.replace(at, 2, state);
        return UIImage::imageNamed(named);
    };
    tabIconOn_ = stateIcon("controlStateSelected");
    tabIconOff_ = stateIcon("controlStateNormal");
    auto item = std::make_shared<UITabBarItem>(title(), tabIcon_, 0);
    item->setSelectedImage(tabIconOn_);
    setTabBarItem(item);
}

// ---- Rows

AccountController::Conditions AccountController::currentConditions() const {
    SC_ASSERT_MAIN_THREAD();
    Conditions c;
    c.loggedIn = accountLoggedIn(services());
    c.hasUserAccount = hasUserAccount_;
    c.hideAddresses = flag("hideAddresses", config::kScopeAccount);
    c.separateListsController = flag("separateListsController", config::kScopeAccount);
    c.hasDataSheets = flag("hasDataSheets", config::kScopeAccount);
    c.showHidePriceOption = showHidePriceOption();
    auto account = services().account();
    auto shops = account ? account->shopConfigurationModel() : nullptr;
    // A choice is offered only from two shops up; without an account or a shop model there is
    // none.
    c.severalShops = shops && shops->selectableShops().size() > 1;
    // The shop record held now: a sync may have brought a second currency, or taken one away, since the tab was
    // made.
    auto store = services().store();
    auto shop = store ? store->rshop() : nullptr;
    c.showCurrencySelection = shop && shop->currencies() && shop->currencies()->size() > 1;
    return c;
}

long AccountController::numberOfSections() const { return hasUserAccount_ ? 3 : 2; }

// Without user accounts the account section is left out and the indexes shift by one: index 0
// becomes type 1, the lists, and index 1 becomes type 2, the settings. Values that are neither of
// these two fall back to the account type.
int AccountController::sectionTypeForIndex(long index) const {
    SC_ASSERT_MAIN_THREAD();
    long type = index + (hasUserAccount_ ? 0 : 1);
    return type == kSectionLists || type == kSectionSettings ? int(type) : kSectionAccount;
}

const std::vector<int>& AccountController::rowsOfSectionType(int sectionType) const {
    // The three lists are filled together from one set of conditions. If they were worked out at
    // each question, a login between the row count and the cells could make the table ask for rows
    // that no longer exist. The section type is the array index, so its values must stay within 0
    // to 2.
    if (!rows_) {
        const Conditions conditions = currentConditions();
        rows_.emplace();
        for (int type : {kSectionAccount, kSectionLists, kSectionSettings})
            (*rows_)[size_t(type)] = rowTypesForSection(type, conditions);
    }
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<int> kNoRows;
    return sectionType >= 0 && size_t(sectionType) < rows_->size() ? (*rows_)[size_t(sectionType)] : kNoRows;
}

void AccountController::followShopRecord() {
    // The shop record of a sync is read after the sync's end is told: the sync's own observer asks for that read
    // on the store calls when it hears of the end. One turn later that request has been made, and a call queued
    // behind it answers after the new record is held; the rows are worked out then (and at once, for the other
    // switches a sync may change).
    observe(SyncNotification::kSyncFinished, nullptr, [this](const Notification&) {
        reloadRows();
        std::weak_ptr<AccountController> weak = std::dynamic_pointer_cast<AccountController>(shared_from_this());
        MainLoop::post(weak, [weak](AccountController& screen) {
            auto store = screen.services().store();
            // The first function does nothing: the call is made only for its place in the queue,
            // and the reload runs in its answer. The weak pointer lets the screen go away while
            // the call waits.
            if (auto access = store ? store->ra() : nullptr)
                access->calls().run([](ResourceAccess&) {}, weak, [](AccountController& held) { held.reloadRows(); });
        });
    });
}

void AccountController::reloadRows() {
    // The cache goes first, because reloading makes the table ask for the rows again. The table is
    // missing until loadView(), yet a login or sync may be reported earlier; the cleared cache is
    // then enough.
    rows_.reset();
    if (tableView_) tableView_->reloadData();
}

int AccountController::cellTypeForIndexPath(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    const auto& rows = rowsOfSectionType(sectionTypeForIndex(path.section));
    // A path outside the current rows gives kRowNone, which has no look and no action. The
    // negative test comes first because the cast to size_t would turn -1 into a huge number.
    if (path.row < 0 || size_t(path.row) >= rows.size()) return kRowNone;
    return rows[size_t(path.row)];
}

// Needs the shop's switch, a login and a remote user whose price permission level is not 0. Any
// missing piece hides the row.
bool AccountController::showHidePriceOption() const {
    SC_ASSERT_MAIN_THREAD();
    if (!flag("userCanHidePrices", config::kScopeCatalog) || !accountLoggedIn(services())) return false;
    auto store = services().store();
    auto remote = store ? store->rUser() : nullptr;
    return remote && remote->pricePermissionLevel() != 0;
}

bool AccountController::orderStatesNeedToUpdated() const {
    SC_ASSERT_MAIN_THREAD();
    return accountLoggedIn(services()) && flag("orderListShowState", config::kScopeAccount);
}

// Works from the current services at each call, not from the cached rows, and gives an empty
// string where a service or record is missing.
std::string AccountController::detailTextForType(int type) const {
    SC_ASSERT_MAIN_THREAD();
    auto account = services().account();
    auto store = services().store();
    switch (type) {
        // Without a remembered name the text is just the label and a space.
        case kRowLogout: {
            auto name = account ? account->rememberedUsername() : std::nullopt;
            return localized("logged_in_as") + " " + name.value_or("");
        }
        case kRowShopSelection: {
            auto shops = account ? account->shopConfigurationModel() : nullptr;
            auto shop = shops && account ? shops->selectableShopForId(account->shopId()) : std::nullopt;
            if (shop) return shop->name;
            // A shop the list no longer offers is not shown as the shop in use (its name is no longer known):
            // the row says it is gone, so the user knows to choose another.
            if (shops && account && account->shopId() != User::kNoShop) return localized("account_shop_not_offered");
            return std::string();
        }
        case kRowSynchronize: {
            Date last = lastSyncRun();
            // A time of zero or less counts as no sync to show, so no date is formatted.
            if (last.seconds <= 0 || !store) return {};
            DateFormatter formatter(DateFormatter::Style::Long, DateFormatter::Style::Medium, store->locale());
            return formatter.format(last);
        }
        case kRowCurrency: {
            auto shop = store ? store->rshop() : nullptr;
            auto user = store ? store->lUser() : nullptr;
            // Without a local user the shop's currency at index 0 is shown.
            return shop ? shop->currency(user ? user->currencyIndex() : 0) : std::string();
        }
        default: return {};
    }
}

// ---- Table

long AccountController::numberOfRowsInSection(UITableView&, long section) {
    return long(rowsOfSectionType(sectionTypeForIndex(section)).size());
}

std::shared_ptr<UITableViewCell> AccountController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    return cellForType(table, cellTypeForIndexPath(path), path);
}

std::shared_ptr<UITableViewCell> AccountController::cellForType(UITableView& table, int type, const NSIndexPath& path) {
    auto cell = accountmenu::dequeueSubtitleCell(table, "ListCellSubtitle");
    // A cell taken from the reuse queue may still carry the previous row's accessory, such as the
    // hide-prices mark, so it is cleared before the row sets its own.
    cell->setAccessoryView(nullptr);
    accountmenu::applyAccessory(*cell);
    // kRowNone is -1 and must not reach the table of looks; such a cell gets the theme but no
    // title or icon.
    if (type >= 0 && type < int(std::size(kAccountRowLooks))) {
        const auto& look = kAccountRowLooks[type];
        accountmenu::applyTitle(*cell, accountmenu::icon(look.iconKey, look.iconScope, iconSize_), localized(look.textKey));
        std::string detail = detailTextForType(type);
        // The detail is set even when it is empty, since a reused cell would otherwise keep the
        // text of its former row.
        if (type == kRowLogout || type == kRowSynchronize) accountmenu::applyLightDetail(*cell, detail);
        else if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
        if (type == kRowHidePrices) {
            auto store = services().store();
            auto user = store ? store->lUser() : nullptr;
            ZDRAdditions::setSelectionAccessory(*cell, user && user->isPriceHidden());
        }
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
    accountmenu::applyTheme(*cell, backgroundPrefix(), path, table, kScopeAccountRows);
    return cell;
}

std::optional<double> AccountController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    // The height follows the icon size, which stays 0 by 0 until viewDidLoad() sets it.
    return accountmenu::rowHeight(iconSize_);
}

void AccountController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // Deselects before acting, since the action may open another screen or reload the table.
    table.deselectRowAtIndexPath(path, true);
    didSelectType(cellTypeForIndexPath(path), path);
}

// The row type comes from the same cached lists that drew the cell, so a tap acts on the row the
// user saw. Processors are checked for null, and a missing one makes the tap do nothing.
void AccountController::didSelectType(int type, const NSIndexPath& path) {
    switch (type) {
        case kRowLogin:
            if (auto sync = accountSyncProcessor()) sync->startWithTransitionType(SyncProcessor::kStartLogin, navigationController());
            break;
        case kRowLogout: askToLogout(); break;
        case kRowDeliveryAddresses:
            if (checkoutProcessor_)
                checkoutProcessor_->startWithTransitionType(CheckoutStart::Addresses, navigationController());
            break;
        case kRowShoppingLists: openUrlAction(ZDRURL::URL(services().store(), "account/list/list")); break;
        case kRowOrders:
            // When order states are shown, the orders screen opens later, from
            // refreshOrderStates(); otherwise it opens at once.
            if (orderStatesNeedToUpdated()) loginRequest(path);
            else openUrlAction(ZDRURL::URL(services().store(), "account/list/order"));
            break;
        case kRowDataSheets: openUrlAction(ZDRURL::URL(services().store(), "documents")); break;
        case kRowHidePrices: {
            auto store = services().store();
            // The new value is the opposite of priceHiddenFlag(), while the row's mark is drawn
            // from isPriceHidden(). The reload below redraws that mark.
            if (auto user = store ? store->lUser() : nullptr) user->setPriceHidden(!user->priceHiddenFlag());
            reloadRows();
            break;
        }
        case kRowShopSelection:
            if (auto sync = accountSyncProcessor()) sync->startWithTransitionType(SyncProcessor::kStartShopChange, navigationController());
            break;
        case kRowSynchronize:
            if (auto sync = accountSyncProcessor()) sync->startWithTransitionType(SyncProcessor::kStartSync, nullptr);
            break;
        case kRowInformation: openUrlAction(ZDRURL::URL(services().store(), "info/fromAccount")); break;
        case kRowCurrency:
            // In a tablet's popover the choice opens inside it, as the other rows' screens do.
            openUrlAction(ZDRURL::URL(services().store(), "info/currency"));
            break;
        default: break;
    }
}

void AccountController::setEditing(bool editing, bool animated) {
    ScreenViewController::setEditing(editing, animated);
    if (tableView_) tableView_->setEditing(editing, animated);
}

// ---- Actions

void AccountController::openUrlAction(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    accountmenu::openURLFrom(*this, services(), url);
}

void AccountController::askToLogout() {
    // The screen is the alert's delegate, so nothing is logged out here; the answer arrives in
    // alertViewDidDismissWithButtonIndex().
    std::make_shared<UIAlertView>(localized("confirmation"), localized("confirm_logout"),
                                  std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()), localized("cancel"),
                                  std::vector<std::string>{localized("ok")})
        ->show();
}

void AccountController::alertViewDidDismissWithButtonIndex(UIAlertView&, long index) {
    // Cancel is button 0 and the buttons of the list follow it, so "ok" is 1. Adding a button
    // before "ok" would shift this number.
    if (index == 1) logout();
}

// Looks for a configured bar first as the navigation controller of the top screen, then as the top
// screen itself. True means that such a bar was found and told to dismiss its popover, not that a
// popover was open.
bool AccountController::dismissVisiblePopover() const {
    auto* navigator = accountmenu::navigator(services());
    auto top = navigator ? navigator->topViewController() : nullptr;
    auto navigation = top ? std::dynamic_pointer_cast<ZDRConfiguredBarViewController>(top->navigationController()) : nullptr;
    if (!navigation) navigation = std::dynamic_pointer_cast<ZDRConfiguredBarViewController>(top);
    if (!navigation) return false;
    navigation->dismissVisiblePopoverAnimated(true);
    return true;
}

void AccountController::logout() {
    SC_ASSERT_MAIN_THREAD();
    // Held: the pops below may release this screen.
    auto self = shared_from_this();
    // Taken before the pops, because a screen that has left its stack may no longer know its
    // navigation controller, and the logout flow still needs it.
    auto navigation = navigationController();
    bool tablet = isTablet();
    // On a tablet the pop is the fallback for when no configured bar was found, and it happens
    // only while this screen is on top.
    if (tablet && !dismissVisiblePopover() && navigation && navigation->topViewController() == self)
        navigation->popViewControllerAnimated(true);
    // The flow starts before the phone's pop below. That pop checks the top screen afresh, so a
    // stack changed in the meantime loses nothing else.
    if (auto sync = accountSyncProcessor()) sync->startWithTransitionType(SyncProcessor::kStartLogout, navigation);
    // The account tab's root stays: only a screen pushed above the stack's root goes.
    if (!tablet && navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == self)
        navigation->popViewControllerAnimated(true);
}

void AccountController::loginRequest(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // Marks the request as pending. The refresh is posted rather than called so that the main loop
    // gets a turn to show the panes first. The lambda holds a bare this, which is why a weak
    // pointer to the screen goes with it.
    loginIndexPath_ = path;
    setActivityMode();
    platform::MainLoop::post(weak_from_this(), [this] { refreshOrderStates(); });
}

void AccountController::refreshOrderStates() {
    if (!loginIndexPath_) return;  // Back gave up meanwhile
    // Without the list service the refresh is skipped, and the orders open all the same.
    if (auto lists = services().userLists()) lists->loadOrders();
    // The activity mode ends before the orders open, so that the user does not come back to a
    // covered screen.
    setNormalMode();
    loginIndexPath_.reset();
    openUrlAction(ZDRURL::URL(services().store(), "account/list/order"));
}

// Clearing loginIndexPath_ is what cancels a refresh that is posted but has not run yet:
// refreshOrderStates() returns at once when it finds no path.
void AccountController::backRequest() {
    SC_ASSERT_MAIN_THREAD();
    if (checkoutProcessor_) checkoutProcessor_->abortWithTransitionType(0);
    setNormalMode();
    loginIndexPath_.reset();
}

void AccountController::setActivityMode() {
    SC_ASSERT_MAIN_THREAD();
    // The pane doubles as the mode's flag. A second entry would add another pane and lose the
    // pointer to the first, which could then no longer be removed.
    if (viewGlassPane_) return;
    auto pane = color("glassPane");
    viewGlassPane_ = std::make_shared<UIView>(view()->bounds());
    viewGlassPane_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    viewGlassPane_->setBackgroundColor(pane);
    view()->addSubview(viewGlassPane_);
    if (auto tabs = tabBarController()) {
        auto bar = tabs->tabBar();
        if (auto holder = bar ? bar->superview() : nullptr) {
            // The tab bar lies outside this screen's view and needs its own pane. It goes into the
            // bar's superview because the bar's frame is given in that view's coordinates. The
            // flexible top margin keeps it at the bottom when the height changes.
            tabBarGlassPane_ = std::make_shared<UIView>(bar->frame());
            tabBarGlassPane_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
            tabBarGlassPane_->setBackgroundColor(pane);
            holder->addSubview(tabBarGlassPane_);
        }
    }
    activityButton_ = ZDRActivityBarButtonItem::make(localized("back"), UIBarButtonItemStyle::Bordered, color("action"), nullptr);
    activityButton_->start();
    navigationItem()->setRightBarButtonItem(activityButton_);
    // The button is held by this screen's navigation item, so a strong pointer in its handler
    // would keep the screen alive in a cycle.
    std::weak_ptr<AccountController> weak = std::dynamic_pointer_cast<AccountController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(
        std::make_shared<UIBarButtonItem>(localized("back"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->backRequest();
        }));
}

// May be called when no activity mode is on, as viewDidLoad() does, because the panes and the
// button are checked first. It clears both bar buttons whoever set them, so a button added
// elsewhere does not survive it.
void AccountController::setNormalMode() {
    SC_ASSERT_MAIN_THREAD();
    if (viewGlassPane_) viewGlassPane_->removeFromSuperview();
    if (tabBarGlassPane_) tabBarGlassPane_->removeFromSuperview();
    viewGlassPane_.reset();
    tabBarGlassPane_.reset();
    // Stopped before the reference is dropped, as the navigation item still holds the button until
    // the lines below.
    if (activityButton_) activityButton_->stop();
    activityButton_.reset();
    navigationItem()->setLeftBarButtonItem(nullptr);
    navigationItem()->setRightBarButtonItem(nullptr);
}

// ---- Login listener

void AccountController::didLogin() {
    // A login changes several conditions at once, such as the login or logout row, the addresses
    // and the orders, so the lists are worked out anew instead of being patched.
    reloadRows();
}

void AccountController::didLogout() {
    reloadRows();
}

// ---- View

void AccountController::loadView() {
    // The base class runs first, since the lines below already use view().
    ScreenViewController::loadView();
    view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->setBackgroundColor(UIColor::clearColor());
    setThemedBackground(backgroundPrefix());
    auto self = std::dynamic_pointer_cast<AccountController>(shared_from_this());
    // The screen is passed twice, as the table's data source and as its delegate. From here on
    // reloadRows() reaches a real table.
    tableView_ = accountmenu::addGroupedTable(*view(), color("groupedSeparatorColor", config::kScopeAccount),
                                              UITableViewCellSeparatorStyle::SingleLine, self, self);
}

void AccountController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // Set before the reload in viewWillAppear(), so that the icons and row heights use the real
    // size.
    iconSize_ = accountmenu::iconSize();
    setNormalMode();
    // The configured bar opens this screen, not the tablet variant, in its popover: the shop's fixed popover size
    // holds there as it does for the bar's other popovers.
    if (isTablet() && flag("fixedPopoverSize"))
        setContentSizeForViewInPopover(CGSizeMake(number("fixedPopoverWidth"), number("fixedPopoverHeight")));
}

void AccountController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    // Login, configuration or shop may have changed while another screen was in front, so the rows
    // are not trusted across appearances.
    reloadRows();
}
