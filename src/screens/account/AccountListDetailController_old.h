#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "screens/common/AccountListDetailDataSource.h"
#include "screens/common/AccountListDetailDelegate.h"
#include "screens/common/MutableListViewController.h"
#include "toolkit/AsyncTableViewCell.h"

namespace platform {
class UIBarButtonItem;
class UISegmentedControl;
}  // namespace platform

// The earlier form of the list detail screen: a shopping list, an order or the favourites in a grouped table,
// with an export mode in which the user chooses positions and sends them to the basket or into a shopping list
// ("list/savetolist"), a modify mode that offers renaming the list ("account/renameList/<name>"), and, under
// the favourites, the remote user's suggestions as extra rows. No route opens it; it is registered by name.
// It shares its rows, its selection and its helpers with AccountListDetailController.
//
// List modes as there (0 shopping list, 1 order, 2 favourites). Interaction modes:
//
//   mode   table editing   selection   bars
//   1      no              off         right: edit + action (tools); toolbar hidden
//   4, 5   yes             off         right: action (tools); toolbar hidden (a read-only list has no edit item)
//   2      yes             off         toolbar: rename; right: done
//   3      yes             every row   toolbar: "add to", basket, list; left: cancel; right: the toggle
//
// Decided here: the positions sent to the basket or to another list are copies (new position objects) with at
// least one quantity step, so the list's own positions keep their quantities and no two lists share a position
// object; only a writable shopping list is renamed. Main thread only.
class AccountListDetailController_old : public MutableListViewController,
                                        public ZDRTableViewSelectionDelegate,
                                        public AsyncTableViewCellDelegate {
public:
    AccountListDetailController_old();
    ~AccountListDetailController_old() override;

    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void initWithMode(const std::string& mode, const platform::NavigatorQuery& query);
    void initMode(const std::string& mode);

    int32_t interactionMode() const { return interactionMode_; }
    void setInteractionMode(int32_t mode, bool animated = false);
    int32_t accountListMode() const { return accountListMode_; }
    bool isReadOnly() const override { return readOnly_; }
    void setIsReadOnly(bool readOnly);

    // Mode entries (animated).
    void setInteractionModeDefault();
    void setInteractionModeModify();
    void setInteractionModeExport();

    // The export toolbar's toggle: made once, a momentary one-segment control in a bar item.
    const std::shared_ptr<platform::UIBarButtonItem>& toggleSelectionItem();
    const std::shared_ptr<platform::UISegmentedControl>& toggleSelectionButton() const { return toggleSelectionButton_; }
    void toggleSelection();

    // Copies of the chosen rows' positions, in ascending row order (see the header comment).
    std::vector<PositionPtr> selectedPositions() const;
    // The chosen positions whose article (or part list) the basket does not hold yet.
    std::vector<PositionPtr> selectedPositionsNotInBasket() const;
    void exportToBasket();
    void exportToList();
    void renameList();

    AccountListDetailDataSource* listDataSource();
    AccountListDetailDelegate* listDelegate();
    // The suggestion rows under the favourites (list mode 2), made once.
    const std::vector<DatasourceElementPtr>& suggestionRows() const { return suggestionRows_; }

    // Hooks of the list screen.
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override;
    std::shared_ptr<ZDRTableViewDelegate> tableViewDelegate() override;
    std::string backgroundPrefix() const override { return "accountDetail"; }
    void changedPositionList(MutablePositionList& list) override;
    void setPositionList(std::shared_ptr<PositionList> list) override;
    void updateTitle();

    // ZDRTableViewSelectionDelegate
    void selectionDidChange(int32_t state) override;
    void accessoryButtonTapped(platform::UIButton& button, const platform::UIEvent* event) override;
    platform::UIImagePtr chosenIcon() const override { return chosenIcon_; }
    platform::UIImagePtr notChosenIcon() const override { return notChosenIcon_; }
    // AsyncTableViewCellDelegate: this screen has no quantity picker.
    void actionOccurredForCell(AsyncTableViewCell&, platform::Object*) override {}

    void setEditing(bool editing, bool animated) override;
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

protected:
    std::vector<DatasourceElementPtr> rowsAfterList() const override { return suggestionRows_; }

private:
    void initSelectionImages();
    void makeSuggestionRows();
    void updateItemsForInteractionModeDefault(bool animated);
    void updateItemsForInteractionModeModify(bool animated);
    void updateItemsForInteractionModeExport(bool animated);
    std::weak_ptr<AccountListDetailController_old> weakSelf();

    int32_t accountListMode_ = 0;
    int32_t interactionMode_ = 0;
    bool readOnly_ = true;
    platform::UIImagePtr chosenIcon_, notChosenIcon_, chosenIconSmall_, notChosenIconSmall_;
    std::shared_ptr<platform::UISegmentedControl> toggleSelectionButton_;
    std::shared_ptr<platform::UIBarButtonItem> toggleSelectionItem_;
    std::vector<DatasourceElementPtr> suggestionRows_;
};
