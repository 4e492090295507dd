/*
 * Lets the user put a set of positions into a shopping list chosen on a wheel or named in an
 * alert. Two readings of the writable lists run side by side: a cached one that feeds the wheel,
 * and a fresh one that each save works on. The wheel path goes from didSelectRow through save() to
 * addPositionsTo; the naming path goes from loadNew through the name alert to saveNew, which
 * stores a new list, asks again or asks about an existing list. The alerts answer later through
 * alertViewClickedButtonAtIndex, which tells them apart by tag. Positions must be set before
 * either path stores.
 */
#include "screens/account/ShoppingListPickerController.h"
#include "foundation/ZDRLocalization.h"
#include "model/ShoppingList.h"
#include "model/UserListServices.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "screens/account/ListNaming.h"
#include "screens/common/SaveListPickerRollController.h"
#include "toolkit/ZDRButton.h"
#include "toolkit/ZDRViewControllerAdditions.h"

using namespace platform;

ShoppingListPickerController::ShoppingListPickerController() = default;

void ShoppingListPickerController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {}

// ---- The lists

std::vector<std::shared_ptr<ShoppingList>> ShoppingListPickerController::writeableShoppingListsNotCached() const {
    SC_ASSERT_MAIN_THREAD();
    return SaveListPickerRollController::writeableShoppingLists(services());
}

// The cache keeps the row numbers stable while the wheel is up: row count, titles and save() all
// read the same vector. The returned reference holds only until viewWillAppear drops the cache, so
// don't keep it.
const std::vector<std::shared_ptr<ShoppingList>>& ShoppingListPickerController::writeableShoppingLists() {
    SC_ASSERT_MAIN_THREAD();
    if (!cachedLists_) cachedLists_ = writeableShoppingListsNotCached();
    return *cachedLists_;
}

// The index belongs to a fresh reading, not to the wheel's rows. It fits save(long), which reads
// afresh too, as long as the lists do not change between the two calls.
long ShoppingListPickerController::indexForName(const std::string& name) const {
    SC_ASSERT_MAIN_THREAD();
    return listnaming::indexForName(writeableShoppingListsNotCached(), name);
}

bool ShoppingListPickerController::objectIsElementOf(const Position& position, const PositionList& list) {
    return list.indexForIdent(position.ident()) != PositionList::kNotFound;
}

std::optional<std::string> ShoppingListPickerController::titleForRow(UIPickerView&, long row, long) {
    const auto& lists = writeableShoppingLists();
    if (row < 0 || row >= long(lists.size())) return std::nullopt;
    return lists[size_t(row)]->name();
}

// Only the row matters to save(); the section is 1 throughout this class.
void ShoppingListPickerController::didSelectRow(UIPickerView&, long row, long) {
    selectedIndexPath_ = NSIndexPath::indexPathForRow(row, 1);
}

// ---- Adding to a list

void ShoppingListPickerController::save() {
    SC_ASSERT_MAIN_THREAD();
    dismissShoppingListPicker();
    // The list the user chose is the one the wheel shows at the row. The lists may have changed since the wheel
    // read them (a list added elsewhere, a read that came later), so the row of the lists read now can be
    // another list's: the chosen one is found again among them by its id.
    const auto& shown = writeableShoppingLists();
    const long row = selectedIndexPath_.row;
    // An empty wheel or a row outside it leaves chosen null, which ends below with a log line and
    // no alert.
    std::shared_ptr<ShoppingList> chosen = row >= 0 && row < long(shown.size()) ? shown[size_t(row)] : nullptr;
    std::shared_ptr<ShoppingList> held;
    // The same object matches at once; otherwise both lists need an id and the ids must be equal,
    // so a list without an id is found only as the same object. If the wheel showed A, B and the
    // lists now read N, A, B, row 1 still leads to B, not to A. The first match is kept.
    for (const auto& list : writeableShoppingListsNotCached())
        if (!held && chosen && (list == chosen || (list->id_() && chosen->id_() && *list->id_() == *chosen->id_())))
            held = list;
    if (!held) {
        log::write(LogLevel::Info, "nothing added: the chosen list is not among the writable lists");
        // Gone or read-only since the wheel read it (an account update, a deletion elsewhere): said, so that the
        // user does not take the articles for kept.
        if (chosen)
            std::make_shared<UIAlertView>(
                localized("list_selection"),
                ZDRLocalization::sharedLocalization().localizedFormat("list_no_longer_there", {chosen->name()}), nullptr,
                localized("ok"))
                ->show();
        return;
    }
    addPositionsTo(held);
}

