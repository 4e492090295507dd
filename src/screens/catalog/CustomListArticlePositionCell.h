#pragma once
#include <cstdint>
#include <memory>
#include "screens/catalog/CustomArticlePositionCell.h"

class ListDetailInteraction;

// A shopping list's drawn article row: the position row whose basket button follows the list screen's
// interaction mode (list mode 1 gives picker mode 2, 2 gives 5, 4 gives 3, 5 gives 6; export and unknown modes
// leave the button as it is). It starts in list mode 1 with the button in mode 1 and takes the screen's mode
// when the screen is set and at every content update. In a read-only list in modify mode (5) a tap is ignored.
// Main thread only.
class CustomListArticlePositionCell : public CustomArticlePositionCell {
public:
    // Keeps the screen (weakly) and takes its mode when it differs.
    void setTableViewDelegate(const std::weak_ptr<ListDetailInteraction>& screen) override;
    std::shared_ptr<ListDetailInteraction> tableViewDelegate() const { return screen_.lock(); }
    int32_t interactionMode() const { return interactionMode_; }
    void interactionModeChanged(int32_t mode);

    void updateContentView(platform::UIView& contentView) override;
    void buttonTapped(platform::UIControl& sender) override;
    // The button keeps its initial mode until an interaction mode sets one.
    void customizePickerButton(CustomPickerButton&) override {}
    uint32_t priceMultiplier() const override { return 1; }

    std::string className() const override { return "CustomListArticlePositionCell"; }

private:
    // The screen's mode, 0 without a screen.
    int32_t screenMode() const;
    // The basket button's mode for the current interaction mode.
    void applyButtonMode();

    int32_t interactionMode_ = 1;
    std::weak_ptr<ListDetailInteraction> screen_;
};
