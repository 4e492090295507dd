/*
 * Runs the account menu from a snapshot of its rows. The table's question for the row count
 * computes the rows from the login state and the price permission and stores them; cells and taps
 * then read that snapshot, and a tap is checked against freshly computed rows before it acts.
 * Appearing, a login, a logout and the price switch all reload the table, which renews the
 * snapshot. A logout passes through a confirmation alert before the sync processor is started.
 */
#include "screens/account/AccountModifyController.h"
#include <algorithm>
#include <optional>
#include "model/ModelServices.h"
#include "model/RUser.h"
#include "model/User.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/account/AccountMenuLook.h"
#include "toolkit/services/AccountServices.h"
#include "screens/common/CheckoutStart.h"
#include "shell/CommonProcessor.h"
#include "shell/RememberedLogin.h"
#include "shell/SyncProcessor.h"
#include "shell/ZDRConfiguredBarViewController.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/ZDRTableViewAdditions.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

// Needs the controller to be held by a shared pointer already, since it registers itself as a
// login listener through shared_from_this. From here on login events can arrive before the view is
// loaded.
void AccountModifyController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    if (auto lists = services().userLists())
        keep(lists->addLoginListener(std::dynamic_pointer_cast<LoginListener>(shared_from_this())));
    checkoutProcessor_ = CommonProcessor::instanceNamed("CheckoutProcessor");
    setTitle(localized("account"));
}

bool AccountModifyController::offersHidePrices() const {
    SC_ASSERT_MAIN_THREAD();
    // Without the shop's consent the user's choice would hide nothing: no row then.
    if (!flag("userCanHidePrices", config::kScopeCatalog)) return false;
    auto store = services().store();
    auto remote = store ? store->rUser() : nullptr;
    // A user who hasn't been loaded counts like one with permission level 0: the row is not
    // offered.
    return remote && remote->pricePermissionLevel() != 0;
}

// The order of the vector is the order on screen. A missing account service is treated as logged
// out. For example, a logged-in user with permission level 0 gets two rows, log out and delivery
// addresses, even where the shop allows hiding prices.
std::vector<AccountModifyController::Row> AccountModifyController::rows() const {
    SC_ASSERT_MAIN_THREAD();
    auto account = services().account();
    if (!account || !account->loggedIn()) return {kRowLogin};
    if (offersHidePrices()) return {kRowLogout, kRowDeliveryAddresses, kRowHidePrices};
    return {kRowLogout, kRowDeliveryAddresses};
}

long AccountModifyController::numberOfRowsInSection(UITableView&, long) {
    // The one place where the snapshot is written. Code that changes what rows() returns must
    // therefore reload the table, or the screen keeps acting on the old rows.
    laidOut_ = rows();
    return long(laidOut_.size());
}

namespace {
// None for an index the rows no longer have (a tap that reached a menu whose rows changed under it): taken for the
// login row it would start a login of a user already logged in.
std::optional<AccountModifyController::Row> rowAt(const std::vector<AccountModifyController::Row>& rows, long index) {
    if (index < 0 || size_t(index) >= rows.size()) return std::nullopt;
    return rows[size_t(index)];
}
}  // namespace

std::shared_ptr<UITableViewCell> AccountModifyController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = accountmenu::dequeueSubtitleCell(table, "ListCellSubtitle");
    // A reused cell may come from the hide-prices row with its check mark, so the accessory is put
    // back to the arrow before the row is chosen.
    cell->setAccessoryView(nullptr);
    ZDRAdditions::setAccessoryTypeZDR(*cell, UITableViewCellAccessoryType::DisclosureIndicator);
    auto user = services().store() ? services().store()->lUser() : nullptr;
    const auto row = rowAt(laidOut_, path.row);
    // An index outside the snapshot still has to yield a cell, so the table gets one without a
    // title or theme.
    if (!row) return cell;
    switch (*row) {
        case kRowLogin:
            accountmenu::applyTitle(*cell, accountmenu::icon("login_image", config::kScopeAccount, iconSize_), localized("login"));
            break;
        case kRowLogout: {
            accountmenu::applyTitle(*cell, accountmenu::icon("logout_image", config::kScopeAccount, iconSize_), localized("logout"));
            auto account = services().account();
            auto name = account ? account->rememberedUsername() : std::nullopt;
            // Has to follow applyTitle, which empties the detail text. Without a remembered name
            // the line ends after the "logged_in_as" text and a space.
            accountmenu::applyLightDetail(*cell, localized("logged_in_as") + " " + name.value_or(""));
            break;
        }
        case kRowDeliveryAddresses:
            accountmenu::applyTitle(*cell, accountmenu::icon("addr_image", config::kScopeAccount, iconSize_),
                                    localized("delivery_address"));
            break;
        case kRowHidePrices:
            accountmenu::applyTitle(*cell, accountmenu::icon("hide_price_image", config::kScopeAccount, iconSize_),
                                    localized("hide_price"));
            // Replaces the arrow set above: this row switches a setting and leads to no other
            // screen.
            if (user && user->isPriceHidden()) ZDRAdditions::setAccessoryTypeZDR(*cell, UITableViewCellAccessoryType::Checkmark);
            else ZDRAdditions::setAccessoryTypeZDR(*cell, UITableViewCellAccessoryType::None);
            break;
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
    // Comes after the texts, because the theme overrides their colours and skips an empty detail.
    accountmenu::applyTheme(*cell, "accountModify", path, table, config::kScopeAccount);
    return cell;
}

