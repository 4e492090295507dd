/*
 * Runs a grouped table form whose rows are described by short-lived records: the table's questions
 * about a row build a record through cellConfigurationForRowAtIndexPath and put it to the record's
 * cell class. selection_ holds the chosen row, oldSelection_ the row it replaced, and
 * missingInput_ how the chosen one is marked, so a cell that scrolls back into view can be marked
 * again. keyboardState_ goes through 0 (down), 1 (wanted), 2 (up) and 3 (due to go), moved by the
 * rows' calls and the keyboard notifications together. Bar buttons and action rows meet in
 * runButton, from where some actions go on to the processor.
 */
#include "screens/checkout/CheckoutTemplateViewController.h"
#include <algorithm>
#include "config/BackgroundView.h"
#include "config/ViewHost.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/DeviceProfile.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/URLNavigator.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"
#include "shell/CommonProcessor.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "toolkit/ZDRGroupedTableViewCellBackground.h"
#include "toolkit/ZDRGroupedTableViewHeaderFactory.h"
#include "toolkit/services/NavigationServices.h"

using platform::CGRect;
using platform::NSIndexPath;
using platform::UIBarButtonItem;
using platform::UIBarButtonItemStyle;
using platform::UIView;

namespace {

// In seconds; the time the table's bottom inset takes to follow the keyboard.
constexpr double kInsetAnimationDuration = 0.3;

}  // namespace

// Gives a button type its title key, whether it can show a spinner, and the action name that
// runButton compares letter by letter. A new type therefore needs a case here and a branch there.
// A type without a case gives nullopt, which buttonWithType turns into a null item and so into an
// empty place in the bar.
std::optional<CheckoutTemplateViewController::ButtonSpec> CheckoutTemplateViewController::buttonSpec(int type) {
    switch (type) {
        case kButtonAbort: return ButtonSpec{"abort", false, "abortButtonAction:"};
        case kButtonBack: return ButtonSpec{"back", false, "backButtonAction:"};
        case kButtonCancel: return ButtonSpec{"button_cancel", false, "cancelButtonAction:"};
        case kButtonDone: return ButtonSpec{"done", true, "doneButtonAction:"};
        case kButtonEdit: return ButtonSpec{"edit", true, "editButtonAction:"};
        case kButtonEnd: return ButtonSpec{"end", true, "endButtonAction:"};
        case kButtonLogin: return ButtonSpec{"button_login", true, "loginButtonAction:"};
        case kButtonNewCompanyAccount: return ButtonSpec{"new_company_account", false, "newCompanyAccountButtonAction:"};
        case kButtonNewPrivateAccount: return ButtonSpec{"new_private_account", false, "newPrivateAccountButtonAction:"};
        case kButtonNext: return ButtonSpec{"next", true, "nextButtonAction:"};
        case kButtonRemark: return ButtonSpec{"remark", false, "remarkButtonAction:"};
        case kButtonSave: return ButtonSpec{"save", true, "saveButtonAction:"};
        case kButtonSend: return ButtonSpec{"send", true, "sendButtonAction:"};
        case kButtonTakeFromAddressBook:
            return ButtonSpec{"take_from_address_book", false, "takeFromAddressBookButtonAction:"};
        default: return std::nullopt;
    }
}

CheckoutTemplateViewController::CheckoutTemplateViewController() = default;

// The observers hold the form weakly, so they do not keep it from getting here.
CheckoutTemplateViewController::~CheckoutTemplateViewController() { unsubscribe(); }

void CheckoutTemplateViewController::initWithProcessor(std::weak_ptr<CommonProcessor> processor) {
    SC_ASSERT_MAIN_THREAD();
    // Held weakly, so the form does not keep its processor alive; the button actions lock it and
    // do nothing once it is gone.
    processor_ = std::move(processor);
    missingInput_ = false;
    // loadView reads this flag once, so a form that wants the back and next bar over the keyboard
    // has to set it after this call and before its view loads.
    hasKeyboardToolbar_ = false;
    navigationItem()->setHidesBackButton(true);
}

std::shared_ptr<CheckoutTemplateViewController> CheckoutTemplateViewController::self() {
    return std::static_pointer_cast<CheckoutTemplateViewController>(selfPtr());
}

// ---- View

void CheckoutTemplateViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect bounds = platform::UIScreen::mainScreen()->bounds();
    // The table sits inside a plain container so that the keyboard toolbar and the busy pane can
    // be laid over it as siblings and do not scroll with the rows.
    auto container = std::make_shared<UIView>(bounds);
    container->setBackgroundColor(platform::UIColor::whiteColor());
    container->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);

    tableView_ = std::make_shared<platform::UITableView>(bounds, platform::UITableViewStyle::Grouped);
    tableView_->setDataSource(std::dynamic_pointer_cast<platform::UITableViewDataSource>(selfPtr()));
    tableView_->setTableDelegate(std::dynamic_pointer_cast<platform::UITableViewDelegate>(selfPtr()));
    tableView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    // Without this a table in editing mode would ignore taps on its rows, and
    // didSelectRowAtIndexPath would not be reached.
    tableView_->setAllowsSelectionDuringEditing(true);
    tableView_->setAutoresizesSubviews(true);
    if (auto separator = CheckoutFormLook::color("groupedSeparatorColor")) tableView_->setSeparatorColor(separator);
    tableView_->setSeparatorStyle(platform::UITableViewCellSeparatorStyle::SingleLine);
    // Clear, so that the background view set next is what shows behind the rows.
    tableView_->setBackgroundColor(platform::UIColor::clearColor());
    tableView_->setBackgroundView(std::make_shared<config::BackgroundView>(tableView_->bounds(), backgroundPrefix()));
    container->addSubview(tableView_);

    if (hasKeyboardToolbar_) {
        // Only built here, with an empty frame: keyboardWillShow places it and keyboardDidShow
        // adds it to the view.
        keyboardToolbar_ = std::make_shared<platform::UIToolbar>(platform::CGRectZero);
        keyboardToolbar_->setBarStyle(platform::UIBarStyle::Default);
        if (auto tint = CheckoutFormLook::color("navigationTint")) keyboardToolbar_->setTintColor(tint);
        // The form owns the toolbar, which owns the items and their closures; a strong pointer in
        // a closure would close that ring and the form would never be freed.
        std::weak_ptr<CheckoutTemplateViewController> weak = self();
        auto back = std::make_shared<UIBarButtonItem>("back", UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto form = weak.lock()) form->backwardButtonAction();
        });
        auto next = std::make_shared<UIBarButtonItem>("next", UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
            if (auto form = weak.lock()) form->forwardButtonAction();
        });
        keyboardToolbar_->setItems(
            {back, std::make_shared<UIBarButtonItem>(platform::UIBarButtonSystemItem::FlexibleSpace), next});
    }
    setView(container);

    // On a tablet the bars keep the tint they have. Elsewhere the bars belong to the navigation
    // controller, so the colour set here is not confined to this form.
    if (!platform::DeviceProfile::current().isTablet()) {
        if (auto tint = CheckoutFormLook::color("navigationTint"); tint && navigationController()) {
            navigationController()->navigationBar()->setTintColor(tint);
            navigationController()->toolbar()->setTintColor(tint);
        }
    }
}

void CheckoutTemplateViewController::viewWillAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewWillAppear(animated);
    // Cleared before reloadData, because cellForRowAtIndexPath marks whatever row selection_ names
    // while it rebuilds the cells.
    selection_.reset();
    oldSelection_.reset();
    if (tableView_) {
        // Takes away a bottom inset left from an earlier keyboard; the form is not subscribed
        // while off screen, so a hide notification at that time would not have reached it.
        tableView_->setContentInset({});
        tableView_->setScrollIndicatorInsets({});
        tableView_->reloadData();
    }
    subscribe();
}

void CheckoutTemplateViewController::viewWillDisappear(bool animated) {
    ScreenViewController::viewWillDisappear(animated);
    unsubscribe();
}

void CheckoutTemplateViewController::subscribe() {
    // Drops the earlier observers first, so that a second call does not leave two sets and handle
    // each notification twice.
    unsubscribe();
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<CheckoutTemplateViewController> weak = self();
    keyboardObservers_.push_back(center.addObserver(platform::UIKeyboardWillShowNotification, nullptr,
                                                    [weak](const platform::Notification& n) {
                                                        if (auto form = weak.lock()) form->keyboardWillShow(n.userInfo);
                                                    }));
    keyboardObservers_.push_back(center.addObserver(platform::UIKeyboardDidShowNotification, nullptr,
                                                    [weak](const platform::Notification&) {
                                                        if (auto form = weak.lock()) form->keyboardDidShow();
                                                    }));
    keyboardObservers_.push_back(center.addObserver(platform::UIKeyboardWillHideNotification, nullptr,
                                                    [weak](const platform::Notification&) {
                                                        if (auto form = weak.lock()) form->keyboardWillHide();
                                                    }));
}

