#pragma once
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarItems.h"
#include "screens/common/AccountListDetailDataSource.h"
#include "screens/common/AccountListDetailDelegate.h"
#include "screens/common/ListDetailInteraction.h"
#include "screens/common/MutableListViewController.h"
#include "screens/common/SaveListPickerRollController.h"
#include "screens/common/ZDRSinglePicker.h"

class AggregatePosition;
class Basket;
class Order;
class ShoppingList;
namespace platform {
class Locale;
}

// The positions of one list and what the user does with them: a shopping list (writable or read-only), a past
// order or the favourites (read-only). Opened at "account/detail/<mode>" with the list under "list"; the basket
// screen is this screen with its own hooks.
//
// List modes: 0 shopping list ("list"), 1 order (any other mode string), 2 favourites ("favorites").
// Interaction modes: 1 default, 2 modify (a change batch runs), 3 export, 4 default read-only, 5 modify
// read-only. Overlays: 0 none, 1 quantity picker, 2 list wheel, 3 action menu; while one is shown every bar item
// is disabled.
//
//   mode  bars                                       a row tap      quantity button          swipe
//   1     right: edit + action (tools), tab bar     opens article  to the basket (ctx 5)    deletes, stored at once
//   2     toggle, trash, action; cancel, save       toggles row    the list itself (ctx 6)  deletes in the batch
//   4     as 1                                       opens article  to the basket (ctx 5)    none
//   5     toggle, action; cancel                     toggles row    nothing                  none
//
// Decided here (the sound form of what the list's rules left open): a swipe deletion outside a batch is stored
// at once; rows chosen for an action are copied with at least one quantity step, the list's own positions keep
// their quantities; a logout undoes a running batch before the screen closes, so no unsaved edit stays in the
// list. Main thread only.
class AccountListDetailController : public MutableListViewController,
                                    public ZDRTableViewSelectionDelegate,
                                    public AsyncTableViewCellDelegate,
                                    public ZDRSinglePickerPopupDelegate,
                                    public SaveListPickerPopupDelegate,
                                    public platform::UIAlertViewDelegate,
                                    public platform::UIActionSheetDelegate {
public:
    // Button types of the action menu.
    enum ActionType : int32_t { kAddToBasket = 0, kNewList = 1, kExtendList = 2, kEmail = 4, kMenuCancel = 7 };

    AccountListDetailController();
    ~AccountListDetailController() override;

    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    virtual void initWithMode(const std::string& mode, const platform::NavigatorQuery& query);
    virtual void initMode(const std::string& mode);

    int32_t interactionMode() const { return interactionMode_; }
    void setInteractionMode(int32_t mode, bool animated = false);
    int32_t accountListMode() const { return accountListMode_; }
    void setAccountListMode(int32_t mode) { accountListMode_ = mode; }
    bool isReadOnly() const override { return readOnly_; }
    void setIsReadOnly(bool readOnly);
    int32_t overlayState() const { return overlayState_; }
    bool positionListChanged() const { return positionListChanged_; }
    bool deleteQuestionVisible() const { return deleteQuestionVisible_; }
    void setDeleteQuestionVisible(bool visible) { deleteQuestionVisible_ = visible; }

    // Mode entries.
    virtual void setInteractionModeDefault();
    virtual void setInteractionModeModify();
    void setInteractionModeExport();

    // Hooks (the basket replaces several).
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override;
    std::shared_ptr<ZDRTableViewDelegate> tableViewDelegate() override;
    virtual void setDataSourceInteractionMode(int32_t mode);
    virtual void updateItemsForInteractionModeDefaultAnimated(bool animated);
    virtual void updateItemsForInteractionModeModifyAnimated(bool animated);
    virtual void updateButtons();
    virtual void updateTitle();
    virtual PositionPtr positionForPicker(AggregatePosition& aggregate);
    virtual bool doBasketAnimation() const { return interactionMode_ == InteractionMode::Default; }
    virtual int32_t contextForBasketSaveList() const { return kPickerContextListToBasket; }
    virtual bool isArticleInBasket(const PositionPtr& position) const;
    virtual void emptyListQuestion();
    std::string emptyListLabelText() const override;
    std::string backgroundPrefix() const override { return "accountDetail"; }
    virtual bool addToBasketButton() const { return true; }
    virtual bool shareViaEmailButton() const { return false; }
    virtual bool showActionMenuCancelButton() const { return true; }
    virtual bool presentActionMenuModal() const { return true; }
    void userLoginStateChanged(bool loggedIn) override;

    // Bar items.
    std::shared_ptr<platform::UIBarButtonItem> spacer() const;
    std::shared_ptr<platform::UIBarButtonItem> exportItem();
    std::shared_ptr<platform::UIBarButtonItem> editItem();
    std::shared_ptr<platform::UIBarButtonItem> trashItem();
    const std::shared_ptr<platform::UIBarButtonItem>& toggleSelectionItem();
    std::shared_ptr<platform::UIBarButtonItem> saveButton();
    std::shared_ptr<platform::UIBarButtonItem> cancelButton();
    const std::shared_ptr<platform::UIBarButtonItem>& currentExportItem() const { return exportItem_; }
    const std::shared_ptr<platform::UIBarButtonItem>& currentTrashItem() const { return trashItem_; }

    // User actions.
    void trashSelected();
    void toggleSelection();
    void saveList();
    void cancel();
    void emptyList();
    void showActionChoices();
    void dismissActionView();
    void actionMenuButtonTapped(int32_t type);
    void cancelOverlay();
    void showListPicker();
    void userChangedActivePopOver();
    // The action menu's entries (button types) now.
    std::vector<int32_t> actionMenuEntries() const;
    const std::shared_ptr<platform::UIActionSheet>& actionMenu() const { return actionMenu_; }
    const std::shared_ptr<SaveListPickerRollController>& listPickerController();

    // A chosen row for an action: its aggregate and the quantity a copy gets (at least one quantity step).
    struct Chosen {
        std::shared_ptr<AggregatePosition> aggregate;
        uint32_t quantity = 0;
        // A copy of the row's position with that quantity, for another list: an article position gets a new
        // identity, so the lists never share a position.
        PositionPtr copy() const;
    };
    std::vector<Chosen> selectedPositions() const;

    // What the older form of this screen shares with it (stateless; main thread).
    // The mode string of an "initWithMode…" selector (none for another selector), and of an opened URL (its last
    // path component).
    static std::optional<std::string> modeOfSelector(const std::string& selector, const std::vector<std::string>& arguments);
    static std::string modeOfURL(const std::string& url);
    // The table parts over the rows, in the interaction mode.
    static std::shared_ptr<AccountListDetailDataSource> makeDataSource(
        const std::shared_ptr<ZDRAsyncFetchedResultsController>& rows, int32_t mode, std::shared_ptr<PositionList> list,
        const std::weak_ptr<AsyncTableViewCellDelegate>& cellDelegate);
    static std::shared_ptr<AccountListDetailDelegate> makeDelegate(
        const std::shared_ptr<ZDRAsyncFetchedResultsController>& rows, int32_t mode, bool readOnly,
        const std::weak_ptr<ZDRTableViewSelectionDelegate>& selectionDelegate);
    // List mode and read-only flag of a mode string: "favorites" 2, read-only; "list" 0, read-only as the
    // shopping list says (anything else in a list is read-only); any other (an order) 1, read-only.
    struct ListMode {
        int32_t listMode = 1;
        bool readOnly = true;
    };
    static ListMode listModeFor(const std::string& mode, const std::shared_ptr<PositionList>& list);
    // The image named by the account scope's configuration string, scaled with high quality; none without one.
    static platform::UIImagePtr configuredImage(const char* key, platform::CGSize size);
    // The title by list mode: 0 the list's name, 1 the order's name (with "ordersByNumber") or its date in the
    // full style of `dateLocale`, 2 the favourites' title, any other none.
    static std::string listTitle(int32_t listMode, const std::shared_ptr<PositionList>& list,
                                 const platform::Locale& dateLocale);
    // What tells an order apart where its name is shown: the name; without one the shop's order id as text
    // (printable) or in hexadecimal; an order kept under an id of the device's own, "order_on_device" with the
    // number of that id; the localised "order_unnamed" when there is no id either.
    static std::string orderIdentity(const Order& order);
    // Another object of the user's shopping lists with the same identifier as the list (the application
    // reloaded it); none when there is none or the list is no stored shopping list.
    static std::shared_ptr<ShoppingList> reloadedShoppingList(const ScreenServices& services,
                                                              const std::shared_ptr<PositionList>& list);
    // Follows the user's shopping lists (on their every change and as the screen appears): a list the application
    // read again (the same id) is shown as the new object, unless a change batch runs on the shown one, whose
    // unsaved edits stay in sight and a save stores under the id; a list gone from the user's lists (deleted, or
    // taken away by an account update) is said ("list_gone_while_shown") and the screen closes without storing
    // anything, so no edit brings the list back. Told while out of sight, it waits until the screen appears.
    void followShownList();
    // The screen's size in a popover: the configured fixed size (its height less the popover's bar), else 320
    // points wide by the orientation's height.
    static platform::CGSize popoverContentSize();
    // The chosen rows of the delegate, in ascending row order, each with at least one quantity step.
    static std::vector<Chosen> chosenRows(const AccountListDetailDelegate& delegate, ZDRAsyncFetchedResultsController& rows);
    // The application's basket; none before the model's services exist.
    static std::shared_ptr<Basket> applicationBasket(const ScreenServices& services);

    AccountListDetailDataSource* listDataSource();
    AccountListDetailDelegate* listDelegate();

    // ZDRTableViewSelectionDelegate
    void selectionDidChange(int32_t state) override;
    void accessoryButtonTapped(platform::UIButton& button, const platform::UIEvent* event) override;
    platform::UIImagePtr chosenIcon() const override { return chosenIcon_; }
    platform::UIImagePtr notChosenIcon() const override { return notChosenIcon_; }
    // AsyncTableViewCellDelegate: a row's quantity button.
    void actionOccurredForCell(AsyncTableViewCell& cell, platform::Object* sender) override;
    // The pickers.
    void willShowSinglePicker(ZDRSinglePicker& picker) override;
    void singlePickerDismissed() override;
    void dismissSaveListPicker() override;
    // The empty-list confirmation and the action menu.
    void alertViewClickedButtonAtIndex(platform::UIAlertView& alert, long index) override;
    void actionSheetClickedButtonAtIndex(platform::UIActionSheet& sheet, long index) override;

    // The list's changes (on top of the base's).
    void removedPosition(const PositionPtr& position, MutablePositionList& list) override;
    void updatedPosition(const PositionPtr& position, MutablePositionList& list) override;
    void changedPositionList(MutablePositionList& list) override;
    void changedPosition(const PositionPtr& position);
    void setPositionList(std::shared_ptr<PositionList> list) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

protected:
    bool deleteQuestionVisible_ = false;
    std::shared_ptr<platform::UITableViewCell> pickedCell_;
    void setOverlayState(int32_t state) { overlayState_ = state; }
    // The rows an action takes: the chosen ones in the modify mode, else every row, with the quantity their copies
    // get. Its candidates are those of them that are article rows with a stock record that is not locked, in row
    // order; the stock records come through the store's calls, so the action runs on a later turn.
    std::vector<Chosen> actionSource() const;
    static std::vector<Chosen> inStock(const std::vector<Chosen>& source, const std::map<uint32_t, std::shared_ptr<RStock>>& stocks);
    // The rows of `source` an action leaves out (not among `candidates`), one line each for the user: the row's
    // name with why, or that its article is gone from the catalogue. Empty when every row was taken.
    static std::string leftOutText(const std::vector<Chosen>& source, const std::vector<Chosen>& candidates);
    // `leftOut`: the rows the action does not take, said once it ran (with any line the basket cut), never
    // dropped in silence.
    void runAction(int32_t type, const std::vector<Chosen>& candidates, const std::string& leftOut = {});
    std::weak_ptr<AccountListDetailController> weakSelf();
    // The modify mode's toolbar (toggle, trash on a writable list, export) with its enabled states, shown.
    void setModifyToolbar(bool animated);
    bool listHasPositions() const { return positionList() && positionList()->count() > 0; }

private:
    class ShownListWatcher;
    void initSelectionImages();
    // Takes the screen off its navigation stack, unanimated (popped when on top, else left out of the stack).
    void leaveNavigationStack();
    // A row's quantity button when the row's article has no stock record: an alert says why no wheel opens.
    void tellNoQuantityWithoutStock(AggregatePosition& aggregate);

    int32_t accountListMode_ = 0;
    int32_t interactionMode_ = 0;
    int32_t overlayState_ = 0;
    bool readOnly_ = true;
    bool positionListChanged_ = false;
    platform::UIImagePtr chosenIcon_, notChosenIcon_, chosenIconSmall_, notChosenIconSmall_;
    std::shared_ptr<platform::UIBarButtonItem> exportItem_, trashItem_, toggleSelectionItem_;
    std::shared_ptr<platform::UIActionSheet> actionMenu_;
    std::vector<int32_t> actionMenuTypes_;
    std::shared_ptr<SaveListPickerRollController> listPicker_;
    std::shared_ptr<ShownListWatcher> shownListWatcher_;
    bool leaving_ = false;  // closed by a logout or a gone list: nothing more follows the lists
};
