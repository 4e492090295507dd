/*
 * Runs the quantity picker from the tap on an add button to the stored quantity. addQtyForContext
 * either adds one step straight to the target list or shows the wheel; wheel and keypad then both
 * lead to value_, which saveObject writes to the list and reads back to learn what was stored. A
 * use is set up by createDataSourceWithObject, which must come before the tap, and is closed by
 * endUse, directly or through hidePicker. When a sync ends while the wheel is shown, the picker
 * asks whether its article still exists. The result of a use is left in lastOutcome_.
 */
#include "screens/checkout/ZDRSinglePickerRollController.h"
#include <algorithm>
#include <cmath>
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRObjectAdditions.h"
#include "model/AggregateArticle.h"
#include "model/AggregatePosition.h"
#include "model/Basket.h"
#include "model/BasketQuantityText.h"
#include "model/ModelServices.h"
#include "model/MutablePositionList.h"
#include "model/RUser.h"
#include "model/ResourceIds.h"
#include "model/SyncNotifications.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "screens/checkout/ZDRSinglePickerRollControllerStrategy.h"
#include "screens/common/AnimationHandler.h"
#include "screens/common/ListCellAggregate.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/services/ScreenPartServices.h"

using namespace platform;

namespace {

// The aggregate the picker's object counts for, whatever its kind; none for another object.
std::shared_ptr<AggregateObject> pickerObjectAggregate(const ZDRPickerDatasource* source) {
    auto object = source ? source->datasourceObject() : nullptr;
    if (auto line = std::dynamic_pointer_cast<ZDRPickerPositionObject>(object)) return line->aggregate();
    if (auto article = std::dynamic_pointer_cast<ZDRPickerArticleObject>(object)) return article->aggregate();
    return nullptr;
}

// Hears the stores' second answer for the object's article on their thread; a failed load goes to the picker on
// the main thread.
class PickerArticleStayedReceiver : public ArticleReceiver {
public:
    PickerArticleStayedReceiver(std::weak_ptr<ZDRSinglePickerRollController> picker, std::weak_ptr<Object> aggregate)
        : picker_(std::move(picker)), aggregate_(std::move(aggregate)) {}
    // An article that was found changes nothing for the picker; only the error below can end a
    // use.
    void setArticle(const RecordPtr<RArticle>&, uint32_t, bool) override {}
    void loadArticleError(const ErrorPtr&, uint32_t) override {
        // The aggregate is locked on the main thread and held during the call, so the address that
        // noteObjectArticleWentMissing compares cannot by then belong to another object. If the
        // picker or the aggregate has gone, nothing is reported.
        MainLoop::post(picker_, [aggregate = aggregate_](ZDRSinglePickerRollController& picker) {
            if (auto held = aggregate.lock()) picker.noteObjectArticleWentMissing(held.get());
        });
    }

private:
    std::weak_ptr<ZDRSinglePickerRollController> picker_;
    std::weak_ptr<Object> aggregate_;
};
// The keypad's buttons in reading order: 1 2 3 / 4 5 6 / 7 8 9 / (nothing) 0 (delete).
constexpr int kPadTags[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 12};
// Both tags lie outside 0 to 9, because the tag of a digit button is also the number that
// numberPadPressed types.
constexpr int kPadNothing = 10, kPadDelete = 12;

bool shopFlag(int scope, const char* name) { return ListShopConfig::getBoolean(scope, name); }

// The alert of a quantity that cannot grow: the most a line may hold is reached.
void showPickerMaximumPerOrderAlert() {
    auto alert = std::make_shared<UIAlertView>(ZDRLocalizedString("max_per_order_reached"), "", nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

// The alert of a quantity the line took otherwise than chosen, with the text that says how.
void showPickerQuantityAdjustedAlert(const std::string& told) {
    auto alert = std::make_shared<UIAlertView>(ZDRLocalizedString("quantity_adjusted"), told, nullptr, ZDRLocalizedString("ok"));
    alert->show();
}
}  // namespace

ZDRSinglePickerRollController::ZDRSinglePickerRollController() {
    saveSamePosition_ = shopFlag(config::kScopeShop, "pickerSaveSamePosition");
}

ZDRSinglePickerRollController::~ZDRSinglePickerRollController() = default;

std::shared_ptr<ZDRSinglePickerRollController> ZDRSinglePickerRollController::makeForDevice() {
    return ZDRAdditions::allocZDRAs<ZDRSinglePickerRollController>(ZDRDeviceHardware::isIpad() ? "ZDRSinglePickerRollControllerIpad"
                                                                                  : "ZDRSinglePickerRollControllerIPhone");
}

// ---- Setting up a use

void ZDRSinglePickerRollController::setSaveSamePosition(bool same) {
    if (same == saveSamePosition_) return;
    saveSamePosition_ = same;
    // The running data source has to change with the controller, since a row means something else
    // in each mode: row 2 with step 5 is 10 in same-position mode and 15 in add mode.
    if (datasource_) datasource_->setSaveSamePosition(same);
    updateToolBarItems();
}

void ZDRSinglePickerRollController::createDataSourceWithObject(std::shared_ptr<ZDRSinglePickerDatasourceObject> object,
                                                               PositionPtr position, bool editListMode) {
    datasource_ = std::make_shared<ZDRPickerDatasource>(std::move(object), std::move(position),
                                                        ZDRPickerDatasource::Environment::of(services_));
    datasource_->setEditListMode(editListMode);
    // The data source starts with the shop's default mode; the controller's mode, which may have
    // been set for this use, replaces it.
    datasource_->setSaveSamePosition(saveSamePosition_);
    // The mark is a bare address that is only compared. Clearing it keeps a mark from an earlier
    // use from matching a new aggregate at the same address.
    goneObject_ = nullptr;
    updateToolBarItems();
}

// Drops what was set for one use: the sync watch, the save list, the views and the popup delegate.
// The data source and lastOutcome_ stay, so they can still be read afterwards. The mode goes back
// to the shop's default, so a caller that wants the other mode has to set it again for each use.
void ZDRSinglePickerRollController::endUse() {
    syncEndWatch_ = {};
    saveList_.reset();
    animationView_.reset();
    presentingView_.reset();
    nearView_.reset();
    popupDelegate_.reset();
    bool shopDefault = shopFlag(config::kScopeShop, "pickerSaveSamePosition");
    if (shopDefault != saveSamePosition_) {
        saveSamePosition_ = shopDefault;
        updateToolBarItems();
    }
}

std::shared_ptr<MutablePositionList> ZDRSinglePickerRollController::targetList() const {
    if (saveList_) return saveList_;
    auto store = services_.store();
    return store ? store->basket() : nullptr;
}

// ---- A tap on an add or quantity button

void ZDRSinglePickerRollController::addQtyForContext(int32_t context) {
    SC_ASSERT_MAIN_THREAD();
    // The strategy is applied before the target list, the limits and the mode are read below, so
    // what it sets on the picker counts for this very tap.
    if (auto strategy = ZDRAdditions::allocZDRAs<ZDRSinglePickerRollControllerStrategy>("ZDRSinglePickerRollControllerStrategy")) {
        strategy->initWithContext(context);
        strategy->applyAddQtyStrategyToSinglePickerRollController(*this);
    }
    lastOutcome_ = Outcome::Ignored;
    context_ = context;
    auto list = targetList();
    auto position = datasource_ ? datasource_->position() : nullptr;
    if (!position) {
        // The early ends here call endUse and not hidePicker: this tap has shown no wheel, so
        // there is no view to hide, and singlePickerDismissed is not sent.
        endUse();
        return;
    }
    if (objectArticleIsGone()) {
        showArticleGone();
        endUse();
        return;
    }
    if (auto stock = datasource_->stock()) {
        // Not known at the user's warehouse: the tap does nothing.
        if (uint16_t(stock->stockAtIndex(datasource_->preferredWarehouseIndex())) == uint16_t(RStock::kNoValue)) {
            endUse();
            return;
        }
    }
    int64_t q = list ? list->quantityForIdent(position->ident()) : 0;
    int64_t s = datasource_->quantityStep();  // at least 1
    // Quantities are compared in steps, with the held quantity rounded up and the maximum rounded
    // down. With q = 4, s = 3 and a maximum of 10, n is 2 and m is 3, so one step may be added at
    // once if addLimit_ is at least 2 or alwaysAdd_ is set. With q = 7, n is 3, which is not below
    // m, and the tap goes on to the wheel.
    int64_t n = (q + s - 1) / s;
    int64_t m = datasource_->maxQuantity() / s;
    if ((addLimit_ >= n || alwaysAdd_) && n < m) {
        if (!list) {
            showNotStored(ZDRLocalizedString("quantity_not_saved_no_list"));
            endUse();
            return;
        }
        list->increasePositionQuantityWithPosition(position->positionWithNumber(uint32_t(s)));
        // The list is read back, because the quantity it now holds is what tells whether the step
        // was taken. If it has not grown, the branches below find the reason: a full line or a
        // failed store.
        int64_t after = list->quantityForIdent(position->ident());
        if (after > q) {
            lastOutcome_ = Outcome::QuickAdded;
            // This must come before endUse, which drops animationView_.
            flyAnimationView();
        } else if (Position::clampedNumber(uint32_t(std::min<int64_t>(q + s, UINT32_MAX))) <= q) {
            // The line already holds the most it may (the shop's limit per article, or what an order carries),
            // which can be below the article's own maximum: that is the reason, not the store.
            lastOutcome_ = Outcome::MaximumReached;
            showPickerMaximumPerOrderAlert();
        } else {
            showNotStored(ZDRLocalizedString("quantity_not_saved_store"));
        }
        endUse();
        return;
    }
    // The amount is set before numberOfRows is asked, because in same-position mode it is part of
    // the row limit. There it is what the list holds now; in add mode an amount of 0 becomes one
    // step, which selects the first row.
    if (saveSamePosition_) datasource_->setAmount(int32_t(q));
    else if (datasource_->amount() == 0) datasource_->setAmount(int32_t(s));
    // Any text editing in the window ends.
    if (auto responder = UIResponder::currentFirstResponder()) responder->resignFirstResponder();
    if (datasource_->numberOfRows() > 0) {
        lastOutcome_ = Outcome::WheelShown;
        showPicker();
        // The use stays open while the wheel is shown; hidePicker ends it later.
        return;
    }
    lastOutcome_ = Outcome::MaximumReached;
    showPickerMaximumPerOrderAlert();
    endUse();
}

void ZDRSinglePickerRollController::flyAnimationView() {
    if (!animationView_) return;
    // The view is taken out of the member first, so one view flies at most once in a use. A
    // handler set on the picker goes before the one from the services, and without either nothing
    // flies.
    auto view = std::move(animationView_);
    animationView_.reset();
    auto handler = animationHandler_;
    if (!handler)
        if (auto parts = services_.parts()) handler = parts->animationHandler();
    if (handler) handler->animateAddToBasketWithImage(view->image(), std::static_pointer_cast<UIView>(view));
}

void ZDRSinglePickerRollController::showNotStored(const std::string& reason) {
    lastOutcome_ = Outcome::NotStored;
    SC_LOG_WNG("The quantity was not stored: " + reason);
    auto alert = std::make_shared<UIAlertView>(ZDRLocalizedString("quantity_not_saved"), reason, nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

bool ZDRSinglePickerRollController::objectArticleIsGone() const {
    auto aggregate = pickerObjectAggregate(datasource_.get());
    if (!aggregate) return false;
    // There are two signs of a missing article: the mark left by a failed reload of this same
    // aggregate, and what the aggregate itself says. An object without an aggregate never counts
    // as gone.
    return aggregate.get() == goneObject_ || listcell::articleIsGone(*aggregate);
}

void ZDRSinglePickerRollController::showArticleGone() {
    lastOutcome_ = Outcome::ArticleGone;
    SC_LOG_WNG("No quantity for an article the catalogue no longer holds");
    // A wheel that changes the tapped line itself (the basket's, or a list's own while it is changed) leaves that
    // line to be deleted; a wheel that would have added (a catalogue row, the scanner, a list or favourite going
    // into the basket) added nothing.
    const bool changesTheLine = context_ == kPickerContextBasket || context_ == kPickerContextListItself;
    auto alert = std::make_shared<UIAlertView>(ZDRLocalizedString("article_gone_from_catalogue"),
                                               ZDRLocalizedString(changesTheLine ? "article_gone_only_delete" : "article_gone_nothing_added"),
                                               nullptr, ZDRLocalizedString("ok"));
    alert->show();
}

// Asks the stores again for the article of the shown wheel, after a sync may have changed the
// catalogue. The answer comes through the receiver, which holds the picker and the aggregate
// weakly, so a slow load keeps neither of them alive.
void ZDRSinglePickerRollController::askWhetherObjectArticleStayed() {
    SC_ASSERT_MAIN_THREAD();
    auto aggregate = pickerObjectAggregate(datasource_.get());
    if (!aggregate || !isShown()) return;
    auto self = std::dynamic_pointer_cast<ZDRSinglePickerRollController>(shared_from_this());
    aggregate->loadAgain(kResourceArticle, std::make_shared<PickerArticleStayedReceiver>(self, aggregate->weak_from_this()));
}

void ZDRSinglePickerRollController::noteObjectArticleWentMissing(const Object* aggregate) {
    SC_ASSERT_MAIN_THREAD();
    auto shown = pickerObjectAggregate(datasource_.get());
    if (!shown || shown.get() != aggregate) return;  // another use by now
    // The mark is set even if the wheel is already hidden, so a later tap or save with this same
    // object finds the article gone without asking again.
    goneObject_ = aggregate;
    if (!isShown()) return;
    // The outcome is set here before hidePicker tells the popup delegate, as on the other ways out
    // of a shown wheel.
    showArticleGone();
    hidePicker();
}

// ---- The add or apply button

void ZDRSinglePickerRollController::saveObject() {
    SC_ASSERT_MAIN_THREAD();
    if (!datasource_ || !datasource_->position()) {
        hidePicker();
        return;
    }
    // A hidden wheel means that the keypad is up and the typed number has not reached value_ yet.
    // If it had to be changed, nothing is saved and the picker stays open with the new number:
    // with step 6 a typed 7 becomes 12 if the rows reach that far, and a second press saves 12.
    if (numField_ && pickerView_ && pickerView_->isHidden() && !updatePickerFromTextField()) {
        lastOutcome_ = Outcome::Adjusted;
        return;
    }
    // A quantity below 1 passes, so a line whose article is gone can still be deleted.
    if (value_ >= 1 && objectArticleIsGone()) {
        showArticleGone();
        hidePicker();
        return;
    }
    datasource_->setAmount(value_);
    // A negative value would turn into a huge unsigned number, so it is raised to 0 first.
    auto changed = datasource_->position()->positionWithNumber(uint32_t(std::max(0, value_)));
    // A save goes where the tap counted: the save list, else the basket.
    auto list = targetList();
    if (!list) {
        showNotStored(ZDRLocalizedString("quantity_not_saved_no_list"));
        hidePicker();
        return;
    }
    if (value_ < 1) list->deletePositionWithIdent(changed->ident());
    else list->updatePositionQuantityWithPosition(changed);
    // The stored quantity is checked against what a position can carry, not against the raw
    // choice. If 120 was chosen and clampedNumber gives 99, a list that holds 99 counts as saved,
    // and the alert below tells of the 99; a list that holds another number counts as not stored.
    uint32_t expected = value_ < 1 ? 0 : Position::clampedNumber(uint32_t(value_));
    if (list->quantityForIdent(changed->ident()) != expected) {
        showNotStored(ZDRLocalizedString("quantity_not_saved_store"));
    } else {
        lastOutcome_ = value_ < 1 ? Outcome::Deleted : Outcome::Saved;
        // In same-position mode the picture flies only when the quantity grew: from 3 to 5 it
        // does, from 5 to 3 it does not. In add mode it flies for any quantity of 1 or more.
        if (value_ >= 1 && (oldValue_ < value_ || !saveSamePosition_)) flyAnimationView();
        // The line holds less than was chosen (the most it may hold is below the wheel's): said as a typed
        // quantity the wheel cannot take is said, with what the line holds now.
        if (value_ >= 1 && expected < uint32_t(value_))
            showPickerQuantityAdjustedAlert(quantityAdjustedText("quantity_adjusted_maximum", value_, expected, expected));
    }
    hidePicker();
}

// ---- Show and dismiss

bool ZDRSinglePickerRollController::isShown() const { return isViewLoaded() && !const_cast<ZDRSinglePickerRollController*>(this)->view()->isHidden(); }

void ZDRSinglePickerRollController::showPicker() {
    SC_ASSERT_MAIN_THREAD();
    view()->setHidden(false);
    // value_ starts at the amount, so pressing the button without touching the wheel saves that
    // amount. oldValue_ keeps it for the comparison in saveObject.
    oldValue_ = value_ = datasource_ ? datasource_->amount() : 0;
    // The watch is a member of the picker, so its function holds the picker weakly; a strong
    // pointer would keep the picker alive through its own member.
    std::weak_ptr<ZDRSinglePickerRollController> weak = std::dynamic_pointer_cast<ZDRSinglePickerRollController>(shared_from_this());
    // Told on the sync's threads; the check runs on the main loop.
    syncEndWatch_ = NotificationCenter::defaultCenter().addObserver(SyncNotification::kSyncFinished, nullptr, [weak](const Notification&) {
        MainLoop::post(weak, [](ZDRSinglePickerRollController& picker) { picker.askWhetherObjectArticleStayed(); });
    });
    // Each showing starts with the wheel, even if the last use ended on the keypad.
    setPickerMode(PickerMode::Wheel);
}

// Closes the picker without saving, so what is to be stored must be stored before. The view is
// touched only if it is loaded, since asking for it could load it just to hide it.
void ZDRSinglePickerRollController::hidePicker() {
    SC_ASSERT_MAIN_THREAD();
    if (isViewLoaded()) view()->setHidden(true);
    if (numField_ && numField_->isFirstResponder()) numField_->resignFirstResponder();
    auto delegate = popupDelegate_.lock();
    // The member is cleared before the call, so if the delegate calls hidePicker again from
    // singlePickerDismissed it is not told twice.
    popupDelegate_.reset();
    if (delegate) delegate->singlePickerDismissed();
    // endUse comes last and also clears what the delegate may have set during the call above; a
    // next use has to be set up after this method has returned.
    endUse();
}

void ZDRSinglePickerRollController::tellPopupDelegateShown() {
    if (auto delegate = popupDelegate_.lock()) delegate->willShowSinglePicker(*this);
}

double ZDRSinglePickerRollController::pickerTop() { return view()->bounds().size.height - pickerHeight(); }

double ZDRSinglePickerRollController::toolbarHeight() const {
    SC_ASSERT_MAIN_THREAD();
    if (ZDRDeviceHardware::isIpad()) return 44;
    auto o = UIScreen::mainScreen()->statusBarOrientation();
    return o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight ? 33 : 44;
}

// ---- Wheel

std::shared_ptr<UIPickerView> ZDRSinglePickerRollController::pickerView() {
    SC_ASSERT_MAIN_THREAD();
    // The wheel is made at the first call, from whichever method needs it first. It takes a shared
    // pointer to the controller, so the controller must already be owned by one; the constructor
    // could not call this. Code that must not create the wheel reads pickerView_ and tests it for
    // null.
    if (!pickerView_) {
        pickerView_ = std::make_shared<UIPickerView>();
        pickerView_->setBackgroundColor(UIColor::whiteColor());
        pickerView_->setShowsSelectionIndicator(true);
        auto self = std::dynamic_pointer_cast<ZDRSinglePickerRollController>(shared_from_this());
        pickerView_->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
        pickerView_->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
    }
    return pickerView_;
}

long ZDRSinglePickerRollController::numberOfRowsInComponent(UIPickerView&, long) {
    // Without a limit the data source can report 2147483647 rows, so the wheel shows at most
    // kMaxWheelRows. reloadData and adjustmentText use the same cap and must change along with it.
    return datasource_ ? long(std::min(datasource_->numberOfRows(), kMaxWheelRows)) : 0;
}

std::shared_ptr<UIView> ZDRSinglePickerRollController::viewForRow(UIPickerView&, long row, long,
                                                                  const std::shared_ptr<UIView>& reusing) {
    if (!datasource_) return nullptr;
    auto label = std::dynamic_pointer_cast<UILabel>(reusing);
    if (!label) label = std::make_shared<UILabel>(CGRectMake(0, 0, 80, 32));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setBackgroundColor(UIColor::clearColor());
    if (auto font = ListShopConfig::getFont(config::kScopeShop, "pickerLabelFont")) label->setFont(font);
    // Colour and text are set on each call, because a reused label still carries those of another
    // row.
    label->setTextColor(datasource_->colorForRow(row));
    label->setText(datasource_->textForRow(row));
    return label;
}

std::optional<double> ZDRSinglePickerRollController::widthForComponent(UIPickerView& picker, long) {
    return picker.bounds().size.width / 2;
}

void ZDRSinglePickerRollController::didSelectRow(UIPickerView&, long row, long) {
    // value_ is a quantity and not a row: row 2 with step 5 is 15 in add mode and 10 in
    // same-position mode.
    if (datasource_) value_ = int32_t(datasource_->quantityForRow(row));
}

void ZDRSinglePickerRollController::selectRow(int64_t row, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto wheel = pickerView();
    long rows = wheel->numberOfRowsInComponent(0);
    // rowForText can give -1 or a row past the end. With 10 rows, -1 becomes 0 and 40 becomes 9.
    long clamped = rows > 0 ? long(std::clamp<int64_t>(row, 0, rows - 1)) : 0;
    wheel->selectRow(clamped, 0, animated);
    // Called directly, so that value_ matches the clamped row as soon as this method returns;
    // updatePickerFromTextField relies on that.
    didSelectRow(*wheel, clamped, 0);
}

int64_t ZDRSinglePickerRollController::selectedRow() const {
    SC_ASSERT_MAIN_THREAD();
    // Reads the member and not pickerView(), so that asking does not create a wheel; -1 means that
    // there is none yet.
    return pickerView_ ? pickerView_->selectedRowInComponent(0) : -1;
}

// Brings the title, the button text, the rows and the selection in line with the data source. The
// mode is settled before the rows are counted, because the count and the row numbers depend on it.
void ZDRSinglePickerRollController::reloadData() {
    SC_ASSERT_MAIN_THREAD();
    if (!datasource_) return;
    if (titleLabel_) titleLabel_->setText(datasource_->name());
    if (saveSamePosition_) {
        setOkButtonText(ZDRLocalizedString("apply"));
    } else {
        setOkButtonText(ZDRLocalizedString("add"));
        datasource_->setSaveSamePosition(false);
    }
    int64_t rows = datasource_->numberOfRows();
    int64_t r = std::min<int64_t>(datasource_->rowForQuantity(datasource_->amount()), kMaxWheelRows - 1);
    int64_t last = rows <= kMaxWheelRows ? rows - 1 : kMaxWheelRows - 1;
    // An amount of 12 with step 5 is data index 3, so row 2 in add mode; if there are only two
    // rows, the last one, row 1, is taken. The lower bound of 0 covers an amount of 0 in add mode
    // and an empty wheel, which both give -1.
    selectedRow_ = std::max<int64_t>(0, r < last ? r : last);
    // The index kept is the data index: view row 0 is stored as 1 in add mode and as 0 in
    // same-position mode.
    datasource_->setIndex(int32_t(datasource_->dataIndex(selectedRow_)));
    auto wheel = pickerView();
    wheel->reloadAllComponents();
    wheel->selectRow(long(selectedRow_), 0, false);
    if (numField_ && !numField_->isHidden()) showNumberOfRow(selectedRow_);
}

// ---- Trash, keypad

void ZDRSinglePickerRollController::setDelete() {
    SC_ASSERT_MAIN_THREAD();
    // An open number field is brought to row 0 as well, since saveObject reads the field while the
    // keypad is up. Nothing is deleted here; in same-position mode row 0 makes value_ 0, and
    // saveObject then deletes the line.
    if (numField_ && !numField_->isHidden() && datasource_) showNumberOfRow(0);
    selectRow(0, true);
}

void ZDRSinglePickerRollController::toggle() {
    SC_ASSERT_MAIN_THREAD();
    if (!numField_) return;
    UIView::beginAnimations("toggle");
    if (numField_->isFirstResponder() || !numField_->isHidden()) {
        // The mode changes first, which hides the field; updatePickerFromTextField writes an
        // adjusted number back only into a visible field. The text is cleared after that, once the
        // wheel has taken it. The result is not needed, because the wheel already stands on the
        // adjusted row and the alert has been shown.
        setPickerMode(PickerMode::Wheel);
        updatePickerFromTextField();
        numField_->resignFirstResponder();
        numField_->setText("");
        numberSelected_ = false;
    } else {
        setPickerMode(PickerMode::Keypad);
        numField_->becomeFirstResponder();
        // The field starts with the number of the wheel's row, so switching to the keypad and back
        // without typing keeps the choice.
        if (datasource_) showNumberOfRow(selectedRow());
    }
    UIView::commitAnimations();
}

void ZDRSinglePickerRollController::setPickerMode(int mode) {
    SC_ASSERT_MAIN_THREAD();
    pickerView()->setHidden(mode == PickerMode::Keypad);
    if (numField_) numField_->setHidden(mode != PickerMode::Keypad);
    // The keypad is built when it is first needed and then only shown or hidden. The number field
    // and the keypad can both be absent, so each is tested on its own.
    if (mode == PickerMode::Keypad && !numberPad_) makeNumberPad();
    if (numberPad_) numberPad_->setHidden(mode != PickerMode::Keypad);
}

void ZDRSinglePickerRollController::makeNumberPad() {
    // The group is made in loadView; without it numberPad_ stays null, and setPickerMode and
    // layoutNumPad allow for that.
    if (!pickerGroup_) return;
    numberPad_ = std::make_shared<UIView>(pickerView()->frame());
    numberPad_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    numberPad_->setBackgroundColor(UIColor::colorWithWhite(0.2));
    auto self = std::static_pointer_cast<ZDRSinglePickerRollController>(shared_from_this());
    std::weak_ptr<ZDRSinglePickerRollController> weak = self;
    for (int tag : kPadTags) {
        auto button = std::make_shared<UIButton>();
        button->setTag(tag);
        std::string title = tag == kPadDelete ? "⌫" : tag == kPadNothing ? "" : std::to_string(tag);
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        button->setBackgroundColor(UIColor::colorWithWhite(tag == kPadNothing || tag == kPadDelete ? 0.75 : 0.95));
        button->layer()->setBorderWidth(0.5);
        button->layer()->setBorderColor(UIColor::colorWithWhite(0.5));
        // The picker holds the buttons in numberPadButtons_, so their functions hold it weakly; a
        // strong pointer would form a cycle. The tag is copied for each button.
        button->addTarget(this, [weak, tag](UIControl&, const UIEvent*) {
            if (auto picker = weak.lock()) picker->numberPadPressed(tag);
        }, UIControlEventTouchUpInside);
        numberPad_->addSubview(button);
        numberPadButtons_.push_back(button);
    }
    pickerGroup_->addSubview(numberPad_);
    layoutNumPad();
}

void ZDRSinglePickerRollController::layoutNumPad() {
    SC_ASSERT_MAIN_THREAD();
    if (!numberPad_) return;
    numberPad_->setFrame(pickerView()->frame());
    CGSize size = numberPad_->bounds().size;
    double rowHeight = std::floor(size.height / 4);
    double outer = std::floor(size.width / 3);
    // The middle column takes the points that rounding leaves over, so that the columns fill the
    // width: 320 gives outer columns of 106 and a middle one of 108, starting at 0, 106 and 214.
    double middle = size.width - 2 * outer;
    for (size_t i = 0; i < numberPadButtons_.size(); ++i) {
        // The place follows from the order in kPadTags, three to a row: index 7 is row 2, column
        // 1, the button 8.
        size_t row = i / 3, column = i % 3;
        double x = column == 0 ? 0 : column == 1 ? outer : outer + middle;
        double w = column == 1 ? middle : outer;
        numberPadButtons_[i]->setFrame(CGRectMake(x, double(row) * rowHeight, w, rowHeight));
    }
}

std::string ZDRSinglePickerRollController::numberTextForRow(int64_t row) const {
    SC_ASSERT_MAIN_THREAD();
    // This is the quantity itself, even when the wheel's text counts steps: data index 2 with step
    // 6 gives 12 here.
    return datasource_ ? std::to_string(datasource_->quantityForRow(row)) : std::string();
}

// The callers here make sure that numField_ exists. The number counts as selected, so the next key
// replaces it instead of adding a digit, and the button state is brought up to date at once.
void ZDRSinglePickerRollController::showNumberOfRow(int64_t row) {
    numField_->setText(numberTextForRow(row));
    numberSelected_ = true;
    textFieldChanged();
}

void ZDRSinglePickerRollController::numberPadPressed(int tag) {
    SC_ASSERT_MAIN_THREAD();
    if (!numField_ || tag == kPadNothing) return;
    // Through the field's own editing, so keypad and typed text meet the same rules.
    if (tag == kPadDelete) numField_->deleteBackward();
    else numField_->insertText(std::to_string(tag));
}

bool ZDRSinglePickerRollController::shouldChangeCharactersInRange(UITextField& field, platform::NSRange range,
                                                                  const std::string& replacement) {
    if (&field != numField_.get()) return true;
    // An empty replacement, which is a deletion, passes this test too, because it holds no
    // character that could fail it.
    if (!std::all_of(replacement.begin(), replacement.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    if (numberSelected_) {
        // Typing over the selected number: it is replaced (a delete empties the field).
        numberSelected_ = false;
        numField_->setText(replacement.substr(0, kMaxTypedDigits));
        textFieldChanged();
        // The text has already been set above; true would let the field carry out the edit as
        // well.
        return false;
    }
    // This is the length after the edit: 4 characters with 1 of them replaced by 1 digit stay 4.
    // The range is cut to the text's length, because the sizes are unsigned and the subtraction
    // would otherwise wrap round.
    return field.text().size() - std::min<size_t>(range.length, field.text().size()) + replacement.size() <= kMaxTypedDigits;
}

bool ZDRSinglePickerRollController::shouldOkButtonBeEnabledForText(const std::string& text) const {
    SC_ASSERT_MAIN_THREAD();
    if (text.empty()) return false;
    // In same-position mode 0 is a valid entry, since it stands for deleting the line. In add mode
    // 0 or 00 would add nothing, so the button stays off.
    if (saveSamePosition_) return true;
    return std::strtoll(text.c_str(), nullptr, 10) != 0;
}

void ZDRSinglePickerRollController::textFieldChanged() {
    SC_ASSERT_MAIN_THREAD();
    if (numField_) setOkButtonEnabled(shouldOkButtonBeEnabledForText(numField_->text()));
}

// Moves the wheel to the typed number and returns false if the choice differs from it, after
// telling the user. saveObject stops on false. Without a field or a data source there is nothing
// to take over, and the answer is true.
bool ZDRSinglePickerRollController::updatePickerFromTextField() {
    SC_ASSERT_MAIN_THREAD();
    if (!numField_ || !datasource_) return true;
    const std::string typed = numField_->text();
    // This comes before the comparison, because selectRow sets value_ to the quantity really
    // chosen.
    selectRow(datasource_->rowForText(typed), true);
    auto told = adjustmentText(typed, value_);
    if (!told) return true;
    SC_LOG_WNG("The typed quantity " + typed + " became " + std::to_string(value_));
    // The visible field takes over the chosen number, so a second press of the button finds both
    // equal and goes on to save.
    if (!numField_->isHidden()) showNumberOfRow(selectedRow());
    showPickerQuantityAdjustedAlert(*told);
    return false;
}

std::optional<std::string> ZDRSinglePickerRollController::adjustmentText(const std::string& typed, int64_t chosen) const {
    SC_ASSERT_MAIN_THREAD();
    // An empty or non-digit text is no quantity, so there is nothing to tell about it.
    if (!datasource_ || typed.empty() || !std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int64_t wanted = std::strtoll(typed.c_str(), nullptr, 10);
    // Nothing (the delete row, or no quantity in add mode, which OK does not take) is not a quantity to adjust.
    if (wanted == chosen || wanted == 0) return std::nullopt;
    const int64_t rows = std::min(datasource_->numberOfRows(), kMaxWheelRows);
    // The last row the wheel can show sets the most that can be chosen. With step 6 and a last row
    // of 24, a typed 30 gets the maximum text with 24; a typed 7 is within reach and gets the step
    // text with 12 as the choice.
    const int64_t most = rows > 0 ? datasource_->quantityForRow(rows - 1) : 0;
    if (wanted > most)
        return quantityAdjustedText("quantity_adjusted_maximum", wanted, most, chosen);
    return quantityAdjustedText("quantity_adjusted_step", wanted, datasource_->quantityStep(), chosen);
}

bool ZDRSinglePickerRollController::textFieldShouldReturn(UITextField& field) {
    field.resignFirstResponder();
    return false;
}

// ---- Views

std::shared_ptr<UIBarButtonItem> ZDRSinglePickerRollController::flexibleSpace() const {
    return std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace);
}

void ZDRSinglePickerRollController::loadView() {
    auto root = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
    root->setBackgroundColor(UIColor::clearColor());
    setView(root);
    // The buttons and fields made below are held by the picker, so their functions take it weakly,
    // for the same reason as the keypad's.
    std::weak_ptr<ZDRSinglePickerRollController> weak =
        std::static_pointer_cast<ZDRSinglePickerRollController>(shared_from_this());

    grayOverlay_ = std::make_shared<UIButton>();
    grayOverlay_->setBackgroundColor(UIColor::blackColor());
    grayOverlay_->setAlpha(0.6);
    grayOverlay_->setOpaque(false);
    grayOverlay_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grayOverlay_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto picker = weak.lock()) picker->hidePicker();  // nothing is saved
    }, UIControlEventTouchUpInside);
    root->addSubview(grayOverlay_);

    pickerGroup_ = std::make_shared<UIView>();
    pickerGroup_->setBackgroundColor(UIColor::blackColor());
    pickerGroup_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    root->addSubview(pickerGroup_);

    // The title bar and its label are made together or not at all. reloadData and layoutPicker
    // therefore test for them before use.
    if (!shopFlag(config::kScopeShop, "pickerHideTitle")) {
        topbar_ = std::make_shared<UIView>();
        topbar_->setBackgroundColor(UIColor::blackColor());
        topbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setTextColor(UIColor::whiteColor());
        titleLabel_->setBackgroundColor(UIColor::clearColor());
        titleLabel_->setTextAlignment(NSTextAlignment::Center);
        titleLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        if (auto font = ListShopConfig::getFont(config::kScopeShop, "mainViewFontBold")) titleLabel_->setFont(font);
        topbar_->addSubview(titleLabel_);
        pickerGroup_->addSubview(topbar_);
    }

    toolbar_ = std::make_shared<UIToolbar>();
    toolbar_->setTintColor(ListShopConfig::getColor(config::kScopeShop, "navigationBarTint"));
    toolbar_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    pickerGroup_->addSubview(toolbar_);

    deleteButton_ = std::make_shared<UIBarButtonItem>(ZDRLocalizedString("delete"), UIBarButtonItemStyle::Bordered,
                                                      [weak](UIBarButtonItem&) {
                                                          if (auto picker = weak.lock()) picker->setDelete();
                                                      });
    // The field, its bar item and the toggle button exist only with this shop setting. Without it
    // numField_ stays null, toggle does nothing and saveObject relies on the wheel alone.
    if (shopFlag(config::kScopeCatalog, "qtyChangeShowAmountField")) {
        numField_ = std::make_shared<UITextField>(CGRectMake(0, 0, 70, 30));
        numField_->setBorderStyle(UITextBorderStyle::RoundedRect);
        numField_->setPlaceholder(ZDRLocalizedString("quantity"));
        numField_->setAdjustsFontSizeToFitWidth(true);
        numField_->setMinimumFontSize(ListShopConfig::get() ? ListShopConfig::get()->getInteger(config::kScopeCatalog, "minFontSize") : 0);
        numField_->traits().keyboardType = UIKeyboardType::NumberPad;
        numField_->traits().returnKeyType = UIReturnKeyType::Done;
        numField_->setInputView(std::make_shared<UIView>());  // the keypad is ours
        numField_->setHidden(true);
        // Makes typed text and keypad presses pass shouldChangeCharactersInRange, which lets in
        // digits only.
        numField_->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(weak.lock()));
        numField_->addTarget(this, [weak](UIControl&, const UIEvent*) {
            if (auto picker = weak.lock()) picker->textFieldChanged();
        }, UIControlEventEditingChanged);
        numFieldButton_ = std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(numField_));
        auto icon = UIImage::imageNamed("numpad.png");
        if (icon && icon->size().height > 0) {
            CGSize size = icon->size();
            // Scaled to a height of 20 with its proportions kept: 60 by 40 becomes 30 by 20. The
            // height test above keeps the division from meeting 0. Without an image the button
            // shows 123 instead.
            icon = icon->resizedImage({size.width * 20 / size.height, 20}, CGInterpolationQuality::High);
        }
        toggleButton_ = std::make_shared<UIBarButtonItem>(icon ? "" : "123", UIBarButtonItemStyle::Bordered,
                                                          [weak](UIBarButtonItem&) {
                                                              if (auto picker = weak.lock()) picker->toggle();
                                                          });
        if (icon) toggleButton_->setImage(icon);
    }
    pickerGroup_->addSubview(pickerView());
}

void ZDRSinglePickerRollController::viewDidLoad() {
    if (ZDRDeviceHardware::isIpad()) setContentSizeForViewInPopover({320, pickerHeight()});
    updateToolBarItems();
}

void ZDRSinglePickerRollController::viewWillAppear(bool) {
    layoutPicker();
    // While the wheel is up the hidden number field must not take keys.
    if (numField_ && pickerView_ && !pickerView_->isHidden()) numField_->resignFirstResponder();
    // The rows are loaded as the picker starts to show, not once it has shown: the tablet's popover takes keys
    // while it slides in, and a quantity typed then must meet this article's rows and stay as typed (loading
    // after the slide put the wheel and the field back to the line's old quantity, which "Apply" then kept).
    reloadData();
}

void ZDRSinglePickerRollController::viewDidAppear(bool) {
    if (numField_ && pickerView_ && !pickerView_->isHidden()) numField_->resignFirstResponder();
}

void ZDRSinglePickerRollController::layoutPicker() {
    SC_ASSERT_MAIN_THREAD();
    CGSize size = view()->bounds().size;
    double h = pickerHeight();
    // The overlay covers only the part above the picker group, so a tap on the group itself does
    // not close the picker. With a view 480 high and h at 260, the overlay is 220 high and the
    // group starts at 220.
    grayOverlay_->setFrame(CGRectMake(0, 0, size.width, size.height - h));
    pickerGroup_->setFrame(CGRectMake(0, size.height - h, size.width, h));
    double y = 0;
    if (topbar_) {
        topbar_->setFrame(CGRectMake(0, 0, size.width, kTitleHeight));
        titleLabel_->setFrame(topbar_->bounds());
        // The toolbar and the wheel move down by the title's height only if there is a title;
        // otherwise the toolbar starts at 0.
        y = kTitleHeight;
    }
    toolbar_->setFrame(CGRectMake(0, y, size.width, toolbarHeight()));
    pickerView()->setFrame(CGRectMake(0, y + toolbarHeight(), size.width, kWheelHeight));
    // This comes last because the keypad copies the wheel's frame, which has only just been set.
    layoutNumPad();
}
