#pragma once
#include <cstddef>
#include <string>
#include <string_view>


// Writes a whole file so that a crash leaves either the old file or the new one, never a torn one: the bytes
// go to a temporary file in the same directory, which then replaces the target by a rename.
//
//   ZDRAtomicFile file(path);
//   if (file.write(bytes, size) && file.commit()) ...
//
// Without commit() the temporary file is removed when the object goes. Temporary names end in ".tmp", so
// directory walks that look for ".dat" files never see them.
class ZDRAtomicFile {
public:
    enum class Durability {
        Ordered,  // rename only: survives a crash of the process
        Synced,   // flushes the data before the rename and the directory after it: survives a power cut
    };

    explicit ZDRAtomicFile(std::string path, Durability durability = Durability::Ordered);
    ~ZDRAtomicFile();
    ZDRAtomicFile(const ZDRAtomicFile&) = delete;
    ZDRAtomicFile& operator=(const ZDRAtomicFile&) = delete;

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

private:
    std::string path_, tempPath_;
    Durability durability_;
    int fd_ = -1;
    int errno_ = 0;
    bool committed_ = false, abandoned_ = false;
};

