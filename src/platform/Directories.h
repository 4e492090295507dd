#pragma once
#include <chrono>
#include <memory>
#include <string>

namespace platform {

// The standard directories, with the numbers the engine stores for them (a domain's data directory).
enum class StandardDirectory : unsigned {
    Documents = 9,
    Caches = 13,
};

// Where the application keeps its data. One data directory holds everything:
//   SHOPCLIENT_HOME when set, else $XDG_DATA_HOME/shopclient, else ~/.local/share/shopclient;
// below it "Documents", "Library/Caches" and "tmp". Directories are made (mode 0700) when first asked for.
// Tests set their own data directory with `setDataDirectory`. All functions may be called from any thread.
class Directories {
public:
    static std::string dataDirectory();
    // Where the data directory is, without making it (DataDirectoryLock::acquire makes it and names a failure).
    static std::string dataDirectoryPath();
    static std::string documentsDirectory();
    static std::string cachesDirectory();
    static std::string temporaryDirectory();
    // The directory of a standard-directory number; empty for a number that names none (0: not set).
    static std::string directory(StandardDirectory which);
    static std::string directory(unsigned number);

    // Overrides the data directory for this process (tests); an empty path goes back to the environment.
    static void setDataDirectory(const std::string& path);

    // Makes `path` and its missing parents (new ones with mode 0700). True when it is a directory afterwards.
    static bool ensureDirectory(const std::string& path, std::string* error = nullptr);
};

// An exclusive lock on a data directory, so that one process at a time works in it: the stores open their
// files without locks of their own, and two processes writing them damage them for good. The lock is the
// kernel's (flock) on the file "shopclient.lock" in the directory, which holds the holder's process id; it
// goes when the object is destroyed or the process ends, however it ends. A second lock on the same
// directory is refused in the same process too.
class DataDirectoryLock {
public:
    // Takes the lock, making the directory when missing. When another holder has it, tries again until `wait`
    // has passed (zero: once). None, with a message saying who holds it, when it could not be had; nothing
    // in the directory is changed then.
    static std::unique_ptr<DataDirectoryLock> acquire(const std::string& directory,
                                                      std::chrono::milliseconds wait = std::chrono::milliseconds(0),
                                                      std::string* error = nullptr);
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    const std::string& path() const { return path_; }

private:
    DataDirectoryLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace platform