void CheckoutTemplateViewController::unsubscribe() {
    // The tokens kept in this list are the form's whole hold on its observers; letting go of them
    // is how it stops listening, and doing so with an empty list is harmless.
    keyboardObservers_.clear();
}

const std::shared_ptr<ZDRGroupedTableViewHeaderFactory>& CheckoutTemplateViewController::tableViewHeaderFactory() {
    SC_ASSERT_MAIN_THREAD();
    // Built at first use and then shared by the height and view answers, so a section title is
    // measured and drawn with the same settings.
    if (!headerFactory_) {
        headerFactory_ = std::make_shared<ZDRGroupedTableViewHeaderFactory>();
        if (auto color = CheckoutFormLook::color("tableSectionTitle")) headerFactory_->setTextColor(color);
        if (auto shadow = CheckoutFormLook::color("tableSectionTitleShadow")) headerFactory_->setShadowColor(shadow);
        headerFactory_->setShadowOffset({0, 1});
    }
    return headerFactory_;
}

const std::shared_ptr<platform::UILabel>& CheckoutTemplateViewController::titleLabel() {
    SC_ASSERT_MAIN_THREAD();
    // One label serves the form for its lifetime; setupViewWithTitel only changes its text and
    // size.
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<platform::UILabel>();
        titleLabel_->setFont(CheckoutFormLook::font("titleFont"));
        if (auto color = CheckoutFormLook::color("titleTextColor")) titleLabel_->setTextColor(color);
        titleLabel_->setBackgroundColor(platform::UIColor::clearColor());
    }
    return titleLabel_;
}

// The base answer is a plain template row; a form overrides it to describe its own. It is asked
// again for height, editing, drawing, taps and checking, so it should be cheap and answer the same
// for one path as long as the form's data is unchanged.
CheckoutTableViewCellConfiguration CheckoutTemplateViewController::cellConfigurationForRowAtIndexPath(const NSIndexPath&) {
    SC_ASSERT_MAIN_THREAD();
    return {};
}

std::shared_ptr<CheckoutTemplateTableViewCell> CheckoutTemplateViewController::visibleCell(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (!tableView_) return nullptr;
    // Null for a row that is off screen, since a table has cells only for its visible rows, and
    // also for a cell that is not a form row. Callers must be ready for both.
    return std::dynamic_pointer_cast<CheckoutTemplateTableViewCell>(tableView_->cellForRowAtIndexPath(path));
}

// ---- Rows

std::shared_ptr<platform::UITableViewCell> CheckoutTemplateViewController::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                                 const NSIndexPath& path) {
    CheckoutTableViewCellConfiguration record = cellConfigurationForRowAtIndexPath(path);
    std::string identifier = record.cellClass->identifier();
    // A reused cell comes with the state of its former row; setupWithCellConfiguration below
    // resets it.
    auto cell = std::dynamic_pointer_cast<CheckoutTemplateTableViewCell>(table.dequeueReusableCellWithIdentifier(identifier));
    if (!cell) cell = record.cellClass->make(identifier);
    // Set before the setup call, so that a cell's own setup can already read its position in the
    // section.
    cell->setPosition(ZDRGroupedTableViewCellBackground::positionWithTableView(table, path));
    cell->setupWithCellConfiguration(record, self(), path);
    // Must follow the setup, which puts the mode back to normal. This is also how a row selected
    // while off screen gets its mark when it appears.
    if (selection_ && *selection_ == path) {
        if (missingInput_) cell->selectCellMissingInput();
        else cell->selectCell();
    }
    return cell;
}

bool CheckoutTemplateViewController::canEditRowAtIndexPath(platform::UITableView&, const NSIndexPath& path) {
    return cellConfigurationForRowAtIndexPath(path).cellClass->canEdit();
}

std::optional<platform::UITableViewCellEditingStyle> CheckoutTemplateViewController::editingStyleForRowAtIndexPath(
    platform::UITableView&, const NSIndexPath& path) {
    int style = cellConfigurationForRowAtIndexPath(path).cellClass->editingStyle();
    // Keeps the cast below within the three styles the table knows; a cell class that answers 3,
    // for instance, gets no editing control.
    if (style < 0 || style > 2) return platform::UITableViewCellEditingStyle::None;
    return platform::UITableViewCellEditingStyle(style);
}

