// A benchmark's first thread drives the engine as the store calls', the sync's and the loaders' threads do, and
// no screen runs in it: main-thread waits pass here unless the environment asks for them
// (SHOPCLIENT_MAIN_THREAD_WAITS).
#include <cstdlib>
#include "platform/ThreadChecker.h"

namespace {
const bool kMainThreadWaitsOff = [] {
    if (!std::getenv("SHOPCLIENT_MAIN_THREAD_WAITS")) platform::threadcheck::setMainThreadWaitsFail(false);
    return true;
}();
}  // namespace
