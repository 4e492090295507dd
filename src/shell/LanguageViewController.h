#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "model/Shop.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITableView.h"
#include "toolkit/ScreenViewController.h"

// The shop and language choice: lists the selectable shops by name (each is a shop in one language), marks
// the one in use and hands the choice to the sync flow, which switches language and shop and syncs. Choosing
// another shop while one is in use asks first. Reached in the sync flow (the customer's form, by class name)
// and from the information menu ("info/lang"), where no flow runs: the choice then starts the flow's shop
// choice (type 8) on the screen's navigation stack and hands the choice on, so the chosen shop is synced at
// once. The list is read once, when the view loads; leaving the flow's screen while the flow still waits for
// the choice ends the flow. Main thread only.
class LanguageViewController : public ScreenViewController,
                               public platform::UITableViewDataSource,
                               public platform::UITableViewDelegate,
                               public platform::UIAlertViewDelegate {
public:
    static constexpr int kBackgroundTag = 345;

    LanguageViewController();
    // "hidesBottomBar" (a boolean number) in the query decides whether the tab bar hides when pushed.
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    void loadView() override;
    // Builds the container, the table, its background and, on a tablet when presented, the title toolbar.
    virtual void doLoadView();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    // A new background for the table ("languageSelection", or "languageSelectionPopover" in a popover or on a
    // phone when pushed); the rectangle does not size it.
    virtual std::shared_ptr<platform::UIView> backgroundViewWithFrame(const platform::CGRect& frame);
    std::shared_ptr<platform::UIToolbar> toolbar(const platform::CGRect& frame);

    // ---- Table
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    // The shop id of the row; kNoShopId beyond the list.
    uint32_t shopIdAtIndexPath(const platform::NSIndexPath& path) const;

    void showChangeLanguageConfirmForShopId(uint32_t shopId);
    // A row whose shop the list no longer holds: the alert that says so (the rows are then read again).
    void tellShopNoLongerOffered(const std::string& name);
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    // The back button: the flow ends.
    void backButtonPressed();

    const std::vector<Shop>& shops() const { return shops_; }
    void setShops(std::vector<Shop> shops) { shops_ = std::move(shops); }
    uint32_t shopId() const { return shopId_; }
    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    const platform::CGRect& containerFrame() const { return containerFrame_; }
    const std::shared_ptr<platform::UIAlertView>& changeLanguageAlertView() const { return changeLanguageAlertView_; }

    std::string className() const override { return "LanguageViewController"; }

protected:
    // Presented modally (the root of a presented navigation controller, or presented itself).
    bool isPresentedModally() const;
    // Puts the table into a container of the frame with its background and separators.
    void installTable(const platform::CGRect& tableFrame);

    platform::CGRect containerFrame_{};
    std::shared_ptr<platform::UIView> container_;
    std::shared_ptr<platform::UITableView> table_;

private:
    // The choice goes to the running flow, or starts one.
    void handOverChoice();

    std::shared_ptr<platform::UIAlertView> changeLanguageAlertView_;
    bool openedByNavigator_ = false;
    std::vector<Shop> shops_;
    uint32_t shopId_ = 0xFFFFFFFFu;
};
