#include "platform/StartSteps.h"
#include <time.h>
#include <cstdio>
#include <cstdlib>

namespace platform {

void noteStartStep(const char* name) {
    static const bool wanted = std::getenv("SHOPCLIENT_START_STEPS") != nullptr;
    if (!wanted) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // One write of the whole line, so that lines of other threads never cut into it.
    std::fprintf(stderr, "start step %s %.3f\n", name, double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
}

}  // namespace platform
