#include "platform/CountryNames.h"
#include <memory>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include "platform/Locale.h"

namespace platform {

std::string localizedCountryName(std::string_view countryCode, std::string_view languageCode) {
    std::string name = Locale::countryName(countryCode, languageCode);
    return name.empty() ? std::string(countryCode) : name;
}

namespace {

// One collator per thread, made again when the language changes: a collator is not safe to share between
// threads, and making one for every comparison of a sort would cost more than the sort.
icu::Collator* countryNamesCollator(std::string_view languageCode) {
    thread_local std::string language;
    thread_local std::unique_ptr<icu::Collator> collator;
    if (!collator || language != languageCode) {
        language = std::string(languageCode);
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale(language.c_str()), status));
        if (U_FAILURE(status)) collator.reset();
    }
    return collator.get();
}

}  // namespace

int compareCountryNames(std::string_view a, std::string_view b, std::string_view languageCode) {
    if (icu::Collator* collator = countryNamesCollator(languageCode)) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult order = collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                       icu::StringPiece(b.data(), int32_t(b.size())), status);
        if (U_SUCCESS(status) && order != UCOL_EQUAL) return order == UCOL_LESS ? -1 : 1;
    }
    int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

}  // namespace platform
