#pragma once
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include "platform/Directories.h"

namespace testsupport {

// A fresh directory below the system's temporary directory, removed with the object.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "shopclient-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A fresh temporary directory that is the platform's data directory (documents, caches) while it lives.
class TempDataDirectory : public TempDir {
public:
    explicit TempDataDirectory(const std::string& prefix = "shopclient-test") : TempDir(prefix) {
        platform::Directories::setDataDirectory(path());
    }
    ~TempDataDirectory() { platform::Directories::setDataDirectory(""); }
};

}  // namespace testsupport
