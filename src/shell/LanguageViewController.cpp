/*
 * Shows the selectable shops as a grouped table and passes the tapped one to the sync flow. The
 * rows come from shops_, a copy of the services' list read when the view loads and again at each
 * appearance, so a tap is checked against the services' present list before it counts. A tap
 * stores the id in shopId_ and then either raises a confirmation alert or goes straight to
 * handOverChoice(); confirming the alert ends in the same method. That method starts the flow if
 * none runs, sets the shop and moves the flow one step on.
 */
#include "shell/LanguageViewController.h"
#include "config/BackgroundView.h"
#include "config/ThemeHelper.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "shell/SyncFlow.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRTableViewAdditions.h"

using namespace platform;


LanguageViewController::LanguageViewController() {
    setTitle(localized("shop_selection"));
    // The default for a screen made without a URL; initWithNavigatorURL() turns it off again.
    setHidesBottomBarWhenPushed(true);
    setWantsFullScreenLayout(true);
}

// Marks the screen as opened from a URL, which later keeps viewDidDisappear() from aborting the
// flow. The bottom bar stays visible unless the query holds hidesBottomBar with a true value; a
// missing key leaves the false set first.
void LanguageViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    openedByNavigator_ = true;
    setHidesBottomBarWhenPushed(false);
    auto hides = query.find("hidesBottomBar");
    if (hides != query.end()) setHidesBottomBarWhenPushed(hides->second.toBool(false));
}

bool LanguageViewController::isPresentedModally() const {
    // Inside a presented navigation controller just the root counts as modal: a screen pushed on
    // top of it is not the front of the stack and gets false. The emptiness test must come before
    // front(), which is undefined on an empty vector.
    auto navigation = navigationController();
    if (navigation && navigation->presentingViewController() && !navigation->viewControllers().empty() &&
        navigation->viewControllers().front().get() == this)
        return true;
    return !navigation && presentingViewController() != nullptr;
}

void LanguageViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    // The base goes first because doLoadView() takes its sizes from the view that exists by then.
    ScreenViewController::loadView();
    doLoadView();
}

// Relies on containerFrame_ being set by the caller. The table's frame is in the container's
// coordinates, so its y is the room left above the table.
void LanguageViewController::installTable(const CGRect& tableFrame) {
    container_ = std::make_shared<UIView>(containerFrame_);
    container_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_ = std::make_shared<UITableView>(tableFrame, UITableViewStyle::Grouped);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    auto background = backgroundViewWithFrame(tableFrame);
    table_->setBackgroundView(background);
    table_->setSeparatorColor(ListShopConfig::getColor(kInfo, "groupedSeparatorColor"));
    container_->addSubview(table_);
}

// Sizes the container and the room above the table. A modal tablet screen gets a container of 540
// by 460 with a toolbar of 44, which leaves a table 416 high. On a phone with a view of 320 by
// 480, a pushed screen has top 0 and a table 480 high, a modal one top 20 and a table 460 high.
void LanguageViewController::doLoadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = view()->frame();
    containerFrame_ = CGRectMake(0, 20, frame.size.width, frame.size.height);
    double top = 0;
    bool modal = isPresentedModally();
    double toolbarHeight = 44;
    if (isTablet())
        top = modal ? toolbarHeight : 20;
    else
        top = modal ? 20 : 0;
    if (isTablet() && modal) containerFrame_ = CGRectMake(0, 0, 540, 460);
    installTable(CGRectMake(0, top, containerFrame_.size.width, containerFrame_.size.height - top));
    // Has to follow installTable(), which makes the container. Here top is 44, so the bar ends
    // where the table begins.
    if (isTablet() && modal) container_->addSubview(toolbar(CGRectMake(0, 0, 540, top)));
    // Replaces the base's view last, since backgroundViewWithFrame() still reads the bounds of the
    // old view during installTable().
    setView(container_);
}

std::shared_ptr<UIView> LanguageViewController::backgroundViewWithFrame(const CGRect&) {
    SC_ASSERT_MAIN_THREAD();
    bool plain = !isInPopover() && (isTablet() || isPresentedModally());
    CGRect bounds = view()->bounds();
    return std::make_shared<config::BackgroundView>(bounds, plain ? "languageSelection" : "languageSelectionPopover");
}

