#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

// Sets (or, with no value, removes) an environment variable while it lives; the old value comes back after.
struct EnvVar {
    std::string name;
    std::optional<std::string> saved;
    EnvVar(std::string n, const char* value) : name(std::move(n)) {
        if (const char* old = std::getenv(name.c_str())) saved = old;
        value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
    }
    ~EnvVar() { saved ? ::setenv(name.c_str(), saved->c_str(), 1) : ::unsetenv(name.c_str()); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;
};

}  // namespace testsupport
