/*
 * Converts between the text of SOAP values and C++ ones: integers, floating-point numbers,
 * booleans, dates and base64 bytes. Reading comes in two manners. The "leading" functions take
 * what they can from the start of the text and answer zero or false when nothing fits, while the
 * "parse" functions trim XML space, want the whole text to fit and answer nullopt otherwise. Dates
 * are pieced together from small digit readers, then turned into seconds by plain day arithmetic
 * when a zone is given, or by the C library when none is. Nothing is cached here, but zoneless
 * dates depend on the process's time zone.
 */
#include "platform/soap/SoapBaseTypes.h"
#include "platform/Base64.h"
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include "platform/soap/SoapBoolean.h"

namespace platform::soap {
namespace {

// Compared by hand rather than with isspace, so the answer does not change with the locale and a
// negative char is no problem.
bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading white space, sign and digits; saturates at the limits of int64.
int64_t leadingSaturated(std::string_view text, int64_t low, int64_t high) {
    size_t i = 0;
    while (i < text.size() && (isXmlSpace(text[i]) || text[i] == '\f' || text[i] == '\v')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A negative number is built up below zero from the start, because the low limit lies one
    // further from zero than the high one and could not be reached by negating.
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        int digit = text[i] - '0';
        if (!negative) {
            // Tested before multiplying, so the sum itself cannot overflow. With the 32-bit limit
            // 2147483647 and value 214748364, a digit 7 passes, as (high - 7) / 10 is 214748364,
            // but a digit 8 gives 214748363 and saturates.
            if (value > (high - digit) / 10) return high;
            value = value * 10 + digit;
        } else {
            if (value < (low + digit) / 10) return low;
            value = value * 10 - digit;
        }
    }
    // Text without digits ends here with 0, and anything after the digits is ignored: "12abc"
    // gives 12, "-" gives 0.
    return value;
}

// The longest decimal number at the start of `s`: [sign] digits [. digits] [e [sign] digits], with at least
// one digit in the mantissa. Returns its length, 0 when there is none.
size_t decimalPrefix(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" are numbers while "."
    // alone is not.
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is scanned with its own index and taken only if a digit follows. "2e+3" has
        // length 4, but "2e+" has length 1: the number 2 with other text behind it.
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++expDigits;
        if (expDigits) i = j;
    }
    return i;
}

double toDouble(std::string_view number) {
    // from_chars takes no leading "+".
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    // Callers pass only text that decimalPrefix has measured, which is why the end pointer needs
    // no check.
    double value = 0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: strtod's answer (infinity or zero with the sign).
        std::string copy(number);
        // from_chars leaves the value untouched when out of range, so returning it would give 0
        // even for an overflow. The copy is there because strtod needs a terminating null, which a
        // string_view does not promise.
        return std::strtod(copy.c_str(), nullptr);
    }
    (void)ptr;
    return value;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table; callers have to check it first.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}
// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so that the leap day falls at the end of a year and January
    // and February belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps the year of the era within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 is the day count of 1970-01-01 from the
    // start of era 0. For that date: era 4, year 369 of it, day 306, so 584388 + 135080 - 719468 =
    // 0.
    return era * 146097 + int64_t(doe) - 719468;
}
// Weekday of a day count, 1 = Monday ... 7 = Sunday (1970-01-01 was a Thursday).
int isoWeekday(int64_t days) {
    int64_t w = (days + 3) % 7;
    // The remainder of a negative number is negative in C++. Day -4 gives -1, then 6, and so 7, a
    // Sunday.
    if (w < 0) w += 7;
    return int(w) + 1;
}

// Reads exactly n digits at s[i...]; advances i.
bool digits(std::string_view s, size_t& i, size_t n, int& out) {
    // On failure neither the position nor the output is changed, so a default set by the caller
    // survives.
    if (i + n > s.size()) return false;
    int v = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!isDigit(s[i + k])) return false;
        v = v * 10 + (s[i + k] - '0');
    }
    out = v;
    i += n;
    return true;
}

