/*
 * Reads, writes, lists, moves, copies and deletes files, and maps files into memory. ZDRFileUtil
 * methods answer with a result plus an error code written through a pointer the caller may leave
 * null; the static helpers above them do the system calls, and tree copies are built from the
 * listing, directory and single-file methods. Fd and Mapping release their resources on early
 * returns, whereas a ZDRMMap keeps its descriptor and mapping until it is destroyed. Code that
 * writes through a new mapping first reserves the file's disk blocks.
 */
#include "foundation/ZDRFileUtil.h"
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include "platform/Bundle.h"
#include "platform/Directories.h"
#include "platform/Log.h"

namespace {

void setError(int32_t* error, int32_t code) {
    if (error) *error = code;
}

// Closes a descriptor when the scope ends.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    // Two holders of one descriptor would close it twice, and the second close could hit a file
    // opened in between under the same number.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Unmaps when the scope ends.
struct Mapping {
    // mmap reports failure with MAP_FAILED, not null, so the same value marks "nothing to unmap".
    // The length must be set as well, since munmap needs it.
    void* ptr = MAP_FAILED;
    size_t length = 0;
    ~Mapping() {
        if (ptr != MAP_FAILED) ::munmap(ptr, length);
    }
};

std::string join(const std::string& dir, const std::string& name) {
    // "/a" and "/a/" both give "/a/b" for the name "b"; an empty directory gives the bare name.
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as a directory. A path that
    // cannot be examined counts as none.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry names of a directory, sorted so walks are repeatable; false when it cannot be listed.
bool listDirectory(const std::string& path, std::vector<std::string>& names) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    names.clear();
    while (dirent* entry = ::readdir(dir)) {
        // Following "." or ".." would send the recursive walks round in circles or out of the
        // tree.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

bool writeAll(int fd, const uint8_t* bytes, size_t length) {
    // write may take only part of the bytes: if it takes 4096 of 10000, the pointer moves on and
    // 5904 remain for the next round. A call interrupted by a signal is repeated. A length of 0
    // succeeds without touching the pointer, so an empty block with null data can be written.
    while (length > 0) {
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

bool readAll(int fd, uint8_t* bytes, size_t length) {
    while (length > 0) {
        ssize_t n = ::read(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 means the file ended before the expected length, for example because it
        // was cut short after being measured. That is a failure, as the rest of the buffer would
        // be uninitialised.
        if (n <= 0) return false;
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

bool removeTree(const std::string& path) {
    std::error_code ec;
    // The error_code form reports a file system failure through ec instead of throwing. A path
    // that does not exist is no error here, so callers that care must check for it first.
    std::filesystem::remove_all(path, ec);
    return !ec;
}

// Walks a tree for readFilesInDictionaryAtPath: a failed read or listing marks the whole walk failed; the
// files of the current directory are still read, but no further subdirectory is entered.
void readTree(const std::string& dir, std::map<std::string, ZDRData>& out, bool& failed) {
    std::vector<std::string> names;
    if (!listDirectory(dir, names)) {
        failed = true;
        return;
    }
    for (const auto& name : names) {
        // This joined path is also the key in the result, so keys begin with the directory as the
        // caller wrote it.
        std::string path = dir + "/" + name;
        if (isDirectory(path)) {
            if (!failed) readTree(path, out, failed);
            continue;
        }
        int32_t error = 0;
        auto data = ZDRFileUtil::readFileAtPath(path, &error);
        if (data)
            out.emplace(path, std::move(*data));
        else
            failed = true;
    }
}

// The walk of readFilePathsInDictionaryAtPath; false at the first listing that fails.
bool listTree(const std::string& dir, const std::string& prefix, std::vector<std::string>& out) {
    std::vector<std::string> names;
    if (!listDirectory(dir, names)) return false;
    for (const auto& name : names) {
        std::string path = dir + "/" + name;
        // Two paths are carried along: `path` opens things on disk, `relative` is what the caller
        // gets. Below the start directory, "b.txt" inside "a" is listed as "a/b.txt".
        std::string relative = prefix.empty() ? name : prefix + "/" + name;
        if (isDirectory(path)) {
            if (!listTree(path, relative, out)) return false;
        } else {
            out.push_back(relative);
        }
    }
    return true;
}

}  // namespace

std::string ZDRFileUtil::pathForDocumentFilename(const std::string& name) {
    return join(platform::Directories::documentsDirectory(), name);
}
std::string ZDRFileUtil::pathForCacheFilename(const std::string& name) {
    return join(platform::Directories::cachesDirectory(), name);
}
std::string ZDRFileUtil::pathForTmpFilename(const std::string& name) {
    return join(platform::Directories::temporaryDirectory(), name);
}

bool ZDRFileUtil::fileExistsAtPath(const std::string& path) {
    // Existence is tested by opening for reading, so a directory passes and a file this process
    // may not read does not.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.fd >= 0;
}

uint32_t ZDRFileUtil::lastModifiedAtPath(const std::string& path, int32_t* error) {
    setError(error, Ok);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        setError(error, errno == ENOENT ? NotFound : ReadFailed);
        return 0;
    }
    return uint32_t(st.st_mtime);
}

std::optional<ZDRData> ZDRFileUtil::readFileAtPath(const std::string& path, int32_t* error) {
    return readFileAtPath(path, nullptr, error);
}

std::optional<ZDRData> ZDRFileUtil::readFileAtPath(const std::string& path, uint32_t* mtime, int32_t* error) {
    setError(error, Ok);
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) {
        setError(error, errno == ENOENT ? NotFound : ReadFailed);
        return std::nullopt;
    }
    if (mtime) {
        // The time is taken from the open descriptor, not the path, so it belongs to the same file
        // as the bytes even if another file is renamed over the path meanwhile.
        struct stat st {};
        if (::fstat(fd.fd, &st) != 0) {
            setError(error, errno == ENOENT ? NotFound : ReadFailed);
            return std::nullopt;
        }
        *mtime = uint32_t(st.st_mtime);
    }
    // Seeking to the end yields the length. The seek back to 0 in the next condition is essential,
    // because reading would otherwise start at the end and find nothing.
    off_t length = ::lseek(fd.fd, 0, SEEK_END);
    // A directory opens for reading but has no content; a block holds at most 4 GiB - 1 bytes.
    if (length < 0 || uint64_t(length) > UINT32_MAX || ::lseek(fd.fd, 0, SEEK_SET) != 0) {
        setError(error, ReadFailed);
        return std::nullopt;
    }
    if (length == 0) {
        // A directory seeks to 0 too; it is no file to read.
        struct stat st {};
        if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            setError(error, ReadFailed);
            return std::nullopt;
        }
        // An empty file is a success with an empty block; only std::nullopt means failure.
        return ZDRData();
    }
    ZDRData data;
    // allocate throws when memory runs out; callers of this method are told through the error code
    // instead.
    try {
        data = ZDRData::allocate(uint32_t(length));
    } catch (const std::bad_alloc&) {
        setError(error, ReadFailed);
        return std::nullopt;
    }
    if (!readAll(fd.fd, data.data(), size_t(length))) {
        setError(error, ReadFailed);
        return std::nullopt;
    }
    return data;
}

bool ZDRFileUtil::writeFileAtPath(const std::string& path, const ZDRData& data, int32_t* error) {
    setError(error, Ok);
    // O_TRUNC empties an existing file first, so shorter new content leaves no old tail behind.
    // O_CREAT makes the file but not its directory; createDirectoriesToPath does that.
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.fd < 0) {
        setError(error, CreateFailed);
        return false;
    }
    if (!writeAll(fd.fd, data.data(), data.size())) {
        setError(error, WriteFailed);
        return false;
    }
    return true;
}

bool ZDRFileUtil::createDirectoriesToPath(const std::string& filePath, int32_t* error) {
    setError(error, Ok);
    // Only the part before the last slash is created: "a/b/c.txt" makes "a/b". A bare file name
    // has no parent and succeeds at once.
    std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec || !isDirectory(parent.string())) {
        setError(error, CreateFailed);
        return false;
    }
    return true;
}

std::map<std::string, ZDRData> ZDRFileUtil::readFilesInDictionaryAtPath(const std::string& directory,
                                                                        int32_t* error) {
    setError(error, Ok);
    std::map<std::string, ZDRData> out;
    if (!isDirectory(directory)) {
        setError(error, NotFound);
        return out;
    }
    bool failed = false;
    readTree(directory, out, failed);
    // The files that could be read are still returned, so the error code is what tells a partial
    // map from a complete one.
    if (failed) setError(error, ReadFailed);
    return out;
}

std::vector<std::string> ZDRFileUtil::readFilePathsInDictionaryAtPath(const std::string& directory, int32_t* error) {
    setError(error, Ok);
    std::vector<std::string> out;
    if (!isDirectory(directory)) {
        setError(error, NotFound);
        return out;
    }
    if (!listTree(directory, "", out)) setError(error, ReadFailed);
    return out;
}

bool ZDRFileUtil::deleteFileAtPath(const std::string& path, int32_t* error) {
    setError(error, Ok);
    struct stat st {};
    // lstat looks at a link itself, so a link whose target is gone can still be deleted. It also
    // supplies NotFound, which removeTree would not report.
    if (::lstat(path.c_str(), &st) != 0) {
        setError(error, errno == ENOENT ? NotFound : DeleteFailed);
        return false;
    }
    if (!removeTree(path)) {
        setError(error, DeleteFailed);
        return false;
    }
    return true;
}

bool ZDRFileUtil::deleteFilesAtPath(const std::string& patternPath, int32_t* error) {
    setError(error, Ok);
    std::filesystem::path p(patternPath);
    std::string pattern = p.filename().string();
    std::string dir = p.parent_path().string();
    if (dir.empty()) dir = ".";
    if (!isDirectory(dir)) {
        setError(error, NotFound);
        return false;
    }
    std::vector<std::string> names;
    if (!listDirectory(dir, names)) {
        setError(error, DeleteFailed);
        return false;
    }
    // Under these fnmatch flags a leading dot must be matched explicitly, so "*" leaves ".hidden"
    // alone, and a backslash is an ordinary character. A matching directory is removed with its
    // contents, and a pattern that matches nothing still returns true.
    for (const auto& name : names)
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE | FNM_PATHNAME | FNM_PERIOD) == 0)
            removeTree(dir + "/" + name);
    return true;
}

