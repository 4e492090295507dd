#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "support/LogCapture.h"
#include "support/Waiting.h"

namespace actortest {

using namespace std::chrono_literals;

// A gate that threads wait at until it is opened; every wait is bounded so a broken test ends.
class Gate {
public:
    // Notifies under the lock: a waiter may destroy the gate as soon as it has seen it open.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }
    bool wait(std::chrono::milliseconds limit = 5s) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [this] { return open_; });
    }
    bool isOpen() {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

using testsupport::eventually;

// Thread-safe list of strings (events seen by actors on their threads).
class Trace {
public:
    void add(std::string s) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(s));
    }
    std::vector<std::string> items() {
        std::lock_guard lock(mutex_);
        return items_;
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> items_;
};

using testsupport::LogCapture;

}  // namespace actortest
