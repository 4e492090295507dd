#pragma once
#include <ctime>
#include "support/EnvVar.h"

namespace testsupport {

// Runs a test in a time zone ("TZ") and puts the process's zone back afterwards; the C library reads the zone
// anew on both sides.
struct TimeZone {
    explicit TimeZone(const char* name) : zone("TZ", name) { ::tzset(); }

private:
    // Destroyed last, after `zone` has put the old value back.
    struct ReadAgain {
        ~ReadAgain() { ::tzset(); }
    } readAgain;
    EnvVar zone;
};

}  // namespace testsupport