bool ZDRFileUtil::moveFileToPath(const std::string& destination, const std::string& source, int32_t* error) {
    setError(error, Ok);
    if (::rename(source.c_str(), destination.c_str()) == 0) return true;
    // errno is saved at once because the lstat below may overwrite it before it is logged.
    int err = errno;
    struct stat st {};
    // ENOENT also comes from a missing destination directory: only a missing source is "not found".
    if (err == ENOENT && ::lstat(source.c_str(), &st) != 0) {
        setError(error, NotFound);
        return false;
    }
    platform::log::write(platform::LogLevel::Error, "errno: " + std::to_string(err));
    setError(error, RenameFailed);
    return false;
}

bool ZDRFileUtil::copyFileToPath(const std::string& destination, const std::string& source, int32_t* error) {
    Fd src(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (src.fd < 0) {
        setError(error, errno == ENOENT ? NotFound : ReadFailed);
        return false;
    }
    struct stat st {};
    // Only a regular file has a size that says how much to map and copy, so directories, pipes and
    // devices are refused.
    if (::fstat(src.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, ReadFailed);
        return false;
    }
    // Copying a file onto itself would truncate the source before reading it.
    struct stat existing {};
    // Device and inode together identify a file, so this also catches the same file reached
    // through a link or a differently written path.
    if (::stat(destination.c_str(), &existing) == 0 && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
        setError(error, CreateFailed);
        return false;
    }
    // The copy is made beside the destination and renamed over it once whole: a copy that fails (a full disk) then
    // leaves the file that was there as it was, and no empty or half-copied file where none was, which a later
    // copy that keeps an existing file would keep for good. The name ends in ".tmp", which directory walks skip.
    std::string temporary = destination + ".XXXXXX.tmp";
    // The 4 is the length of ".tmp", the suffix after the six X characters. mkstemps replaces
    // those in place, so `temporary` afterwards holds the name of the file really created.
    Fd dst(::mkstemps(temporary.data(), 4));
    if (dst.fd < 0) {
        setError(error, CreateFailed);
        return false;
    }
    // Removes the temporary file on each early return below. It refers to `temporary` without
    // copying it, so it must be declared after that string and be destroyed before it.
    struct Unlinker {
        const std::string& path;
        bool keep = false;
        ~Unlinker() {
            if (!keep) ::unlink(path.c_str());
        }
    } unlinker{temporary};
    size_t length = size_t(st.st_size);
    // mmap rejects a length of 0. For an empty source the new temporary file is already the
    // complete copy and goes straight to the rename.
    if (length > 0) {
        // The blocks are reserved before the copy writes through its mapping: a file only made long would get them
        // as it is written, and a disk that fills on the way kills the process (SIGBUS) instead of failing the copy.
        if (::posix_fallocate(dst.fd, 0, off_t(length)) != 0) {
            setError(error, WriteFailed);
            return false;
        }
        // The inner scope unmaps both files before the rename. Lengths are set before mapping so
        // that a failure of the second mmap still unmaps the first correctly.
        Mapping in, out;
        in.length = out.length = length;
        in.ptr = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, src.fd, 0);
        if (in.ptr == MAP_FAILED) {
            setError(error, ReadFailed);
            return false;
        }
        out.ptr = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, dst.fd, 0);
        if (out.ptr == MAP_FAILED) {
            setError(error, WriteFailed);
            return false;
        }
        std::memcpy(out.ptr, in.ptr, length);
    }
    // Both names lie in the same directory, so the rename stays on one file system and replaces an
    // existing destination in a single step.
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        setError(error, CreateFailed);
        return false;
    }
    // The temporary name no longer exists after the rename, so there is nothing left for the
    // unlinker to remove.
    unlinker.keep = true;
    return true;
}

