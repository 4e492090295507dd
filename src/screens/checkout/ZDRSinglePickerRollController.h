#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/Subscription.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"
#include "screens/checkout/ZDRPickerDatasource.h"
#include "screens/common/ZDRSinglePicker.h"

namespace platform {
class UIBarButtonItem;
class UIButton;
class UIImageView;
class UILabel;
class UIToolbar;
}  // namespace platform
class AnimationHandler;
class MutablePositionList;

// What the picker shows for choosing a quantity: the keypad, or the wheel of quantities.
struct PickerMode {
    enum : int { Keypad = 0, Wheel = 1 };
};

// The one quantity picker of the application: every add to the basket and every change of a list position's
// quantity goes through it. The caller's context decides (through ZDRSinglePickerRollControllerStrategy)
// whether a tap adds one quantity step at once, followed by the fly-to-basket animation, or opens a wheel of
// quantities (ZDRPickerDatasource) with an optional keypad; a confirmed quantity is written into the save list.
//
// Two forms: ZDRSinglePickerRollControllerIPhone lays itself over the key window (a dimming overlay above, the
// panel at the bottom), ZDRSinglePickerRollControllerIpad shows in a popover (or inside the popover the caller
// already is in). The panel holds a title bar with the object's name, a toolbar (trash, keypad toggle, amount
// field, OK on the phone), the wheel and, on the tablet, the OK button below it.
//
// Settings of a use last for that use (see ZDRSinglePicker). Success is shown only for what the list stored:
// after each write the list is asked for the quantity it now holds, and a write it did not take gets no flight
// but an alert saying so.
//
// A line or article the catalogue no longer holds (its article load failed, or a sync that ended while the wheel
// was open took it out) gets no quantity: the tap opens nothing, a wheel already open closes with nothing saved
// (the delete row still deletes), and an alert names the article as gone and says the line can only be deleted
// (for an article of a catalogue row: that nothing was saved).
// A quantity of an article the shop no longer sells must not go back into the basket unseen. Main thread only.
class ZDRSinglePickerRollController : public platform::UIViewController,
                                      public ZDRSinglePicker,
                                      public platform::UIPickerViewDataSource,
                                      public platform::UIPickerViewDelegate,
                                      public platform::UITextFieldDelegate {
public:
    // What the last tap or save did, for the callers' tests and the log.
    enum class Outcome { None, QuickAdded, Saved, Deleted, NotStored, MaximumReached, WheelShown, Ignored, Adjusted, ArticleGone };

    ZDRSinglePickerRollController();
    ~ZDRSinglePickerRollController() override;
    // The form of this device: the tablet's or the phone's class (through the class registry).
    static std::shared_ptr<ZDRSinglePickerRollController> makeForDevice();

    // ---- ZDRSinglePicker
    void setServices(ScreenServices services) override { services_ = std::move(services); }
    void setSaveList(std::shared_ptr<MutablePositionList> list) override { saveList_ = std::move(list); }
    const std::shared_ptr<MutablePositionList>& saveList() const { return saveList_; }
    void setSaveSamePosition(bool same) override;
    bool saveSamePosition() const override { return saveSamePosition_; }
    void setAnimationView(std::shared_ptr<platform::UIImageView> view) override { animationView_ = std::move(view); }
    const std::shared_ptr<platform::UIImageView>& animationView() const { return animationView_; }
    void createDataSourceWithObject(std::shared_ptr<ZDRSinglePickerDatasourceObject> object, PositionPtr position,
                                    bool editListMode) override;
    void setPopupDelegate(std::weak_ptr<ZDRSinglePickerPopupDelegate> delegate) override { popupDelegate_ = std::move(delegate); }
    void setPresentingView(std::shared_ptr<platform::UIView> view) override { presentingView_ = std::move(view); }
    void setNearView(std::shared_ptr<platform::UIView> view) override { nearView_ = std::move(view); }
    void addQtyForContext(int32_t context) override;
    double pickerTop() override;

    // ---- The rule members the context strategy sets
    bool alwaysAdd() const { return alwaysAdd_; }
    void setAlwaysAdd(bool always) { alwaysAdd_ = always; }
    int32_t addLimit() const { return addLimit_; }
    void setAddLimit(int32_t limit) { addLimit_ = limit; }

    // ---- After a sync that ended while the wheel is open: the stores are asked again for the object's article;
    // when that load fails (noteObjectArticleWentMissing, for the aggregate asked about) the wheel closes unsaved
    // with the alert.
    void askWhetherObjectArticleStayed();
    void noteObjectArticleWentMissing(const platform::Object* aggregate);

    // ---- Actions
    // The add or apply button. A quantity typed on the keypad that the wheel cannot take is not saved: the
    // picker stays open with the quantity it can take, and says so (updatePickerFromTextField); OK again saves.
    void saveObject();
    virtual void showPicker();
    void hidePicker() override;
    // Selects a wheel row (clamped to the rows; 0 without rows) and handles it as a choice.
    void selectRow(int64_t row, bool animated);
    int64_t selectedRow() const;
    // The trash: row 0 (the "delete" row in same-position mode).
    void setDelete();
    // Between wheel and keypad.
    void toggle();
    // 1 wheel, 0 keypad.
    virtual void setPickerMode(int mode);
    // A keypad button by its tag: 1…9 and 11 (0) type their digit, 12 deletes the last character, 10 nothing.
    // The amount field holds the number alone ("2", not the wheel's "2 Stk."): it takes digits only, at most
    // kMaxTypedDigits of them; shown from the wheel it counts as all selected, so the first digit typed
    // replaces the number and the first delete empties it, as typing over a selection does.
    void numberPadPressed(int tag);
    // The amount field's text for a wheel row: the row's quantity as a number ("0" for the "delete" row).
    std::string numberTextForRow(int64_t row) const;
    static constexpr size_t kMaxTypedDigits = 9;
    void textFieldChanged();
    bool shouldOkButtonBeEnabledForText(const std::string& text) const;
    // Selects the wheel row of the typed quantity. The wheel has only whole steps up to its last row: a typed
    // quantity it cannot take becomes the nearest it can (more than the last row: the last; between steps: the
    // next step up). That is never done without a word: an alert says what was typed, why it cannot be and
    // what the quantity is now, and the field shows it. True when the quantity was taken as typed (or nothing
    // was typed).
    bool updatePickerFromTextField();
    // The sentence that tells how a typed quantity became `chosen`; none when it was taken as typed.
    std::optional<std::string> adjustmentText(const std::string& typed, int64_t chosen) const;

    // ---- State
    const std::shared_ptr<ZDRPickerDatasource>& datasource() const { return datasource_; }
    int32_t value() const { return value_; }
    int32_t oldValue() const { return oldValue_; }
    Outcome lastOutcome() const { return lastOutcome_; }
    const std::shared_ptr<AnimationHandler>& animationHandler() const { return animationHandler_; }
    // A handler of the picker's own; without one the services' shared handler flies the picture.
    void setAnimationHandler(std::shared_ptr<AnimationHandler> handler) { animationHandler_ = std::move(handler); }
    // Whether the picker is on screen.
    bool isShown() const override;

    // ---- Views (made when the view loads)
    std::shared_ptr<platform::UIPickerView> pickerView();
    const std::shared_ptr<platform::UIButton>& grayOverlay() const { return grayOverlay_; }
    const std::shared_ptr<platform::UIView>& pickerGroup() const { return pickerGroup_; }
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::UIToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<platform::UITextField>& numField() const { return numField_; }
    const std::shared_ptr<platform::UIView>& numberPad() const { return numberPad_; }
    const std::shared_ptr<platform::UIBarButtonItem>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<platform::UIBarButtonItem>& toggleButton() const { return toggleButton_; }

    // ---- Steps the forms use
    virtual double pickerHeight() = 0;
    // 44, or 33 in landscape on the phone.
    virtual double toolbarHeight() const;
    void reloadData();
    virtual void layoutPicker();
    virtual void updateToolBarItems() {}
    virtual void setOkButtonText(const std::string& text) { (void)text; }
    virtual std::string okButtonText() const { return {}; }
    virtual bool isOkButtonEnabled() const { return true; }
    virtual void setOkButtonEnabled(bool enabled) { (void)enabled; }
    void layoutNumPad();

    // ---- UIViewController
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- Wheel
    long numberOfComponentsInPickerView(platform::UIPickerView&) override { return 1; }
    long numberOfRowsInComponent(platform::UIPickerView&, long component) override;
    std::shared_ptr<platform::UIView> viewForRow(platform::UIPickerView&, long row, long component,
                                                 const std::shared_ptr<platform::UIView>& reusing) override;
    void didSelectRow(platform::UIPickerView&, long row, long component) override;
    std::optional<double> widthForComponent(platform::UIPickerView& picker, long) override;

    // ---- Amount field
    bool textFieldShouldReturn(platform::UITextField& field) override;
    bool shouldChangeCharactersInRange(platform::UITextField& field, platform::NSRange range,
                                       const std::string& replacement) override;

    static constexpr double kWheelHeight = 216;
    static constexpr double kTitleHeight = 32;
    static constexpr int64_t kMaxWheelRows = 100000;

protected:
    // The settings of one use go back to their defaults (see ZDRSinglePicker).
    void endUse();
    bool hasTitleBar() const { return static_cast<bool>(topbar_); }
    bool hasAmountField() const { return static_cast<bool>(numField_); }
    // The list a quantity goes to: the save list, else the basket.
    std::shared_ptr<MutablePositionList> targetList() const;
    void tellPopupDelegateShown();
    // Flies the animation view's picture to the basket, once per animation view.
    void flyAnimationView();
    // The alert for a write the list did not take.
    void showNotStored(const std::string& reason);
    // The object's article is known to be out of the catalogue (noted by its row, or found by the check after a
    // sync that ended while the wheel was open).
    bool objectArticleIsGone() const;
    // The alert for a quantity refused because the article is gone.
    void showArticleGone();

    std::shared_ptr<platform::UIBarButtonItem> flexibleSpace() const;

    std::shared_ptr<platform::UIView> topbar_;
    std::shared_ptr<platform::UILabel> titleLabel_;
    std::shared_ptr<platform::UIToolbar> toolbar_;
    std::shared_ptr<platform::UIBarButtonItem> deleteButton_, toggleButton_, numFieldButton_;
    std::shared_ptr<platform::UITextField> numField_;

private:
    void makeNumberPad();
    // Shows the wheel row's number in the amount field, all of it selected.
    void showNumberOfRow(int64_t row);

    std::shared_ptr<ZDRPickerDatasource> datasource_;
    std::shared_ptr<MutablePositionList> saveList_;
    bool saveSamePosition_ = false;
    bool numberSelected_ = false;  // the amount field's number is all selected: typing replaces it
    bool alwaysAdd_ = false;
    int32_t addLimit_ = -1;
    std::weak_ptr<ZDRSinglePickerPopupDelegate> popupDelegate_;
    std::shared_ptr<platform::UIView> presentingView_, nearView_;
    std::shared_ptr<platform::UIImageView> animationView_;
    std::shared_ptr<platform::UIPickerView> pickerView_;
    int32_t value_ = 0;
    int32_t oldValue_ = 0;
    int64_t selectedRow_ = 0;
    Outcome lastOutcome_ = Outcome::None;
    // Where the tap of this use came from: whether the wheel would change the tapped line itself.
    int32_t context_ = kPickerContextCatalogueCell;
    std::shared_ptr<AnimationHandler> animationHandler_;
    ScreenServices services_;
    std::shared_ptr<platform::UIButton> grayOverlay_;
    std::shared_ptr<platform::UIView> pickerGroup_;
    std::shared_ptr<platform::UIView> numberPad_;
    std::vector<std::shared_ptr<platform::UIButton>> numberPadButtons_;
    // The end of a sync, heard while the wheel is open (the use ends it).
    platform::Subscription syncEndWatch_;
    // The aggregate whose article the check after a sync found gone; compared by address only.
    const platform::Object* goneObject_ = nullptr;

protected:
    const std::shared_ptr<platform::UIView>& presentingView() const { return presentingView_; }
    const std::shared_ptr<platform::UIView>& nearView() const { return nearView_; }
};
