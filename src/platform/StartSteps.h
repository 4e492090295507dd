#pragma once

namespace platform {

// Marks along the application's start, for timing it from outside (bench/app_launch): with the environment
// variable SHOPCLIENT_START_STEPS set, each call writes "start step NAME AT" to standard error, AT being the
// monotonic clock in milliseconds (the clock a parent's std::chrono::steady_clock reads); otherwise it does
// nothing. Any thread.
void noteStartStep(const char* name);

}  // namespace platform