bool ZDRFileUtil::copyResourceToDocuments(const std::string& name, bool overwrite, int32_t* error) {
    setError(error, Ok);
    std::string destination = pathForDocumentFilename(name);
    // An existing document is kept and reported as CreateFailed, before the bundle is searched at
    // all.
    if (!overwrite && ::access(destination.c_str(), F_OK) == 0) {
        setError(error, CreateFailed);
        return false;
    }
    auto source = platform::Bundle::main()->pathForResource(name, "");
    if (!source) {
        setError(error, NotFound);
        return false;
    }
    return copyFileToPath(destination, *source, error);
}

bool ZDRFileUtil::copyFilesRecursivelyToPath(const std::string& destination, const std::string& source,
                                             int32_t* error) {
    setError(error, Ok);
    int32_t listError = 0;
    // The list holds files only, so empty source directories are not recreated. "a/b.txt" is
    // copied to destination + "/a/b.txt", its directory being made on the way.
    auto paths = readFilePathsInDictionaryAtPath(source, &listError);
    if (listError != Ok) {
        setError(error, NotFound);
        return false;
    }
    for (const auto& relative : paths) {
        std::string to = destination + "/" + relative;
        int32_t stepError = 0;
        if (!createDirectoriesToPath(to, &stepError) || !copyFileToPath(to, source + "/" + relative, &stepError)) {
            // The first failure ends the copy with that step's code; files copied before it stay
            // in place.
            setError(error, stepError);
            return false;
        }
    }
    return true;
}

