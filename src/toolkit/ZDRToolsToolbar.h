#pragma once
#include "platform/ui/UINavigationBar.h"

// A toolbar that draws no background of its own: its items sit on whatever lies behind it.
class ZDRToolsToolbar : public platform::UIToolbar {
public:
    explicit ZDRToolsToolbar(const platform::CGRect& frame = platform::CGRectZero) : platform::UIToolbar(frame) {
        setBackgroundColor(platform::UIColor::clearColor());
        setOpaque(false);
    }
    void drawRect(const platform::CGRect&) override {}
};
