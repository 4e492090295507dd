/*
 * Turns locale identifiers, numbers and dates into text and back through ICU, exchanging UTF-8
 * with callers while ICU works in UTF-16. A Locale holds only a canonical identifier string and
 * builds an icu::Locale from it when asked a question. The process-wide locale and language list
 * share one mutex and give way to environment variables when nothing is set. A formatter builds
 * its ICU object in its constructor, taking a plainer one when ICU refuses the request, and later
 * calls adjust or use that object. A DateFormatter without a given zone checks its zone against
 * the C library before it formats.
 */
#include "platform/Locale.h"
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/ucurr.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include "platform/Mutex.h"

namespace platform {
namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// "de_CH.UTF-8@euro" → "de_CH"; "C" and "POSIX" say nothing about a language.
std::string fromPosix(std::string value) {
    // The cut comes before the comparison, so "C.UTF-8" counts as "C" too. Without a dot or at
    // sign, substr keeps the whole value.
    value = value.substr(0, value.find_first_of(".@"));
    if (value == "C" || value == "POSIX") return {};
    return value;
}

// An unset variable reads as empty, since a std::string must not be built from a null pointer;
// callers treat both alike.
std::string localeEnvironment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The string copy supplies the terminating NUL that ICU needs and a string_view does not promise.
icu::Locale icuLocale(std::string_view identifier) {
    return icu::Locale(std::string(identifier).c_str());
}

// Guards both overrides below. No locale or an empty list means that the environment decides.
platform::Mutex stateMutex;
std::optional<Locale> currentLocale SC_GUARDED_BY(stateMutex);
std::vector<std::string> preferred SC_GUARDED_BY(stateMutex);

}  // namespace

Locale::Locale() : identifier_("en_US") {}

// Starts from en_US so that each early return leaves a usable identifier. Unlike make, it does not
// ask whether ICU knows the language, so a well-formed "xx" is kept.
Locale::Locale(std::string_view identifier) : identifier_("en_US") {
    std::string id(identifier);
    for (char& c : id)
        if (c == '-') c = '_';
    // ICU reads up to the first NUL, so an embedded one would let a cut-off identifier pass for
    // the whole.
    if (id.empty() || id.find('\0') != std::string::npos) return;
    icu::Locale loc(id.c_str());
    if (loc.isBogus() || !*loc.getLanguage()) return;
    // Storing ICU's canonical spelling ("de-ch" ends as "de_CH") lets operator== compare plain
    // strings.
    identifier_ = loc.getName();
}

std::optional<Locale> Locale::make(std::string_view identifier) {
    std::string id(identifier);
    for (char& c : id)
        if (c == '-') c = '_';
    if (id.empty() || id.find('\0') != std::string::npos) return std::nullopt;
    icu::Locale loc(id.c_str());
    // ICU accepts any well-formed identifier; a language it knows has an ISO 639-2 code.
    if (loc.isBogus() || !*loc.getLanguage() || !*loc.getISO3Language()) return std::nullopt;
    Locale locale;
    locale.identifier_ = loc.getName();
    return locale;
}

std::optional<Locale> Locale::withMainCountry(std::string_view identifier) {
    auto locale = make(identifier);
    // Two cases leave here: an unknown language as none, and an identifier with a country
    // unchanged.
    if (!locale || !locale->countryCode().empty()) return locale;
    icu::Locale likely = icuLocale(locale->identifier_);
    UErrorCode status = U_ZERO_ERROR;
    likely.addLikelySubtags(status);
    if (U_FAILURE(status) || !*likely.getCountry()) return locale;
    // A script the identifier names stays ("sr_Latn" is not "sr_RS"); one ICU only adds ("Latn" for "de") is the
    // language's default anyway. Keywords ("@currency=EUR") stay too.
    const icu::Locale given = icuLocale(locale->identifier_);
    // Rebuilt part by part because ICU's answer carries a script as well: "de" grows to
    // "de_Latn_DE", of which only "de_DE" is kept, while "sr_Latn" ends as "sr_Latn_RS".
    std::string id = likely.getLanguage();
    if (*given.getScript()) id += std::string("_") + given.getScript();
    id += std::string("_") + likely.getCountry();
    if (*given.getVariant()) id += std::string("_") + given.getVariant();
    const std::string& name = locale->identifier_;
    // Keywords must come last, so everything from the at sign on is appended: "de@currency=EUR"
    // ends as "de_DE@currency=EUR".
    if (auto at = name.find('@'); at != std::string::npos) id += name.substr(at);
    return make(id);
}