// An ordinal date's three digits (day of the year) as month and day; false for a day the year does not have.
bool ordinalDate(std::string_view s, size_t& i, int year, int& month, int& day) {
    int ordinal = 0;
    // The result is not checked because the caller has already counted three digits at this
    // position.
    digits(s, i, 3, ordinal);
    if (ordinal < 1 || ordinal > (isLeap(year) ? 366 : 365)) return false;
    // Whole months are taken off until the rest fits in one. Day 60 of 2014 becomes 29 after
    // January and 1 after February, so 1 March; in 2016 it stops at 29 February.
    month = 1;
    while (ordinal > daysInMonth(year, month)) ordinal -= daysInMonth(year, month++);
    day = ordinal;
    return true;
}

// Seconds since 1970 of a local wall-clock time, through the C library's time zone rules.
std::optional<double> localToEpoch(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets the C library decide whether daylight saving time applies on that date.
    t.tm_isdst = -1;
    // mktime also carries over fields beyond their range, so 32 January is read as 1 February. The
    // 24:00 case of parseIso8601 relies on this.
    time_t result = mktime(&t);
    if (result == time_t(-1) && !(t.tm_year == 69 && t.tm_mon == 11 && t.tm_mday == 31)) return std::nullopt;
    return double(result);
}

// A zone offset at s[i] ("+hh", "+hh:mm", "+hhmm", or with "-") as seconds east of UTC; advances i.
bool isoZoneOffset(std::string_view s, size_t& i, int& zoneSeconds) {
    if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
    int sign = s[i++] == '-' ? -1 : 1;
    int zh = 0, zm = 0;
    if (!digits(s, i, 2, zh)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!digits(s, i, 2, zm)) return false;
    } else if (i < s.size()) {
        if (!digits(s, i, 2, zm)) return false;
    }
    if (zh > 23 || zm > 59) return false;
    // "+0130" gives 5400 and "-05:00" gives -18000. The caller subtracts this from the written
    // time to get UTC.
    zoneSeconds = sign * (zh * 3600 + zm * 60);
    return true;
}

}  // namespace

