#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform::atomicfile {

// Whole-file reading and crash-safe writing for the platform's own files (defaults, key chain).

// Reads a whole file. Answers none when it cannot be read; `missing` tells whether it simply does not exist.
std::optional<std::string> read(const std::string& path, std::string* error = nullptr, bool* missing = nullptr);

// Writes `data` to a temporary file beside `path` with the permission bits `mode`, flushes it to disk and renames
// it over `path`, so a reader sees either the old or the new content, never a mix. Missing parent directories
// are created (mode 0700).
bool write(const std::string& path, std::string_view data, unsigned mode, std::string* error = nullptr);

// An advisory lock (flock) on a file beside the data, held for a read-modify-write between processes.
class Lock {
public:
    explicit Lock(const std::string& lockPath);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform::atomicfile
