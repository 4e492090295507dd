/*
 * Shows the positions of one list in a grouped table and lets the user modify the list, rename it,
 * or export chosen rows to the basket or another list. Creation ends in initWithMode, which takes
 * the list from the query; from then on setInteractionMode is the hub that passes the mode to the
 * table's data source and delegate, swaps the bars and refreshes the rows. Mode lookup, titles,
 * chosen rows and the table's helpers come from static functions of AccountListDetailController.
 * The data source and delegate are given their own mode, list and read-only state, so these change
 * through the setters, not by writing the fields alone.
 */
#include "screens/account/AccountListDetailController_old.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/AggregateSuggestionPosition.h"
#include "model/ArticlePosition.h"
#include "model/Basket.h"
#include "model/ListPosition.h"
#include "model/ModelServices.h"
#include "model/RUser.h"
#include "model/ShoppingList.h"
#include "platform/Locale.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/URLNavigator.h"
#include "screens/account/AccountMenuLook.h"
#include "screens/common/AccountListDetailController.h"
#include "screens/common/PositionListObject.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRToolsToolbar.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

AccountListDetailController_old::AccountListDetailController_old() : MutableListViewController(UITableViewStyle::Grouped) {}
AccountListDetailController_old::~AccountListDetailController_old() = default;

// Needs the screen to be owned by a shared_ptr already, so it cannot serve in the constructor. The
// bar buttons capture this weak pointer because the screen holds the buttons: a strong one would
// form a cycle and keep the screen alive.
std::weak_ptr<AccountListDetailController_old> AccountListDetailController_old::weakSelf() {
    return std::dynamic_pointer_cast<AccountListDetailController_old>(shared_from_this());
}

// ---- Creation

bool AccountListDetailController_old::initWithNavigatorSelector(const std::string& selector,
                                                                const std::vector<std::string>& arguments,
                                                                const NavigatorQuery& query) {
    // A selector that names no mode returns false and leaves the screen as it was, without a list
    // or a mode.
    auto mode = AccountListDetailController::modeOfSelector(selector, arguments);
    if (mode) initWithMode(*mode, query);
    return mode.has_value();
}

void AccountListDetailController_old::initWithNavigatorURL(const std::string& url, const NavigatorQuery& query) {
    initWithMode(AccountListDetailController::modeOfURL(url), query);
}

// The list is set before the mode, because initMode looks at positionList() to find the list mode
// and whether the list is read-only.
void AccountListDetailController_old::initWithMode(const std::string& mode, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    setPositionList(PositionListObject::fromQuery(query, "list"));
    initMode(mode);
    initSelectionImages();
}

// The order matters: makeSuggestionRows tests accountListMode_, and setInteractionModeDefault
// chooses between the plain and the read-only mode by readOnly_, so both are stored before these
// calls.
void AccountListDetailController_old::initMode(const std::string& mode) {
    SC_ASSERT_MAIN_THREAD();
    auto found = AccountListDetailController::listModeFor(mode, positionList());
    accountListMode_ = found.listMode;
    setIsReadOnly(found.readOnly);
    makeSuggestionRows();
    setInteractionModeDefault();
}

void AccountListDetailController_old::setIsReadOnly(bool readOnly) {
    SC_ASSERT_MAIN_THREAD();
    readOnly_ = readOnly;
    // With no delegate yet the field is enough: tableViewDelegate() passes readOnly_ when it makes
    // one.
    if (auto delegate = listDelegate()) delegate->setReadOnly(readOnly);
}

// Loads the pictures in two sizes, 30 by 30 and 15 by 15. The small pair belongs to the toggle in
// the navigation bar, where the picture names what a tap would do: with rows chosen it shows
// "deselect_all_image".
void AccountListDetailController_old::initSelectionImages() {
    const auto large = CGSizeMake(30, 30), small = CGSizeMake(15, 15);
    chosenIcon_ = AccountListDetailController::configuredImage("selectedImage", large);
    chosenIconSmall_ = AccountListDetailController::configuredImage("deselect_all_image", small);
    notChosenIcon_ = AccountListDetailController::configuredImage("notSelectedImage", large);
    notChosenIconSmall_ = AccountListDetailController::configuredImage("select_all_image", small);
}

