#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverController.h"
#include "screens/catalog/ActionMenuController.h"
#include "screens/catalog/ArticleDetailViewCell.h"
#include "screens/common/SaveListPickerRollController.h"

// The tablet's top cell of the article detail: a 100-point picture in the square picture column (0, 0, H, H),
// the name word-wrapped at (H + 10, 10), the text lines as on the phone; and an action button at the top of the
// accessory column that opens a popover menu: a new shopping list and an existing list (only for an article
// whose stock is loaded and not locked), a recommendation by text message and by mail.
//
// The popover, its navigation controller and the menu are made with the cell and owned by it; the list picker on
// first use. The zoom opens "image/detail" modally with a cross-dissolve when the cell is shown in a popover.
// Main thread only, like its base.
class ArticleDetailViewCellIPad : public ArticleDetailViewCell, public ActionMenuDelegate, public SaveListPickerPopupDelegate {
public:
    explicit ArticleDetailViewCellIPad(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                                       std::string reuseIdentifier = {});
    ~ArticleDetailViewCellIPad() override;

    platform::CGSize iconSize() const override { return {100, 100}; }

    void initButtons() override;
    void drawBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                        bool highlighted) override;
    void layoutSubviews() override;
    void layoutZoomButton() override;
    void layoutActionButton();
    platform::CGPoint imageOffset() const override;
    void zoom() override;

    // The menu's button types: 1 and 2 for an article with a stock that is not locked, then 3 and 4.
    std::vector<int> actionMenuEntries();
    void showActionChoices();
    void actionMenuButtonTapped(ActionMenuButton& button) override;
    // By button type, as a tap on the menu's button of that type.
    void actionMenuTypeTapped(int type);
    void cancelButtonTapped() override { dismissPopover(); }
    void dismissSaveListPicker() override { dismissPopover(); }
    void dismissPopover();
    const std::shared_ptr<SaveListPickerRollController>& listPickerController();

    const std::shared_ptr<platform::UIButton>& actionButton() const { return actionButton_; }
    const std::shared_ptr<platform::UIPopoverController>& popover();
    const std::shared_ptr<platform::UINavigationController>& popoverNavigationController() { popover(); return navigation_; }
    const std::shared_ptr<ActionMenuController>& actionMenuController() { popover(); return menu_; }

    std::string className() const override { return "ArticleDetailViewCellIPad"; }

private:
    std::shared_ptr<platform::UIButton> actionButton_;
    std::shared_ptr<platform::UIPopoverController> popover_;
    std::shared_ptr<platform::UINavigationController> navigation_;
    std::shared_ptr<ActionMenuController> menu_;
    std::shared_ptr<SaveListPickerRollController> listPicker_;
};
