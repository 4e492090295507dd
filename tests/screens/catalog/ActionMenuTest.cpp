/*
 * Checks the action menu's sizes, titles, tap reporting and landscape layout. The size tests build
 * a controller from a list of button types and read its measurements without showing it. The modal
 * tests need a window first, then show the menu and read the frames of the laid-out buttons and
 * panel. Taps travel from a button or the gray overlay through the controller to a recording
 * delegate.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <numeric>
#include "../ScreensTestSupport.h"
#include "platform/ui/UIApplication.h"
#include "screens/catalog/ActionMenuButton.h"
#include "screens/catalog/ActionMenuController.h"

namespace {

class MenuTaps : public ActionMenuDelegate {
public:
    void actionMenuButtonTapped(ActionMenuButton& button) override { tapped.push_back(int(button.tag())); }
    void cancelButtonTapped() override { ++cancelled; }
    std::vector<int> tapped;
    int cancelled = 0;
};

// The status bar orientation is set on the shared application, so it is reset after each test;
// otherwise a landscape setting could carry over into the next one.
class ActionMenuTest : public screenstest::ScreensTest {
protected:
    void TearDown() override {
        platform::UIApplication::shared().reset();
        ScreensTest::TearDown();
    }
};

// Each button adds 40 points to a base of 15, or of 20 with a cancel button, which counts as a row
// itself: two types give 95 plain and 140 with cancel. With no types, the cancel button alone
// gives 60.
TEST_F(ActionMenuTest, PanelSizeForZeroToSevenButtons) {
    for (int n = 0; n <= 7; ++n) {
        std::vector<int> types(static_cast<size_t>(n), 0);
        std::iota(types.begin(), types.end(), 0);
        auto plain = std::make_shared<ActionMenuController>(types, false);
        auto withCancel = std::make_shared<ActionMenuController>(types, true);
        EXPECT_EQ(plain->minHeight(), 15 + 40 * n) << n;
        EXPECT_EQ(withCancel->minHeight(), 20 + 40 * (n + 1)) << n;
        EXPECT_EQ(withCancel->buttonTypes().back(), ActionMenuController::kCancel);
    }
    // Bold 20 points: 12 a character; "Recommend by e-mail" has 19, so the titles need 238-point buttons in a
    // 258-point panel, which the default width of 320 exceeds.
    auto menu = std::make_shared<ActionMenuController>(std::vector<int>{3, 4}, false);
    EXPECT_EQ(menu->maxButtonWidth(), 300);
    EXPECT_EQ(menu->minSize().width, 320);
    menu->view();
    EXPECT_EQ(menu->contentSizeForViewInPopover(), platform::CGSizeMake(320, 15 + 80));
}

TEST_F(ActionMenuTest, FixedPopoverWidthUnlessATitleIsWider) {
    // The 20 points between panel and button width stay, so 400 leaves 380. In the second case the
    // title needs 19 * 12 + 10 = 238, plus 20 makes 258, which overrides the configured 200.
    useConfigBody("<boolean name=\"fixedPopoverSize\" value=\"true\"/><float name=\"fixedPopoverWidth\" value=\"400\"/>");
    auto narrow = std::make_shared<ActionMenuController>(std::vector<int>{1, 3}, false);
    EXPECT_EQ(narrow->minSize().width, 400);
    EXPECT_EQ(narrow->maxButtonWidth(), 380);
    useConfigBody("<boolean name=\"fixedPopoverSize\" value=\"true\"/><float name=\"fixedPopoverWidth\" value=\"200\"/>");
    auto wide = std::make_shared<ActionMenuController>(std::vector<int>{4}, false);
    EXPECT_EQ(wide->minSize().width, 19 * 12 + 10 + 20);
}

TEST_F(ActionMenuTest, ButtonsTitlesAndTaps) {
    EXPECT_EQ(ActionMenuController::titleForButtonType(1), "New list");
    EXPECT_EQ(ActionMenuController::titleForButtonType(8), "");
    auto menu = std::make_shared<ActionMenuController>(std::vector<int>{1, 2, 3, 9}, true);
    auto taps = std::make_shared<MenuTaps>();
    menu->setDelegate(taps);
    menu->setModal(true);
    makeWindow();
    menu->showActionMenuInView(nullptr);
    auto buttons = menu->buttons();
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[3]->titleForState(platform::UIControlStateNormal), "") << "a type outside 0 to 7 has no title";
    // The cancel button sits 5 points lower than the spacing alone gives.
    EXPECT_EQ(buttons[4]->frame().origin.y - buttons[3]->frame().origin.y, 45);
    EXPECT_EQ(menu->actionMenuView()->frame().size.height, 20 + 40 * 5);
    EXPECT_FALSE(buttons[1]->isEnabled()) << "no writable shopping list";
    // Calling the action directly bypasses the enabled state, so disabled type 2 is still
    // reported. The cancel button takes the same path but raises the cancel count instead of
    // adding its tag.
    for (auto& button : buttons) menu->actionSelected(*button);
    EXPECT_EQ(taps->tapped, (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(taps->cancelled, 1);
    menu->grayOverlay()->sendActionsForControlEvents(platform::UIControlEventTouchUpInside);
    EXPECT_EQ(taps->cancelled, 2);
    menu->dismissActionMenu();
    EXPECT_FALSE(menu->view()->superview());
}

TEST_F(ActionMenuTest, ModalMenuTurnsWithTheStatusBarAndSqueezesInLandscape) {
    auto menu = std::make_shared<ActionMenuController>(std::vector<int>{0, 1}, true);
    menu->setModal(true);
    makeWindow();
    menu->showActionMenuInView(nullptr);
    // Two types and cancel make 20 + 40 * 3 = 140 points, so landscape should give 105.
    double portrait = menu->actionMenuView()->frame().size.height;
    platform::UIApplication::shared().setStatusBarOrientation(platform::UIInterfaceOrientation::LandscapeLeft);
    menu->layoutViews();
    EXPECT_EQ(menu->actionMenuView()->frame().size.height, portrait * 0.75);
    // Despite the method's name, the angle is in radians.
    EXPECT_DOUBLE_EQ(ActionMenuController::degreeForOrientation(platform::UIInterfaceOrientation::LandscapeRight),
                     3 * M_PI / 2);
}

}  // namespace
