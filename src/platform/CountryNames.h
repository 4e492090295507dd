#pragma once
#include <string>
#include <string_view>

namespace platform {

// The name of a country (ISO 3166 code, any letter case: "CH", "de") in a language ("de" → "Schweiz", "fr" →
// "Suisse"), from ICU's locale data; the code itself when ICU knows no name for it. Any thread.
std::string localizedCountryName(std::string_view countryCode, std::string_view languageCode);

}  // namespace platform