std::shared_ptr<UIToolbar> LanguageViewController::toolbar(const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    auto bar = std::make_shared<UIToolbar>(frame);
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setFont(ListShopConfig::getFont(config::kScopeShop, "extraLargeFontBold"));
    label->setTextColor(ListShopConfig::getColor(config::kScopeShop, "textColor"));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(localized("shop_selection"));
    label->sizeToFit();
    // Flexible space on both sides keeps the label in the middle of the bar.
    bar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace),
                   std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(label)),
                   std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace)});
    return bar;
}

void LanguageViewController::viewDidLoad() {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidLoad();
    // The list is filled before the reload below, because the table asks this object for its rows.
    shops_ = SyncFlowServices::shared()->selectableShops();
    if (ListShopConfig::getBoolean(config::kScopeShop, "fixedPopoverSize"))
        setContentSizeForViewInPopover(CGSizeMake(ListShopConfig::getFloat(config::kScopeShop, "fixedPopoverWidth"),
                                                  ListShopConfig::getFloat(config::kScopeShop, "fixedPopoverHeight")));
    if (table_) table_->reloadData();
}

void LanguageViewController::viewWillAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewWillAppear(animated);
    // A sync may have brought another shop list since the screen was made: the rows are the shops there are now.
    shops_ = SyncFlowServices::shared()->selectableShops();
    if (table_) table_->reloadData();
}

void LanguageViewController::viewDidDisappear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidDisappear(animated);
    // Choosing a shop switches to its language before its login is shown: the title (the back button there)
    // follows.
    setTitle(localized("shop_selection"));
    // Leaving while the flow still waits for this screen's choice ends the flow. A screen of the information
    // menu is no step of the flow: the flow it started covers it in the shop-choice state.
    auto flow = SyncFlow::current();
    // A flow that has already left the shop-choice state is not touched, so the screen can
    // disappear because the flow moved on without ending it.
    if (!openedByNavigator_ && flow && flow->state() == SyncFlow::kStateShopChoice) flow->abort();
}

long LanguageViewController::numberOfRowsInSection(UITableView&, long) { return long(shops_.size()); }

// With three shops, row 2 gives the third shop's id and row 3 gives kNoShopId. The negative test
// stands before the cast, which would turn a negative row into a huge unsigned number.
uint32_t LanguageViewController::shopIdAtIndexPath(const NSIndexPath& path) const {
    SC_ASSERT_MAIN_THREAD();
    if (path.row < 0 || size_t(path.row) >= shops_.size()) return kNoShopId;
    return shops_[size_t(path.row)].shopId;
}

std::shared_ptr<UITableViewCell> LanguageViewController::cellForRowAtIndexPath(UITableView& table,
                                                                              const NSIndexPath& path) {
    // A reused cell still carries the text and mark of an earlier row. Both are therefore set
    // anew, and a row that is not in use gets None explicitly.
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "Cell");
    uint32_t current = SyncFlowServices::shared()->shopId();
    if (path.row >= 0 && size_t(path.row) < shops_.size()) {
        const Shop& shop = shops_[size_t(path.row)];
        cell->textLabel()->setText(shop.name);
        cell->textLabel()->setNumberOfLines(2);
        bool inUse = current != kNoShopId && shop.shopId == current;
        ZDRAdditions::setAccessoryTypeZDR(*cell, inUse ? UITableViewCellAccessoryType::Checkmark
                                                       : UITableViewCellAccessoryType::None);
    }
    cell->textLabel()->setBackgroundColor(ListShopConfig::getColor(kInfo, "clear"));
    cell->textLabel()->setFont(ListShopConfig::getFont(kInfo, "smallBold"));
    cell->textLabel()->setTextColor(ListShopConfig::getColor(kInfo, "detailText"));
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
    config::ThemeHelper theme("languageSelection");
    // The theme's colours must come after the configured text colour, which they replace.
    if (theme.useColorTheme()) {
        cell->textLabel()->setTextColor(theme.textColor());
        cell->textLabel()->setHighlightedTextColor(theme.selectedTextColor());
    }
    config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, kInfo);
    return cell;
}

