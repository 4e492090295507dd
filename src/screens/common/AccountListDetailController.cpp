/*
 * Runs the detail screen of one position list: its title, bars, row selection, action menu and
 * pickers. interactionMode_ decides the bar items and whether rows can be chosen; overlayState_
 * says what lies over the table: 0 nothing, 1 the quantity picker, 2 the list picker, 3 the action
 * menu. Edits to a writable list form a batch that setInteractionModeModify() opens, saveList()
 * ends and cancel() undoes. Most menu actions first load stock records off the main thread and
 * then run on the rows that passed. Changes to the list return through the position callbacks,
 * which refresh rows and buttons.
 */
#include "screens/common/AccountListDetailController.h"
#include <algorithm>
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRWriter.h"
#include "model/AggregateArticlePosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/ModelServices.h"
#include "model/Order.h"
#include "model/RStock.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "model/ZDRIdGenerator.h"
#include "platform/Locale.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "screens/common/CustomTableViewCell.h"
#include "screens/common/ListCellAggregate.h"
#include "platform/Log.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UIWindow.h"
#include "screens/common/PositionListObject.h"
#include "screens/common/SocialSharingCenter.h"
#include "platform/ui/URLNavigator.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "shell/ZDRURL.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;


// ---- Shared with the older form of this screen

UIImagePtr AccountListDetailController::configuredImage(const char* key, CGSize size) {
    // Null when there is no configuration, the key names no image or the image cannot be found, so
    // whoever uses the picture must accept null.
    auto config = ListShopConfig::get();
    auto name = config ? config->getString(config::kScopeAccount, key) : std::string();
    auto image = name.empty() ? nullptr : UIImage::imageNamed(name);
    return image ? image->resizedImage(size, CGInterpolationQuality::High) : nullptr;
}

// The title depends on the list mode: 0 takes the list's own name, 1 an order's identity or date,
// 2 a fixed text. A missing list, or one of the wrong type for the mode, gives an empty title, not
// an error.
std::string AccountListDetailController::listTitle(int32_t listMode, const std::shared_ptr<PositionList>& list,
                                                   const Locale& dateLocale) {
    switch (listMode) {
        case 0:
            if (auto shopping = std::dynamic_pointer_cast<MutablePositionList>(list)) return shopping->name();
            return {};
        case 1: {
            auto order = std::dynamic_pointer_cast<Order>(list);
            if (order && ListShopConfig::getBoolean(config::kScopeAccount, "ordersByNumber")) return orderIdentity(*order);
            if (!list) return {};
            // An order the shop sent without a date holds the date 0: titled with what identifies it then,
            // never with an invented 1 January 1970.
            if (list->date() == platform::Date(0)) return order ? orderIdentity(*order) : std::string();
            return DateFormatter(DateFormatter::Style::Full, DateFormatter::Style::None, dateLocale).format(list->date());
        }
        case 2: return localized("what_i_order_most");
        default: return {};
    }
}

std::string AccountListDetailController::orderIdentity(const Order& order) {
    // Tries the most readable thing first: the order's name, then its id as a device number, as
    // text, or as hex. An order with neither name nor id gets a fixed text, so the result has
    // something to show in each case.
    if (order.name() && !order.name()->empty()) return *order.name();
    const auto& id = order.orderId();
    if (!id || id->size() == 0) return localized("order_unnamed");
    const uint8_t* bytes = id->data();
    const size_t size = id->size();
    if (ZDRIdGenerator::isLocalId(*id)) {
        // The device's own id ends with the order's number, four bytes, most significant first.
        uint32_t number = 0;
        // Shifts the last four bytes in from the left: 00 00 01 2C gives 1 × 256 + 44 = 300. An id
        // too short to hold prefix and number leaves 0.
        if (size >= ZDRIdGenerator::kLocalPrefixSize + 4)
            for (size_t i = size - 4; i < size; ++i) number = (number << 8) | uint32_t(bytes[i]);
        return formatWithObjects(localized("order_on_device"), {std::to_string(number)});
    }
    // A shop's id is raw bytes, so it is shown as text only if it is valid UTF-8 without control
    // characters. The bytes 41 2D 37 read "A-7"; 41 00 37 contains a zero byte and goes out as
    // hex.
    std::string text(id->begin(), id->end());
    bool printable = ZDRIsValidUTF8(text) &&
                     std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return printable ? text : id->hexString();
}

// Finds another object that carries the same id as the shown list. Null means no replacement: the
// list is not a shopping list, has no id, is itself the held one, or is gone. followShownList()
// must therefore test for the held object before it reads null as gone.
std::shared_ptr<ShoppingList> AccountListDetailController::reloadedShoppingList(const ScreenServices& services,
                                                                                const std::shared_ptr<PositionList>& list) {
    auto shown = std::dynamic_pointer_cast<ShoppingList>(list);
    if (!shown || !shown->id_()) return nullptr;
    auto userLists = services.userLists();
    if (!userLists) return nullptr;
    for (const auto& candidate : userLists->shoppingLists())
        if (candidate && candidate != shown && candidate->id_() && *candidate->id_() == *shown->id_()) return candidate;
    return nullptr;
}

CGSize AccountListDetailController::popoverContentSize() {
    // The 38 points come off the configured height only, so 600 gives 562; the built-in sizes are
    // used as they stand.
    if (flag("fixedPopoverSize")) return CGSizeMake(number("fixedPopoverWidth"), number("fixedPopoverHeight") - 38);
    return CGSizeMake(320, UIInterfaceOrientationIsLandscape(UIScreen::mainScreen()->statusBarOrientation()) ? 585 : 841);
}

std::vector<AccountListDetailController::Chosen> AccountListDetailController::chosenRows(
    const AccountListDetailDelegate& delegate, ZDRAsyncFetchedResultsController& rows) {
    std::vector<Chosen> chosen;
    for (const auto& path : delegate.selectedIndexPaths()) {  // ascending
        auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(rows.objectAtIndexPath(path));
        if (!aggregate || !aggregate->position()) continue;
        // The copy gets at least one step; the row's own position keeps its quantity.
        uint32_t quantity = aggregate->position()->number();
        // With a step of 6 a quantity of 2 is raised to 6, while 8 stays 8, as this is a minimum
        // and no rounding. The test for step > 0 has to come before the cast, since a negative
        // step would turn into a huge unsigned number.
        const auto step = aggregate->quantityStep();
        if (step > 0 && quantity < uint32_t(step)) quantity = uint32_t(step);
        chosen.push_back({aggregate, quantity});
    }
    return chosen;
}

PositionPtr AccountListDetailController::Chosen::copy() const {
    // An article is copied from its id and quantity alone, without the row's ident, so the copy is
    // a new line for its target list. Other kinds of position make their own copy, and a row
    // without a position gives null.
    if (auto article = std::dynamic_pointer_cast<AggregateArticlePosition>(aggregate))
        return std::make_shared<ArticlePosition>(article->articlePosition()->articleId(), quantity);
    return aggregate && aggregate->position() ? aggregate->position()->positionWithNumber(quantity) : nullptr;
}