std::string Locale::languageCode() const { return icuLocale(identifier_).getLanguage(); }
std::string Locale::countryCode() const { return icuLocale(identifier_).getCountry(); }

std::string Locale::englishDisplayName() const {
    icu::UnicodeString name;
    icuLocale(identifier_).getDisplayName(icu::Locale::getEnglish(), name);
    return utf8(name);
}

std::string Locale::englishLanguageName(std::string_view languageCode) {
    std::string code(languageCode);
    // Only a bare code is taken: with a separator ICU would read a whole identifier and answer
    // "German" for "de_CH".
    if (code.empty() || code.find_first_of("_-@.") != std::string::npos) return {};
    icu::Locale loc(code.c_str());
    if (loc.isBogus() || loc.getISO3Language()[0] == '\0') return {};
    icu::UnicodeString name;
    loc.getDisplayLanguage(icu::Locale::getEnglish(), name);
    std::string out = utf8(name);
    return out == code ? std::string() : out;  // ICU echoes codes it has no name for
}

std::string Locale::countryName(std::string_view countryCode, std::string_view languageCode) {
    std::string code(countryCode);
    // Capitals are needed for the echo test at the end, which compares with this code. The
    // unsigned char parameter keeps bytes above 127 from reaching toupper as negative values,
    // which is undefined.
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (code.empty() || !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalnum(c); })) return {};
    // "und" is the tag for an undetermined language, so "CH" becomes "und_CH" and only its country
    // part matters.
    icu::Locale loc(("und_" + code).c_str());
    if (loc.isBogus() || loc.getISO3Country()[0] == '\0') return {};
    icu::UnicodeString name;
    loc.getDisplayCountry(icuLocale(languageCode), name);
    std::string out = utf8(name);
    return out == code ? std::string() : out;  // ICU echoes codes it has no name for
}

std::string Locale::englishDisplayName(std::string_view identifier) {
    auto locale = make(identifier);
    return locale ? locale->englishDisplayName() : std::string();
}

Locale Locale::current() {
    {
        platform::MutexLock lock(stateMutex);
        // The copy is made while the lock is held, so a concurrent setCurrent cannot disturb it.
        if (currentLocale) return *currentLocale;
    }
    // A variable that is empty, "C" or unknown to ICU is passed over: LC_ALL=C with
    // LANG=de_CH.UTF-8 gives de_CH.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        std::string id = fromPosix(localeEnvironment(name));
        if (!id.empty()) {
            if (auto locale = make(id)) return *locale;
        }
    }
    return Locale();
}

// Formatters made later pick this up through their default argument; existing ones keep the locale
// they were built with.
void Locale::setCurrent(const Locale& locale) {
    platform::MutexLock lock(stateMutex);
    currentLocale = locale;
}

void Locale::resetCurrent() {
    platform::MutexLock lock(stateMutex);
    currentLocale.reset();
}

std::vector<std::string> Locale::preferredLanguages() {
    {
        platform::MutexLock lock(stateMutex);
        if (!preferred.empty()) return preferred;
    }
    std::vector<std::string> out;
    // Drops empty entries and repeats; a repeat keeps its first place, so the order of preference
    // holds.
    auto add = [&](std::string id) {
        id = fromPosix(std::move(id));
        for (char& c : id)
            if (c == '_') c = '-';
        if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
    };
    std::string language = localeEnvironment("LANGUAGE");
    // For "de_CH:en" the first round cuts at 5 and adds "de-CH"; the second starts at 6, finds no
    // colon, adds "en" and stops. There substr clamps the oversized length to the end of the
    // string.
    for (size_t start = 0; !language.empty() && start <= language.size();) {
        size_t end = language.find(':', start);
        add(language.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (out.empty()) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            std::string value = localeEnvironment(name);
            // The first variable that is not empty decides alone, even when it is "C" and adds
            // nothing, which leads to "en" below. The search in current() goes on in that case.
            if (!value.empty()) {
                add(value);
                break;
            }
        }
    }
    if (out.empty()) out.push_back("en");
    return out;
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
    platform::MutexLock lock(stateMutex);
    preferred = std::move(languages);
}

// --- numbers

struct NumberFormatter::Impl {
    std::unique_ptr<icu::NumberFormat> format;
    // Kept for currencySymbol, which must name the locale to ICU again after construction.
    std::string locale;
};