std::optional<double> AccountModifyController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return accountmenu::rowHeight(iconSize_);
}

void AccountModifyController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    table.deselectRowAtIndexPath(path, true);
    // The row the user saw; one the menu no longer offers (a login or logout ended before its redraw) does
    // nothing but redraw, so a tap on "log in" never becomes a logout or the other way round.
    const auto row = rowAt(laidOut_, path.row);
    if (!row) return;
    const auto now = rows();
    // Compares the kind of row and not its index. If the snapshot is {login} and the rows are now
    // {logout, addresses}, index 0 exists in both, but login is not found and the table is
    // redrawn.
    if (std::find(now.begin(), now.end(), *row) == now.end()) {
        table.reloadData();
        return;
    }
    switch (*row) {
        case kRowLogin:
            if (auto sync = SyncProcessor::instance()) sync->startWithTransitionType(SyncProcessor::kStartLogin, navigationController());
            break;
        case kRowLogout:
            // Nothing is logged out here; the answer comes back through
            // alertViewDidDismissWithButtonIndex.
            std::make_shared<UIAlertView>(localized("confirmation"), localized("confirm_logout"),
                                          std::dynamic_pointer_cast<UIAlertViewDelegate>(shared_from_this()),
                                          localized("cancel"), std::vector<std::string>{localized("ok")})
                ->show();
            break;
        case kRowDeliveryAddresses:
            if (checkoutProcessor_)
                checkoutProcessor_->startWithTransitionType(CheckoutStart::Addresses, navigationController());
            break;
        case kRowHidePrices: {
            auto store = services().store();
            // Flips the user's own flag, while the check mark is drawn from isPriceHidden; the
            // reload below brings the mark up to date.
            if (auto user = store ? store->lUser() : nullptr) user->setPriceHidden(!user->priceHiddenFlag());
            table.reloadData();
            break;
        }
    }
}

void AccountModifyController::alertViewDidDismissWithButtonIndex(UIAlertView&, long index) {
    // Index 0 is the cancel button and 1 is "ok", the first of the other buttons.
    if (index == 1) logout();
}

void AccountModifyController::logout() {
    // Popping the screen can drop the navigation stack's reference to it, so this one keeps the
    // object alive to the end of the method. The navigation controller is fetched now for a
    // similar reason: after the pop the screen no longer belongs to one.
    auto self = shared_from_this();
    auto navigation = navigationController();
    bool tablet = isTablet();
    // A tablet closes the menu before the logout starts, a phone only afterwards.
    if (tablet) {
        auto* navigator = accountmenu::navigator(services());
        auto top = navigator ? navigator->topViewController() : nullptr;
        auto bar = top ? std::dynamic_pointer_cast<ZDRConfiguredBarViewController>(top->navigationController()) : nullptr;
        // A menu under a configured bar is closed by dismissing the bar's popover. Otherwise the
        // screen is popped, but only while it is on top, so that no other screen is removed in its
        // place.
        if (bar) bar->dismissVisiblePopoverAnimated(true);
        else if (navigation && navigation->topViewController() == self) navigation->popViewControllerAnimated(true);
    }
    if (auto sync = SyncProcessor::instance()) sync->startWithTransitionType(SyncProcessor::kStartLogout, navigation);
    // Checked after the logout has been started, since that is given the same navigation
    // controller and may have changed its top screen.
    if (!tablet && navigation && navigation->topViewController() == self) navigation->popViewControllerAnimated(true);
}

void AccountModifyController::didLogin() {
    // The table is missing until loadView has run, and the listener is registered earlier than
    // that.
    if (tableView_) tableView_->reloadData();
}

void AccountModifyController::didLogout() {
    if (tableView_) tableView_->reloadData();
}

void AccountModifyController::setEditing(bool editing, bool animated) {
    ScreenViewController::setEditing(editing, animated);
    if (tableView_) tableView_->setEditing(editing, animated);
}

void AccountModifyController::loadView() {
    ScreenViewController::loadView();
    setThemedBackground("accountModify");
    auto self = std::dynamic_pointer_cast<AccountModifyController>(shared_from_this());
    tableView_ = accountmenu::addGroupedTable(*view(), color("groupedSeparatorColor", config::kScopeAccount),
                                              UITableViewCellSeparatorStyle::None, self, self);
}

void AccountModifyController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    // Set before the first reload in viewWillAppear; with the initial 0 by 0 the icons would stay
    // unscaled and the row height would allow only 8 points for them.
    iconSize_ = accountmenu::iconSize();
    if (flag("fixedPopoverSize"))
        setContentSizeForViewInPopover(CGSizeMake(number("fixedPopoverWidth"), number("fixedPopoverHeight")));
}

void AccountModifyController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    // Catches changes made while the screen was covered, such as a different price permission.
    tableView_->reloadData();
}

void AccountModifyController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    // Only a popover without a configured fixed size is fitted to its content.
    if (!isTablet() || !ZDRAdditions::isPopover(*this) || flag("fixedPopoverSize")) return;
    // The height follows the table but never drops below 140: a content height of 96 gives 140,
    // one of 260 gives 260. The rows were reloaded in viewWillAppear, so the measure belongs to
    // the current menu.
    setContentSizeForViewInPopover(CGSizeMake(320, std::max(140.0, tableView_->contentSize().height)));
    ZDRAdditions::forcePopoverSize(*this);
}
