#pragma once
#include <string>
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"

// The icons and font of a tab root screen's tabs, from the shop configuration's shop scope. The icon name is
// the string entry `key`, else `fallback`. A name containing ".pdf" is drawn from that PDF of the bundle at
// 35 × 35 points; another name is a bundle image. When the strings "controlStateSelected" /
// "controlStateNormal" are present, the selected / normal icon is the bundle image whose name is the icon name
// used as a format ("%@") with that string as its argument; otherwise the icon itself. Main thread only.
namespace TabIcons {

std::string iconImageName(const std::string& key, const std::string& fallback);
platform::UIImagePtr tabIcon(const std::string& iconName);
platform::UIImagePtr tabIconOn(const std::string& iconName);
platform::UIImagePtr tabIconOff(const std::string& iconName);
// "tabItemFont", else the system font of 10 points.
platform::UIFontPtr tabItemFont();

}  // namespace TabIcons