// Builds a row for each suggestion of the user, in the favourites mode only. The old rows go
// first, so another mode, a missing store or a missing user leaves none, and the table is reloaded
// in every case.
void AccountListDetailController_old::makeSuggestionRows() {
    suggestionRows_.clear();
    if (accountListMode_ == AccountListMode::Favorites) {
        auto store = services().store();
        auto user = store ? store->rUser() : nullptr;
        if (user)
            for (const auto& suggestion : user->suggestions()) {
                // An empty entry is skipped before make() is given it.
                if (!suggestion) continue;
                auto row = AggregateSuggestionPosition::make(suggestion);
                row->setSectionDelegate(fetchedResultsController());
                suggestionRows_.push_back(row);
            }
    }
    reload();
}

std::shared_ptr<ZDRTableViewDataSource> AccountListDetailController_old::tableViewDataSource() {
    // The mode and the list are handed over at creation; later changes reach this object through
    // setInteractionMode and setPositionList.
    return AccountListDetailController::makeDataSource(fetchedResultsController(), interactionMode_, positionList(), weakSelf());
}

std::shared_ptr<ZDRTableViewDelegate> AccountListDetailController_old::tableViewDelegate() {
    return AccountListDetailController::makeDelegate(fetchedResultsController(), interactionMode_, readOnly_, weakSelf());
}

// Gives null while the table has no data source or has one of another type, so callers check
// before use. listDelegate() follows the same rule.
AccountListDetailDataSource* AccountListDetailController_old::listDataSource() {
    SC_ASSERT_MAIN_THREAD();
    return dynamic_cast<AccountListDetailDataSource*>(tableViewDataSoure().get());
}

AccountListDetailDelegate* AccountListDetailController_old::listDelegate() {
    SC_ASSERT_MAIN_THREAD();
    return dynamic_cast<AccountListDetailDelegate*>(tableViewDelegateObject().get());
}

// ---- Interaction modes

void AccountListDetailController_old::setInteractionMode(int32_t mode, bool animated) {
    // Stores the mode first, so that a data source or delegate made during the calls below starts
    // in it, then tells the existing ones. The bars and the editing state follow, and the refresh
    // comes last, when all of them agree.
    SC_ASSERT_MAIN_THREAD();
    interactionMode_ = mode;
    // The rows draw their buttons, and offer deletion, by the mode the table's delegate holds.
    if (auto source = listDataSource()) source->setInteractionMode(mode);
    auto delegate = listDelegate();
    if (delegate) delegate->setInteractionMode(mode);
    // Export and modify are matched exactly. The other modes, the read-only ones included, get the
    // default bars, which leave out the compose item for a read-only list.
    if (mode == InteractionMode::Export) updateItemsForInteractionModeExport(animated);
    else if (mode == InteractionMode::Modify) updateItemsForInteractionModeModify(animated);
    else updateItemsForInteractionModeDefault(animated);
    // On: every selectable row chosen.
    if (delegate) delegate->setSelectionEnabled(mode == InteractionMode::Export, *tableView());
    setEditing(mode != InteractionMode::Default, animated);
    // The mark goes before the call, as the mode can change while the list itself has not.
    setNeedsRefresh(true);
    refresh();
}

// The way back from modify and export: "done", "cancel" and the finished exports and renaming all
// come here, so the read-only variant is chosen in one place.
void AccountListDetailController_old::setInteractionModeDefault() {
    SC_ASSERT_MAIN_THREAD();
    setInteractionMode(readOnly_ ? InteractionMode::DefaultReadOnly : InteractionMode::Default, true);
}
void AccountListDetailController_old::setInteractionModeModify() {
    SC_ASSERT_MAIN_THREAD();
    setInteractionMode(readOnly_ ? InteractionMode::ModifyReadOnly : InteractionMode::Modify, true);
}
void AccountListDetailController_old::setInteractionModeExport() { setInteractionMode(InteractionMode::Export, true); }

// ---- Bars

void AccountListDetailController_old::updateItemsForInteractionModeDefault(bool animated) {
    // The bottom toolbar is emptied and hidden. The actions of this mode sit in a small toolbar of
    // their own, wrapped as the right item of the navigation bar.
    setToolbarItems({}, animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, animated);
    navigationItem()->setLeftBarButtonItem(nullptr, animated);
    auto weak = weakSelf();
    // Makes a new spacer at each call, because the editable layout needs two and each place in a
    // toolbar takes its own item.
    auto spacer = [] { return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace); };
    auto exportItem = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Action, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->setInteractionModeExport();
    });
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (readOnly_) {
        items = {spacer(), exportItem};
    } else {
        auto editItem = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Compose, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->setInteractionModeModify();
        });
        items = {editItem, spacer(), exportItem, spacer()};
    }
    // The "or" binds tighter than the choice: a tablet gets 44 in either orientation, a phone 44
    // upright and 33 in landscape. The value is taken when the items are built, so it holds until
    // the bars are set again.
    const double height = isTablet() || !UIInterfaceOrientationIsLandscape(interfaceOrientation()) ? 44 : 33;
    auto tools = std::make_shared<ZDRToolsToolbar>(CGRectMake(0, 0, 90, height));
    tools->setAutoresizingMask(UIViewAutoresizingNone);
    // The tint would fill the toolbar: the clear background goes on after it.
    tools->setTintColor(color("navigationTint"));
    tools->setBackgroundColor(color("clear"));
    tools->setItems(std::move(items));
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(tools)),
                                            animated);
}

