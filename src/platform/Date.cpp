/*
 * Reads the system clock to the microsecond and converts seconds to whole milliseconds.
 */
#include "platform/Date.h"
#include <chrono>
#include <cmath>

namespace platform {

Date Date::now() {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return Date(double(us) / 1e6);
}

// -0.0015 s is -1.5 ms and floors to -2; the cast alone would give -1.
int64_t Date::milliseconds() const { return int64_t(std::floor(seconds * 1000.0 + 1e-7)); }

}  // namespace platform
