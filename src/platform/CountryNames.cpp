#include "platform/CountryNames.h"
#include "platform/Locale.h"

namespace platform {

std::string localizedCountryName(std::string_view countryCode, std::string_view languageCode) {
    std::string name = Locale::countryName(countryCode, languageCode);
    return name.empty() ? std::string(countryCode) : name;
}

}  // namespace platform