// Puts renaming in the bottom toolbar and "done" on the right. Clearing the left item removes the
// "cancel" that the export mode may have left there.
void AccountListDetailController_old::updateItemsForInteractionModeModify(bool animated) {
    auto weak = weakSelf();
    auto rename = std::make_shared<UIBarButtonItem>(localized("rename"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->renameList();
    });
    setToolbarItems({rename}, animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, animated);
    navigationItem()->setLeftBarButtonItem(nullptr, animated);
    auto done = ZDRActivityBarButtonItem::make(localized("done"), UIBarButtonItemStyle::Plain, color("action", config::kScopeAccount),
                                               [weak](UIBarButtonItem&) {
                                                   if (auto self = weak.lock()) self->setInteractionModeDefault();
                                               });
    navigationItem()->setRightBarButtonItem(done, animated);
}

// Lays out the export mode: the two targets in the bottom toolbar, "cancel" on the left and the
// selection toggle on the right. The toggle is the one kept item; the others are made anew each
// time.
void AccountListDetailController_old::updateItemsForInteractionModeExport(bool animated) {
    auto weak = weakSelf();
    auto flexible = [] { return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace); };
    auto label = std::make_shared<UILabel>();
    label->setText(localized("add_to"));
    label->setFont(font("smallFontBold", config::kScopeAccount));
    label->setTextColor(color("textColorLight", config::kScopeAccount));
    label->setBackgroundColor(color("clear", config::kScopeAccount));
    label->setTextAlignment(NSTextAlignment::Right);
    // A label made without a frame has no size, so it is fitted to its text before it becomes a
    // bar item. Text and font must be set by then.
    label->sizeToFit();
    auto toBasket = ZDRActivityBarButtonItem::make(localized("basket"), UIBarButtonItemStyle::Bordered, color("action", config::kScopeAccount),
                                                   [weak](UIBarButtonItem&) {
                                                       if (auto self = weak.lock()) self->exportToBasket();
                                                   });
    auto toList = ZDRActivityBarButtonItem::make(localized("add_to_list"), UIBarButtonItemStyle::Bordered,
                                                 color("action", config::kScopeAccount), [weak](UIBarButtonItem&) {
                                                     if (auto self = weak.lock()) self->exportToList();
                                                 });
    // Two of the five flexible spaces stand together, so the gap between the label and the basket
    // button is twice as wide as the others.
    setToolbarItems({flexible(), std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(label)), flexible(),
                     flexible(), toBasket, flexible(), toList, flexible()},
                    animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, animated);
    auto cancel = std::make_shared<UIBarButtonItem>(localized("cancel"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->setInteractionModeDefault();
    });
    navigationItem()->setLeftBarButtonItem(cancel, animated);
    navigationItem()->setRightBarButtonItem(toggleSelectionItem(), animated);
}

void AccountListDetailController_old::updateTitle() {
    SC_ASSERT_MAIN_THREAD();
    // Unlike the newer screen, the order date follows the device's own locale.
    auto title = AccountListDetailController::listTitle(accountListMode_, positionList(), Locale::current());
    setTitle(title);
    // The title is also set on the navigation item directly, so the bar shows the same text as the
    // screen's own title.
    navigationItem()->setTitle(title);
}

// ---- Selection

