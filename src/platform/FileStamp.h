#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What a file looked like at one moment, so that a read that failed (or whose result is kept) need not be made
// again until the file changes: where it lies (device and inode: a file put in place by a rename is another
// file), its length, and its modification and change times to the nanosecond. The change time moves with every
// write, rename into place and change of permissions, and cannot be set by hand, so a file fixed by any of these
// counts as changed even where its length and modification time are the same as before.
//
// A stamp is a plain value: compare it, order it (a set of stamps), keep it. Reading one costs one stat call.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;

    // The stamp of the regular file at `path` (symbolic links followed); none when nothing is there, it cannot
    // be looked at, or it is no regular file (a folder in its place).
    static std::optional<FileStamp> ofPath(const std::string& path);
    // The stamp of an open file; none when it cannot be looked at or is no regular file.
    static std::optional<FileStamp> ofOpenFile(int fd);

    // Whether the file was last modified and last changed before the moment given (seconds and nanoseconds of
    // the real-time clock): a write from that moment on leaves a later stamp, so a read begun at that moment of
    // a file still stamped so read what the stamp stands for.
    bool settledBefore(int64_t seconds, int64_t nanoseconds) const;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
    friend auto operator<=>(const FileStamp&, const FileStamp&) = default;
};

}  // namespace platform
