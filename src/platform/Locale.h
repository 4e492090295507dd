#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Date.h"

namespace platform {

// A locale over ICU: an identifier such as "de_CH" ("de-CH" is read as the same), with its language and country,
// and English display names.
class Locale {
public:
    Locale();  // en_US
    // Any well-formed identifier; an empty or malformed one gives en_US.
    explicit Locale(std::string_view identifier);
    // A locale only when ICU knows the identifier's language (so "xx" or "" give none).
    static std::optional<Locale> make(std::string_view identifier);

    // The locale a language is written in at home: a bare language takes its main country ("de" → "de_DE",
    // "fr" → "fr_FR"), as ICU's likely subtags name it; an identifier with a country keeps it. None when ICU
    // knows no such language.
    static std::optional<Locale> withMainCountry(std::string_view identifier);

    const std::string& identifier() const { return identifier_; }  // canonical form, "de_CH"
    std::string languageCode() const;                                // "de"
    std::string countryCode() const;                                 // "CH", empty when none
    std::string englishDisplayName() const;                          // "German (Switzerland)"

    // English names of a language or a country code ("de" → "German", "CH" → "Switzerland"); empty when ICU
    // knows no such code.
    static std::string englishLanguageName(std::string_view languageCode);
    static std::string englishCountryName(std::string_view countryCode) { return countryName(countryCode, "en"); }
    // The name of a country (ISO 3166 code, any letter case: "CH", "ch") in a language ("de" → "Schweiz", "fr" →
    // "Suisse"); empty when ICU knows no such country.
    static std::string countryName(std::string_view countryCode, std::string_view languageCode);
    // The English display name of a whole identifier ("de" → "German", "fr_CH" → "French (Switzerland)");
    // empty when ICU knows no such language.
    static std::string englishDisplayName(std::string_view identifier);

    // The formatting locale of the process: the one set, else from LC_ALL, LC_NUMERIC or LANG, else en_US.
    static Locale current();
    static void setCurrent(const Locale& locale);
    static void resetCurrent();

    // The user's languages in order of preference as language tags ("de-CH", "en"): the ones set, else from
    // LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES or LANG; "en" when none is given.
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::vector<std::string> languages);  // empty: back to the environment

    bool operator==(const Locale& other) const { return identifier_ == other.identifier_; }

private:
    std::string identifier_;
};

// Number formatting in a locale (decimal, currency, percent). Use one formatter from one thread at a time.
class NumberFormatter {
public:
    enum class Style { Decimal, Currency, Percent };
    explicit NumberFormatter(Style style = Style::Decimal, const Locale& locale = Locale::current());
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;

    void setMinimumFractionDigits(int digits);
    void setMaximumFractionDigits(int digits);
    void setUsesGroupingSeparator(bool on);
    // ISO 4217 code ("CHF", "EUR"); the locale's own currency by default.
    void setCurrencyCode(const std::string& code);
    // The text shown for the currency (the local and the international symbol); "" shows none.
    void setCurrencySymbol(const std::string& symbol);

    std::string format(double number) const;
    std::string format(int64_t number) const;
    // A number given as decimal text ("-1234.5678"), formatted exactly: no detour through binary floating point.
    // Empty for a text that is no decimal number.
    std::string formatDecimal(std::string_view decimalText) const;
    // The number a text shows in this style; none when it shows none (the whole text must be used).
    std::optional<double> parse(std::string_view text) const;

    std::string decimalSeparator() const;
    std::string groupingSeparator() const;
    std::string currencySymbol() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Date formatting in a locale, by styles or by a pattern ("dd.MM.yyyy"). Time zone: the given IANA name, else the
// process's (TZ, as the C library reads it: also a POSIX rule, and as it is when the date is written). Use one
// formatter from one thread at a time.
class DateFormatter {
public:
    enum class Style { None, Short, Medium, Long, Full };
    DateFormatter(Style dateStyle, Style timeStyle, const Locale& locale = Locale::current(),
                  const std::string& timeZone = {});
    DateFormatter(const std::string& pattern, const Locale& locale = Locale::current(),
                  const std::string& timeZone = {});
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    std::string format(Date date) const;
    std::optional<Date> parse(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
