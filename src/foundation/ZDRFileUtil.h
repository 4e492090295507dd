#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"

// Whole-file operations of the engine's stores, with a small integer error code through an optional
// out-parameter (set to 0 at the start of an operation, except in copyFileToPath):
//   0 success
//   1 the file or directory does not exist, or a path that must name a directory names none
//   2 another failure while reading (opening, examining, listing, reading or mapping the source)
//   3 the destination cannot be created or opened for writing; a directory cannot be made; the destination of
//     copyResourceToDocuments exists and overwriting was not asked for
//   4 fewer bytes written than given; the destination cannot be given its size or mapped
//   5 a file or directory cannot be deleted, or the directory of a pattern deletion cannot be listed
//   6 a rename failed for another reason than a missing source
// Paths are handed to the system as they are (UTF-8 bytes). Stateless; callable from any thread.
class ZDRFileUtil {
public:
    enum Code : int32_t {
        Ok = 0,
        NotFound = 1,
        ReadFailed = 2,
        CreateFailed = 3,
        WriteFailed = 4,
        DeleteFailed = 5,
        RenameFailed = 6,
    };

    static std::string pathForDocumentFilename(const std::string& name);
    static std::string pathForCacheFilename(const std::string& name);
    static std::string pathForTmpFilename(const std::string& name);

    // True when the path can be opened for reading.
    static bool fileExistsAtPath(const std::string& path);
    // Seconds since 1970 of the last change; 0 with error 1 or 2.
    static uint32_t lastModifiedAtPath(const std::string& path, int32_t* error = nullptr);

    // The whole content (an empty file gives an empty block); none with error 1 or 2. `mtime`, when given,
    // receives the modification time of the opened file.
    static std::optional<ZDRData> readFileAtPath(const std::string& path, int32_t* error = nullptr);
    static std::optional<ZDRData> readFileAtPath(const std::string& path, uint32_t* mtime, int32_t* error);
    // Creates or truncates the file and writes all bytes; no directories are made.
    static bool writeFileAtPath(const std::string& path, const ZDRData& data, int32_t* error = nullptr);
    // Makes every missing directory on the way to the parent of `filePath` (not the last component).
    static bool createDirectoriesToPath(const std::string& filePath, int32_t* error = nullptr);

    // Every file below the directory at any depth, keyed by "<directory>/<sub>/<name>".
    static std::map<std::string, ZDRData> readFilesInDictionaryAtPath(const std::string& directory,
                                                                      int32_t* error = nullptr);
    // The paths of every file below the directory, relative to it ("sub/name").
    static std::vector<std::string> readFilePathsInDictionaryAtPath(const std::string& directory,
                                                                    int32_t* error = nullptr);

    // Deletes a file, or a directory with everything below it.
    static bool deleteFileAtPath(const std::string& path, int32_t* error = nullptr);
    // Deletes every entry of the parent directory whose name matches the last component as a shell pattern
    // (no escapes; "*" never matches "/"; a leading "." must be matched by a "."). Single failures are ignored.
    static bool deleteFilesAtPath(const std::string& patternPath, int32_t* error = nullptr);
    // Renames source to destination, replacing a destination file.
    static bool moveFileToPath(const std::string& destination, const std::string& source, int32_t* error = nullptr);
    // Copies the source's bytes into a new destination file (mode 0600) through memory mappings: into a
    // temporary file beside it ("<destination>.XXXXXX.tmp"), renamed over the destination once whole, so a copy
    // that fails leaves a file that was there unchanged and none where none was. Leaves the error as the caller
    // set it on success.
    static bool copyFileToPath(const std::string& destination, const std::string& source, int32_t* error = nullptr);
    // Copies the bundle resource `name` into the documents directory when overwriting is asked for or no such
    // file is there yet (else error 3).
    static bool copyResourceToDocuments(const std::string& name, bool overwrite, int32_t* error = nullptr);
    // Copies every file below the source to the same relative path below the destination; the first failure
    // ends the walk (files copied before stay) and gives its code.
    static bool copyFilesRecursivelyToPath(const std::string& destination, const std::string& source,
                                           int32_t* error = nullptr);
};

// A file mapped into memory whole. The file stays open while mapped; both end with the object. One thread at
// a time.
class ZDRMMap {
public:
    // Maps an existing file read-only (announced for sequential reading) or readable and writable; an empty
    // file gives an object of size 0 with nothing mapped. None on failure (logged).
    static std::unique_ptr<ZDRMMap> makeWithFileAtPath(const std::string& path, bool readOnly);
    // Creates (or truncates) the file with exactly `capacity` bytes (at least 1), its parent directories too,
    // and maps it writable. None on failure (logged); a file it made that cannot be given its blocks or mapped is
    // removed again, so that no file of zeros stands where the content was to be written. `failure`, when given,
    // gets the system's error of the failing step (ENOSPC: the disk had no room for it).
    static std::unique_ptr<ZDRMMap> makeWithEmptyFileAtPath(const std::string& path, uint32_t capacity,
                                                            int* failure = nullptr);
    // Tests: called instead of reserving the blocks of a file made by makeWithEmptyFileAtPath (path, capacity),
    // answering 0 or the error the reservation fails with; an empty function calls nothing.
    static std::function<int(const std::string& path, uint32_t capacity)>* reservationHook();
    ~ZDRMMap();
    ZDRMMap(const ZDRMMap&) = delete;
    ZDRMMap& operator=(const ZDRMMap&) = delete;

    uint8_t* ptr() const { return ptr_; }
    uint32_t size() const { return size_; }

private:
    ZDRMMap(int file, uint8_t* ptr, uint32_t size) : file_(file), size_(size), ptr_(ptr) {}
    int file_ = -1;
    uint32_t size_ = 0;
    uint8_t* ptr_ = nullptr;
};
