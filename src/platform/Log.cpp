/*
 * Sends each log message at or above a minimum level to one replaceable sink, or to stderr when
 * none is set. Function-local statics hold the state, so logging works even during static
 * initialisation elsewhere.
 */
#include "platform/Log.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/Mutex.h"

namespace platform::log {
namespace {
platform::Mutex& sinkMutex() { static platform::Mutex m; return m; }
Sink& sink() { static Sink s; return s; }
std::atomic<int>& minimum() {
    static std::atomic<int> level{[] {
        const char* env = std::getenv("SHOPCLIENT_LOG");
        return (env && std::strcmp(env, "debug") == 0) ? int(LogLevel::Debug) : int(LogLevel::Info);
    }()};
    return level;
}
}  // namespace

void write(LogLevel level, std::string_view message) {
    // Relies on LogLevel values rising with severity. Filtered messages cost no copy or lock.
    if (int(level) < minimum().load(std::memory_order_relaxed)) return;
    std::string line(message);
    platform::MutexLock lock(sinkMutex());
    if (sink()) {
        // Runs under the mutex, so messages arrive one at a time; a sink that logs would request
        // the same mutex again.
        sink()(level, line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

Sink setSink(Sink s) {
    platform::MutexLock lock(sinkMutex());
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

void setMinimumLevel(LogLevel level) { minimum().store(int(level)); }

void engine(LogLevel level, const char* function, int line, std::string_view message) {
    const char* tag = level == LogLevel::Error ? "ERR" : level == LogLevel::Warning ? "WNG" : "INF";
    std::string text = std::string(tag) + " " + function + "(" + std::to_string(line) + "): ";
    text.append(message);
    write(level, text);
}

}  // namespace platform::log