// Unlike save(), this takes an index into the lists as they are now and leaves the picker's
// closing to the caller. An index outside them adds nothing and shows no alert.
void ShoppingListPickerController::save(long index) {
    SC_ASSERT_MAIN_THREAD();
    auto lists = writeableShoppingListsNotCached();
    if (index < 0 || index >= long(lists.size())) {
        log::write(LogLevel::Info, "nothing added: no writable list at the chosen row");
        return;
    }
    addPositionsTo(lists[size_t(index)]);
}

// Inserting at index 0 turns the order round: positions A, B, C into a list holding X, B give A,
// X, B, then B is skipped, then C, A, X, B. A position that is already there keeps its quantity in
// the list; the new number is not added to it.
void ShoppingListPickerController::addPositionsTo(const std::shared_ptr<ShoppingList>& list) {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& position : positions_)
        if (position && !objectIsElementOf(*position, *list))
            list->insertObjectInPositionsAtIndex(position->positionWithNumber(position->number()), 0);
    // Stored once after the loop, even when every position was skipped.
    if (auto userLists = services().userLists()) userLists->storeShoppingList(list);
}

// ---- A new list

void ShoppingListPickerController::dismissAndLoadNew() {
    // The picker closes before the name is asked for. If the delegate leaves naming to this class,
    // showNewListAlert closes it again, so a delegate must bear two dismissShoppingListPicker
    // calls on this path.
    SC_ASSERT_MAIN_THREAD();
    dismissShoppingListPicker();
    if (auto delegate = delegate_.lock()) delegate->dismissPopUp();
    loadNew();
}

void ShoppingListPickerController::loadNew() {
    SC_ASSERT_MAIN_THREAD();
    // The delegate is asked first; only without one, or when it declines, does the alert of this
    // class appear.
    if (auto delegate = delegate_.lock(); delegate && delegate->handlesNewListButtonPressed()) {
        delegate->newListButtonPressed();
        return;
    }
    showNewListAlert(localized("save_basket_in_list"));
}

void ShoppingListPickerController::showNewListAlert(const std::string& message) {
    SC_ASSERT_MAIN_THREAD();
    // The alert reports back to this controller, which must therefore be owned by a shared_ptr:
    // shared_from_this throws otherwise, so none of this may run from the constructor.
    auto self = std::dynamic_pointer_cast<ShoppingListPickerController>(shared_from_this());
    newListAlert_ = std::make_shared<UIAlertView>(localized("save_in_list"), message, self, localized("cancel"),
                                                  std::vector<std::string>{localized("ok")});
    newListAlert_->setTag(kNewListAlertTag);
    newListAlert_->setAlertViewStyle(UIAlertViewStyle::PlainTextInput);
    dismissShoppingListPicker();
    newListAlert_->show();
}

