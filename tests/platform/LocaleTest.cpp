/*
 * Pins down how locales are chosen, named and used to format and parse, by comparing results with
 * fixed strings. A locale comes from an explicit identifier, from a bare language filled up with a
 * country, or from the process environment, and is then handed to a number or date formatter. The
 * current locale, the preferred languages, the environment variables and the C library's time zone
 * are shared by the whole process, so tests that change them have to put them back before the next
 * one runs.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <optional>
#include "platform/Locale.h"
#include "support/EnvVar.h"

using namespace platform;

namespace {
using testsupport::EnvVar;
}  // namespace

// The checked way in, make, returns nothing for an id it does not know, while the constructor
// falls back: an empty id yields no locale from make but en_US from the constructor. A hyphen is
// accepted and stored as an underscore, so "de-AT" becomes "de_AT".
TEST(LocaleTest, IdentifiersAndEnglishNames) {
    struct Row {
        const char* id;
        const char* made;  // null: no locale
        const char* display;
    } rows[] = {
        {"de", "de", "German"},
        {"fr", "fr", "French"},
        {"de_CH", "de_CH", "German (Switzerland)"},
        {"de-AT", "de_AT", "German (Austria)"},
        {"xx", nullptr, ""},
        {"", nullptr, ""},
        {"C", nullptr, ""},
    };
    for (const auto& row : rows) {
        auto locale = Locale::make(row.id);
        if (row.made) {
            // This has to be an ASSERT, since the next line dereferences the optional.
            ASSERT_TRUE(locale) << row.id;
            EXPECT_EQ(locale->identifier(), row.made);
        } else {
            EXPECT_FALSE(locale) << row.id;
        }
        // The name is asked for with the raw id, also in the rows where make refused it, so
        // unusable ids must give an empty string.
        EXPECT_EQ(Locale::englishDisplayName(row.id), row.display) << row.id;
    }
    Locale swiss("fr_CH");
    EXPECT_EQ(swiss.languageCode(), "fr");
    EXPECT_EQ(swiss.countryCode(), "CH");
    EXPECT_EQ(Locale::englishLanguageName("it"), "Italian");
    EXPECT_EQ(Locale::englishLanguageName("xx"), "");
    EXPECT_EQ(Locale::englishCountryName("CH"), "Switzerland");
    EXPECT_EQ(Locale::englishCountryName("ZZ"), "");
    // A country in another language: any letter case; nothing for what is no known country code.
    EXPECT_EQ(Locale::countryName("ch", "fr"), "Suisse");
    EXPECT_EQ(Locale::countryName("DE", "de"), "Deutschland");
    // "C_H" holds the letters of a real code, yet the separator must not be dropped to find it.
    for (const char* unknown : {"ZZ", "Q!", "", "C_H"}) EXPECT_EQ(Locale::countryName(unknown, "de"), "") << unknown;
    EXPECT_EQ(Locale("").identifier(), "en_US");
}

// A profile that keeps a language but no country writes amounts as that language does at home: German with a
// decimal comma, not the Swiss point.
TEST(LocaleTest, BareLanguageTakesItsMainCountry) {
    // The country is filled in only where it is lacking, and the other parts keep their place:
    // "sr_Latn" gets RS after the script, "de@currency=CHF" gets DE before the keyword, and
    // "de_CH" stays as it is.
    struct Row {
        const char* id;
        const char* made;  // null: no locale
    } rows[] = {
        {"de", "de_DE"},          {"fr", "fr_FR"},         {"en", "en_US"},   {"de_CH", "de_CH"},
        {"fr-CH", "fr_CH"},       {"sr_Latn", "sr_Latn_RS"}, {"de@currency=CHF", "de_DE@currency=CHF"},
        {"xx", nullptr},          {"", nullptr},
    };
    for (const auto& row : rows) {
        auto locale = Locale::withMainCountry(row.id);
        if (row.made) {
            ASSERT_TRUE(locale) << row.id;
            EXPECT_EQ(locale->identifier(), row.made) << row.id;
        } else {
            EXPECT_FALSE(locale) << row.id;
        }
    }
    // Code and symbol are set by hand, so the results differ only by what the locale decides: the
    // separator and the side the symbol stands on. The optional is dereferenced unchecked, so pass
    // only ids that have a locale.
    auto amount = [](const char* id) {
        NumberFormatter money(NumberFormatter::Style::Currency, *Locale::withMainCountry(id));
        money.setCurrencyCode("EUR");
        money.setCurrencySymbol("Euro");
        return money.format(89.99);
    };
    EXPECT_EQ(amount("de"), "89,99\u00A0Euro");
    EXPECT_EQ(amount("de_CH"), "Euro\u00A089.99");
    EXPECT_EQ(amount("fr"), "89,99\u00A0Euro");
}

TEST(LocaleTest, CurrentLocaleIsSettableAndFollowsTheEnvironment) {
    // Clears a locale set earlier in the process, which would otherwise win over the variables set
    // below.
    Locale::resetCurrent();
    {
        EnvVar all("LC_ALL", "de_CH.UTF-8"), numeric("LC_NUMERIC", nullptr);
        EXPECT_EQ(Locale::current().identifier(), "de_CH");
    }
    {
        // "C" names no locale, so with LANG unset as well the answer is the fallback en_US.
        EnvVar all("LC_ALL", "C"), numeric("LC_NUMERIC", nullptr), lang("LANG", nullptr);
        EXPECT_EQ(Locale::current().identifier(), "en_US");
    }
    Locale::setCurrent(Locale("fr_CH"));
    EXPECT_EQ(Locale::current().identifier(), "fr_CH");
    // The setting is process-wide; left in place, it would hide the environment from later tests.
    Locale::resetCurrent();
}

TEST(LocaleTest, PreferredLanguages) {
    {
        // LANGUAGE is a list split at colons. The empty entry between "fr" and "en" is skipped,
        // and underscores turn into hyphens.
        EnvVar language("LANGUAGE", "de_CH:fr::en"), all("LC_ALL", nullptr);
        EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"de-CH", "fr", "en"}));
    }
    {
        // With the stronger variables unset, LANG decides, and its encoding suffix is cut off.
        EnvVar language("LANGUAGE", nullptr), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
            lang("LANG", "it_IT.UTF-8");
        EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"it-IT"}));
    }
    {
        // "POSIX" names no language, so the list falls back to English instead of being empty.
        EnvVar language("LANGUAGE", nullptr), all("LC_ALL", "POSIX"), messages("LC_MESSAGES", nullptr),
            lang("LANG", nullptr);
        EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"en"}));
    }
    Locale::setPreferredLanguages({"fr"});
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"fr"}));
    Locale::setPreferredLanguages({});
}

TEST(LocaleTest, FormatsAndParsesNumbers) {
    NumberFormatter german(NumberFormatter::Style::Decimal, Locale("de_DE"));
    // Equal minimum and maximum fix the number of decimals, so 1234567.5 is padded to "50" at the
    // end.
    german.setMinimumFractionDigits(2);
    german.setMaximumFractionDigits(2);
    EXPECT_EQ(german.format(1234567.5), "1.234.567,50");
    EXPECT_EQ(german.decimalSeparator(), ",");
    EXPECT_EQ(german.groupingSeparator(), ".");
    EXPECT_EQ(german.parse("1.234,5"), 1234.5);
    // Text after the number makes the whole parse fail; the leading 12 is not returned.
    EXPECT_FALSE(german.parse("12 apples"));
    EXPECT_FALSE(german.parse(""));
    // Only the grouping changes: the two decimals set above still apply, also to an integer, so
    // 1234 gives "1234,00".
    german.setUsesGroupingSeparator(false);
    EXPECT_EQ(german.format(int64_t(1234)), "1234,00");

    NumberFormatter dollars(NumberFormatter::Style::Currency, Locale("en_US"));
    EXPECT_EQ(dollars.format(1234.5), "$1,234.50");
    EXPECT_EQ(dollars.currencySymbol(), "$");
    // A new code replaces the "$" too. The US locale shows the Swiss franc by its code, set off by
    // a no-break space, with the minus sign in front of both.
    dollars.setCurrencyCode("CHF");
    EXPECT_EQ(dollars.currencySymbol(), "CHF");
    EXPECT_EQ(dollars.format(-3.0), "-CHF\u00A03.00");

    NumberFormatter percent(NumberFormatter::Style::Percent, Locale("en_US"));
    EXPECT_EQ(percent.format(0.25), "25%");
}

TEST(LocaleTest, FormatsAndParsesDates) {
    Date when(1700000000);  // 2023-11-14 22:13:20 UTC
    DateFormatter pattern("dd.MM.yyyy HH:mm:ss", Locale("de_DE"), "UTC");
    EXPECT_EQ(pattern.format(when), "14.11.2023 22:13:20");
    EXPECT_EQ(pattern.parse("14.11.2023 22:13:20"), when);
    EXPECT_FALSE(pattern.parse("yesterday"));
    // Zurich is one hour ahead of UTC in November, so 22:13 shows as 23:13.
    DateFormatter zurich("HH:mm", Locale("de_CH"), "Europe/Zurich");
    EXPECT_EQ(zurich.format(when), "23:13");
    // The first style is for the date and the second for the time; None leaves the time out.
    DateFormatter styled(DateFormatter::Style::Medium, DateFormatter::Style::None, Locale("en_US"), "UTC");
    EXPECT_EQ(styled.format(when), "Nov 14, 2023");
    DateFormatter german(DateFormatter::Style::Medium, DateFormatter::Style::None, Locale("de_DE"), "UTC");
    EXPECT_EQ(german.format(when), "14.11.2023");
}

// Without a zone of its own a formatter writes the hour and day of the device's clock as the C library keeps
// it (by which the days sent to the shop are counted), also for a POSIX rule, which ICU cannot read, and for a
// zone set after ICU first looked.
TEST(LocaleTest, DatesFollowTheDevicesClock) {
    struct Case {
        const char* zone;
        double utc;
        const char* shown;
        const char* inZurich;
    };
    // The first instant is 23:30 UTC. One hour ahead gives 00:30 on the next day, Kiritimati at
    // +14 gives 13:30 on the next day, and Pago Pago at -11 gives 12:30 on the same day. In a
    // POSIX rule the sign is reversed, so "CET-1" lies ahead of UTC.
    const Case cases[] = {
        // 2026-12-15T23:30Z, winter time, and 2026-07-15T22:30Z, summer time.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1797377400, "2026-12-16 00:30", "2026-12-16 00:30"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1784154600, "2026-07-16 00:30", "2026-07-16 00:30"},
        {"Pacific/Kiritimati", 1797377400, "2026-12-16 13:30", "2026-12-16 00:30"},
        {"Pacific/Pago_Pago", 1797377400, "2026-12-15 12:30", "2026-12-16 00:30"},
        {"UTC0", 1797377400, "2026-12-15 23:30", "2026-12-16 00:30"},
    };
    DateFormatter first("yyyy-MM-dd HH:mm", Locale("de_CH"));
    (void)first.format(Date(0));  // ICU has looked at the zone before any case sets one
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        {
            EnvVar zone("TZ", c.zone);
            // The C library takes up a changed TZ reliably only through this call, so it has to
            // come before the formatter is made and used.
            tzset();
            DateFormatter pattern("yyyy-MM-dd HH:mm", Locale("de_CH"));
            EXPECT_EQ(pattern.format(Date(c.utc)), c.shown);
            // A zone given by name stays that zone.
            DateFormatter zurich("yyyy-MM-dd HH:mm", Locale("de_CH"), "Europe/Zurich");
            EXPECT_EQ(zurich.format(Date(c.utc)), c.inZurich) << "given zone";
        }
        // The variable's scope has ended; without this second call the C library could go on with
        // the zone of this case.
        tzset();
    }
}