NumberFormatter::NumberFormatter(Style style, const Locale& locale) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icuLocale(locale.identifier());
    impl_->locale = locale.identifier();
    switch (style) {
    case Style::Decimal: impl_->format.reset(icu::NumberFormat::createInstance(loc, status)); break;
    case Style::Currency: impl_->format.reset(icu::NumberFormat::createCurrencyInstance(loc, status)); break;
    case Style::Percent: impl_->format.reset(icu::NumberFormat::createPercentInstance(loc, status)); break;
    }
    // Falls back to US decimal formatting whatever the style was. The status is cleared first
    // because ICU functions do nothing when handed a failed one.
    if (U_FAILURE(status) || !impl_->format) {
        status = U_ZERO_ERROR;
        impl_->format.reset(icu::NumberFormat::createInstance(icu::Locale::getUS(), status));
    }
}

NumberFormatter::~NumberFormatter() = default;

void NumberFormatter::setMinimumFractionDigits(int digits) { impl_->format->setMinimumFractionDigits(digits); }
void NumberFormatter::setMaximumFractionDigits(int digits) { impl_->format->setMaximumFractionDigits(digits); }
void NumberFormatter::setUsesGroupingSeparator(bool on) { impl_->format->setGroupingUsed(on); }

void NumberFormatter::setCurrencyCode(const std::string& code) {
    // A code of another length leaves the currency as it was.
    if (code.size() != 3) return;
    // setCurrency takes NUL-terminated UTF-16, hence getTerminatedBuffer below.
    icu::UnicodeString iso = icu::UnicodeString::fromUTF8(code);
    UErrorCode status = U_ZERO_ERROR;
    impl_->format->setCurrency(iso.getTerminatedBuffer(), status);
}

void NumberFormatter::setCurrencySymbol(const std::string& symbol) {
    auto* decimal = dynamic_cast<icu::DecimalFormat*>(impl_->format.get());
    if (!decimal) return;
    // ICU hands out its symbols as const, so a copy is changed and set back. Both currency symbols
    // get the text, as a pattern may show either.
    icu::DecimalFormatSymbols symbols(*decimal->getDecimalFormatSymbols());
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(symbol);
    symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, text);
    symbols.setSymbol(icu::DecimalFormatSymbols::kIntlCurrencySymbol, text);
    decimal->setDecimalFormatSymbols(symbols);
}

std::string NumberFormatter::format(double number) const {
    icu::UnicodeString out;
    impl_->format->format(number, out);
    return utf8(out);
}

std::string NumberFormatter::format(int64_t number) const {
    icu::UnicodeString out;
    impl_->format->format(number, out);
    return utf8(out);
}

std::string NumberFormatter::formatDecimal(std::string_view decimalText) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::Formattable number;
    // The Formattable keeps the decimal digits themselves, so "0.1" is never rounded to a binary
    // fraction. Text that is no number fails here and gives an empty result.
    number.setDecimalNumber(icu::StringPiece(decimalText.data(), int32_t(decimalText.size())), status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString out;
    icu::FieldPosition position;
    impl_->format->format(number, out, position, status);
    if (U_FAILURE(status)) return {};
    return utf8(out);
}