// The result is a view into the caller's text and lives no longer than it. Form feed and vertical
// tab stay, unlike in the "leading" readers, which skip them.
std::string_view trimXmlSpace(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

// ---- integers ----

int32_t leadingInt32(std::string_view text) {
    // The limits passed in already keep the value within 32 bits, so the cast loses nothing.
    return int32_t(leadingSaturated(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t leadingInt64(std::string_view text) {
    return leadingSaturated(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::optional<int64_t> parseInteger(std::string_view text) {
    text = trimXmlSpace(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // from_chars accepts a minus sign, so once the plus is removed "+-5" would pass as -5
        // without this test.
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Trailing characters and values beyond 64 bits both give none, so a caller cannot tell the
    // two apart from this answer.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> parseInt32(std::string_view text) {
    text = trimXmlSpace(text);
    auto value = parseInteger(text);
    // parseInteger answers none for malformed text as well as for too many digits. Looking at the
    // characters again separates them: "12a" stays none, a number of 30 digits becomes the nearest
    // 32-bit limit.
    if (!value) {
        // Beyond 64 bits but well-formed: saturate like a 32-bit reading does.
        std::string_view body = text;
        if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
        if (body.empty()) return std::nullopt;
        for (char c : body)
            if (!isDigit(c)) return std::nullopt;
        return text[0] == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    }
    if (*value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (*value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(*value);
}

std::string formatInteger(int64_t value) { return std::to_string(value); }

// ---- floating point ----

double leadingDouble(std::string_view text) {
    while (!text.empty() && (isXmlSpace(text.front()) || text.front() == '\f' || text.front() == '\v'))
        text.remove_prefix(1);
    size_t n = decimalPrefix(text);
    // "3.5kg" gives 3.5. INF and NaN hold no digits, so here they give 0.
    return n ? toDouble(text.substr(0, n)) : 0.0;
}

float leadingFloat(std::string_view text) { return float(leadingDouble(text)); }

namespace {
// The schema's INF, -INF and NaN (in the type asked for); none for any other text.
template <class T>
std::optional<T> specialValue(std::string_view text) {
    // The spelling is matched exactly, including case: "inf" or "nan" is not accepted.
    if (text == "INF" || text == "+INF") return std::numeric_limits<T>::infinity();
    if (text == "-INF") return -std::numeric_limits<T>::infinity();
    if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
    return std::nullopt;
}
// Whether the whole text is a decimal number.
bool isDecimal(std::string_view text) {
    size_t n = decimalPrefix(text);
    return n != 0 && n == text.size();
}
}  // namespace

std::optional<double> parseDouble(std::string_view text) {
    text = trimXmlSpace(text);
    // Must come before the decimal test, which refuses these words. The condition asks whether
    // there is a value, not whether it is non-zero.
    if (auto special = specialValue<double>(text)) return special;
    if (!isDecimal(text)) return std::nullopt;
    return toDouble(text);
}

std::optional<float> parseFloat(std::string_view text) {
    text = trimXmlSpace(text);
    if (auto special = specialValue<float>(text)) return special;
    if (!isDecimal(text)) return std::nullopt;
    if (text[0] == '+') text.remove_prefix(1);
    float value = 0;
    // Read straight into a float, so the text is rounded once; going through double first could
    // round twice and land on a neighbouring float.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) return float(toDouble(text));  // infinity or zero, with the sign
    return value;
}

namespace {
// The shortest text that reads back as the same value, in the schema's spelling of the special values.
template <class F>
std::string formatFloating(F value) {
    // The special values are handled first because to_chars would spell them "nan" and "inf".
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    // to_chars writes no terminating null, so the string is cut at the returned pointer. The
    // shortest form of a double takes at most 24 characters, well within the buffer.
    return std::string(buffer, ptr);
}
}  // namespace

std::string formatDouble(double value) { return formatFloating(value); }

// Kept apart from formatDouble so the shortest form is sought among floats: 0.1f gives "0.1",
// whereas widened to double it would give "0.10000000149011612".
std::string formatFloat(float value) { return formatFloating(value); }

// ---- booleans ----

const char* formatBoolean(bool value) { return value ? "true" : "false"; }

bool leadingBoolean(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (isXmlSpace(text[i]) || text[i] == '\f' || text[i] == '\v')) ++i;
    // Sign and leading zeros are passed over so that the first character left decides: "007" and
    // "-1" are true, "000" and "0.5" false. Only that one character counts, so "yes" and "Y" read
    // alike.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i >= text.size()) return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::optional<bool> parseBooleanElement(std::string_view text) {
    text = trimXmlSpace(text);
    // Just these two lower-case words are taken; "1", "TRUE" and empty text give none.
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

// ---- dates ----

std::string formatDay(Date date) {
    // Rounding down, rather than towards zero, keeps moments before 1970 on the right day. The day
    // written is the local one, matching parseIso8601, which reads a bare day as local midnight.
    time_t t = time_t(std::floor(date.seconds));
    struct tm local {};
    localtime_r(&t, &local);
    char buffer[32];
    snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return buffer;
}

std::string formatDateTime(Date date) {
    // With the floor the fraction is never negative: -0.25 becomes second -1 and 750 milliseconds,
    // written as 1969-12-31T23:59:59.750Z.
    double whole = std::floor(date.seconds);
    int millis = int(std::lround((date.seconds - whole) * 1000));
    // A fraction such as 0.9996 rounds to 1000 milliseconds, which does not fit three digits, so
    // it is carried into the next second before the calendar fields are worked out.
    if (millis == 1000) whole += 1, millis = 0;
    time_t t = time_t(whole);
    struct tm utc {};
    gmtime_r(&t, &utc);
    char buffer[48];
    if (millis)
        snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                 utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    else
        snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                 utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buffer;
}

std::optional<Date> parseIso8601(std::string_view text) {
    std::string_view s = trimXmlSpace(text);
    size_t i = 0;
    int year = 0;
    if (!digits(s, i, 4, year)) return std::nullopt;
    // The character after the year settles the style of the whole date: with hyphens between the
    // parts, or without any.
    bool extended = i < s.size() && s[i] == '-';
    if (extended) ++i;

    int month = 1, day = 1;
    if (i < s.size() && s[i] == 'W') {
        // Week date: yyyy-Www[-D]
        ++i;
        int week = 0, weekday = 1;
        if (!digits(s, i, 2, week)) return std::nullopt;
        if (extended && i < s.size() && s[i] == '-') {
            ++i;
            if (!digits(s, i, 1, weekday)) return std::nullopt;
        } else if (!extended && i < s.size() && isDigit(s[i])) {
            if (!digits(s, i, 1, weekday)) return std::nullopt;
        }
        if (week < 1 || week > 53 || weekday < 1 || weekday > 7) return std::nullopt;
        // Monday of week 1 is the Monday of the week that holds 4 January.
        int64_t jan4 = daysFromCivil(year, 1, 4);
        // 4 January 2014 was a Saturday, so week 1 of 2014 starts five days earlier, on 30
        // December 2013. A week date can thus fall in a neighbouring calendar year.
        int64_t week1Monday = jan4 - (isoWeekday(jan4) - 1);
        int64_t days = week1Monday + int64_t(week - 1) * 7 + (weekday - 1);
        // Only some years have a week 53. In 2014 it would start on 29 December, which is already
        // week 1 of 2015, so "2014-W53" is refused, while "2015-W53" is accepted.
        if (week == 53) {
            int64_t nextJan4 = daysFromCivil(year + 1, 1, 4);
            if (days >= nextJan4 - (isoWeekday(nextJan4) - 1)) return std::nullopt;
        }
        // Back to a calendar date.
        int64_t z = days + 719468;
        // Reverses the steps of daysFromCivil; the two must keep the same March-based years and
        // the same offset.
        int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        unsigned doe = unsigned(z - era * 146097);
        // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this
        // gives 145999 / 365 = 399, where a plain division would give 400.
        unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        int64_t y = int64_t(yoe) + era * 400;
        unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        unsigned mp = (5 * doy + 2) / 153;
        day = int(doy - (153 * mp + 2) / 5 + 1);
        // Months are numbered from March as 0, so 10 and 11 are January and February, which belong
        // to the following calendar year; the next line adds it.
        month = int(mp < 10 ? mp + 3 : mp - 9);
        year = int(y + (month <= 2));
    } else {
        // Calendar (yyyy-MM-dd / yyyyMMdd) or ordinal (yyyy-DDD / yyyyDDD) date.
        size_t run = 0;
        while (i + run < s.size() && isDigit(s[i + run])) ++run;
        // The number of digits in a row tells the forms apart: three are a day of the year in
        // either style, two a month with hyphens, four a month and day without.
        if (run == 3) {
            if (!ordinalDate(s, i, year, month, day)) return std::nullopt;
        } else if (extended && run == 2) {
            digits(s, i, 2, month);
            if (i >= s.size() || s[i] != '-') return std::nullopt;
            ++i;
            if (!digits(s, i, 2, day)) return std::nullopt;
        } else if (!extended && run == 4) {
            digits(s, i, 2, month);
            digits(s, i, 2, day);
        } else {
            return std::nullopt;
        }
        // The month is tested before daysInMonth uses it as an index, so the order of these
        // conditions matters.
        if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    }

    // A day with a zone and no time ("2014-03-05Z", "2014-03-05+01:00": how schema dates may come) names that
    // day wherever the device is. Read as the zone's midnight it would be shown as the day before west of the
    // zone (and sent back so), so it reads as the local midnight of the day written, as a day without a zone.
    if (i < s.size() && (s[i] == 'Z' || s[i] == '+' || s[i] == '-')) {
        // The offset must be well-formed, but its value is dropped on purpose.
        int ignored = 0;
        if (s[i] == 'Z') ++i;
        else if (!isoZoneOffset(s, i, ignored)) return std::nullopt;
        if (i != s.size()) return std::nullopt;
        auto local = localToEpoch(year, month, day, 0, 0, 0);
        if (!local) return std::nullopt;
        return Date(*local);
    }

    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    bool hasZone = false;
    int zoneSeconds = 0;
    if (i < s.size()) {
        if (s[i] != 'T' && s[i] != ' ') return std::nullopt;
        ++i;
        if (!digits(s, i, 2, hour)) return std::nullopt;
        // The separator after the hour fixes the style for the rest of the time: "12:30:45" and
        // "123045" are read, "12:3045" is refused.
        bool colon = i < s.size() && s[i] == ':';
        auto nextPart = [&](int& out) -> bool {
            if (colon) {
                if (i >= s.size() || s[i] != ':') return false;
                ++i;
                return digits(s, i, 2, out);
            }
            if (i + 1 < s.size() && isDigit(s[i]) && isDigit(s[i + 1])) return digits(s, i, 2, out);
            return false;
        };
        // Minutes and seconds may be left out, so "T12" and "T12:30" are valid and the missing
        // parts stay 0.
        if (i < s.size() && (s[i] == ':' || isDigit(s[i]))) {
            if (!nextPart(minute)) return std::nullopt;
            if (i < s.size() && (s[i] == ':' || isDigit(s[i]))) {
                if (!nextPart(second)) return std::nullopt;
                if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                    ++i;
                    size_t start = i;
                    // Each further digit counts a tenth of the one before: ".25" adds 2 * 0.1 and
                    // 5 * 0.01.
                    double scale = 0.1;
                    while (i < s.size() && isDigit(s[i])) fraction += (s[i++] - '0') * scale, scale /= 10;
                    if (i == start) return std::nullopt;
                }
            }
        }
        if (i < s.size()) {
            if (s[i] == 'Z') {
                hasZone = true;
                ++i;
            } else if (s[i] == '+' || s[i] == '-') {
                if (!isoZoneOffset(s, i, zoneSeconds)) return std::nullopt;
                hasZone = true;
            }
        }
        if (i != s.size()) return std::nullopt;
        if (hour == 24) {
            // Hour 24 exists only as 24:00:00, the end of the day.
            if (minute || second || fraction > 0) return std::nullopt;
        } else if (hour > 23) {
            return std::nullopt;
        }
        // Second 60 is let through for leap seconds and counts as the first second of the next
        // minute.
        if (minute > 59 || second > 60) return std::nullopt;
    }

    double seconds;
    if (hasZone) {
        // A time east of UTC is ahead of it, so the offset is subtracted: 12:00+01:00 is 11:00
        // UTC. Hour 24 needs no special case, as it simply adds a full day.
        seconds = double(daysFromCivil(year, unsigned(month), unsigned(day))) * 86400.0 + hour * 3600.0 +
                  minute * 60.0 + second - zoneSeconds;
    } else {
        // 24:00 is the midnight that ends the day.
        int extraDay = hour == 24 ? 1 : 0;
        auto local = localToEpoch(year, month, day + extraDay, hour == 24 ? 0 : hour, minute, second);
        if (!local) return std::nullopt;
        seconds = *local;
    }
    // The fraction is added last because the local conversion handles whole seconds only.
    return Date(seconds + fraction);
}

// ---- binary ----

std::string base64Encode(const uint8_t* bytes, size_t length) { return base64::encode(bytes, length); }

std::string base64Encode(const std::vector<uint8_t>& bytes) { return base64::encode(bytes); }

std::optional<std::vector<uint8_t>> base64Decode(std::string_view text) {
    return base64::decode(text, base64::Padding::Optional);
}

}  // namespace platform::soap

namespace platform {

// Attributes get the loose reading, which always yields a value; parseBooleanElement is the strict
// counterpart. "yes" is therefore true here but none there.
SoapBoolean SoapBoolean::fromAttributeText(std::string_view text) { return SoapBoolean(soap::leadingBoolean(text)); }

}  // namespace platform