const std::shared_ptr<UIBarButtonItem>& AccountListDetailController_old::toggleSelectionItem() {
    SC_ASSERT_MAIN_THREAD();
    if (!toggleSelectionItem_) {
        toggleSelectionButton_ = std::make_shared<UISegmentedControl>();
        // A momentary segment does not stay pressed, so each tap counts as a change and calls the
        // handler again. A lasting selection would swallow the second tap on this single segment.
        toggleSelectionButton_->setMomentary(true);
        toggleSelectionButton_->setSegmentedControlStyle(UISegmentedControlStyle::Bar);
        if (auto navigation = navigationController()) toggleSelectionButton_->setTintColor(navigation->navigationBar()->tintColor());
        toggleSelectionButton_->insertSegmentWithImage(chosenIconSmall_, 0);
        auto weak = weakSelf();
        // The screen is named only as the target; the handler itself reaches it through the weak
        // pointer.
        toggleSelectionButton_->addTarget(
            this,
            [weak](UIControl&, const UIEvent*) {
                if (auto self = weak.lock()) self->toggleSelection();
            },
            UIControlEventValueChanged);
        toggleSelectionButton_->sizeToFit();
        toggleSelectionItem_ = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(toggleSelectionButton_));
    }
    return toggleSelectionItem_;
}

// The delegate holds the selection and changes it in the table; this screen keeps no copy of which
// rows are chosen.
void AccountListDetailController_old::toggleSelection() {
    SC_ASSERT_MAIN_THREAD();
    if (auto delegate = listDelegate()) delegate->toggleSelection(*tableView());
}

void AccountListDetailController_old::selectionDidChange(int32_t state) {
    // Called for its effect: toggleSelectionButton_ is null until the item has been made, and the
    // next lines use it.
    toggleSelectionItem();
    // State 0 shows the select-all picture at full strength, state 1 the deselect-all picture at
    // half strength, and state 2 the deselect-all picture at full strength.
    toggleSelectionButton_->setImage(state == 0 ? notChosenIconSmall_ : chosenIconSmall_, 0);
    toggleSelectionButton_->setAlpha(state == 1 ? 0.5 : 1.0);
}

// Finds the row from where the button lies, so the button need not know its row. The centre of a
// 30 by 30 button is (15, 15) in its own coordinates, converted to the table's. A point outside
// the rows gives no path, and the tap is ignored.
void AccountListDetailController_old::accessoryButtonTapped(UIButton& button, const UIEvent*) {
    auto& table = tableView();
    auto center = button.convertPointToView(CGPointMake(button.bounds().size.width / 2, button.bounds().size.height / 2), table.get());
    if (auto path = table->indexPathForRowAtPoint(center))
        if (auto delegate = listDelegate()) delegate->accessoryButtonTappedForRowWithIndexPath(*table, *path);
}

// ---- Export and renaming

std::vector<PositionPtr> AccountListDetailController_old::selectedPositions() const {
    SC_ASSERT_MAIN_THREAD();
    // The delegate and results getters are not const, though this method only reads through them.
    auto self = const_cast<AccountListDetailController_old*>(this);
    std::vector<PositionPtr> positions;
    auto delegate = self->listDelegate();
    if (!delegate) return positions;
    // Hands out copies, so the receiver does not work on the position objects behind the table. A
    // row that yields no copy is left out, and the result can be shorter than the selection.
    for (const auto& chosen : AccountListDetailController::chosenRows(*delegate, *self->fetchedResultsController()))
        if (auto copy = chosen.copy()) positions.push_back(copy);
    return positions;
}

// Narrows the selection to what the basket lacks. An article goes when its quantity there is above
// 0; a list position goes when the basket holds one with the same part list id. Positions of other
// kinds stay, and without a basket the whole selection is returned.
std::vector<PositionPtr> AccountListDetailController_old::selectedPositionsNotInBasket() const {
    SC_ASSERT_MAIN_THREAD();
    auto positions = selectedPositions();
    auto basket = AccountListDetailController::applicationBasket(services());
    if (!basket) return positions;
    std::erase_if(positions, [&](const PositionPtr& position) {
        // An article is decided here by its quantity alone and never reaches the comparison of
        // lists below.
        if (auto article = position->positionArticleId()) return basket->quantityForArticleId(*article) > 0;
        auto list = std::dynamic_pointer_cast<ListPosition>(position);
        if (!list) return false;
        for (const auto& held : basket->positions())
            if (auto heldList = std::dynamic_pointer_cast<ListPosition>(held); heldList && heldList->partListId() == list->partListId())
                return true;
        return false;
    });
    return positions;
}

void AccountListDetailController_old::exportToBasket() {
    SC_ASSERT_MAIN_THREAD();
    // Takes the whole selection, not just what the basket lacks, because the quantity is
    // increased: an article already there gets more. The positions are read before the mode
    // changes, since leaving the export mode turns the selection off. Without a basket only the
    // mode changes.
    if (auto basket = AccountListDetailController::applicationBasket(services()))
        for (const auto& position : selectedPositions()) basket->increasePositionQuantityWithPosition(position);
    setInteractionModeDefault();
}