// One of three things follows from the typed text: a refusal alert, a new list stored at once, or
// a question whether to add to the list of that name. The checks run on the trimmed name, so "
// Party " is looked up and stored as "Party".
void ShoppingListPickerController::saveNew(const std::string& typed) {
    SC_ASSERT_MAIN_THREAD();
    auto self = std::dynamic_pointer_cast<ShoppingListPickerController>(shared_from_this());
    const std::string name = listnaming::trimmedName(typed);
    // A list without a name cannot be told apart in the lists, and one longer than the store holds would come
    // back cut: both are refused, and the name is asked again.
    const bool tooLong = listnaming::isTooLongForAList(name);
    if (name.empty() || tooLong) {
        questionAlert_ = std::make_shared<UIAlertView>(
            localized("invalid_input"), localized(tooLong ? "list_name_too_long" : "list_please_enter_name"), self,
            localized("ok"));
        questionAlert_->setTag(kRefusedNameAlertTag);
        questionAlert_->show();
        return;
    }
    // The lookup is exact and covers writable lists only: with "Party" there, "party" makes a
    // second list, and so does the name of a read-only list.
    if (indexForName(name) < 0) {
        storeNewList(name);
        return;
    }
    // The answer comes in a later call that carries just the alert and the button index, so the
    // name has to wait here.
    pendingName_ = name;
    questionAlert_ = std::make_shared<UIAlertView>(
        localized("already_existing_list"),
        ZDRLocalization::sharedLocalization().localizedFormat("add_to_existing_list_confirm", {name}), self,
        localized("no"), std::vector<std::string>{localized("yes")});
    questionAlert_->setTag(kExistingListAlertTag);
    questionAlert_->show();
}

// Takes the name as it is; saveNew has trimmed and checked it. Positions are merged through
// updatePositionQuantityWithPosition here, not put at the front as addPositionsTo does.
void ShoppingListPickerController::storeNewList(const std::string& name) {
    SC_ASSERT_MAIN_THREAD();
    auto list = std::make_shared<ShoppingList>(name);
    for (const auto& position : positions_)
        if (position) list->updatePositionQuantityWithPosition(position->positionWithNumber(position->number()));
    if (auto userLists = services().userLists()) userLists->storeShoppingList(list);
}

// Index 0 is the cancel button and index 1 the one after it, so 1 means "ok" in the name alert and
// "yes" in the question. Each member is cleared before the next step, which may open another alert
// and fill it again.
void ShoppingListPickerController::alertViewClickedButtonAtIndex(UIAlertView& alert, long index) {
    switch (alert.tag()) {
        case kNewListAlertTag:
            newListAlert_.reset();
            if (index == 1) saveNew(alert.textFieldAtIndex(0));
            break;
        case kExistingListAlertTag:
            questionAlert_.reset();
            // "No" ends the matter: nothing is stored and the name is not asked again.
            if (index != 1) break;
            // The list of that name may have gone while the question was open (deleted on another device, dropped
            // by an account update): the articles then go into a new list of the name the user gave, rather
            // than nowhere.
            if (const long existing = indexForName(pendingName_); existing >= 0) save(existing);
            else storeNewList(pendingName_);
            break;
        // The refusal has a single button, so the index is not looked at; closing it brings back
        // the name alert with an empty start.
        case kRefusedNameAlertTag:
            questionAlert_.reset();
            showNewListAlert(localized("save_basket_in_list"));
            break;
        default: break;
    }
}

void ShoppingListPickerController::dismissShoppingListPicker() {
    SC_ASSERT_MAIN_THREAD();
    if (auto delegate = delegate_.lock()) delegate->dismissShoppingListPicker();
}

// ---- View