AccountListDetailController::AccountListDetailController() = default;
AccountListDetailController::~AccountListDetailController() = default;

// Works only once a shared pointer owns the screen, so not from the constructor. Bar items and
// background calls take this weak form, so that neither keeps a closed screen alive.
std::weak_ptr<AccountListDetailController> AccountListDetailController::weakSelf() {
    return std::dynamic_pointer_cast<AccountListDetailController>(shared_from_this());
}

// ---- Creation

std::optional<std::string> AccountListDetailController::modeOfSelector(const std::string& selector,
                                                                      const std::vector<std::string>& arguments) {
    // rfind with position 0 is a prefix test. No value means the selector is not for this screen;
    // an empty string means it is, but came without a mode, which listModeFor() treats like an
    // order.
    if (selector.rfind("initWithMode", 0) != 0) return std::nullopt;
    return arguments.empty() ? std::string() : arguments.front();
}

std::string AccountListDetailController::modeOfURL(const std::string& url) {
    // "account/favorites" gives "favorites", a text without a slash is returned whole, and one
    // that ends in a slash gives an empty mode.
    auto slash = url.find_last_of('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::shared_ptr<AccountListDetailDataSource> AccountListDetailController::makeDataSource(
    const std::shared_ptr<ZDRAsyncFetchedResultsController>& rows, int32_t mode, std::shared_ptr<PositionList> list,
    const std::weak_ptr<AsyncTableViewCellDelegate>& cellDelegate) {
    // The source starts with the mode and list given here; later changes reach it through
    // setInteractionMode() and setPositionList().
    auto source = std::make_shared<AccountListDetailDataSource>(rows);
    source->setInteractionMode(mode);
    source->setPositionList(std::move(list));
    source->setDelegate(cellDelegate);
    return source;
}

std::shared_ptr<AccountListDetailDelegate> AccountListDetailController::makeDelegate(
    const std::shared_ptr<ZDRAsyncFetchedResultsController>& rows, int32_t mode, bool readOnly,
    const std::weak_ptr<ZDRTableViewSelectionDelegate>& selectionDelegate) {
    auto delegate = std::make_shared<AccountListDetailDelegate>(rows);
    delegate->setInteractionMode(mode);
    delegate->setReadOnly(readOnly);
    delegate->setSelectionDelegate(selectionDelegate);
    return delegate;
}

bool AccountListDetailController::initWithNavigatorSelector(const std::string& selector,
                                                            const std::vector<std::string>& arguments,
                                                            const NavigatorQuery& query) {
    auto mode = modeOfSelector(selector, arguments);
    // A selector of another kind leaves the screen untouched and answers false.
    if (mode) initWithMode(*mode, query);
    return mode.has_value();
}

void AccountListDetailController::initWithNavigatorURL(const std::string& url, const NavigatorQuery& query) {
    initWithMode(modeOfURL(url), query);
}

void AccountListDetailController::initWithMode(const std::string& mode, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    // The list has to be in place before initMode(), which asks it whether it is read-only; in the
    // other order a writable shopping list would open as read-only.
    setPositionList(PositionListObject::fromQuery(query, "list"));
    initMode(mode);
    initSelectionImages();
}

// Only "list" can be writable, and then only if the list really is a ShoppingList that says so. A
// missing list counts as read-only, and every mode other than "list" and "favorites" is shown as
// an order.
AccountListDetailController::ListMode AccountListDetailController::listModeFor(const std::string& mode,
                                                                              const std::shared_ptr<PositionList>& list) {
    if (mode == "favorites") return {2, true};
    if (mode == "list") {
        auto shopping = std::dynamic_pointer_cast<ShoppingList>(list);
        return {0, shopping ? shopping->isReadOnly() : true};
    }
    return {1, true};
}

void AccountListDetailController::initMode(const std::string& mode) {
    SC_ASSERT_MAIN_THREAD();
    auto found = listModeFor(mode, positionList());
    accountListMode_ = found.listMode;
    // Comes before the default mode is set, because setInteractionModeDefault() picks the plain or
    // the read-only form by this flag.
    setIsReadOnly(found.readOnly);
    setInteractionModeDefault();
}

void AccountListDetailController::setIsReadOnly(bool readOnly) {
    SC_ASSERT_MAIN_THREAD();
    readOnly_ = readOnly;
    // The table may have no delegate yet; tableViewDelegate() hands the stored flag to the one it
    // makes later.
    if (auto delegate = listDelegate()) delegate->setReadOnly(readOnly);
}

void AccountListDetailController::initSelectionImages() {
    const auto size = CGSizeMake(32, 32);
    chosenIcon_ = configuredImage("checkbox_image", size);
    notChosenIcon_ = configuredImage("checkbox_notselected_image", size);
    chosenIconSmall_ = configuredImage("checkbox_notselected_image_toolbar", size);
    notChosenIconSmall_ = configuredImage("checkbox_image_toolbar", size);
}

std::shared_ptr<ZDRTableViewDataSource> AccountListDetailController::tableViewDataSource() {
    // Passes the state as it is now, so modes and lists set before the table existed are not lost.
    return makeDataSource(fetchedResultsController(), interactionMode_, positionList(), weakSelf());
}

std::shared_ptr<ZDRTableViewDelegate> AccountListDetailController::tableViewDelegate() {
    return makeDelegate(fetchedResultsController(), interactionMode_, readOnly_, weakSelf());
}

AccountListDetailDataSource* AccountListDetailController::listDataSource() {
    SC_ASSERT_MAIN_THREAD();
    // Null while the table has no source, or when it has one of another type, so each caller tests
    // the result.
    return dynamic_cast<AccountListDetailDataSource*>(tableViewDataSoure().get());
}

AccountListDetailDelegate* AccountListDetailController::listDelegate() {
    SC_ASSERT_MAIN_THREAD();
    return dynamic_cast<AccountListDetailDelegate*>(tableViewDelegateObject().get());
}

void AccountListDetailController::setDataSourceInteractionMode(int32_t mode) {
    SC_ASSERT_MAIN_THREAD();
    if (auto source = listDataSource()) source->setInteractionMode(mode);
}

// ---- Interaction modes

void AccountListDetailController::setInteractionMode(int32_t mode, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    // Stored before anything else, since a source or delegate made from here on reads the field,
    // and so do the button updates.
    interactionMode_ = mode;
    setDataSourceInteractionMode(mode);
    auto delegate = listDelegate();
    if (delegate) delegate->setInteractionMode(mode);
    // Stays empty for a mode that is neither default nor modify, so such a mode leaves bars and
    // row selection as they were.
    std::optional<bool> wantSelection;
    if (InteractionMode::isDefault(mode)) {
        updateItemsForInteractionModeDefaultAnimated(animated);
        wantSelection = false;
    } else if (InteractionMode::isModify(mode)) {
        updateItemsForInteractionModeModifyAnimated(animated);
        wantSelection = true;
    }
    // Switches only on a real difference, so setting the present mode again, as viewDidAppear()
    // does, leaves the selection setting alone.
    if (delegate && wantSelection && delegate->isSelectionEnabled() != *wantSelection)
        delegate->setSelectionEnabled(*wantSelection, *tableView());
    setNeedsRefresh(true);
    refresh();
}

void AccountListDetailController::setInteractionModeDefault() {
    SC_ASSERT_MAIN_THREAD();
    setInteractionMode(readOnly_ ? InteractionMode::DefaultReadOnly : InteractionMode::Default, true);
}

void AccountListDetailController::setInteractionModeModify() {
    SC_ASSERT_MAIN_THREAD();
    // Rows of a read-only list can be chosen but not edited, so no change batch is opened and none
    // has to be closed later.
    if (readOnly_) {
        setInteractionMode(InteractionMode::ModifyReadOnly, true);
        return;
    }
    // The batch opens before the mode changes, so that each edit falls inside it and cancel() can
    // undo them all. Clearing the flag keeps the save button hidden until something has really
    // changed.
    if (auto list = mutableList()) list->beginMutatingWithNotificationsStrategy(0);
    positionListChanged_ = false;
    setInteractionMode(InteractionMode::Modify, true);
}

void AccountListDetailController::setInteractionModeExport() { setInteractionMode(InteractionMode::Export, true); }

// ---- Bars

std::shared_ptr<UIBarButtonItem> AccountListDetailController::spacer() const {
    SC_ASSERT_MAIN_THREAD();
    return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace);
}