// Resolves the row to an id and takes one of three ways. If shop 3 is in use, tapping 5 asks for
// confirmation and tapping 3 hands over at once; with no shop in use, tapping 5 hands over at once
// too. A shop that the services no longer offer is refused.
void LanguageViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    shopId_ = shopIdAtIndexPath(path);
    uint32_t current = SyncFlowServices::shared()->shopId();
    if (shopId_ != kNoShopId && !SyncFlowServices::shared()->selectableShopForId(shopId_)) {
        // The list changed while the screen was shown: the row's shop is offered no more.
        tellShopNoLongerOffered(shops_[size_t(path.row)].name);
        // The list is replaced after the alert has taken the shop's name from the old one. The
        // index used there is in range, as an id other than kNoShopId comes from a row inside the
        // list. Clearing shopId_ drops the refused choice.
        shops_ = SyncFlowServices::shared()->selectableShops();
        shopId_ = kNoShopId;
        table.reloadData();
        return;
    }
    if (shopId_ != kNoShopId && shopId_ != current && current != kNoShopId) {
        showChangeLanguageConfirmForShopId(shopId_);
    } else {
        handOverChoice();
    }
    table.deselectRowAtIndexPath(path, true);
    // Cells take their mark from the services' shop id, not from shopId_, so the mark stays on the
    // old shop while the confirmation is open.
    table.reloadData();
}

// Looks the shop up again by id; if it is gone by now, no alert appears and nothing is handed
// over.
void LanguageViewController::showChangeLanguageConfirmForShopId(uint32_t shopId) {
    SC_ASSERT_MAIN_THREAD();
    auto shop = SyncFlowServices::shared()->selectableShopForId(shopId);
    if (!shop) return;
    std::string message = localized("language_dialog_message");
    auto at = message.find("%@");
    // With the text "Switch to %@?" and a shop named "North", at is 10 and the result is "Switch
    // to North?". A text without the placeholder is shown unchanged, since replace() at npos would
    // throw.
    if (at != std::string::npos) message.replace(at, 2, shop->name);
    // Kept in a member so that the dismissal can be matched to this alert. The buttons are cancel
    // and then ok, and the delegate method takes index 1 as ok.
    changeLanguageAlertView_ = std::make_shared<UIAlertView>(
        localized("change_language"), message, std::dynamic_pointer_cast<UIAlertViewDelegate>(selfPtr()),
        localized("cancel"), std::vector<std::string>{localized("ok")});
    changeLanguageAlertView_->show();
}

void LanguageViewController::tellShopNoLongerOffered(const std::string& name) {
    SC_ASSERT_MAIN_THREAD();
    std::string message = localized("shop_no_longer_offered");
    auto at = message.find("%@");
    if (at != std::string::npos) message.replace(at, 2, name);
    std::make_shared<UIAlertView>(localized("shop_selection"), message, nullptr, localized("ok"))->show();
}

void LanguageViewController::alertViewDidDismissWithButtonIndex(UIAlertView& alert, long index) {
    SC_ASSERT_MAIN_THREAD();
    if (changeLanguageAlertView_.get() != &alert) return;
    // This may free the alert if the member was its last owner, so the reference must not be used
    // from here on.
    changeLanguageAlertView_.reset();
    if (index != 1) return;
    handOverChoice();
}

void LanguageViewController::handOverChoice() {
    auto flow = SyncFlow::current();
    if (!flow) return;
    if (flow->state() == kNoShopId) {
        // No flow runs (the information menu's screen): the shop choice flow starts now on this screen's
        // navigation stack and takes the choice made here, so the chosen shop is synced at once.
        flow->startWithTransitionType(SyncFlow::kStartShopChange, navigationController());
        // The state is read again to learn whether the start worked. If it is still kNoShopId, the
        // choice is dropped with a warning.
        if (flow->state() == kNoShopId) {
            SC_LOG_WNG("the shop choice could not start the sync flow");
            return;
        }
    }
    // The id goes in before the step, so that the flow moves on with the new choice.
    flow->setShopId(shopId_);
    flow->nextWithTransitionType(1);
}

// Unlike viewDidDisappear(), this aborts whatever state the flow is in, and also for a screen
// opened from a URL.
void LanguageViewController::backButtonPressed() {
    SC_ASSERT_MAIN_THREAD();
    if (auto flow = SyncFlow::current()) flow->abortWithTransitionType(1);
}
