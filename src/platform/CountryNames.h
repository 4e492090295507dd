#pragma once
#include <string>
#include <string_view>

namespace platform {

// The name of a country (ISO 3166 code, any letter case: "CH", "de") in a language ("de" → "Schweiz", "fr" →
// "Suisse"), as Locale::countryName gives it; the code itself when ICU knows no name for it, so a list of
// countries never shows an empty line. Any thread.
std::string localizedCountryName(std::string_view countryCode, std::string_view languageCode);

}  // namespace platform