std::shared_ptr<UIBarButtonItem> AccountListDetailController::exportItem() {
    SC_ASSERT_MAIN_THREAD();
    auto weak = weakSelf();
    // A new item is made for each bar and remembered in exportItem_, so that the selection code
    // can enable or disable the one now shown.
    exportItem_ = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Action, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->showActionChoices();
    });
    exportItem_->setEnabled(listHasPositions());
    return exportItem_;
}

std::shared_ptr<UIBarButtonItem> AccountListDetailController::editItem() {
    SC_ASSERT_MAIN_THREAD();
    auto weak = weakSelf();
    auto item = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Compose, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->setInteractionModeModify();
    });
    // An empty list offers nothing to edit. This item is not remembered, as it is made anew each
    // time the default bars are built.
    item->setEnabled(listHasPositions());
    return item;
}

std::shared_ptr<UIBarButtonItem> AccountListDetailController::trashItem() {
    SC_ASSERT_MAIN_THREAD();
    auto weak = weakSelf();
    trashItem_ = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Trash, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->trashSelected();
    });
    trashItem_->setEnabled(listHasPositions());
    return trashItem_;
}

const std::shared_ptr<UIBarButtonItem>& AccountListDetailController::toggleSelectionItem() {
    SC_ASSERT_MAIN_THREAD();
    // Unlike the export and trash items this one is kept, because selectionDidChange() changes its
    // title and picture in place.
    if (!toggleSelectionItem_) {
        auto weak = weakSelf();
        toggleSelectionItem_ = std::make_shared<UIBarButtonItem>(localized("select_all"), UIBarButtonItemStyle::Plain,
                                                                 [weak](UIBarButtonItem&) {
                                                                     if (auto self = weak.lock()) self->toggleSelection();
                                                                 });
        toggleSelectionItem_->setImage(notChosenIconSmall_);
    }
    return toggleSelectionItem_;
}

std::shared_ptr<UIBarButtonItem> AccountListDetailController::saveButton() {
    SC_ASSERT_MAIN_THREAD();
    auto weak = weakSelf();
    // Holds the screen weakly, because the navigation bar owns the item and the item owns this
    // handler.
    return std::make_shared<UIBarButtonItem>(localized("save"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->saveList();
    });
}

std::shared_ptr<UIBarButtonItem> AccountListDetailController::cancelButton() {
    SC_ASSERT_MAIN_THREAD();
    auto weak = weakSelf();
    return std::make_shared<UIBarButtonItem>(localized("cancel"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->cancel();
    });
}

void AccountListDetailController::updateItemsForInteractionModeDefaultAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ZDRAdditions::setTabBarHidden(*this, false);
    setToolbarItems({}, animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    navigationItem()->setHidesBackButton(false, animated);
    // Clears the cancel button that modify mode put there; otherwise it would stand beside the
    // back button.
    navigationItem()->setLeftBarButtonItem(nullptr, animated);
    // The edit and action items side by side on the right (the bar gives each item its own button, so both
    // show whatever the bar's width).
    auto edit = editItem();
    navigationItem()->setRightBarButtonItems({exportItem(), edit}, animated);
}

void AccountListDetailController::updateItemsForInteractionModeModifyAnimated(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    setModifyToolbar(animated);
    ZDRAdditions::setTabBarHidden(*this, true);
    // With the back button hidden the bar offers cancel and save as the ways on, and both settle
    // the open batch before the default mode returns.
    navigationItem()->setHidesBackButton(true, animated);
    navigationItem()->setLeftBarButtonItem(cancelButton(), animated);
    // The save button appears with the first change, which is why the position callbacks set
    // positionListChanged_ before they update the buttons.
    navigationItem()->setRightBarButtonItem(positionListChanged_ ? saveButton() : nullptr, animated);
}

void AccountListDetailController::setModifyToolbar(bool animated) {
    const bool any = listHasPositions();
    auto& toggle = toggleSelectionItem();
    toggle->setEnabled(any);
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    // The flexible spaces spread the items over the bar; a read-only list gets no trash.
    if (readOnly_) items = {toggle, spacer(), exportItem()};
    else items = {toggle, spacer(), trashItem(), spacer(), exportItem()};
    auto delegate = listDelegate();
    const bool chosen = delegate && !delegate->selectedIndexPaths().empty();
    // Both items were just made with only the list's emptiness in mind, so they are narrowed here
    // to the case where a row is chosen. With five rows and none chosen they are disabled.
    if (exportItem_) exportItem_->setEnabled(chosen && any);
    if (trashItem_) trashItem_->setEnabled(chosen && any);
    setToolbarItems(items, animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, animated);
}

void AccountListDetailController::updateButtons() {
    SC_ASSERT_MAIN_THREAD();
    // With nothing over the table the bars are built again for the mode, which also replaces items
    // disabled under an overlay. Set or clear overlayState_ before calling, as it alone decides
    // which half runs.
    if (overlayState_ == 0) {
        if (InteractionMode::isDefault(interactionMode_)) updateItemsForInteractionModeDefaultAnimated(true);
        else if (InteractionMode::isModify(interactionMode_)) updateItemsForInteractionModeModifyAnimated(true);
        return;
    }
    if (!showActionMenuCancelButton()) navigationItem()->setRightBarButtonItem(cancelButton());
    for (const auto& item : navigationItem()->leftBarButtonItems()) item->setEnabled(false);
    for (const auto& item : navigationItem()->rightBarButtonItems()) item->setEnabled(false);
    for (const auto& item : toolbarItems()) item->setEnabled(false);
}

