#pragma once
#include <chrono>
#include <thread>
#include "platform/RunLoop.h"
#include "platform/ui/UIImageDecodeQueue.h"

namespace uitest {

// Turns the main loop until every picture asked of the decode queue has been answered or dropped (bounded: five
// seconds at most); false when some are still pending.
inline bool awaitPictureDecodes() {
    for (int i = 0; i < 5000 && platform::UIImageDecodeQueue::pending() > 0; ++i) {
        platform::RunLoop::main()->runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    platform::RunLoop::main()->runPending();
    return platform::UIImageDecodeQueue::pending() == 0;
}

}  // namespace uitest