std::optional<double> CheckoutTemplateViewController::heightForRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    CheckoutTableViewCellConfiguration record = cellConfigurationForRowAtIndexPath(path);
    // A grouped table insets its cells by 10 points on either side.
    double inset = table.style() == platform::UITableViewStyle::Grouped ? 20 : 0;
    // A grouped table 320 points wide gives 300, a plain one 320. A table not laid out yet has
    // width 0, which would give -20; the lower bound turns that into 0, the record's value for an
    // unknown width.
    record.contentWidth = std::max(0.0, table.bounds().size.width - inset);
    return record.cellClass->heightFromCellConfiguration(record);
}

std::optional<double> CheckoutTemplateViewController::heightForHeaderInSection(platform::UITableView& table, long section) {
    // The height and the view of a header come from the same factory and must go on doing so, or a
    // title could be cut off.
    return tableViewHeaderFactory()->heightForHeaderInSection(table, section);
}

std::shared_ptr<UIView> CheckoutTemplateViewController::viewForHeaderInSection(platform::UITableView& table, long section) {
    return tableViewHeaderFactory()->viewForHeaderInSection(table, section);
}

void CheckoutTemplateViewController::didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) {
    // The table's own selection is dropped at once because the form keeps its own in selection_. A
    // row marked as missing input stays drawn selected even so, since its cell overrules the
    // request.
    table.deselectRowAtIndexPath(path, false);
    CheckoutTableViewCellConfiguration record = cellConfigurationForRowAtIndexPath(path);
    switch (record.cellClass->cellActionType()) {
        case 0:
            // Only a selecting row honours the record's selectable flag; rows that insert or copy
            // act on a tap whatever it says.
            if (record.selectable) selectActionFromRowAtIndexPath(path);
            break;
        case 1: insertActionFromRowAtIndexPath(path); break;
        case 2: copyActionFromRowAtIndexPath(path); break;
        default: break;
    }
}

void CheckoutTemplateViewController::accessoryButtonTappedForRowWithIndexPath(platform::UITableView&, const NSIndexPath& path) {
    // A tap on the accessory selects the row without asking for its action type or its selectable
    // flag.
    selectActionFromRowAtIndexPath(path);
}

void CheckoutTemplateViewController::commitEditingStyle(platform::UITableView&, platform::UITableViewCellEditingStyle style,
                                                        const NSIndexPath& path) {
    if (style == platform::UITableViewCellEditingStyle::Delete) {
        deleteActionFromRowAtIndexPath(path);
    } else if (style == platform::UITableViewCellEditingStyle::Insert) {
        // The table reports one insert style for both kinds of row, so the cell class decides
        // between copying and inserting. A class with action type 0 gets neither.
        int action = cellConfigurationForRowAtIndexPath(path).cellClass->cellActionType();
        if (action == 2) copyActionFromRowAtIndexPath(path);
        else if (action == 1) insertActionFromRowAtIndexPath(path);
    }
}

// ---- Selection

void CheckoutTemplateViewController::selectActionFromRowAtIndexPath(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // A tap by the user ends the missing-input state, so the row is marked as normally selected
    // even if dataIsOk had just pointed at it.
    missingInput_ = false;
    // With row 1 selected, a tap on row 3 leaves oldSelection_ at 1 and selection_ at 3. A second
    // tap on row 3 leaves no old row, so the row is not deselected as its own predecessor. The old
    // cell is not touched here: needKeyboardAtIndexPath or hideKeyboardAtIndexPath does that.
    oldSelection_ = selection_ && *selection_ != path ? selection_ : std::nullopt;
    // Set before the cell is told, because both keyboard methods ignore a path that is not the
    // current selection.
    selection_ = path;
    if (auto cell = visibleCell(path)) cell->selectCell();
    scrollToRowAtIndexPath(path);
}

void CheckoutTemplateViewController::selectRowAtIndexPath(const NSIndexPath& path, bool missingInput) {
    SC_ASSERT_MAIN_THREAD();
    // Stored as well as passed on, since the cell may be off screen now or be rebuilt later, and
    // cellForRowAtIndexPath then needs to know which mark to give.
    missingInput_ = missingInput;
    oldSelection_ = selection_ && *selection_ != path ? selection_ : std::nullopt;
    selection_ = path;
    if (auto cell = visibleCell(path)) {
        if (missingInput) cell->selectCellMissingInput();
        else cell->selectCell();
    } else {
        // The cell takes the selection when it comes into view.
        scrollToRowAtIndexPath(path);
    }
}

bool CheckoutTemplateViewController::deselectCell() {
    SC_ASSERT_MAIN_THREAD();
    if (!selection_) return false;
    // The answer is the cell's own. A row off screen has no cell to ask, so its selection is
    // simply forgotten and the answer is false.
    if (auto cell = visibleCell(*selection_)) return cell->deselectCell();
    selection_.reset();
    return false;
}

