#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

// The process log. Lines go to standard error unless a sink is installed (tests capture them).
namespace log {
using Sink = std::function<void(LogLevel, const std::string&)>;
void write(LogLevel level, std::string_view message);
// Installs a sink and returns the previous one; an empty sink restores standard error.
Sink setSink(Sink sink);
// Lines below this level are dropped (default: Info; SHOPCLIENT_LOG=debug lowers it).
void setMinimumLevel(LogLevel level);
// The engine's form "%s %s(%d): %@": level "ERR" or "WNG", function, line and message.
void engine(LogLevel level, const char* function, int line, std::string_view message);
}  // namespace log

}  // namespace platform

#define SC_LOG_ERR(msg) ::platform::log::engine(::platform::LogLevel::Error, __func__, __LINE__, (msg))
#define SC_LOG_WNG(msg) ::platform::log::engine(::platform::LogLevel::Warning, __func__, __LINE__, (msg))
