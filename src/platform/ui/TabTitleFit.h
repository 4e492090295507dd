#pragma once
#include <string>
#include "platform/ui/UIFont.h"

namespace platform {

// A tab's title fitted to the width of its tab, as a phone's tab bar does: the font made smaller a point at a
// time down to kTabTitleMinimumFontSize, then a shorter form (the leading words dropped, keeping the last, which
// says the most: "Euro 40,00" becomes "40,00"), and only what still does not fit is cut by its label.
struct FittedTabTitle {
    std::string text;
    UIFontPtr font;
};
constexpr double kTabTitleMinimumFontSize = 8;
FittedTabTitle fitTabTitle(const std::string& title, const UIFontPtr& font, double width);

}  // namespace platform
