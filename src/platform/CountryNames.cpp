#include "platform/CountryNames.h"
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <algorithm>
#include <cctype>

namespace platform {

std::string localizedCountryName(std::string_view countryCode, std::string_view languageCode) {
    std::string code(countryCode);
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (code.empty() || !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c); }))
        return std::string(countryCode);
    icu::Locale country("", code.c_str());
    icu::Locale language(std::string(languageCode).c_str());
    icu::UnicodeString name;
    country.getDisplayCountry(language, name);
    std::string text;
    name.toUTF8String(text);
    // ICU answers the code itself when it has no name.
    return text.empty() ? std::string(countryCode) : text;
}

}  // namespace platform
