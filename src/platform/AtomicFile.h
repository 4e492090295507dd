#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes a whole file so that a crash leaves either the old file or the new one, never a torn one: the bytes
// go to a temporary file in the same directory, which then replaces the target by a rename. The one atomic
// writer of the tree: the platform's own files (defaults, key chain) and the engine's stores use it.
//
//   AtomicFile file(path);
//   if (file.write(bytes, size) && file.commit()) ...
//
// Without commit() the temporary file is removed when the object goes. Temporary names end in ".tmp", so
// directory walks that look for ".dat" files never see them. The parent directory must exist.
class AtomicFile {
public:
    enum class Durability {
        Ordered,  // rename only: survives a crash of the process
        Synced,   // flushes the data before the rename and the directory after it: survives a power cut
    };

    explicit AtomicFile(std::string path, Durability durability = Durability::Ordered, unsigned mode = 0600);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file and writes all bytes to it. False on failure (see error()).
    bool write(const void* data, size_t size);
    // Renames the temporary file over the target.
    bool commit();
    // Leaves the temporary file where it is, as a crash before the rename would.
    void abandon() { abandoned_ = true; }

    const std::string& temporaryPath() const { return tempPath_; }
    int error() const { return errno_; }  // the system error number of the failing step

    // Whole-file helpers.
    static bool writeFile(const std::string& path, const void* data, size_t size,
                          Durability durability = Durability::Ordered, int* error = nullptr);
    // Moves a file into place atomically; across file systems it is copied beside the target first.
    static bool moveFile(const std::string& from, const std::string& to, int* error = nullptr);
    static bool isTemporaryName(std::string_view fileName);
    // Flushes the folder that holds `path` to the disk, so that a name given in it (a rename into place, a new
    // file) outlives a power cut; without it the folder may come back with the old name after the cut, whatever
    // the file's own fsync kept. False when the folder cannot be opened or flushed. Every rename meant to survive
    // a power cut is followed by this call.
    static bool syncFolderOf(const std::string& path);
    // Tests: called with the folder before each flush of syncFolderOf; an empty function calls nothing.
    static std::function<void(const std::string& folder)>* folderSyncHook();

private:
    std::string path_, tempPath_;
    Durability durability_;
    unsigned mode_;
    int fd_ = -1;
    int errno_ = 0;
    bool committed_ = false, abandoned_ = false;
};

}  // namespace platform

namespace platform::atomicfile {

// Whole-file reading and crash-safe writing for the platform's own files (defaults, key chain).

// Reads a whole file. Answers none when it cannot be read; `missing` tells whether it simply does not exist.
std::optional<std::string> read(const std::string& path, std::string* error = nullptr, bool* missing = nullptr);

// Writes `data` to a temporary file beside `path` with the permission bits `mode`, flushes it to disk and renames
// it over `path` (an AtomicFile, Synced), so a reader sees either the old or the new content, never a mix.
// Missing parent directories are created (mode 0700).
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
