#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Date.h"

namespace platform::soap {

// Text forms of the XML base types, as the SOAP messages and the configuration binding write and read them.
//
// Two families of readers:
//  - lenient ("leading..."): read what the text begins with and never fail; used where a bad value is meant
//    to become 0 (configuration attributes, the string helpers of the message layer);
//  - strict ("parse..."): the whole text (surrounding XML white space allowed) must be a value of the kind,
//    else none; used for replies from a server, where a bad value is a malformed reply.

// ---- integers ----
// Lenient: leading white space, an optional "+" or "-", the decimal digits that follow; anything after
// them is ignored; no digit gives 0; beyond the range the value saturates at the limit.
int32_t leadingInt32(std::string_view text);
int64_t leadingInt64(std::string_view text);
// Strict: optional sign and at least one digit, nothing else. None on bad syntax or beyond 64 bits.
std::optional<int64_t> parseInteger(std::string_view text);
// Strict into 32 bits: as parseInteger, saturated at the 32-bit limits.
std::optional<int32_t> parseInt32(std::string_view text);
std::string formatInteger(int64_t value);

// ---- floating point ----
// Lenient: the longest leading decimal number (sign, digits, fraction, exponent); none gives 0.
double leadingDouble(std::string_view text);
// ... narrowed to the nearest single-precision value (1e39 gives infinity).
float leadingFloat(std::string_view text);
// Strict: a decimal number, or "INF", "-INF", "NaN" (the XML Schema spellings), nothing else.
std::optional<double> parseDouble(std::string_view text);
// Strict, rounded once straight to the nearest single-precision value (no detour through a double, so the
// text that formatFloat writes always reads back to the same float).
std::optional<float> parseFloat(std::string_view text);
// Shortest decimal text that reads back to the same value ("0.1", "1e+39" never for a float, "INF", "NaN").
std::string formatDouble(double value);
std::string formatFloat(float value);

// ---- booleans ----
// "true" or "false".
const char* formatBoolean(bool value);
// Lenient attribute reading, see SoapBoolean::fromAttributeText.
bool leadingBoolean(std::string_view text);
// Element reading: exactly "true" or "false" (surrounding white space allowed), else none.
std::optional<bool> parseBooleanElement(std::string_view text);

// ---- dates ----
// The calendar day of `date` in the device's (process's) time zone as "yyyy-MM-dd".
std::string formatDay(Date date);
// An instant as "yyyy-MM-ddTHH:mm:ss[.SSS]Z" in UTC.
std::string formatDateTime(Date date);
// ISO 8601 reader. Accepts a date in the calendar ("2014-03-05", "20140305"), week ("2014-W10-3",
// "2014W103", "2014-W10") or ordinal ("2014-064", "2014064") form, optionally followed by "T" (or one
// blank) and a time "hh", "hh:mm", "hh:mm:ss" or "hh:mm:ss.fff" (also without colons), optionally followed
// by "Z" or an offset "+hh", "+hh:mm", "+hhmm". A text without zone is local time of the device, so a day
// alone reads as local midnight and a day written by formatDay reads back as the same day. A day with a zone
// but no time ("2014-03-05Z", "2014-03-05-05:00") is that day too: its local midnight, whatever the zone.
// None for any other text or for values out of range (month 13, 30 February, 25:00).
std::optional<Date> parseIso8601(std::string_view text);

// ---- binary ----
// Standard Base64 (A-Z, a-z, 0-9, "+", "/"), "=" padding, no line breaks; empty input gives "".
std::string base64Encode(const std::vector<uint8_t>& bytes);
std::string base64Encode(const uint8_t* bytes, size_t length);
// Decoding: white space is skipped and padding is optional; any other character outside the alphabet, data
// after the padding, or a last group of a single character, gives none.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

// XML white space (blank, tab, CR, LF) trimmed from both ends.
std::string_view trimXmlSpace(std::string_view text);

}  // namespace platform::soap
