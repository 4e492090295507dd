#pragma once
#include <string>
#include <string_view>

namespace platform {

// The name of a country (ISO 3166 code, any letter case: "CH", "de") in a language ("de" → "Schweiz", "fr" →
// "Suisse"), as Locale::countryName gives it; the code itself when ICU knows no name for it, so a list of
// countries never shows an empty line. Any thread.
std::string localizedCountryName(std::string_view countryCode, std::string_view languageCode);

// Orders two names (UTF-8) as a reader of the language expects them in a list: by that language's collation, so
// that "Österreich" stands among the O in German and "Égypte" among the E in French, not after "Zypern" as a
// byte order puts them. Names the collation counts equal are ordered by their bytes, so the order is total.
// Negative, zero or positive as `a` comes before, with or after `b`. Any thread.
int compareCountryNames(std::string_view a, std::string_view b, std::string_view languageCode);

}  // namespace platform
