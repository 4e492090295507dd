#pragma once
#include <cstdint>
#include <compare>

namespace platform {

// A point in time: seconds since 1970-01-01 00:00:00 UTC.
struct Date {
    double seconds = 0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : seconds(secondsSince1970) {}

    static Date now();
    static constexpr Date fromMilliseconds(int64_t ms) { return Date(double(ms) / 1000.0); }
    // Milliseconds since 1970, rounded towards negative infinity as the record format stores them.
    int64_t milliseconds() const;

    Date adding(double secs) const { return Date(seconds + secs); }
    double secondsSince(Date other) const { return seconds - other.seconds; }

    friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace platform
