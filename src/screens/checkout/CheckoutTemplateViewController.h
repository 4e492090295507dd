#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "platform/NotificationCenter.h"
#include "platform/Subscription.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITableView.h"
#include "screens/checkout/CheckoutActionTarget.h"
#include "screens/checkout/CheckoutTableViewCellConfiguration.h"
#include "toolkit/ScreenViewController.h"

class CommonProcessor;
class CheckoutTemplateTableViewCell;
class ZDRGroupedTableViewHeaderFactory;

// The table modes of the form screens: nothing to show, ticking one row, editing the rows.
struct TableViewMode {
    enum : int32_t { Empty = 0, Selection = 1, Editing = 2 };
};

// The base of every form screen of the checkout (and of the login and address forms): a grouped table whose rows
// are described by records (CheckoutTableViewCellConfiguration) that a screen class answers per index path. The
// form makes each row's cell from the record's cell class, checks the mandatory rows (dataIsOk), keeps one
// selected row and the keyboard in step with it, and builds the navigation bar and the toolbar from numbered
// button types whose actions drive the screen-flow processor.
//
// Keyboard state (keyboardState):
//   0 no keyboard; 1 a row asked for it, not yet shown; 2 shown for a row; 3 the row gave it up, hiding pending.
//   needKeyboardAtIndexPath: 0 → 1, 3 → 2.  hideKeyboardAtIndexPath: 1 → 0, 2 → 3.
//   will-show: 1 → 2 (the insets are computed in every state).  will-hide: 3 → 0 with the insets back to zero.
// Moving from one text row to the next keeps state 2 and the insets; the state is not reset on appearing.
//
// The bottom inset while the keyboard shows is the part of the keyboard that covers the table: the keyboard's
// height in interface coordinates (UIKeyboard::convertRectFromScreen, so a turned device takes the keyboard's
// width) less the gap between the table's bottom edge in the window and the screen's bottom edge, never below
// zero; with a keyboard toolbar it grows by the toolbar's height.
//
// The processor is not owned. Cells hold the form weakly. Observes the keyboard notifications between
// viewWillAppear and viewWillDisappear (their handles are dropped on disappearing, and with the screen). A screen
// of the toolkit's screen base: main thread only, checked at each step of the life cycle.
class CheckoutTemplateViewController : public ScreenViewController,
                                       public platform::UITableViewDataSource,
                                       public platform::UITableViewDelegate,
                                       public CheckoutActionTarget {
public:
    // The bar button types.
    enum ButtonType : int {
        kButtonNone = 0,
        kButtonAbort = 1,
        kButtonBusy = 2,  // no button; as the top-right type the busy state
        kButtonBack = 3,
        kButtonCancel = 4,
        kButtonDone = 5,
        kButtonEdit = 6,
        kButtonEnd = 7,
        kButtonLogin = 8,
        kButtonNewCompanyAccount = 9,
        kButtonNewPrivateAccount = 10,
        kButtonNext = 11,
        kButtonNothing = 12,
        kButtonRemark = 13,
        kButtonSave = 14,
        kButtonSend = 15,
        kButtonTakeFromAddressBook = 16,
    };
    // What a type gives: the title key, whether it is an activity button (a spinner in place of its title), the
    // action's name; none for types without a button.
    struct ButtonSpec {
        const char* titleKey;
        bool activity;
        const char* action;
    };
    static std::optional<ButtonSpec> buttonSpec(int type);

    CheckoutTemplateViewController();
    ~CheckoutTemplateViewController() override;
    // Keeps the processor (not owned) and hides the standard back button.
    void initWithProcessor(std::weak_ptr<CommonProcessor> processor);
    std::shared_ptr<CommonProcessor> processor() const { return processor_.lock(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    // ---- What a screen class answers
    virtual long numberOfSections() { return 1; }
    virtual long numberOfRows(long section) { (void)section; return 0; }
    virtual std::optional<std::string> titleForHeader(long section) { (void)section; return std::nullopt; }
    virtual CheckoutTableViewCellConfiguration cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path);
    // Where a screen sets up its bars (setupViewWithTitel); called by the screens when made and on appearing.
    virtual void setupMode() {}
    virtual std::string backgroundPrefix() const { return "checkout"; }

    // ---- Button actions (the base's: abort and end abort the flow, back goes back, next goes on)
    virtual void abortButtonAction();
    virtual void backButtonAction();
    virtual void cancelButtonAction() {}
    virtual void doneButtonAction() {}
    virtual void editButtonAction() {}
    virtual void endButtonAction() { abortButtonAction(); }
    virtual void loginButtonAction() {}
    virtual void newCompanyAccountButtonAction() {}
    virtual void newPrivateAccountButtonAction() {}
    virtual void nextButtonAction();
    virtual void remarkButtonAction() {}
    virtual void saveButtonAction() {}
    virtual void sendButtonAction() {}
    virtual void takeFromAddressBookButtonAction() {}
    // Opens "info/terms".
    virtual void readTermsAndConditionsButtonAction();
    // Runs the action named by an action row's record ("readTermsAndConditionsButtonAction:" and the button
    // actions); a screen adds its own names and hands the others on. An unknown name is logged and does nothing.
    void performAction(const std::string& name, CheckoutTemplateTableViewCell& cell) override;

    // ---- Row actions
    virtual void selectActionFromRowAtIndexPath(const platform::NSIndexPath& path);
    virtual void insertActionFromRowAtIndexPath(const platform::NSIndexPath&) {}
    virtual void copyActionFromRowAtIndexPath(const platform::NSIndexPath&) {}
    virtual void deleteActionFromRowAtIndexPath(const platform::NSIndexPath&) {}
    virtual void modifyActionFromRowAtIndexPath(const platform::NSIndexPath&) {}

    // ---- For screens and cells
    // Title, the four button types and the table mode (TableViewMode::Editing edits, the others not).
    void setupViewWithTitel(const std::string& title, int topLeft, int topRight, int bottomLeft, int bottomRight,
                            int tableViewMode);
    // A new bar button item of the type, or none.
    std::shared_ptr<platform::UIBarButtonItem> buttonWithType(int type);
    // True when every row passes its class's check; else the first failing row (section order, then row order) is
    // selected as missing input and the answer is false.
    bool dataIsOk();
    void selectRowAtIndexPath(const platform::NSIndexPath& path, bool missingInput);
    bool deselectCell();
    bool deselectCellAtIndexPath(const platform::NSIndexPath& path);
    void scrollToRowAtIndexPath(const platform::NSIndexPath& path);
    bool cellShouldBeginEditing(CheckoutTemplateTableViewCell& cell, const platform::NSIndexPath& path);
    bool cellShouldReturn(CheckoutTemplateTableViewCell& cell, const platform::NSIndexPath& path);
    void needKeyboardAtIndexPath(const platform::NSIndexPath& path);
    void hideKeyboardAtIndexPath(const platform::NSIndexPath& path);
    // The query's value of the key, none when absent (for the screens the navigator makes).
    static platform::Value queryValue(const platform::NavigatorQuery& query, const char* key) {
        auto it = query.find(key);
        return it == query.end() ? platform::Value() : it->second;
    }
    // Opens an application path through the URL navigator, animated (with a query).
    void navigateToURL(const std::string& path);
    void navigateToURL(const std::string& path, const platform::NavigatorQuery& query);

    // ---- Keyboard notifications (user info as the platform posts it)
    void keyboardWillShow(const platform::Value& userInfo);
    void keyboardDidShow();
    void keyboardWillHide();
    // Keyboard toolbar: the next and the previous row.
    void forwardButtonAction();
    void backwardButtonAction();

    // ---- Table
    long numberOfSectionsInTableView(platform::UITableView&) override { return numberOfSections(); }
    long numberOfRowsInSection(platform::UITableView&, long section) override { return numberOfRows(section); }
    std::optional<std::string> titleForHeaderInSection(platform::UITableView&, long section) override {
        return titleForHeader(section);
    }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath& path) override;
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(platform::UITableView&, platform::UITableViewCellEditingStyle style,
                            const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath& path) override;
    std::optional<double> heightForHeaderInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) override;
    std::optional<platform::UITableViewCellEditingStyle> editingStyleForRowAtIndexPath(
        platform::UITableView&, const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::UITableView&, const platform::NSIndexPath& path) override;

    // ---- State
    const std::shared_ptr<platform::UITableView>& tableView() const { return tableView_; }
    const std::optional<platform::NSIndexPath>& selectionIndexPath() const { return selection_; }
    const std::optional<platform::NSIndexPath>& oldSelectionIndexPath() const { return oldSelection_; }
    bool missingInput() const { return missingInput_; }
    int keyboardState() const { return keyboardState_; }
    void setKeyboardState(int state) { keyboardState_ = state; }
    bool hasKeyboardToolbar() const { return hasKeyboardToolbar_; }
    // Before the view loads.
    void setHasKeyboardToolbar(bool has) { hasKeyboardToolbar_ = has; }
    const std::shared_ptr<platform::UIToolbar>& keyboardToolbar() const { return keyboardToolbar_; }
    const std::shared_ptr<platform::UIView>& activityView() const { return activityView_; }
    const std::shared_ptr<ZDRGroupedTableViewHeaderFactory>& tableViewHeaderFactory();
    const std::shared_ptr<platform::UILabel>& titleLabel();
    // The cell of the row when it is on screen.
    std::shared_ptr<CheckoutTemplateTableViewCell> visibleCell(const platform::NSIndexPath& path);

    std::string className() const override { return "CheckoutTemplateViewController"; }

private:
    void subscribe();
    void unsubscribe();
    void setBottomInset(double inset);
    std::shared_ptr<CheckoutTemplateViewController> self();
    void runButton(const std::string& action);

    std::weak_ptr<CommonProcessor> processor_;
    std::shared_ptr<platform::UITableView> tableView_;
    std::optional<platform::NSIndexPath> selection_, oldSelection_;
    bool missingInput_ = false;
    int keyboardState_ = 0;
    bool hasKeyboardToolbar_ = false;
    std::shared_ptr<platform::UIToolbar> keyboardToolbar_;
    std::shared_ptr<platform::UIView> activityView_;
    std::shared_ptr<ZDRGroupedTableViewHeaderFactory> headerFactory_;
    std::shared_ptr<platform::UILabel> titleLabel_;
    std::vector<platform::Subscription> keyboardObservers_;
};
