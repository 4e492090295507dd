// A tab bar whose width changes (a phone turned) draws its icons anew in the middle of its new buttons.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

class TabBarTurnTest : public uitest::UiTest {};

// Whether the pixel is of the plain icon drawn without an image (grey), not the bar's near black.
bool iconAt(const Bitmap& picture, double x, double y) {
    auto p = picture.rgbaAt(int(x), int(y));
    return p.r > 100 && p.g > 100 && p.b > 100;
}

// The icons kept the place and drawing of the width they were first drawn at: turned to landscape, the bar's
// buttons grew and moved while every icon stayed where the upright button had it, off the middle of its button
// and, for the later tabs, over the gap between two.
TEST_F(TabBarTurnTest, IconsFollowTheirButtonsWhenTheBarsWidthChanges) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto bar = std::make_shared<UITabBar>(CGRectMake(0, 480 - UITabBar::kHeight, 320, UITabBar::kHeight));
    std::vector<std::shared_ptr<UITabBarItem>> items;
    for (const char* title : {"Katalog", "Suche", "Warenkorb", "Konto"})
        items.push_back(std::make_shared<UITabBarItem>(title, nullptr, 0));
    bar->setItems(items, nullptr);
    window->addSubview(bar);
    const double iconMiddleY = 1 + 5 + 13;  // the button's top in the bar, the icon's top in it, half its height

    const struct {
        const char* picture;
        double width, height;
    } turns[] = {{"tabbar-upright", 320, 480}, {"tabbar-landscape", 480, 320}, {"tabbar-upright-again", 320, 480}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.picture);
        window->setFrame(CGRectMake(0, 0, turn.width, turn.height));
        bar->setFrame(CGRectMake(0, turn.height - UITabBar::kHeight, turn.width, UITabBar::kHeight));
        auto picture = uitest::writePicture(*window, turn.picture);
        ASSERT_TRUE(picture);
        const double buttonWidth = turn.width / double(items.size());
        const double y = turn.height - UITabBar::kHeight + iconMiddleY;
        for (size_t i = 0; i < items.size(); ++i) {
            const double middle = buttonWidth * double(i) + buttonWidth / 2;
            EXPECT_TRUE(iconAt(picture->bitmap(), middle, y)) << "no icon in the middle of button " << i;
            // Beside the icon (26 points wide), halfway to the button's side, lies the bar.
            EXPECT_FALSE(iconAt(picture->bitmap(), middle - 13 - (buttonWidth / 2 - 13) / 2, y)) << "button " << i;
            EXPECT_FALSE(iconAt(picture->bitmap(), middle + 13 + (buttonWidth / 2 - 13) / 2, y)) << "button " << i;
        }
    }
}

}  // namespace
