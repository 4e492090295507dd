#pragma once
#include <string>
#include <vector>
#include "platform/ui/UIFont.h"

namespace platform {

// A tab's title fitted to the width of its tab, as a phone's tab bar does: the font made smaller a point at a
// time down to kTabTitleMinimumFontSize, then a shorter form (the leading words dropped, keeping the last, which
// says the most), and only what still does not fit is cut by its label.
//
// An amount ("Euro 1,214.33", "Euro 1 214,33": a title whose last word is a number) never loses its currency,
// which the number needs to be read: it may shrink on in half points down to kTabTitleMinimumAmountFontSize, and
// only where it fits at no size is it tried without the separators of its thousands ("Euro 1214.33"), so that
// the tab writes money as the basket's rows and total do whenever it can.
struct FittedTabTitle {
    std::string text;
    UIFontPtr font;
};
constexpr double kTabTitleMinimumFontSize = 8;
constexpr double kTabTitleMinimumAmountFontSize = 6.5;
FittedTabTitle fitTabTitle(const std::string& title, const UIFontPtr& font, double width);

// The one font of a bar's titles: the largest size, from `font` down, at which each title fits its tab (each in
// its own fitted form), so that titles that must shrink do not end in different sizes.
UIFontPtr tabTitlesFont(const std::vector<std::string>& titles, const UIFontPtr& font, double width);

}  // namespace platform