bool CheckoutTemplateViewController::deselectCellAtIndexPath(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // Forgets the selection only if it is still this row, so a late call from a former row cannot
    // clear its successor. The cell's drawing is left alone.
    if (!selection_ || *selection_ != path) return false;
    selection_.reset();
    return true;
}

void CheckoutTemplateViewController::scrollToRowAtIndexPath(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (!tableView_) return;
    // A remembered path can outlive its row when the data shrinks. The section is tested first
    // because asking for the row count of a section that does not exist is itself an error.
    if (path.section >= tableView_->numberOfSections() || path.row >= tableView_->numberOfRowsInSection(path.section)) return;
    // With position None the table moves only as far as needed to show the row, and not at all if
    // the row is fully visible.
    tableView_->scrollToRowAtIndexPath(path, platform::UITableViewScrollPosition::None, true);
}

bool CheckoutTemplateViewController::dataIsOk() {
    SC_ASSERT_MAIN_THREAD();
    // Checks records and not cells, so rows that have never been on screen count too. The walk
    // runs from the top and stops at the first bad row, which is marked and shown; the user meets
    // one gap at a time. A form without rows passes.
    for (long section = 0; section < numberOfSections(); ++section) {
        for (long row = 0; row < numberOfRows(section); ++row) {
            NSIndexPath path = NSIndexPath::indexPathForRow(row, section);
            CheckoutTableViewCellConfiguration record = cellConfigurationForRowAtIndexPath(path);
            if (!record.cellClass->dataIsOkOfCellConfiguration(record)) {
                selectRowAtIndexPath(path, true);
                return false;
            }
        }
    }
    return true;
}

// ---- Fields and the keyboard

bool CheckoutTemplateViewController::cellShouldBeginEditing(CheckoutTemplateTableViewCell&, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    missingInput_ = false;
    // The same bookkeeping as for a tap, but the cell is not told to select itself, as it is the
    // one asking. The selection has to be in place before needKeyboardAtIndexPath, which would
    // otherwise return without doing anything.
    oldSelection_ = selection_ && *selection_ != path ? selection_ : std::nullopt;
    selection_ = path;
    needKeyboardAtIndexPath(path);
    return true;
}

bool CheckoutTemplateViewController::cellShouldReturn(CheckoutTemplateTableViewCell& cell, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    // Comes before the selection is cleared, because hideKeyboardAtIndexPath acts only for the
    // selected row; the other way round the keyboard state would stay at 2 and keyboardWillHide
    // would leave the inset in place.
    hideKeyboardAtIndexPath(path);
    if (selection_ && *selection_ == path) selection_.reset();
    cell.deselectCell();
    return true;
}

void CheckoutTemplateViewController::needKeyboardAtIndexPath(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (!selection_ || *selection_ != path) return;
    // From 3 the keyboard is still up and is now kept for the next field, so the state returns to
    // 2 and a hide notification in between is ignored. From 0 it becomes 1 until keyboardWillShow
    // confirms it; states 1 and 2 already say what is wanted.
    if (keyboardState_ == 3) keyboardState_ = 2;
    else if (keyboardState_ == 0) keyboardState_ = 1;
    // The former row is released only now, when the new one has made its claim, and then forgotten
    // so that it is released once.
    if (oldSelection_) {
        if (auto cell = visibleCell(*oldSelection_)) cell->deselectOldCell();
        oldSelection_.reset();
    }
}

void CheckoutTemplateViewController::hideKeyboardAtIndexPath(const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (!selection_ || *selection_ != path) return;
    // A keyboard that is up goes to 3 and waits for the hide notification. One that was wanted but
    // has not been announced goes straight back to 0, as nothing has to be undone.
    if (keyboardState_ == 2) keyboardState_ = 3;
    else if (keyboardState_ == 1) keyboardState_ = 0;
    // Here the new row wants no keyboard, so the former one gets a full deselectCell and not the
    // deselectOldCell used when another field takes over.
    if (oldSelection_) {
        if (auto cell = visibleCell(*oldSelection_)) cell->deselectCell();
        oldSelection_.reset();
    }
}

