#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "platform/Log.h"

namespace fuzzsupport {

inline std::string_view text(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Log lines are not what a fuzz run looks at, and writing them costs most of its time.
inline void quietLog() {
    static const bool done = (platform::log::setSink([](platform::LogLevel, const std::string&) {}), true);
    (void)done;
}

}  // namespace fuzzsupport
