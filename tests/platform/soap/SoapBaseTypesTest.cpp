/*
 * Checks the conversions between text and the basic value types: integers, floating point,
 * booleans, dates and base64. Numbers are read in two ways: lenient functions take the leading
 * part that makes sense and fall back to zero, while strict ones want the whole text and give an
 * empty optional otherwise. Most checks are tables of text and expected value, joined by round
 * trips that format a value and parse it back. Results for days depend on the process time zone,
 * which the date tests switch for a limited scope.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include "platform/soap/SoapBaseTypes.h"
#include "platform/soap/SoapBoolean.h"

using namespace platform;
using namespace platform::soap;

namespace {

// Sets the process time zone for one test and restores it afterwards.
class TimeZoneScope {
public:
    // The old value is copied into a string because setenv may invalidate the pointer from getenv.
    // The C library takes up the new zone at tzset. The environment belongs to the whole process,
    // so no other thread may use it meanwhile.
    explicit TimeZoneScope(const char* tz) {
        if (const char* old = getenv("TZ")) saved_ = old, hadOld_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (hadOld_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    // Tells a variable that was unset from one that was set but empty; the destructor has to
    // restore these differently.
    bool hadOld_ = false;
};

}  // namespace

TEST(SoapBaseTypes, LenientIntegers) {
    // Reading stops at the first character that does not fit, so 12.7 gives 12 and abc gives 0.
    // Values out of range are clamped: 99999999999 becomes 2147483647 and does not wrap around.
    struct Case { const char* text; int32_t expected; } cases[] = {
        {" 7", 7}, {"12.7", 12}, {"42abc", 42}, {"abc", 0}, {"", 0}, {"+5", 5}, {"-3", -3},
        {"99999999999", 2147483647}, {"-99999999999", -2147483648}, {"2147483647", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(leadingInt32(c.text), c.expected) << c.text;
    EXPECT_EQ(leadingInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(leadingInt64("99999999999999999999"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(leadingInt64("-99999999999999999999"), std::numeric_limits<int64_t>::min());
}

TEST(SoapBaseTypes, StrictIntegers) {
    // White space around the number is accepted, but anything else left over is refused.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would show here.
    struct Case { const char* text; std::optional<int64_t> expected; } cases[] = {
        {"42", 42}, {" -42\n", -42}, {"+7", 7}, {"9007199254740993", 9007199254740993LL},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"A1", std::nullopt}, {"12.7", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
        {"1 2", std::nullopt}, {"+-1", std::nullopt}, {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseInteger(c.text), c.expected) << c.text;
    EXPECT_EQ(parseInt32("99999999999"), 2147483647);
    // The 32-bit form clamps where the 64-bit form refuses. This number does not even fit 64 bits,
    // so it cannot simply be parsed as one and then narrowed.
    EXPECT_EQ(parseInt32("-99999999999999999999999"), -2147483648);
    EXPECT_EQ(parseInt32("x"), std::nullopt);
}

TEST(SoapBaseTypes, FloatingPoint) {
    EXPECT_EQ(leadingDouble("1e2"), 100.0);
    EXPECT_EQ(leadingDouble(".5"), 0.5);
    EXPECT_EQ(leadingDouble("abc"), 0.0);
    EXPECT_EQ(leadingDouble(" 2.5kg"), 2.5);
    // An exponent mark without digits is not part of the number, so only the 1 counts.
    EXPECT_EQ(leadingDouble("1e"), 1.0);
    EXPECT_TRUE(std::isinf(leadingFloat("1e39")));
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseDouble("-INF"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseDouble("1.5x"), std::nullopt);
    EXPECT_EQ(parseDouble(""), std::nullopt);
    EXPECT_EQ(parseDouble("0x10"), std::nullopt);
    // Written text reads back to the same value.
    for (double d : {0.1, 1.0 / 3.0, 123456789.125, -2.5e-300, 1e300}) EXPECT_EQ(parseDouble(formatDouble(d)), d);
    // The last two values are the smallest normal float and a subnormal one, where too few digits
    // or a flush to zero would break the round trip.
    for (float f : {0.1f, 1.0f / 3.0f, 3.4e38f, 1.17549435e-38f, 7.0e-45f}) {
        EXPECT_EQ(leadingFloat(formatFloat(f)), f);
        EXPECT_EQ(parseFloat(formatFloat(f)), f);
    }
    EXPECT_EQ(parseFloat("1.23456789012345"), 1.23456789012345f);
    EXPECT_TRUE(std::isinf(*parseFloat("1e39")));
    EXPECT_EQ(parseFloat("1.5 "), 1.5f);
    EXPECT_EQ(parseFloat("x1"), std::nullopt);
    // The shortest text that reads back to the same float is wanted, not the digits of its exact
    // binary value, 0.100000001 and so on.
    EXPECT_EQ(formatFloat(0.1f), "0.1");
}

TEST(SoapBaseTypes, Booleans) {
    for (const char* t : {"true", "TRUE", "t", "yes", "1", "-3", " Y"})
        EXPECT_TRUE(SoapBoolean::fromAttributeText(t).boolValue()) << t;
    for (const char* t : {"false", "no", "0", "00", ""})
        EXPECT_FALSE(SoapBoolean::fromAttributeText(t).boolValue()) << t;
    // Element text is stricter than attribute text: only lower-case true and false count, with
    // white space allowed around them. "1" is true in an attribute but gives no value here.
    EXPECT_EQ(parseBooleanElement("true"), true);
    EXPECT_EQ(parseBooleanElement(" false "), false);
    EXPECT_EQ(parseBooleanElement("1"), std::nullopt);
    EXPECT_EQ(parseBooleanElement("TRUE"), std::nullopt);
    EXPECT_STREQ(SoapBoolean(true).text(), "true");
}

TEST(SoapBaseTypes, Iso8601WithZone) {
    // Most rows name the same instant in different notations. 19:00 at -05 is five hours behind
    // UTC, hence midnight of the next day, and 24:00 likewise means the start of the following
    // day.
    struct Case { const char* text; double seconds; } cases[] = {
        {"2014-01-01T00:00:00Z", 1388534400},
        {"20140101T000000Z", 1388534400},
        {"2014-01-01T01:00:00+01:00", 1388534400},
        {"2014-01-01T01:00+0100", 1388534400},
        {"2013-12-31T19:00:00-05", 1388534400},
        {"2014-01-01T00:00:00.250Z", 1388534400.25},
        {"2014-W01-3T00:00Z", 1388534400},  // week 1 of 2014 starts on Monday 30 December 2013
        {"2014-001T00:00Z", 1388534400},
        {"2014-060T00:00Z", 1388534400 + 59 * 86400.0},  // 1 March
        {"2013-12-31T24:00:00Z", 1388534400},
    };
    for (const auto& c : cases) {
        auto d = parseIso8601(c.text);
        ASSERT_TRUE(d) << c.text;
        EXPECT_DOUBLE_EQ(d->seconds, c.seconds) << c.text;
    }
}

TEST(SoapBaseTypes, Iso8601Refused) {
    for (const char* t : {"", "2014", "2014-13-01", "2014-02-30", "2014-02-29", "2014-01-01T25:00",
                          "2014-01-01T12:60", "yesterday", "2014-01-01Tnoon", "2014-01-01Zulu", "2014-00-10",
                          "2014-01-01+25:00", "2014-01-01+01:00x", "2014-01-01+1",
                          "2014-W54", "2014-367", "2014-01-01T10:00+25:00", "2014-1-1"})
        EXPECT_FALSE(parseIso8601(t)) << t;
    // The counterpart to the refused 2014-02-29: 2016 is a leap year, so the day exists.
    EXPECT_TRUE(parseIso8601("2016-02-29"));
}

TEST(SoapBaseTypes, LocalDaysDoNotShift) {
    // East and west of UTC: a day written and read back is the same day, and a day alone is local midnight.
    for (const char* tz : {"XST-9", "YST+5", "UTC0", "ZST-13"}) {
        // In these POSIX zone strings the sign is reversed: XST-9 lies nine hours east of UTC and
        // YST+5 five hours west.
        TimeZoneScope zone(tz);
        auto d = parseIso8601("2014-03-05");
        ASSERT_TRUE(d) << tz;
        EXPECT_EQ(formatDay(*d), "2014-03-05") << tz;
        time_t t = time_t(d->seconds);
        struct tm local {};
        localtime_r(&t, &local);
        EXPECT_EQ(local.tm_hour, 0) << tz;
        EXPECT_EQ(local.tm_mday, 5) << tz;
    }
    // A day that comes with a zone is the day written in every zone, far east and west of it alike; read as the
    // zone's midnight, it was the day before in Pago Pago and the zone-less day dropped it altogether.
    for (const char* tz : {"Pacific/Kiritimati", "Pacific/Pago_Pago", "America/Los_Angeles", "Europe/Zurich"}) {
        TimeZoneScope zone(tz);
        for (const char* text : {"2026-10-25Z", "2026-10-25+01:00", "2026-10-25+14:00", "2026-10-25-11:00",
                                 "20261025+0100", "2026-298Z"}) {
            auto d = parseIso8601(text);
            ASSERT_TRUE(d) << tz << " " << text;
            EXPECT_EQ(formatDay(*d), "2026-10-25") << tz << " " << text;
            // The zone is dropped when no time is given, so every spelling equals local midnight
            // of the plain day. In the last spelling, day 298 of 2026 is 25 October: 273 days up
            // to the end of September, plus 25.
            EXPECT_EQ(parseIso8601("2026-10-25"), d) << tz << " " << text;
        }
    }
    // 00:30 local time east of UTC is still the local day although UTC is the day before.
    TimeZoneScope zone("XST-9");
    auto halfPastMidnight = parseIso8601("2014-03-05T00:30:00");
    ASSERT_TRUE(halfPastMidnight);
    EXPECT_EQ(formatDay(*halfPastMidnight), "2014-03-05");
    // A full date and time is written in UTC: 00:30 at nine hours east is 15:30 on the day before.
    // The day alone, just above, stays local.
    EXPECT_EQ(formatDateTime(*halfPastMidnight), "2014-03-04T15:30:00Z");
}

TEST(SoapBaseTypes, Base64) {
    struct Case { std::vector<uint8_t> bytes; const char* text; } cases[] = {
        {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
        {{0xfb, 0xff, 0xfe, 0x00}, "+//+AA=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes) << c.text;
    }
    EXPECT_EQ(base64Decode(" Zm9v\nYmFy "), (std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
    EXPECT_EQ(base64Decode("Zm8"), (std::vector<uint8_t>{'f', 'o'}));  // padding may be missing
    EXPECT_FALSE(base64Decode("Zm9v!"));
    // One character carries six bits, too few for a byte, whereas the two or three characters of a
    // shortened last group still yield one or two bytes.
    EXPECT_FALSE(base64Decode("Zm9vY"));  // last group of a single character
    // The dash belongs to the URL variant of base64, which is not accepted.
    EXPECT_FALSE(base64Decode("Zm-v"));
    // Every byte value goes through once. 256 bytes give 344 characters, well past the 76 at which
    // MIME encoders break lines, so the last check shows that the output stays on a single line.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    EXPECT_EQ(base64Encode(all).find('\n'), std::string::npos);
}