void CheckoutTemplateViewController::setBottomInset(double inset) {
    platform::UIEdgeInsets content = tableView_->contentInset();
    // An unchanged value starts no animation, for example when the keyboard is announced again at
    // the same height.
    if (content.bottom == inset) return;
    content.bottom = inset;
    platform::UIEdgeInsets indicators = tableView_->scrollIndicatorInsets();
    indicators.bottom = inset;
    auto table = tableView_;
    UIView::beginAnimations("formInsets");
    // If the keyboard turns round halfway, the new animation starts from what is on screen and
    // does not jump to the previous end value first.
    UIView::setAnimationBeginsFromCurrentState(true);
    UIView::setAnimationDuration(kInsetAnimationDuration);
    table->setContentInset(content);
    table->setScrollIndicatorInsets(indicators);
    UIView::commitAnimations();
}

void CheckoutTemplateViewController::keyboardWillShow(const platform::Value& userInfo) {
    SC_ASSERT_MAIN_THREAD();
    // Done before the window test below, so the state follows the keyboard even when there is
    // nothing to lay out.
    if (keyboardState_ == 1) keyboardState_ = 2;
    if (!tableView_ || !tableView_->window()) return;
    // Both rectangles in interface coordinates: the keyboard's comes in screen coordinates.
    CGRect keyboard = platform::UIKeyboard::convertRectFromScreen(platform::UIKeyboard::frameInUserInfo(userInfo, platform::UIKeyboardFrameBeginUserInfoKey));
    CGRect screen = platform::UIKeyboard::convertRectFromScreen(platform::UIScreen::mainScreen()->bounds());
    // A null target view means window coordinates, which lets the table's lower edge be compared
    // with the screen's.
    CGRect table = tableView_->convertRectToView(tableView_->bounds(), nullptr);
    // Only the part of the keyboard that overlaps the table counts. On a screen 480 high with the
    // table ending at 431 the gap is 49; a keyboard of 216 then gives an inset of 167. A keyboard
    // that stays below the table gives 0.
    double gap = screen.size.height - (table.origin.y + table.size.height);
    double inset = std::max(0.0, keyboard.size.height - gap);
    if (keyboardToolbar_) {
        // Follows the navigation toolbar's height so that both bars match, with 44 when there is
        // no navigation controller. In the example above the inset grows from 167 to 211, so the
        // last row also clears the toolbar.
        double height = navigationController() ? navigationController()->toolbar()->frame().size.height : 44;
        inset += height;
        // The end frame, because the toolbar has to sit where the keyboard comes to rest: with its
        // top at 264 and a height of 44 the toolbar goes to 220.
        CGRect end = platform::UIKeyboard::convertRectFromScreen(platform::UIKeyboard::frameInUserInfo(userInfo, platform::UIKeyboardFrameEndUserInfoKey));
        CGRect inWindow = platform::CGRectMake(0, end.origin.y - height, screen.size.width, height);
        // The position was worked out in window coordinates, but the toolbar is a child of the
        // form's view, which may begin lower down.
        keyboardToolbar_->setFrame(view()->convertRectFromView(inWindow, nullptr));
    }
    setBottomInset(inset);
}

void CheckoutTemplateViewController::keyboardDidShow() {
    SC_ASSERT_MAIN_THREAD();
    // Added only once the keyboard stands, at the frame keyboardWillShow gave it. The test keeps a
    // repeated notification from adding it again.
    if (keyboardToolbar_ && keyboardToolbar_->superview().get() != view().get()) view()->addSubview(keyboardToolbar_);
    // The inset is set by now, so the table can scroll even its last rows clear of the keyboard.
    if (selection_) scrollToRowAtIndexPath(*selection_);
}

void CheckoutTemplateViewController::keyboardWillHide() {
    SC_ASSERT_MAIN_THREAD();
    // Only a hide that a row asked for is acted on. When one field hands over to another the state
    // is back at 2, and the inset and toolbar stay put without a flicker.
    if (keyboardState_ != 3) return;
    keyboardState_ = 0;
    if (tableView_) setBottomInset(0);
    if (keyboardToolbar_) keyboardToolbar_->removeFromSuperview();
}

void CheckoutTemplateViewController::forwardButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    if (!hasKeyboardToolbar_ || !selection_) return;
    NSIndexPath path = *selection_;
    // Steps through the section and then to row 0 of the next one. At the last row of the last
    // section nothing happens; the walk does not wrap round.
    if (path.row + 1 < numberOfRows(path.section)) {
        selectRowAtIndexPath(NSIndexPath::indexPathForRow(path.row + 1, path.section), false);
    } else if (path.section + 1 < numberOfSections()) {
        selectRowAtIndexPath(NSIndexPath::indexPathForRow(0, path.section + 1), false);
    }
}

