/*
 * Both factories fill a stat buffer, by path or by descriptor, and share one conversion, so stamps
 * of an unchanged file compare equal either way.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

namespace platform {

namespace {
std::optional<FileStamp> stampOfStat(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    FileStamp stamp;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = int64_t(st.st_size);
    stamp.modifiedSeconds = int64_t(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = int64_t(st.st_mtim.tv_nsec);
    stamp.changedSeconds = int64_t(st.st_ctim.tv_sec);
    stamp.changedNanoseconds = int64_t(st.st_ctim.tv_nsec);
    return stamp;
}
}  // namespace

std::optional<FileStamp> FileStamp::ofPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stampOfStat(st);
}

std::optional<FileStamp> FileStamp::ofOpenFile(int fd) {
    struct stat st {};
    // Looks at the opened file itself, even if a rename has since put another at its path.
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return stampOfStat(st);
}

bool FileStamp::settledBefore(int64_t seconds, int64_t nanoseconds) const {
    // Nanoseconds count only when the seconds tie, and equality is not before: against (10, 500),
    // (10, 499) passes and (10, 500) does not.
    auto before = [&](int64_t s, int64_t ns) { return s < seconds || (s == seconds && ns < nanoseconds); };
    return before(modifiedSeconds, modifiedNanoseconds) && before(changedSeconds, changedNanoseconds);
}

}  // namespace platform