void ShoppingListPickerController::loadView() {
    // Builds the page from fixed frames on a width of 320: the new-list button on top, then a
    // container at y 101 with title, wheel and add button. Inside the container the wheel runs
    // from 45 to 261 (45 + 216), where the 54-high bar starts and fills it to 315. The tablet
    // height of 416 is 101 + 315, so a change to one frame has to be carried through the others.
    setHidesBottomBarWhenPushed(true);
    selectedIndexPath_ = NSIndexPath::indexPathForRow(0, 1);
    const double height = isTablet() ? 416 : UIScreen::mainScreen()->bounds().size.height;
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, height));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (auto pattern = UIImage::imageNamed("newMainBG.jpg")) root->setBackgroundColor(UIColor::colorWithPatternImage(pattern));
    setView(root);
    setThemedBackground("saveList");
    std::weak_ptr<ShoppingListPickerController> weak = std::dynamic_pointer_cast<ShoppingListPickerController>(shared_from_this());

    newListButton_ = std::make_shared<ZDRButton>(CGRectMake(10, 17, 300, 36), font("mainViewFontBold"), localized("in_a_new_list"));
    newListButton_->setTintColor(color("kelmoGreen"));
    newListButton_->setCenter(CGPointMake(160, 35));
    newListButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // The handler holds the controller weakly: the controller owns the button, and a strong
    // capture would keep both alive for good.
    newListButton_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->dismissAndLoadNew();
    }, UIControlEventTouchUpInside);
    root->addSubview(newListButton_);

    pickerContainer_ = std::make_shared<UIView>(CGRectMake(0, 101, 320, 315));
    pickerContainer_->setBackgroundColor(color("kelmoGreyPicker"));
    pickerContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    auto title = std::make_shared<UILabel>(CGRectMake(0, 1, 320, 46));
    title->setBackgroundColor(color("kelmoGreyPicker"));
    title->setTextColor(UIColor::whiteColor());
    title->setTextAlignment(NSTextAlignment::Center);
    title->setText(localized("shopping_lists"));
    title->setFont(font("largeFontBold"));
    title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    pickerContainer_->addSubview(title);

    pickerView_ = std::make_shared<UIPickerView>(CGRectMake(0, 45, 320, 216));
    auto self = weak.lock();
    pickerView_->setDataSource(self);
    pickerView_->setDelegate(self);
    pickerView_->setShowsSelectionIndicator(true);
    pickerView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    pickerContainer_->addSubview(pickerView_);

    auto bar = std::make_shared<UIView>(CGRectMake(0, 261, 320, 54));
    bar->setBackgroundColor(color("kelmoGrey2"));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addButton_ = std::make_shared<ZDRButton>(CGRectMake(10, 9, 300, 36), font("mainViewFontBold"), localized("add_to_selected_list"));
    addButton_->setTintColor(color("kelmoGreen"));
    addButton_->setCenter(CGPointMake(160, 27));
    addButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addButton_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->save();
    }, UIControlEventTouchUpInside);
    bar->addSubview(addButton_);
    pickerContainer_->addSubview(bar);
    root->addSubview(pickerContainer_);
    if (isTablet()) setContentSizeForViewInPopover(CGSizeMake(root->bounds().size.width, 410));
}

void ShoppingListPickerController::viewDidLoad() {
    ScreenViewController::viewDidLoad();
    setTitle(localized("list_selection"));
    navigationItem()->setTitle(localized("list_selection"));
    // With the back button hidden, the cancel item is the way out in this bar, and it works only
    // through the delegate, which must do the closing.
    navigationItem()->setHidesBackButton(true);
    std::weak_ptr<ShoppingListPickerController> weak = std::dynamic_pointer_cast<ShoppingListPickerController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        localized("cancel"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto self = weak.lock()) self->dismissShoppingListPicker();
        }));
}

void ShoppingListPickerController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(true, false);
    // Dropped before the reload, so that the wheel asks for its rows and gets the lists of now.
    // The other way round it would draw the old lists while a later read saw new ones.
    cachedLists_.reset();
    pickerView_->reloadAllComponents();
    if (!writeableShoppingLists().empty()) pickerView_->selectRow(0, 0, false);
    // The wheel was put back on its first row without an event from the user, so the remembered
    // row is set to match; save() would otherwise use the row of the last appearance.
    selectedIndexPath_ = NSIndexPath::indexPathForRow(0, 1);
    // With no writable list there is nothing to choose, so naming starts on each such appearance,
    // also on a return to this page.
    if (writeableShoppingLists().empty()) loadNew();
}

void ShoppingListPickerController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    if (isTablet()) ZDRAdditions::forcePopoverSize(*this);
}