std::optional<double> NumberFormatter::parse(std::string_view text) const {
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::Formattable result;
    icu::ParsePosition position(0);
    impl_->format->parse(source, result, position);
    // An index of 0 means nothing was read; one short of the end means text was left over, so
    // "12abc" stops at 2 of 5 and gives none.
    if (position.getIndex() == 0 || position.getIndex() != source.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    double d = result.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return d;
}

namespace {
// Empty when the ICU object is not a DecimalFormat, since only that class has symbols to ask for.
std::string symbol(const icu::NumberFormat& format, icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
    if (auto* decimal = dynamic_cast<const icu::DecimalFormat*>(&format)) {
        if (const auto* symbols = decimal->getDecimalFormatSymbols()) return utf8(symbols->getSymbol(which));
    }
    return {};
}
}  // namespace

std::string NumberFormatter::decimalSeparator() const {
    return symbol(*impl_->format, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
}
std::string NumberFormatter::groupingSeparator() const {
    return symbol(*impl_->format, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}
std::string NumberFormatter::currencySymbol() const {
    // The symbol of the currency in force, which may differ from the locale's own.
    const char16_t* iso = impl_->format->getCurrency();
    if (iso && *iso) {
        UErrorCode status = U_ZERO_ERROR;
        UBool isChoice = false;
        int32_t length = 0;
        // Looks the symbol up by code and locale, as the same currency can be shown differently
        // elsewhere. If that fails, the format's own symbol serves.
        const UChar* name = ucurr_getName(iso, impl_->locale.c_str(), UCURR_SYMBOL_NAME, &isChoice, &length, &status);
        if (U_SUCCESS(status) && name) return utf8(icu::UnicodeString(name, length));
    }
    return symbol(*impl_->format, icu::DecimalFormatSymbols::kCurrencySymbol);
}

// --- dates

struct DateFormatter::Impl {
    std::unique_ptr<icu::DateFormat> format;
    bool zoneGiven = false;
    void setZone(const std::string& zone) {
        if (zone.empty() || !format) return;
        // The format takes ownership of the zone. From then on zoneGiven keeps followLocalClock
        // from replacing it.
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        zoneGiven = true;
    }
    // The device's clock is the C library's reading of TZ, by which the days the application sends are
    // counted. ICU reads TZ once, and not at all when it holds a POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3"):
    // it then keeps the system's zone, and a screen would show another day or hour than the one sent. Where
    // the two differ at a moment, that moment is written at the C library's offset.
    void followLocalClock(Date date) {
        // The bound keeps the conversion to time_t below within range.
        if (zoneGiven || !format || std::fabs(date.seconds) > 1e15) return;
        // Floor, not truncation, puts moments before 1970 in the right second: -0.5 becomes -1,
        // not 0.
        std::time_t t = std::time_t(std::floor(date.seconds));
        std::tm local{};
        if (!localtime_r(&t, &local)) return;
        // tm_gmtoff is in seconds and ICU counts milliseconds: one hour east is 3600, so 3600000.
        const int32_t wanted = int32_t(local.tm_gmtoff) * 1000;
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0, daylight = 0;
        // The false says that the time is UTC, not local. ICU splits the offset in two, so the sum
        // is compared.
        format->getTimeZone().getOffset(UDate(date.seconds * 1000.0), false, raw, daylight, status);
        if (U_SUCCESS(status) && raw + daylight == wanted) return;
        // A fixed offset fits only this moment, so the comparison is repeated for each date: after
        // a summer date at 7200000, a winter date at 3600000 brings another swap.
        format->adoptTimeZone(new icu::SimpleTimeZone(wanted, icu::UnicodeString(u"device")));
    }
};

namespace {
icu::DateFormat::EStyle icuStyle(DateFormatter::Style style) {
    switch (style) {
    case DateFormatter::Style::None: return icu::DateFormat::kNone;
    case DateFormatter::Style::Short: return icu::DateFormat::kShort;
    case DateFormatter::Style::Medium: return icu::DateFormat::kMedium;
    case DateFormatter::Style::Long: return icu::DateFormat::kLong;
    case DateFormatter::Style::Full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}
}  // namespace

DateFormatter::DateFormatter(Style dateStyle, Style timeStyle, const Locale& locale, const std::string& timeZone)
    : impl_(std::make_unique<Impl>()) {
    impl_->format.reset(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icuLocale(locale.identifier())));
    if (!impl_->format) impl_->format.reset(icu::DateFormat::createInstance());
    impl_->setZone(timeZone);
}

DateFormatter::DateFormatter(const std::string& pattern, const Locale& locale, const std::string& timeZone)
    : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                          icuLocale(locale.identifier()), status);
    // The format is handed over only when ICU accepted the pattern; otherwise ICU's default format
    // stands in, so the pointer is not left at the refused one.
    if (U_SUCCESS(status)) impl_->format = std::move(format);
    else impl_->format.reset(icu::DateFormat::createInstance());
    impl_->setZone(timeZone);
}

DateFormatter::~DateFormatter() = default;

std::string DateFormatter::format(Date date) const {
    // Must precede followLocalClock, whose bound a NaN would pass because comparisons with NaN are
    // false.
    if (!std::isfinite(date.seconds)) return {};
    impl_->followLocalClock(date);
    icu::UnicodeString out;
    impl_->format->format(UDate(date.seconds * 1000.0), out);
    return utf8(out);
}

std::optional<Date> DateFormatter::parse(std::string_view text) const {
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    icu::ParsePosition position(0);
    UDate when = impl_->format->parse(source, position);
    // As with numbers, the whole text must be used; trailing characters give none.
    if (position.getIndex() == 0 || position.getIndex() != source.length()) return std::nullopt;
    return Date(when / 1000.0);
}

}  // namespace platform
