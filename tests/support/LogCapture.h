#pragma once
#include <mutex>
#include <string>
#include <vector>
#include "platform/Log.h"

namespace testsupport {

// Collects the process log's lines (from any thread) while it lives; the previous sink comes back after.
class LogCapture {
public:
    LogCapture() {
        previous_ = platform::log::setSink([this](platform::LogLevel, const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogCapture() { platform::log::setSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& text) {
        std::lock_guard lock(mutex_);
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    platform::log::Sink previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace testsupport