// ZDRMMap

std::unique_ptr<ZDRMMap> ZDRMMap::makeWithFileAtPath(const std::string& path, bool readOnly) {
    int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        platform::log::write(platform::LogLevel::Error,
                             "Unable to open mmap file " + path + " (" + std::strerror(errno) + ")");
        return nullptr;
    }
    struct stat st {};
    // st starts zeroed, so when fstat itself fails the size test in the message is false and the
    // errno text is logged.
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) > UINT32_MAX) {
        platform::log::write(platform::LogLevel::Error,
                             "Unable to open mmap file " + path + " (" +
                                 (uint64_t(st.st_size) > UINT32_MAX ? "file too large" : std::strerror(errno)) + ")");
        ::close(fd);
        return nullptr;
    }
    // mmap cannot map 0 bytes, so an empty file gives an object with no descriptor and a null
    // pointer, which the destructor recognises by the negative descriptor.
    if (st.st_size == 0) {
        ::close(fd);
        return std::unique_ptr<ZDRMMap>(new ZDRMMap(-1, nullptr, 0));
    }
    size_t length = size_t(st.st_size);
    // MAP_SHARED carries writes through to the file itself; a private mapping would keep them in
    // memory.
    void* ptr = ::mmap(nullptr, length, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (ptr == MAP_FAILED) {
        platform::log::write(platform::LogLevel::Error, std::string("mmap error (") + std::strerror(errno) + ")");
        ::close(fd);
        return nullptr;
    }
    if (readOnly) ::madvise(ptr, length, MADV_SEQUENTIAL);
    return std::unique_ptr<ZDRMMap>(new ZDRMMap(fd, static_cast<uint8_t*>(ptr), uint32_t(length)));
}

