#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIButton.h"
#include "toolkit/ScreenViewController.h"

class ActionMenuButton;

// Told which action button was tapped (the button's tag is its type), or that the menu was cancelled (the
// cancel button, or a tap on the dimmed area around the panel).
class ActionMenuDelegate {
public:
    virtual ~ActionMenuDelegate() = default;
    virtual void actionMenuButtonTapped(ActionMenuButton& button) = 0;
    virtual void cancelButtonTapped() = 0;
};

// A column of large action buttons in a black panel: modal, as a dimmed overlay over the key window with the panel
// at the bottom (turned with the status bar, squeezed to three quarters in landscape), or as the content of a
// popover. Button types and their titles:
//
//   0 "add_to_basket"  1 "new_list"  2 "extend_list" (enabled only with a writable shopping list)
//   3 "with_sms"  4 "with_mail"  5 "show_in_pdf"  6 "show_in_catalog"  7 "cancel" (added by the menu itself)
//
// The panel is 15 + 40 n points high for n buttons, 20 + 40 n with the cancel button; every button is as wide as
// the widest title and 10, or fills the shop's fixed popover width. Owned by the screen that shows it; the
// delegate is not owned. Main thread only.
class ActionMenuController : public ScreenViewController {
public:
    static constexpr double kBorder = 10;
    static constexpr double kButtonHeight = 35;
    static constexpr int kCancel = 7;

    ActionMenuController(std::vector<int> buttonTypes, bool showCancelButton);

    // Keeps the types (with the cancel button appended when shown), sizes the panel again and, once the buttons
    // exist, makes them again.
    void setButtonTypes(std::vector<int> buttonTypes);
    const std::vector<int>& buttonTypes() const { return buttonTypes_; }
    static std::string titleForButtonType(int type);

    std::shared_ptr<ActionMenuDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ActionMenuDelegate>& delegate) { delegate_ = delegate; }
    bool isModal() const { return modal_; }
    void setModal(bool modal) { modal_ = modal; }
    bool showsCancelButton() const { return showCancelButton_; }
    double border() const { return kBorder; }
    double buttonHeight() const { return kButtonHeight; }
    double minHeight() const { return minSize_.height; }
    platform::CGSize minSize() const { return minSize_; }
    double maxButtonWidth() const { return maxButtonWidth_; }

    // Modal: over the key window (the view is ignored); otherwise into the view.
    void showActionMenuInView(const std::shared_ptr<platform::UIView>& view);
    void dismissActionMenu();
    void centerButtons(double x);
    // Whether the user has a shopping list that is not read-only.
    bool hasWriteableShoppingLists() const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    const std::shared_ptr<platform::UIView>& actionMenuView() const { return panel_; }
    const std::shared_ptr<platform::UIButton>& grayOverlay() const { return overlay_; }
    std::vector<std::shared_ptr<ActionMenuButton>> buttons() const;
    // The button's reaction, as a tap on it.
    void actionSelected(ActionMenuButton& button);
    void layoutViews();
    static double degreeForOrientation(platform::UIInterfaceOrientation orientation);

    std::string className() const override { return "ActionMenuController"; }

private:
    void updateSizeConstraints();
    void loadButtons();
    void updateButtons();
    void updateButtonStates();
    void updateViewForOrientation();

    std::vector<int> buttonTypes_;
    bool showCancelButton_ = false;
    bool modal_ = false;
    bool buttonsLoaded_ = false;
    double fixedPopoverWidth_ = 320;
    double maxButtonWidth_ = 0;
    platform::CGSize minSize_{};
    std::weak_ptr<ActionMenuDelegate> delegate_;
    std::shared_ptr<platform::UIButton> overlay_;
    std::shared_ptr<platform::UIView> panel_;
};
