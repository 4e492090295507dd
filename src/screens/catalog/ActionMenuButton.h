#pragma once
#include <string>
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"

// A button of the action menu: rounded (radius 10), bold 20-point title, black on a white-to-grey gradient, white
// on a blue gradient while highlighted. Its tag is the action's type. Main thread only.
class ActionMenuButton : public platform::UIButton {
public:
    ActionMenuButton(const platform::CGRect& frame, const std::string& title);

    // A gradient picture of the frame's size, the start colour at the top and the end colour at the bottom.
    static platform::UIImagePtr backgroundImageWithStartColor(const platform::UIColorPtr& start,
                                                              const platform::UIColorPtr& end,
                                                              const platform::CGRect& frame);
    std::string className() const override { return "ActionMenuButton"; }
};
