#pragma once
#include "platform/RunLoop.h"

namespace toolkit {

// Whether the calling thread is the process's main thread. The platform asks the system on every call (two
// system calls); a thread's answer never changes, so the lists, which ask for every change message, ask once
// per thread.
inline bool onMainThread() {
    static thread_local const bool main = platform::RunLoop::isMainThread();
    return main;
}

}  // namespace toolkit
