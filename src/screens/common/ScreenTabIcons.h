#pragma once
#include <string>
#include "platform/ui/UIImage.h"

// The tab icons the screens of several areas name: a configured name of the shop scope, else the bundle's default,
// drawn from a PDF at the tab bar's size or read as a picture. Main thread only.
namespace screentabicons {

// The picture of the icon file `name` (a PDF drawn at 35 × 35 points, else the bundle's picture of that name).
platform::UIImagePtr named(const std::string& name);
// The shop scope's string `key` when configured (also when set empty), else `fallback`.
std::string configured(const char* key, const char* fallback);
// The information menu's tab icon: "infoTabIcon", else "tabbar_info.pdf"; also the information tab's page's.
std::string informationTabIcon();

}  // namespace screentabicons