void CheckoutTemplateViewController::backwardButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    if (!hasKeyboardToolbar_ || !selection_) return;
    NSIndexPath path = *selection_;
    if (path.row > 0) {
        selectRowAtIndexPath(NSIndexPath::indexPathForRow(path.row - 1, path.section), false);
    } else if (path.section > 0) {
        // Going back over a section border lands on the last row of the section above: with 3 rows
        // that is row 2. For an empty section the lower bound gives row 0 and not -1.
        long rows = numberOfRows(path.section - 1);
        selectRowAtIndexPath(NSIndexPath::indexPathForRow(std::max(0L, rows - 1), path.section - 1), false);
    }
}

// ---- Bars

std::shared_ptr<UIBarButtonItem> CheckoutTemplateViewController::buttonWithType(int type) {
    SC_ASSERT_MAIN_THREAD();
    auto spec = buttonSpec(type);
    // A type that has no button gives null, which setupViewWithTitel passes on to leave that side
    // of the bar empty.
    if (!spec) return nullptr;
    std::weak_ptr<CheckoutTemplateViewController> weak = self();
    // Copied into the closure, which outlives the spec; the action is looked up by name at each
    // press.
    std::string action = spec->action;
    auto run = [weak, action](UIBarButtonItem&) {
        if (auto form = weak.lock()) form->runButton(action);
    };
    std::string title = CheckoutFormLook::localized(spec->titleKey);
    // These buttons can later show a spinner in place, so a busy form need not swap them for
    // another item.
    if (spec->activity) {
        auto item = ZDRActivityBarButtonItem::make(title, UIBarButtonItemStyle::Bordered, nullptr, run);
        if (auto tint = CheckoutFormLook::color("action")) item->setTintColor(tint);
        return item;
    }
    return std::make_shared<UIBarButtonItem>(title, UIBarButtonItemStyle::Bordered, run);
}

// Turns an action name into a call. Names come from buttonSpec and, through performAction, from
// rows; the terms action has no button type and is reached by name only. An unknown name is logged
// and otherwise ignored.
void CheckoutTemplateViewController::runButton(const std::string& action) {
    if (action == "abortButtonAction:") abortButtonAction();
    else if (action == "backButtonAction:") backButtonAction();
    else if (action == "cancelButtonAction:") cancelButtonAction();
    else if (action == "doneButtonAction:") doneButtonAction();
    else if (action == "editButtonAction:") editButtonAction();
    else if (action == "endButtonAction:") endButtonAction();
    else if (action == "loginButtonAction:") loginButtonAction();
    else if (action == "newCompanyAccountButtonAction:") newCompanyAccountButtonAction();
    else if (action == "newPrivateAccountButtonAction:") newPrivateAccountButtonAction();
    else if (action == "nextButtonAction:") nextButtonAction();
    else if (action == "remarkButtonAction:") remarkButtonAction();
    else if (action == "saveButtonAction:") saveButtonAction();
    else if (action == "sendButtonAction:") sendButtonAction();
    else if (action == "takeFromAddressBookButtonAction:") takeFromAddressBookButtonAction();
    else if (action == "readTermsAndConditionsButtonAction:") readTermsAndConditionsButtonAction();
    else SC_LOG_ERR(className() + " has no action \"" + action + "\"");
}

void CheckoutTemplateViewController::performAction(const std::string& name, CheckoutTemplateTableViewCell&) {
    // An action row goes the same way as a bar button, so both share one set of names; which cell
    // was tapped makes no difference here.
    runButton(name);
}

void CheckoutTemplateViewController::abortButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    // Locking keeps the processor alive for the length of the call, even if aborting makes its
    // owner let go of it.
    if (auto processor = processor_.lock()) processor->abort();
}

void CheckoutTemplateViewController::backButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    if (auto processor = processor_.lock()) processor->backWithTransitionType(1);
}

void CheckoutTemplateViewController::nextButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    auto processor = processor_.lock();
    if (!processor) return;
    // A checkout step moves the checkout only while it is the checkout's current step.
    if (auto checkout = std::dynamic_pointer_cast<CheckoutProcessor>(processor))
        checkout->nextFromScreen(*this, 1);
    else
        processor->nextWithTransitionType(1);
}

// Opens the terms through the navigator and leaves the processor out, so the checkout step does
// not change.
void CheckoutTemplateViewController::readTermsAndConditionsButtonAction() { navigateToURL("info/terms"); }