void AccountListDetailController_old::exportToList() {
    SC_ASSERT_MAIN_THREAD();
    Value::Array positions;
    // The query carries plain values, so each position travels as an Object inside an array under
    // "positions".
    for (const auto& position : selectedPositions()) positions.push_back(Value(std::static_pointer_cast<Object>(position)));
    if (auto* navigator = accountmenu::navigator(services()))
        navigator->openURLAction(URLAction(ZDRURL::URL(services().store(), "list/savetolist"), true).applyQuery({{"positions", Value(std::move(positions))}}));
    // Comes after the array is filled, for the selection ends with the export mode. It runs even
    // when there is no navigator to open the next screen.
    setInteractionModeDefault();
}

void AccountListDetailController_old::renameList() {
    SC_ASSERT_MAIN_THREAD();
    auto list = std::dynamic_pointer_cast<ShoppingList>(positionList());
    // Only an editable shopping list can be renamed. For others the method ends here and the
    // current mode stays.
    if (!list || readOnly_) return;
    // The name is part of the URL's path, so it is encoded; the list object itself goes in the
    // query under "positionList".
    if (auto* navigator = accountmenu::navigator(services()))
        navigator->openURLAction(URLAction(ZDRURL::URL(services().store(), "account/renameList/" + ZDRAdditions::urlEncodedString(list->name())), true)
            .applyQuery({{"positionList", PositionListObject::value(list)}}));
    setInteractionModeDefault();
}

// ---- Following the list

void AccountListDetailController_old::changedPositionList(MutablePositionList& list) {
    // The base takes in the change first, then the empty notice and the rows follow, so a list
    // that lost its last position shows the notice at once.
    MutableListViewController::changedPositionList(list);
    updateEmptyListLabelVisibility();
    setNeedsRefresh(true);
    refresh();
}

void AccountListDetailController_old::setPositionList(std::shared_ptr<PositionList> list) {
    MutableListViewController::setPositionList(list);
    // The data source has its own reference to the list and would go on showing the old one. It is
    // given positionList(), what the base holds after the call above.
    if (auto source = listDataSource()) source->setPositionList(positionList());
}

// ---- View life

void AccountListDetailController_old::setEditing(bool editing, bool animated) {
    // Before the view exists only the screen's own flag is set. The table catches up in
    // viewWillAppear, which applies the current mode again and so comes back here.
    if (!isViewLoaded()) {
        MutableListViewController::setEditing(editing, animated);
        return;
    }
    auto& table = tableView();
    // A row's open delete control closes first.
    if (table->isEditing() && !isEditing()) table->setEditing(false, animated);
    MutableListViewController::setEditing(editing, animated);
    table->setEditing(editing, animated);
    table->reloadData();
}

void AccountListDetailController_old::loadView() {
    MutableListViewController::loadView();
    // The empty label keeps the label's own text colour here.
    if (auto& label = emptyListLabel()) label->setTextColor(UIColor::blackColor());
}

void AccountListDetailController_old::viewDidLoad() {
    MutableListViewController::viewDidLoad();
    // A table ignores taps on rows while it is editing unless this is set, and the modify and
    // export modes both keep it editing.
    tableView()->setAllowsSelectionDuringEditing(true);
    setContentSizeForViewInPopover(AccountListDetailController::popoverContentSize());
}

void AccountListDetailController_old::viewWillAppear(bool animated) {
    MutableListViewController::viewWillAppear(animated);
    // A newer copy of the shopping list replaces the held one before anything is drawn from it;
    // with none, the present list stays.
    if (auto reloaded = AccountListDetailController::reloadedShoppingList(services(), positionList())) setPositionList(reloaded);
    // Applies the mode again, now that the view is loaded and the screen can have a navigation
    // controller: the calls made during creation could not reach its toolbar. The mode is kept, so
    // returning from another screen does not reset it.
    setInteractionMode(interactionMode_, animated);
    updateTitle();
    tableView()->reloadData();
    updateEmptyListLabelVisibility();
}

void AccountListDetailController_old::viewDidAppear(bool animated) {
    MutableListViewController::viewDidAppear(animated);
    // Applied once the screen is showing, with the content size that viewDidLoad has set.
    ZDRAdditions::forcePopoverSize(*this);
}