// One hook is shared by the whole process and is empty at first. When set, it replaces
// posix_fallocate and must answer in the same way, with 0 for success or an errno value.
std::function<int(const std::string&, uint32_t)>* ZDRMMap::reservationHook() {
    static std::function<int(const std::string&, uint32_t)> hook;
    return &hook;
}

std::unique_ptr<ZDRMMap> ZDRMMap::makeWithEmptyFileAtPath(const std::string& path, uint32_t capacity, int* failure) {
    if (failure) *failure = 0;
    // Checked before the open, so a zero capacity does not truncate a file already at the path.
    if (capacity == 0) {
        platform::log::write(platform::LogLevel::Error, "Unable to resize (0) file for writing: capacity must be at least 1");
        return nullptr;
    }
    // The result is not looked at: if the directory is still missing, the open below fails and
    // reports it.
    ZDRFileUtil::createDirectoriesToPath(path);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        // errno is stored before logging, which may change it.
        if (failure) *failure = errno;
        platform::log::write(platform::LogLevel::Error,
                             "Unable to create mmap file for writing " + path + " (" + std::strerror(errno) + ")");
        return nullptr;
    }
    // The blocks are reserved, not only the length set: written through the mapping, a file without them gets
    // them page by page, and a disk that fills on the way kills the process (SIGBUS) instead of failing here. The
    // file made for the writing goes again, so that no file of zeros is taken for what was to be written.
    auto* hook = reservationHook();
    // posix_fallocate returns its error number and leaves errno alone, so the message and *failure
    // use `failed`.
    if (int failed = *hook ? (*hook)(path, capacity) : ::posix_fallocate(fd, 0, off_t(capacity)); failed != 0) {
        if (failure) *failure = failed;
        platform::log::write(platform::LogLevel::Error, "Unable to resize (" + std::to_string(capacity) + ") file " +
                                                            path + " for writing (" + std::strerror(failed) + ")");
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    void* ptr = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (ptr == MAP_FAILED) {
        if (failure) *failure = errno;
        platform::log::write(platform::LogLevel::Error, std::string("mmap error (") + std::strerror(errno) + ")");
        ::close(fd);
        ::unlink(path.c_str());  // its reserved zeros as well
        return nullptr;
    }
    return std::unique_ptr<ZDRMMap>(new ZDRMMap(fd, static_cast<uint8_t*>(ptr), capacity));
}

ZDRMMap::~ZDRMMap() {
    // A negative descriptor marks the empty-file object, which has neither a mapping nor a
    // descriptor to release.
    if (file_ < 0) return;
    if (ptr_ && ::munmap(ptr_, size_) != 0)
        platform::log::write(platform::LogLevel::Error, std::string("munmap error (") + std::strerror(errno) + ")");
    ::close(file_);
}