void AccountListDetailController::updateTitle() {
    SC_ASSERT_MAIN_THREAD();
    auto title = listTitle(accountListMode_, positionList(), ZDRLocalization::sharedLocalization().locale());
    setTitle(title);
    navigationItem()->setTitle(title);
}

// ---- Selection

void AccountListDetailController::selectionDidChange(int32_t state) {
    // Other modes have no selection toolbar. State 0 means no row is chosen: the toggle then
    // offers "select all", and trash and export are off; any other state offers "select none".
    if (!InteractionMode::isModify(interactionMode_)) return;
    const bool some = state != 0;
    toggleSelectionItem()->setImage(some ? chosenIconSmall_ : notChosenIconSmall_);
    toggleSelectionItem()->setTitle(localized(some ? "select_none" : "select_all"));
    // The bar shows an item's picture as it was when the items were set.
    if (!toolbarItems().empty()) setToolbarItems(toolbarItems(), false);
    if (trashItem_) trashItem_->setEnabled(some && listHasPositions());
    if (exportItem_) exportItem_->setEnabled(some && listHasPositions());
}

void AccountListDetailController::toggleSelection() {
    SC_ASSERT_MAIN_THREAD();
    if (auto delegate = listDelegate()) delegate->toggleSelection(*tableView());
}

void AccountListDetailController::accessoryButtonTapped(UIButton& button, const UIEvent*) {
    auto& table = tableView();
    // The button's centre is carried into the table's coordinates and the row looked up there, so
    // it does not matter how deep in the cell the button sits. A point that hits no row is
    // ignored.
    auto center = button.convertPointToView(CGPointMake(button.bounds().size.width / 2, button.bounds().size.height / 2), table.get());
    auto path = table->indexPathForRowAtPoint(center);
    if (path)
        if (auto delegate = listDelegate()) delegate->accessoryButtonTappedForRowWithIndexPath(*table, *path);
}

std::vector<AccountListDetailController::Chosen> AccountListDetailController::selectedPositions() const {
    SC_ASSERT_MAIN_THREAD();
    // The accessors used here are not const, though this method changes nothing through them.
    auto self = const_cast<AccountListDetailController*>(this);
    auto delegate = self->listDelegate();
    return delegate ? chosenRows(*delegate, *self->fetchedResultsController()) : std::vector<Chosen>{};
}

// ---- Removing, emptying, saving

void AccountListDetailController::trashSelected() {
    SC_ASSERT_MAIN_THREAD();
    // Trash means two things: in modify mode it removes the chosen rows, in plain default mode it
    // asks whether to empty the list. The read-only modes match neither branch, so nothing
    // happens.
    if (interactionMode_ == InteractionMode::Modify) {
        auto list = mutableList();
        auto delegate = listDelegate();
        if (!list || !delegate) return;
        auto selected = delegate->selectedIndexPaths();
        // Goes from the bottom up, as a removal can move the rows below it. With rows 1 and 3
        // chosen, taking 3 first leaves 1 where it was; the other way round the old row 3 would
        // have become row 2.
        for (long row = long(fetchedResultsController()->numberOfRowsInSection(0)) - 1; row >= 0; --row) {
            if (!selected.count(NSIndexPath::indexPathForRow(row, 0))) continue;
            auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(
                fetchedResultsController()->objectAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
            if (!aggregate || !aggregate->position()) continue;
            // The row number is not used as an index into the list; the ident finds the position,
            // and one that is no longer there is skipped.
            auto index = list->indexForIdent(aggregate->position()->ident());
            if (index != PositionList::kNotFound) list->removeObjectFromPositionsAtIndex(index);
        }
        // The chosen paths now point at other rows or past the end, so they are cleared before the
        // bar counts them again.
        delegate->setSelectionForAll(false, *tableView());
        updateItemsForInteractionModeModifyAnimated(true);
    } else if (interactionMode_ == InteractionMode::Default) {
        emptyListQuestion();
    }
}

void AccountListDetailController::emptyListQuestion() {
    SC_ASSERT_MAIN_THREAD();
    // Allows one question at a time; the flag falls only when the alert has been answered.
    if (deleteQuestionVisible_) return;
    deleteQuestionVisible_ = true;
    std::make_shared<UIAlertView>(localized("empty_list_confirm"), "",
                                  std::dynamic_pointer_cast<AccountListDetailController>(shared_from_this()),
                                  localized("cancel"), std::vector<std::string>{localized("ok")})
        ->show();
}

void AccountListDetailController::alertViewClickedButtonAtIndex(UIAlertView&, long index) {
    // Index 0 is the cancel button, so any other button confirms. The screen's other alerts are
    // shown without a delegate and do not come through here.
    if (index != 0) emptyList();
    deleteQuestionVisible_ = false;
}

void AccountListDetailController::emptyList() {
    SC_ASSERT_MAIN_THREAD();
    if (auto list = mutableList()) list->emptyList();
    // The rows are loaded again before the empty-list label is decided, since both have to follow
    // the list's new state.
    reload();
    updateEmptyListLabelVisibility();
}

void AccountListDetailController::saveList() {
    SC_ASSERT_MAIN_THREAD();
    if (leaving_) return;  // the list went: storing it would bring it back
    // Ending the batch keeps its edits. It comes before the return to default mode, whose bars no
    // longer offer a way to save.
    if (auto list = mutableList()) list->endMutating();
    positionListChanged_ = false;
    updateEmptyListLabelVisibility();
    setInteractionModeDefault();
}

void AccountListDetailController::cancel() {
    SC_ASSERT_MAIN_THREAD();
    // Cancel works in two stages: with an overlay open it closes just that and the edits stay, and
    // a second cancel then undoes the batch.
    if (overlayState_ != 0) {
        cancelOverlay();
        return;
    }
    // Modify mode on a read-only list opened no batch, so there may be nothing to undo.
    if (auto list = mutableList(); list && list->isMutating()) list->cancelMutating();
    positionListChanged_ = false;
    // The visible rows may still show the quantities that were just undone.
    if (tableView()) tableView()->reloadData();
    setInteractionModeDefault();
}

std::shared_ptr<Basket> AccountListDetailController::applicationBasket(const ScreenServices& services) {
    // Null without a store; callers have to expect a missing basket.
    auto store = services.store();
    return store ? store->basket() : nullptr;
}

std::string AccountListDetailController::emptyListLabelText() const { return localized("list_is_empty"); }

bool AccountListDetailController::isArticleInBasket(const PositionPtr& position) const {
    SC_ASSERT_MAIN_THREAD();
    return AccountListDetailDataSource::articleInBasket(position, applicationBasket(services()).get()) != nullptr;
}

void AccountListDetailController::userLoginStateChanged(bool loggedIn) {
    MutableListViewController::userLoginStateChanged(loggedIn);
    if (loggedIn) return;
    // Set before the batch is undone and the screen goes, so that saveList() and followShownList()
    // do nothing from here on.
    leaving_ = true;
    // A batch left running would keep unsaved edits in the list for the rest of the run.
    if (auto list = mutableList(); list && list->isMutating()) list->cancelMutating();
    positionListChanged_ = false;
    leaveNavigationStack();
}

void AccountListDetailController::leaveNavigationStack() {
    SC_ASSERT_MAIN_THREAD();
    if (auto navigation = navigationController()) {
        auto stack = navigation->viewControllers();
        // On top of the stack the screen is popped. Further down it is taken out of the middle, so
        // the screens above it stay; if it is not in the stack, the same screens are set again.
        if (!stack.empty() && stack.back().get() == this) navigation->popViewControllerAnimated(false);
        else {
            std::erase_if(stack, [this](const auto& c) { return c.get() == this; });
            navigation->setViewControllers(stack, false);
        }
    }
}

// ---- The action menu

std::vector<int32_t> AccountListDetailController::actionMenuEntries() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<int32_t> entries;
    // The order of the pushes is the order in the menu.
    if (addToBasketButton()) entries.push_back(kAddToBasket);
    entries.push_back(kNewList);
    // Extending a list needs a writable list to extend.
    if (!SaveListPickerRollController::writeableShoppingLists(services()).empty()) entries.push_back(kExtendList);
    if (shareViaEmailButton() && ListShopConfig::getBoolean(config::kScopeShop, "shareBasketViaEmail"))
        entries.push_back(kEmail);
    return entries;
}