void CheckoutTemplateViewController::setupViewWithTitel(const std::string& title, int topLeft, int topRight, int bottomLeft,
                                                        int bottomRight, int tableViewMode) {
    SC_ASSERT_MAIN_THREAD();
    auto navigation = navigationController();
    if (navigation) navigation->setNavigationBarHidden(false, true);
    auto item = navigationItem();
    // Busy is not a button of its own: passed as the top right type, it means that the button
    // already there shall show a spinner while the view is covered.
    bool busy = topRight == kButtonBusy;

    if (busy) {
        // The pane doubles as the busy flag: a second busy call finds it and neither starts the
        // spinner nor covers the view again.
        if (!activityView_) {
            // A spinner needs a button to live in, so an empty right side gets the next button
            // first.
            if (!item->rightBarButtonItem()) item->setRightBarButtonItem(buttonWithType(kButtonNext), true);
            // A plain button has no spinner: an activity button with its title and action takes its place.
            auto right = item->rightBarButtonItem();
            auto activity = std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(right);
            if (!activity) {
                auto plain = right;
                activity = ZDRActivityBarButtonItem::make(plain->title(), UIBarButtonItemStyle::Bordered, nullptr,
                                                          [plain](UIBarButtonItem&) { plain->press(); });
                if (auto tint = CheckoutFormLook::color("action")) activity->setTintColor(tint);
                item->setRightBarButtonItem(activity, false);
            }
            activity->start();
            // Lies over the table and catches its touches, even with a clear background, so
            // nothing can be edited while the form is busy.
            activityView_ = std::make_shared<UIView>(view()->bounds());
            if (auto glass = CheckoutFormLook::shopColor("glassPane")) activityView_->setBackgroundColor(glass);
            else activityView_->setBackgroundColor(platform::UIColor::clearColor());
            activityView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth |
                                               platform::UIViewAutoresizingFlexibleHeight);
            view()->addSubview(activityView_);
        }
    } else if (activityView_) {
        // Stopped before the right button is replaced further down, while the spinning item can
        // still be found in the bar.
        if (auto activity = std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(item->rightBarButtonItem())) activity->stop();
        activityView_->removeFromSuperview();
        // Clearing the pointer marks the form as idle, so that the next busy call builds a new
        // pane.
        activityView_.reset();
    }

    auto label = titleLabel();
    label->setText(title);
    label->sizeToFit();
    item->setTitleView(label);

    item->setLeftBarButtonItem(buttonWithType(topLeft), true);
    // Left out while busy, since buttonWithType would replace the spinning button with an empty
    // place.
    if (!busy) item->setRightBarButtonItem(buttonWithType(topRight), true);

    if (bottomLeft != kButtonNone || bottomRight != kButtonNone) {
        std::vector<std::shared_ptr<UIBarButtonItem>> items;
        if (auto left = buttonWithType(bottomLeft)) items.push_back(left);
        // The flexible space is there even with one button, so a lone right button is pushed to
        // the right edge and a lone left one stays left.
        items.push_back(std::make_shared<UIBarButtonItem>(platform::UIBarButtonSystemItem::FlexibleSpace));
        if (auto right = buttonWithType(bottomRight)) items.push_back(right);
        if (navigation && navigation->isToolbarHidden()) {
            if (auto tint = CheckoutFormLook::shopColor("navigationBarTint")) navigation->toolbar()->setTintColor(tint);
            navigation->setToolbarHidden(false, true);
        }
        setToolbarItems(std::move(items), true);
    } else {
        setToolbarItems({}, true);
        // While busy the emptied toolbar stays visible, so the content does not change height for
        // the length of a request; the next call that is not busy hides it.
        if (!busy && navigation && !navigation->isToolbarHidden()) navigation->setToolbarHidden(true, true);
    }

    if (tableView_) {
        bool editing = tableViewMode == TableViewMode::Editing;
        // Called only on a real change, so a repeated setup does not run the editing animation
        // again.
        if (editing != tableView_->isEditing()) tableView_->setEditing(editing, true);
    }
}

// ---- Navigation

void CheckoutTemplateViewController::navigateToURL(const std::string& path) { navigateToURL(path, {}); }

void CheckoutTemplateViewController::navigateToURL(const std::string& path, const platform::NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    auto host = config::ViewHost::current();
    // A current host forms the address itself; without one it is built from the path and the
    // store.
    platform::URLAction action(host ? host->applicationURL(path) : ZDRURL::URL(services().store(), path), true);
    // The query has to be attached before the action is opened below. The one-argument overload
    // comes through here with an empty query.
    action.applyQuery(query);
    // Without a navigation service the request is dropped quietly.
    if (auto navigation = services().navigation()) navigation->navigator().openURLAction(action);
}
