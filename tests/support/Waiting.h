#pragma once
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Polls until the condition holds; false when it still does not after the limit (a failing test gives up
// there, passing ones never wait for it).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