void AccountListDetailController::showActionChoices() {
    SC_ASSERT_MAIN_THREAD();
    actionMenuTypes_ = actionMenuEntries();
    std::vector<std::string> titles;
    // Titles and actionMenuTypes_ must stay in step, because a tap comes back as an index. If
    // adding to the basket is not offered, index 0 is the new list. A new type needs its title
    // here too, or the entries after it would answer for the wrong action.
    for (auto type : actionMenuTypes_) {
        switch (type) {
            case kAddToBasket: titles.push_back(localized("action_add_to_basket")); break;
            case kNewList: titles.push_back(localized("action_new_list")); break;
            case kExtendList: titles.push_back(localized("action_extend_list")); break;
            case kEmail: titles.push_back(localized("action_send_email")); break;
            default: break;
        }
    }
    actionMenu_ = std::make_shared<UIActionSheet>(
        "", std::dynamic_pointer_cast<AccountListDetailController>(shared_from_this()),
        showActionMenuCancelButton() ? localized("cancel") : std::string(), "", titles);
    if (presentActionMenuModal()) {
        auto window = view()->window();
        // In the window the sheet also covers the bars, in the screen's own view only the table's
        // area. A screen that is not in a window falls back to its view.
        actionMenu_->showInView(window ? std::static_pointer_cast<UIView>(window) : view());
    } else {
        actionMenu_->showInView(view());
    }
    // Recorded before the buttons are updated, so that they are disabled while the menu is open.
    overlayState_ = 3;
    updateButtons();
}

void AccountListDetailController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) {
    // A late tap from a sheet that has since been replaced or closed is ignored, as its index
    // would be read against the wrong entries.
    if (&sheet != actionMenu_.get()) return;
    // An index outside the entries chooses no action and only closes the menu.
    if (index >= 0 && index < long(actionMenuTypes_.size())) actionMenuButtonTapped(actionMenuTypes_[size_t(index)]);
    else dismissActionView();
}

void AccountListDetailController::dismissActionView() {
    SC_ASSERT_MAIN_THREAD();
    // The index -1 lies outside the entries, so this dismissal cannot be taken for a choice.
    if (actionMenu_ && actionMenu_->isVisible()) actionMenu_->dismissWithClickedButtonIndex(-1, true);
    actionMenu_.reset();
    // Cleared only if the menu is the overlay in force, so that closing it does not wipe the state
    // of a picker.
    if (overlayState_ == 3) overlayState_ = 0;
    updateButtons();
}

std::vector<AccountListDetailController::Chosen> AccountListDetailController::actionSource() const {
    auto self = const_cast<AccountListDetailController*>(this);
    std::vector<Chosen> source;
    // In modify mode the chosen rows count, raised to at least one quantity step by chosenRows().
    // In the other modes all rows count with their own quantity, so a line of quantity 0 stays at
    // 0 here.
    if (InteractionMode::isModify(interactionMode_)) {
        source = selectedPositions();
    } else {
        for (const auto& element : self->fetchedResultsController()->objects())
            if (auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(element); aggregate && aggregate->position())
                source.push_back({aggregate, aggregate->position()->number()});
    }
    return source;
}

std::vector<AccountListDetailController::Chosen> AccountListDetailController::inStock(
    const std::vector<Chosen>& source, const std::map<uint32_t, std::shared_ptr<RStock>>& stocks) {
    // Keeps the order of the source. For articles 10, 11 and 12, with records for 10 and 12 and
    // the latter locked, only 10 is left; leftOutText() names the other two.
    std::vector<Chosen> candidates;
    for (const auto& chosen : source) {
        auto article = std::dynamic_pointer_cast<AggregateArticlePosition>(chosen.aggregate);
        if (!article) continue;  // part-list positions never take part
        auto found = stocks.find(article->articlePosition()->articleId());
        if (found == stocks.end() || !found->second || found->second->isLocked()) continue;
        candidates.push_back(chosen);
    }
    return candidates;
}

void AccountListDetailController::actionMenuButtonTapped(int32_t type) {
    SC_ASSERT_MAIN_THREAD();
    // The e-mail is about the list as a whole, so it needs neither rows nor stock records.
    if (type == kEmail) {
        dismissActionView();
        runAction(type, {});
        return;
    }
    // The rows as they are at the tap; their stock records in one joint load off the main thread (an article
    // without a stock record is simply absent from its answer). A screen closed meanwhile does nothing.
    auto source = actionSource();
    std::vector<uint32_t> ids;
    for (const auto& chosen : source)
        if (auto article = std::dynamic_pointer_cast<AggregateArticlePosition>(chosen.aggregate))
            ids.push_back(article->articlePosition()->articleId());
    // The rows were collected before this point; closing the menu updates the buttons and the load
    // takes time, yet the action still works on what the user saw when tapping.
    dismissActionView();
    auto store = services().store();
    auto ra = store ? store->ra() : nullptr;
    // With nothing to ask for, or nobody to ask, no row can be taken: the action runs with no
    // candidates, and all of the rows count as left out.
    if (!ra || ids.empty()) {
        runAction(type, {}, leftOutText(source, {}));
        return;
    }
    // Ids and rows are captured by value, since the method has returned by the time the answer
    // comes. The weak screen is what lets a closed one drop the result.
    ra->calls().run([ids](ResourceAccess& access) { return access.loadStocksSynchronous(ids); }, weakSelf(),
                    [type, source](AccountListDetailController& screen, std::map<uint32_t, std::shared_ptr<RStock>> stocks) {
                        auto candidates = inStock(source, stocks);
                        screen.runAction(type, candidates, leftOutText(source, candidates));
                    });
}

