#pragma once
#include <optional>
#include <string>
#include "config/ZDRShopConfig.h"
#include "platform/ui/UIColor.h"
#include "toolkit/services/ScreenServices.h"

// What the information screens read of the shop configuration beyond the shop scope: texts, numbers and
// switches of a given scope, present or not. A configured value is read at each call; none without a shop
// configuration. Main thread only, like the configuration.
namespace infolook {

// The text of the key in the scope; none when the key is absent (so no "????" marker reaches a screen).
std::optional<std::string> text(int scope, const char* name);
// The text, or the empty text when absent.
std::string textOrEmpty(int scope, const char* name);
std::optional<float> number(int scope, const char* name);
// True only when present and on.
bool flag(int scope, const char* name);

// A bar's tint from the shop colour of that name: the colour as configured, unless it is so light that the bar's
// white texts (its cancel button) would vanish on it; then the shop's "navigationBarTint", else none (the bar's
// own colour).
platform::UIColorPtr barTint(const char* name);

// "scheme://host[:port]" of the shop's own server (its sync service); empty without one.
std::string ownServiceOrigin(const ScreenServices& services);

// The text percent-escaped for a URL: every character that may not stand in one (blanks, quotes, non-ASCII
// letters, "%") as "%" and two hexadecimal digits; reserved characters stay.
std::string escaped(const std::string& text);
// The text escaped as one value of a URL's query: besides what `escaped` escapes, the characters that would end
// or split the value or that the map service's "name@latitude,longitude" reads ("&", "=", "+", "#", "?", "@", ";"
// and the other reserved ones but "/", ":" and ","), so that a name like "Demo Shop & Co." reaches the service whole.
std::string queryValue(const std::string& text);

}  // namespace infolook
