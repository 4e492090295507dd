#pragma once
#include <functional>
#include <memory>
#include <string>
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"

// A bar button item shaped like a back arrow: a button of style "toolbarBackButton", a rounded rectangle
// (corner radius 4.5) whose left side points left, tinted with the given colour, with the title in the default
// font. The target's action runs on touch-up-inside. Main thread only.
class ZDRBackBarButtonItem : public platform::UIBarButtonItem {
public:
    // The look for one control state.
    struct Style {
        std::string name;  // "toolbarBackButton"
        unsigned state = 0;
        double cornerRadius = 4.5;
        platform::UIColorPtr tint;
        platform::UIFontPtr font;
    };

    // The item style is not used (the arrow shape is the look).
    ZDRBackBarButtonItem(const std::string& title, platform::UIBarButtonItemStyle style, platform::UIColorPtr color,
                         const void* target, std::function<void()> action);

    static Style styleForState(unsigned state, const platform::UIColorPtr& color);
    const std::shared_ptr<platform::UIButton>& button() const { return button_; }

private:
    std::shared_ptr<platform::UIButton> button_;
};