std::string AccountListDetailController::leftOutText(const std::vector<Chosen>& source, const std::vector<Chosen>& candidates) {
    SC_ASSERT_MAIN_THREAD();
    std::string text;
    for (const auto& chosen : source) {
        // Compares the row objects and not the article ids, so two rows of one article are judged
        // separately. With rows A, B and C and candidates A and C the text names B alone.
        const bool taken = std::any_of(candidates.begin(), candidates.end(),
                                       [&](const Chosen& candidate) { return candidate.aggregate == chosen.aggregate; });
        if (taken || !chosen.aggregate) continue;
        // A line whose article the catalogue no longer holds has no name to give: its row says it is gone.
        std::string line;
        if (listcell::articleIsGone(*chosen.aggregate)) {
            line = localized("article_gone_from_catalogue");
        } else {
            auto name = chosen.aggregate->name();
            line = name && !name->empty() ? formatWithObjects(localized("line_not_taken"), {*name})
                                          : localized("line_not_taken_unnamed");
        }
        // The line break goes in front of every line but the first, so the text never starts or
        // ends with one.
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

void AccountListDetailController::runAction(int32_t type, const std::vector<Chosen>& candidates, const std::string& leftOut) {
    SC_ASSERT_MAIN_THREAD();
    // Rows without a stock record, or whose stock is locked, are not taken: the user who asked for all of them
    // reads which stayed behind instead of finding fewer lines than chosen.
    auto tellLeftOut = [&leftOut] {
        if (!leftOut.empty())
            std::make_shared<platform::UIAlertView>(localized("lines_not_taken"), leftOut, nullptr, localized("ok"))->show();
    };
    switch (type) {
        case kAddToBasket: {
            auto basket = applicationBasket(services());
            if (!basket) return;
            // One batch around the loop, so that the basket is closed once after the last line;
            // the alerts wait until it has ended.
            basket->beginMutatingWithNotificationsStrategy(1);
            // A line the basket takes only in part (the shop's limit per article) is said, never cut in silence.
            std::string told;
            for (const auto& chosen : candidates) {
                // The candidates come from inStock(), which lets only article rows through, so
                // copy() gives a position here. Other kinds of row would need a null test before
                // the copy is used.
                auto copy = chosen.copy();
                // The row's article comes along: an aggregate of its own would answer no article's limit per
                // order until its load came, and the basket would take more than the article may be ordered.
                auto row = std::dynamic_pointer_cast<AggregateArticlePosition>(chosen.aggregate);
                auto line = std::dynamic_pointer_cast<ArticlePosition>(copy);
                std::shared_ptr<AggregatePosition> aggregate =
                    row && line ? AggregateArticlePosition::make(line, row->article()) : copy->aggregatePosition();
                // The result tells how much of the quantity was accepted; its text, if there is
                // one, is collected and shown after the loop.
                auto addition = basket->increasePositionQuantityWithAggregatePosition(*aggregate);
                auto name = chosen.aggregate ? chosen.aggregate->name() : std::nullopt;  // the row's, as shown
                if (auto line = addition.toldText(name ? name : aggregate->name())) told += (told.empty() ? "" : "\n") + *line;
            }
            basket->endMutating();
            // One alert for both: the lines left out, then those the basket took in part.
            if (!leftOut.empty()) {
                // Two alerts would lie on top of each other, so with "a" left out and "b" cut the
                // user reads "a" and "b" as two lines of one message.
                std::make_shared<platform::UIAlertView>(localized("lines_not_taken"),
                                                        leftOut + (told.empty() ? "" : "\n" + told), nullptr,
                                                        localized("ok"))->show();
            } else if (!told.empty()) {
                std::make_shared<platform::UIAlertView>(localized("quantity_adjusted"), told, nullptr, localized("ok"))->show();
            }
            break;
        }
        case kNewList: {
            std::vector<PositionPtr> copies;
            for (const auto& chosen : candidates) copies.push_back(chosen.copy());
            // This list exists only in memory and is handed to the new screen through the query;
            // nothing here saves it.
            auto list = std::make_shared<ShoppingList>();
            for (const auto& copy : copies) list->updatePositionQuantityWithPosition(copy);
            NavigatorQuery query;
            query["positionList"] = PositionListObject::value(list);
            query["newList"] = Value(std::string("YES"));
            // This is the navigation service that builds the screen; the variable of the same name
            // below is the controller that pushes it. If no screen comes back, none is pushed.
            auto navigation = services().navigation();
            auto screen = navigation ? navigation->navigator().controllerForURL(ZDRURL::URL(services().store(), "account/newList"), query) : nullptr;
            if (screen)
                if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
            tellLeftOut();
            break;
        }
        case kExtendList: {
            std::vector<PositionPtr> copies;
            for (const auto& chosen : candidates) copies.push_back(chosen.copy());
            // The positions have to be with the picker before it is shown, as it is kept between
            // uses and may still hold those of the last one.
            listPickerController()->setPositions(std::move(copies));
            showListPicker();
            tellLeftOut();
            break;
        }
        case kEmail: {
            auto parts = services().parts();
            auto center = parts ? std::dynamic_pointer_cast<SocialSharingCenter>(parts->socialSharingCenter()) : nullptr;
            if (center && positionList()) center->sendEmailRecommendationForPositionList(positionList());
            break;
        }
        default: break;
    }
}

// ---- Overlays

const std::shared_ptr<SaveListPickerRollController>& AccountListDetailController::listPickerController() {
    SC_ASSERT_MAIN_THREAD();
    // Made on first use and kept. On a tablet it is given this screen's view to present from, on a
    // phone none.
    if (!listPicker_) {
        listPicker_ = std::make_shared<SaveListPickerRollController>();
        listPicker_->setServices(services());
        listPicker_->setPopupDelegate(std::dynamic_pointer_cast<AccountListDetailController>(shared_from_this()));
        listPicker_->setPresentingView(isTablet() ? view() : nullptr);
    }
    return listPicker_;
}

void AccountListDetailController::showListPicker() {
    SC_ASSERT_MAIN_THREAD();
    auto& picker = listPickerController();
    // The picker outlives a single showing, so its lists are read again each time.
    picker->updateShoppingLists();
    picker->showPicker();
    overlayState_ = 2;
    updateButtons();
}

void AccountListDetailController::dismissSaveListPicker() {
    // Hidden only if it is the overlay in force; the table's frame and the state are put back in
    // either case.
    if (overlayState_ == 2 && listPicker_) listPicker_->hidePicker();
    if (tableView()) tableView()->setFrame(view()->bounds());
    overlayState_ = 0;
    updateButtons();
}

void AccountListDetailController::cancelOverlay() {
    SC_ASSERT_MAIN_THREAD();
    switch (overlayState_) {
        case 3: dismissActionView(); break;
        case 2: dismissSaveListPicker(); break;
        case 1:
            // The picker comes from a shared accessor and not from this screen. The screen
            // withdraws as its delegate first, then puts its own table and buttons right.
            if (auto picker = ZDRSinglePicker::singlePicker()) picker->setPopupDelegate({});
            singlePickerDismissed();
            break;
        default: break;
    }
}

void AccountListDetailController::userChangedActivePopOver() {
    SC_ASSERT_MAIN_THREAD();
    // The overlay has to go first: cancel() stops after closing an overlay, so called alone it
    // would leave the list in modify mode.
    cancelOverlay();
    if (!InteractionMode::isDefault(interactionMode_)) cancel();
}

// ---- The quantity picker

PositionPtr AccountListDetailController::positionForPicker(AggregatePosition& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    auto position = std::dynamic_pointer_cast<ArticlePosition>(aggregate.position());
    if (!position) return nullptr;
    // The picker gets a copy, so turning the wheel does not touch the row. While editing, the copy
    // keeps the ident and stands for the same line; otherwise it has none and is a new line for
    // the basket. A position that is not an article gives null, and no picker opens.
    if (interactionMode_ == InteractionMode::Modify)
        return std::make_shared<ArticlePosition>(position->ident(), position->articleId(), position->number());
    return std::make_shared<ArticlePosition>(position->articleId(), position->number());
}

void AccountListDetailController::actionOccurredForCell(AsyncTableViewCell& cell, Object* sender) {
    SC_ASSERT_MAIN_THREAD();
    // A read-only list in modify mode is there for choosing rows, not for changing amounts.
    if (interactionMode_ == InteractionMode::ModifyReadOnly) return;
    auto aggregate = std::dynamic_pointer_cast<AggregatePosition>(cell.object());
    if (!aggregate) return;
    auto pickerPosition = positionForPicker(*aggregate);
    if (!pickerPosition) return;
    // The picker works from the row's aggregate, so its amount is first brought in line with the
    // position's quantity.
    aggregate->setAmount(int32_t(pickerPosition->number()));
    if (!aggregate->stock()) {
        tellNoQuantityWithoutStock(*aggregate);
        return;
    }
    auto picker = ZDRSinglePicker::singlePicker();
    if (!picker) return;
    picker->setServices(services());
    std::shared_ptr<MutablePositionList> saveList;
    int32_t context = kPickerContextListItself;
    // In default mode the tap is about the basket, with the context that goes with it. In any
    // other mode the list itself is being edited and is also where the quantity is saved.
    if (InteractionMode::isDefault(interactionMode_)) {
        saveList = applicationBasket(services());
        context = contextForBasketSaveList();
    } else {
        saveList = mutableList();
    }
    picker->setSaveList(saveList);
    // Saving into the shown list always changes the line that was tapped, whatever the shop has
    // set; for the basket the setting decides.
    picker->setSaveSamePosition(saveList && saveList == mutableList()
                                    ? true
                                    : ListShopConfig::getBoolean(config::kScopeShop, "pickerSaveSamePosition"));
    if (doBasketAnimation()) {
        auto imageView = std::make_shared<UIImageView>(CGRectMake(0, 0, 60, 60));
        if (auto image = CustomTableViewCell::shownIconOf(cell))
            imageView->setImage(image->resizedImage(CGSizeMake(60, 60), CGInterpolationQuality::High));
        // A null target view means window coordinates, so the picture starts exactly over the cell
        // even though it will not be part of the table.
        auto origin = cell.convertPointToView(CGPointMake(0, 0), nullptr);
        imageView->setFrame(CGRectMake(origin.x, origin.y, 60, 60));
        picker->setAnimationView(imageView);
    }
    picker->createDataSourceWithObject(std::make_shared<ZDRPickerAggregateObject<AggregatePosition>>(aggregate),
                                       pickerPosition, InteractionMode::isModify(interactionMode_));
    picker->setPopupDelegate(std::dynamic_pointer_cast<AccountListDetailController>(shared_from_this()));
    picker->setPresentingView(view());
    // The sender need not be a view; only one that is can serve as the anchor for a tablet's
    // popover.
    if (auto control = dynamic_cast<UIView*>(sender)) picker->setNearView(std::static_pointer_cast<UIView>(control->shared_from_this()));
    // Remembered for later: willShowSinglePicker() scrolls to this cell and updatedPosition()
    // refreshes it.
    pickedCell_ = std::static_pointer_cast<UITableViewCell>(cell.shared_from_this());
    // Comes last, because depending on the context it may add a quantity at once; save list,
    // position and delegate must all be set by then.
    picker->addQtyForContext(context);
}

void AccountListDetailController::tellNoQuantityWithoutStock(AggregatePosition& aggregate) {
    SC_ASSERT_MAIN_THREAD();
    // The wheel would have changed this very line (the basket's, or a list's own in a change batch).
    const bool changesTheLine = !InteractionMode::isDefault(interactionMode_) || !doBasketAnimation();
    MutableListViewController::tellNoQuantityWithoutStock(aggregate, changesTheLine && !readOnly_);
}

void AccountListDetailController::willShowSinglePicker(ZDRSinglePicker& picker) {
    if (isTablet()) return;  // the tablet's picker lies in a popover
    auto& table = tableView();
    auto frame = table->frame();
    // Ends the table where the picker begins: with the table at y = 64 and the picker's top at 240
    // the height is 176. A picker that reaches above the table gives 0, not a negative height.
    frame.size.height = std::max(0.0, picker.pickerTop() - frame.origin.y);
    table->setFrame(frame);
    // Done after the table has shrunk, so that the row is scrolled into the part still visible.
    // Position None moves the table no further than needed.
    if (pickedCell_)
        if (auto path = table->indexPathForCell(*pickedCell_)) table->scrollToRowAtIndexPath(*path, UITableViewScrollPosition::None, true);
    overlayState_ = 1;
    updateButtons();
}

void AccountListDetailController::singlePickerDismissed() {
    // The picker can be dismissed when this screen has no view, and asking for one would load it.
    if (isViewLoaded() && tableView()) tableView()->setFrame(view()->bounds());
    // Another overlay may have taken over meanwhile; its state must not be cleared.
    if (overlayState_ == 1) overlayState_ = 0;
    updateButtons();
}

// ---- Following the list

void AccountListDetailController::removedPosition(const PositionPtr& position, MutablePositionList& list) {
    MutableListViewController::removedPosition(position, list);
    updateEmptyListLabelVisibility();
    // The selection keeps its own set of paths that can be chosen, and after a removal that set
    // would include a row that is gone.
    if (auto delegate = listDelegate()) delegate->updateSelectableIndexPathsForTableView(*tableView());
    // Set before the buttons are updated, which is what brings up the save button.
    positionListChanged_ = true;
    updateButtons();
}

void AccountListDetailController::updatedPosition(const PositionPtr& position, MutablePositionList& list) {
    MutableListViewController::updatedPosition(position, list);
    // The cell keeps showing its old amount until told; the cast is null if no cell was picked,
    // and then nothing is refreshed.
    if (auto async = std::dynamic_pointer_cast<AsyncTableViewCell>(pickedCell_)) async->setNeedsRefresh();
    changedPosition(position);
}

void AccountListDetailController::changedPosition(const PositionPtr& position) {
    SC_ASSERT_MAIN_THREAD();
    // Only edits inside a change batch count as unsaved; a change that arrives in another mode
    // must not bring up the save button.
    if (interactionMode_ != InteractionMode::Modify) return;
    positionListChanged_ = true;
    updateButtons();
    if (auto list = mutableList()) list->changedPosition(position);
}

void AccountListDetailController::changedPositionList(MutablePositionList& list) {
    MutableListViewController::changedPositionList(list);
    // The bars are built again because their items depend on whether the list has positions, and
    // it may just have become empty or got its first one.
    if (InteractionMode::isDefault(interactionMode_)) updateItemsForInteractionModeDefaultAnimated(true);
    else if (interactionMode_ == InteractionMode::Modify) updateItemsForInteractionModeModifyAnimated(true);
    setNeedsRefresh(true);
    refresh();
}

void AccountListDetailController::setPositionList(std::shared_ptr<PositionList> list) {
    MutableListViewController::setPositionList(list);
    // Hands on what the base now holds. Before the table has a source there is nothing to tell,
    // and tableViewDataSource() gives the list to the one made later.
    if (auto source = listDataSource()) source->setPositionList(positionList());
}

// ---- View life

void AccountListDetailController::loadView() { MutableListViewController::loadView(); }

// Hears the user's shopping lists change for the screen.
class AccountListDetailController::ShownListWatcher : public ShoppingListsListener {
public:
    // The screen owns the watcher, so the watcher holds the screen weakly; a strong pointer would
    // keep both alive for good.
    explicit ShownListWatcher(std::weak_ptr<AccountListDetailController> screen) : screen_(std::move(screen)) {}
    void shoppingListsDidChange() override {
        // On the next turn: a logout clears the lists before it tells the screens, which then close without a word.
        MainLoop::post(screen_, [](AccountListDetailController& screen) {
            if (!screen.isViewLoaded() || !screen.view()->window()) return;  // followed as it appears
            screen.followShownList();
        });
    }

private:
    std::weak_ptr<AccountListDetailController> screen_;
};

// Brings the screen in line with the user's lists. The shown object is still held: nothing to do.
// Another object has the same id: the screen changes over to it. Neither: the user is told and the
// screen closes. Lists that are not shopping lists are left alone.
void AccountListDetailController::followShownList() {
    SC_ASSERT_MAIN_THREAD();
    auto shown = std::dynamic_pointer_cast<ShoppingList>(positionList());
    auto userLists = services().userLists();
    if (leaving_ || !shown || !userLists) return;
    const auto held = userLists->shoppingLists();
    // Compares objects, not ids, since a reload makes a new object with the same id, and going on
    // with the old one would show stale contents.
    if (std::find(held.begin(), held.end(), shown) != held.end()) return;
    if (!shown->id_() || shown->id_()->size() == 0) return;  // a new list is held as itself while its id is chosen
    if (auto reloaded = reloadedShoppingList(services(), shown)) {
        // The user's unsaved edits are on the shown object: it stays in sight until the batch ends.
        if (shown->isMutating()) return;
        // Has to come before the title and the rows are renewed, as both read the list that is set
        // here.
        setPositionList(reloaded);
        updateTitle();
        if (tableView()) tableView()->reloadData();
        updateEmptyListLabelVisibility();
        return;
    }
    // Gone: an open batch is left as it is (undoing it may store the list again), and the screen closes.
    leaving_ = true;
    positionListChanged_ = false;
    log::write(LogLevel::Info, "list detail closed: the list \u201c" + shown->name() + "\u201d is no longer among the user's lists");
    std::make_shared<UIAlertView>(localized("shopping_lists"),
                                  formatWithObjects(localized("list_gone_while_shown"), {shown->name()}), nullptr,
                                  localized("ok"))
        ->show();
    // Closing inside the appearing screen's own transition is left to the next turn.
    MainLoop::post(weakSelf(), [](AccountListDetailController& screen) { screen.leaveNavigationStack(); });
}

void AccountListDetailController::viewDidLoad() {
    MutableListViewController::viewDidLoad();
    if (auto userLists = services().userLists()) {
        shownListWatcher_ = std::make_shared<ShownListWatcher>(weakSelf());
        // The screen keeps the subscription, which ties the listening to the screen's own life.
        keep(userLists->addShoppingListsListener(shownListWatcher_));
    }
    auto& table = tableView();
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    // An empty footer stops a plain table from drawing separator lines for empty rows below the
    // last one.
    table->setTableFooterView(std::make_shared<UIView>(CGRectZero));
    bool configured = false;
    auto background = color("tableViewBackgroundColor", config::kScopeCatalog, &configured);
    // The default colour alone is no reason to repaint; table and navigation background change
    // only if the shop has set one.
    if (configured) {
        table->setBackgroundColor(background);
        if (auto navigation = navigationController()) navigation->view()->setBackgroundColor(background);
    }
    // A table in editing mode ignores taps on rows by default, and modify mode depends on them for
    // choosing.
    table->setAllowsSelectionDuringEditing(true);
    setContentSizeForViewInPopover(popoverContentSize());
}

void AccountListDetailController::viewWillAppear(bool animated) {
    MutableListViewController::viewWillAppear(animated);
    // A list the application reloaded since (the same id) is shown as the new object; one that went is said.
    followShownList();
    // Title, rows and label come after the list has been followed, so that they show the object
    // the screen has now settled on.
    updateTitle();
    tableView()->reloadData();
    updateEmptyListLabelVisibility();
}

void AccountListDetailController::viewDidAppear(bool animated) {
    MutableListViewController::viewDidAppear(animated);
    // Sets the present mode once more to build its bars, since the mode was first set at creation,
    // when there may have been no navigation controller or table to apply it to.
    setInteractionMode(interactionMode_, false);
}
