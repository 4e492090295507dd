#include "platform/Directories.h"
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include "platform/Log.h"

namespace platform {
namespace {
std::mutex overrideMutex;
std::string overridePath;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeDirectory() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

std::string stripTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string made(const std::string& path) {
    std::string error;
    if (!Directories::ensureDirectory(path, &error)) log::write(LogLevel::Warning, error);
    return path;
}
}  // namespace

std::string Directories::dataDirectory() {
    {
        std::lock_guard lock(overrideMutex);
        if (!overridePath.empty()) return made(overridePath);
    }
    std::string home = environment("SHOPCLIENT_HOME");
    if (!home.empty()) return made(stripTrailingSlash(absolute(home)));
    // A relative XDG_DATA_HOME is invalid and ignored.
    std::string xdg = environment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return made(stripTrailingSlash(xdg) + "/shopclient");
    return made(homeDirectory() + "/.local/share/shopclient");
}

std::string Directories::documentsDirectory() { return made(dataDirectory() + "/Documents"); }
std::string Directories::cachesDirectory() { return made(dataDirectory() + "/Library/Caches"); }
std::string Directories::temporaryDirectory() { return made(dataDirectory() + "/tmp"); }

std::string Directories::directory(StandardDirectory which) { return directory(unsigned(which)); }

std::string Directories::directory(unsigned number) {
    switch (number) {
    case unsigned(StandardDirectory::Documents): return documentsDirectory();
    case unsigned(StandardDirectory::Caches): return cachesDirectory();
    default: return {};
    }
}

void Directories::setDataDirectory(const std::string& path) {
    std::lock_guard lock(overrideMutex);
    overridePath = path.empty() ? std::string() : stripTrailingSlash(absolute(path));
}

bool Directories::ensureDirectory(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty directory path";
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        if (error) *error = "not a directory: " + path;
        return false;
    }
    // Make each missing component in turn, so that every new level gets mode 0700.
    for (size_t pos = 1;; ++pos) {
        pos = path.find('/', pos);
        std::string part = path.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = "cannot create directory " + part + ": " + std::strerror(errno);
            return false;
        }
        if (pos == std::string::npos) break;
    }
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (error) *error = "not a directory: " + path;
    return false;
}

}  // namespace platform
