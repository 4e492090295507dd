/*
 * Replaces whole files by writing a temporary sibling and renaming it over the target, and reads
 * whole files back. An AtomicFile goes through write and then commit, once each; a failed chmod,
 * write or flush leaves the descriptor open, which makes commit refuse, and the destructor then
 * closes it and removes the leftover. writeFile, the copying branch of moveFile and
 * atomicfile::write all build on that pair. The free functions add error texts and parent folders,
 * and Lock holds a flock for as long as its object lives.
 */
#include "platform/AtomicFile.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>
#include "platform/Directories.h"

namespace platform {
namespace {
// Answers a folder that can be opened as it stands: "a.dat" gives ".", "/a.dat" gives "/",
// "x/a.dat" gives "x".
std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const char* p, size_t size) {
    while (size) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}
}  // namespace

AtomicFile::AtomicFile(std::string path, Durability durability, unsigned mode)
    : path_(std::move(path)), durability_(durability), mode_(mode) {}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    // This also covers a commit whose rename failed. After a successful commit the temporary name
    // is gone, so there is nothing left to remove.
    if (!committed_ && !abandoned_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

bool AtomicFile::write(const void* data, size_t size) {
    if (fd_ >= 0 || committed_) {
        errno_ = EINVAL;
        return false;
    }
    std::vector<char> name(path_.begin(), path_.end());
    static constexpr char kSuffix[] = ".XXXXXX.tmp";
    // mkstemps changes the name in place and needs a writable, zero-terminated buffer, hence a
    // vector instead of path_ itself.
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the terminating zero
    // The 4 is the length of ".tmp", which follows the six X that get replaced: "a.dat" becomes
    // "a.dat.", six chosen characters and ".tmp".
    fd_ = ::mkstemps(name.data(), 4);
    if (fd_ < 0) {
        errno_ = errno;
        return false;
    }
    tempPath_ = name.data();
    // mkstemps creates the file with 0600, so only another mode needs fchmod, which ignores the
    // umask. The flush must come before the rename, or a power cut could leave the new name on the
    // disk without its bytes.
    if ((mode_ != 0600 && ::fchmod(fd_, mode_) != 0) || !writeAll(fd_, static_cast<const char*>(data), size) ||
        (durability_ == Durability::Synced && ::fdatasync(fd_) != 0)) {
        errno_ = errno;
        return false;
    }
    if (::close(fd_) != 0) {
        fd_ = -1;
        errno_ = errno;
        return false;
    }
    fd_ = -1;
    return true;
}

bool AtomicFile::commit() {
    if (tempPath_.empty() || fd_ >= 0 || committed_ || abandoned_) {
        // Keeps the number of an earlier failed write; EINVAL stands only for a call out of order.
        if (!errno_) errno_ = EINVAL;
        return false;
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        errno_ = errno;
        return false;
    }
    committed_ = true;
    if (durability_ == Durability::Synced) syncFolderOf(path_);
    return true;
}

bool AtomicFile::writeFile(const std::string& path, const void* data, size_t size, Durability durability,
                              int* error) {
    AtomicFile file(path, durability);
    bool ok = file.write(data, size) && file.commit();
    if (error) *error = ok ? 0 : file.error();
    return ok;
}

bool AtomicFile::moveFile(const std::string& from, const std::string& to, int* error) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        if (error) *error = 0;
        return true;
    }
    // Only EXDEV, a rename across file systems, is worth a copy; other errors would not be cured
    // by one.
    if (errno != EXDEV) {
        if (error) *error = errno;
        return false;
    }
    // Another file system: copy beside the target, rename that into place, then drop the source.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = errno;
        return false;
    }
    std::vector<char> bytes;
    char buffer[1 << 16];
    ssize_t n;
    while ((n = ::read(in, buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno;
            ::close(in);
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(in);
    // The source goes only once the copy is in place, so a failure up to here leaves it untouched.
    // The copy gets writeFile's mode 0600, not the source's, and writeFile has already set the
    // error to 0.
    if (!writeFile(to, bytes.data(), bytes.size(), Durability::Ordered, error)) return false;
    ::unlink(from.c_str());
    return true;
}

bool AtomicFile::syncFolderOf(const std::string& path) {
    const std::string folder = directoryOf(path);
    // The pointer is never null; the function it points to may be empty and is then not called.
    if (auto* hook = folderSyncHook(); *hook) (*hook)(folder);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::function<void(const std::string&)>* AtomicFile::folderSyncHook() {
    static std::function<void(const std::string&)> hook;
    return &hook;
}

bool AtomicFile::isTemporaryName(std::string_view fileName) {
    // The size test comes first because size() - 4 would wrap round for a shorter name.
    return fileName.size() >= 4 && fileName.substr(fileName.size() - 4) == ".tmp";
}

}  // namespace platform

namespace platform::atomicfile {
namespace {
bool fail(std::string* error, const std::string& what) {
    // Reads errno at the moment of the call, so call it before anything else that may change
    // errno, such as close.
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}
}  // namespace

std::optional<std::string> read(const std::string& path, std::string* error, bool* missing) {
    if (missing) *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        fail(error, "cannot open " + path);
        return std::nullopt;
    }
    std::string data;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, "cannot read " + path);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buffer, size_t(n));
    }
    ::close(fd);
    return data;
}

bool write(const std::string& path, std::string_view data, unsigned mode, std::string* error) {
    if (!Directories::ensureDirectory(directoryOf(path), error)) return false;
    AtomicFile file(path, AtomicFile::Durability::Synced, mode);
    if (file.write(data.data(), data.size()) && file.commit()) return true;
    // The saved number goes back into errno because fail builds its text from there.
    errno = file.error();
    // temporaryPath is set only after mkstemps succeeded, so an empty one means that the file was
    // never created.
    return fail(error, file.temporaryPath().empty() ? "cannot create a temporary file beside " + path
                                                    : "cannot write " + path);
}

Lock::Lock(const std::string& lockPath) {
    Directories::ensureDirectory(directoryOf(lockPath));
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    // Waits until other holders let go. On a real failure fd_ goes back to -1, so a caller must
    // ask locked() before relying on the lock.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

Lock::~Lock() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace platform::atomicfile
