#pragma once
#include <cstdint>

namespace platform {

// The run loop by name, and its task ids, for headers that only keep an id of a delayed task or timer: the whole
// of platform/RunLoop.h (threads, condition variables, the clock's <chrono>) is for the sources that post.
class RunLoop;
// RunLoop::TaskId.
using RunLoopTaskId = uint64_t;

}  // namespace platform
