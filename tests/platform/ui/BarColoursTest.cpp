// The texts of navigation bars and toolbars are drawn in a colour that can be read on the bar: white on dark
// and middle tints (and the default bar), dark on light tints.
#include <gtest/gtest.h>
#include <string>
#include "UiTestSupport.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationBar.h"

using namespace platform;

namespace {

class BarColoursTest : public uitest::UiTest {};

// Light or dark, by the colour's grey level.
std::string shade(const UIColorPtr& colour) {
    auto c = colour->rgba();
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2] > 0.5 ? "light" : "dark";
}

TEST_F(BarColoursTest, BarTextsContrastWithTheTint) {
    struct Case {
        const char* name;
        UIColorPtr tint;
        const char* text;  // the shade of every text on the bar
    } cases[] = {
        {"DefaultBar", nullptr, "light"},
        {"WhiteTint", UIColor::whiteColor(), "dark"},
        {"LightGreyTint", UIColor::colorWithWhite(0.9), "dark"},
        {"DarkBlueTint", UIColor::colorWithRed(0, 0.33, 0.58), "light"},
        {"BlackTint", UIColor::blackColor(), "light"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
        bar->setTintColor(c.tint);
        bar->pushNavigationItem(std::make_shared<UINavigationItem>("Shops"));
        auto top = std::make_shared<UINavigationItem>("Login");
        top->setRightBarButtonItem(std::make_shared<UIBarButtonItem>("Done", UIBarButtonItemStyle::Bordered, nullptr));
        bar->pushNavigationItem(top);
        EXPECT_EQ(shade(bar->titleLabel()->textColor()), c.text);
        ASSERT_TRUE(bar->backButtonView());
        EXPECT_EQ(shade(bar->backButtonView()->label()->textColor()), c.text);
        ASSERT_EQ(bar->buttonViews().size(), 2u);
        EXPECT_EQ(shade(bar->buttonViews().back()->label()->textColor()), c.text);
    }
}

// A caller's label on a toolbar keeps its colour where it can be read, and only there.
TEST_F(BarColoursTest, ToolbarLabelsOfTheCallerChangeOnlyWhenUnreadable) {
    auto white = std::make_shared<UILabel>(CGRectMake(0, 0, 80, 20));
    white->setTextColor(UIColor::whiteColor());
    auto red = std::make_shared<UILabel>(CGRectMake(0, 0, 80, 20));
    red->setTextColor(UIColor::redColor());
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 0, 320, 44));
    toolbar->setTintColor(UIColor::whiteColor());
    toolbar->setItems({std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(white)),
                       std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(red))});
    EXPECT_EQ(shade(white->textColor()), "dark");
    EXPECT_EQ(red->textColor()->rgba(), UIColor::redColor()->rgba());
}

}  // namespace
