/*
 * Works out where the data directory lies, creates directories on demand and locks one for a
 * single holder. The override is looked at first, then the environment, afresh on every call. The
 * directory getters pass their path through made(), which logs a failure and returns the path
 * regardless, so callers notice only when they use it. DataDirectoryLock::acquire calls
 * ensureDirectory itself and hands the reason back to its caller.
 */
#include "platform/Directories.h"
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include "platform/Log.h"
#include "platform/Mutex.h"

namespace platform {
namespace {
platform::Mutex overrideMutex;
// Empty means no override is set.
std::string overridePath SC_GUARDED_BY(overrideMutex);

// A variable that is unset and one set to nothing look the same to callers, so both fall through
// to the next choice.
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

// Works on the text alone, so the path need not exist and symbolic links are not resolved;
// "/srv/a/../b" becomes "/srv/b". On an error the path comes back unchanged.
std::string absolute(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? path : abs.lexically_normal().string();
}

// A lone "/" is kept, since stripping it would leave an empty path.
std::string stripTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// A directory that cannot be made is named once, not at every later ask for it.
platform::Mutex warnedMutex;
// Paths stay here for the life of the process, so one that fails again after a success is not
// logged a second time.
std::set<std::string> warned SC_GUARDED_BY(warnedMutex);

std::string made(const std::string& path) {
    std::string error;
    if (!Directories::ensureDirectory(path, &error)) {
        platform::MutexLock lock(warnedMutex);
        if (warned.insert(path).second) log::write(LogLevel::Warning, error);
    }
    return path;
}
}  // namespace

std::string Directories::dataDirectory() { return made(dataDirectoryPath()); }

std::string Directories::dataDirectoryPath() {
    {
        platform::MutexLock lock(overrideMutex);
        if (!overridePath.empty()) return overridePath;
    }
    std::string home = environment("SHOPCLIENT_HOME");
    if (!home.empty()) return stripTrailingSlash(absolute(home));
    // A relative XDG_DATA_HOME is invalid and ignored.
    std::string xdg = environment("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return stripTrailingSlash(xdg) + "/shopclient";
    return homeDirectory() + "/.local/share/shopclient";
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
    platform::MutexLock lock(overrideMutex);
    // Made absolute when set, so a later change of the working directory does not move the data.
    overridePath = path.empty() ? std::string() : stripTrailingSlash(absolute(path));
}

bool Directories::ensureDirectory(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "empty directory path";
        return false;
    }
    struct stat st {};
    // stat follows symbolic links, so a link to a directory is accepted.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        if (error) *error = "not a directory: " + path;
        return false;
    }
    // Make each missing component in turn, so that every new level gets mode 0700.
    for (size_t pos = 1;; ++pos) {
        // The search starts at 1 to step over a leading slash. For "/a/b" the first turn finds the
        // slash at 2 and makes "/a"; the next finds none, so substr takes the whole "/a/b" and the
        // loop ends.
        pos = path.find('/', pos);
        std::string part = path.substr(0, pos);
        // EEXIST is no failure: the parent was there already, or another thread or process made it
        // in the meantime.
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = "cannot create directory " + part + ": " + std::strerror(errno);
            return false;
        }
        if (pos == std::string::npos) break;
    }
    // Checked again because mkdir also answers EEXIST when a plain file has the name.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    if (error) *error = "not a directory: " + path;
    return false;
}

namespace {
// Reads the id the holder wrote: "4242\n" gives "process 4242". The file can be empty when the
// holder has the lock but has not yet written its id, hence the general wording.
std::string lockHolder(int fd) {
    char buffer[32] = {};
    ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    std::string pid(buffer, n > 0 ? size_t(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    return pid.empty() ? std::string("another process") : "process " + pid;
}
}  // namespace

std::unique_ptr<DataDirectoryLock> DataDirectoryLock::acquire(const std::string& directory,
                                                              std::chrono::milliseconds wait, std::string* error) {
    std::string reason;
    if (!Directories::ensureDirectory(directory, &reason)) {
        if (error) *error = "Cannot use the data directory: " + reason;
        return nullptr;
    }
    std::string path = stripTrailingSlash(directory) + "/shopclient.lock";
    // Opened without truncation: the holder's process id stays readable until the lock is ours.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = "Cannot open the lock file " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto deadline = std::chrono::steady_clock::now() + wait;
    // Non-blocking, because a blocking flock could not keep to the deadline. The first attempt
    // comes before any look at the time, so a zero wait still tries once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since the calls made while building the message can overwrite errno.
        int code = errno;
        if (code == EINTR) continue;
        // Only a lock held elsewhere is worth waiting for; other errors end the attempt
        // immediately.
        if (code != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            if (error)
                *error = code == EWOULDBLOCK ? "The data directory " + directory + " is in use by " + lockHolder(fd) +
                                                   "; only one shopclient may use it at a time"
                                             : "Cannot lock " + path + ": " + std::strerror(code);
            ::close(fd);
            return nullptr;
        }
        // The deadline is checked between sleeps, so a wait of 120 ms tries at about 0, 50, 100
        // and 150 ms before giving up.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter id would leave the tail of the old one: "99\n" over "12345\n"
    // reads "99\n45\n". A failure here is only logged, as the lock itself is already held.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
        log::write(LogLevel::Warning, "Cannot note the process id in " + path + ": " + std::strerror(errno));
    return std::unique_ptr<DataDirectoryLock>(new DataDirectoryLock(fd, std::move(path)));
}

DataDirectoryLock::~DataDirectoryLock() {
    // The file stays: removing it would let a third process lock a new file while a second one waits on
    // the old.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace platform
