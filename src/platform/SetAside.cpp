/*
 * Moves a damaged or misplaced entry aside by renaming it within its folder, and keeps such copies
 * from piling up. freshName builds the name and isSetAsideName recognises the same pattern for
 * removeOlder, so the two must change together. clearWay renames first and removes older copies
 * afterwards, so an old copy goes only once a newer one exists. clearWayForFolder decides whether
 * a move is needed at all. The one state kept between calls is the set of paths already reported
 * as blocked.
 */
#include "platform/SetAside.h"

#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/Log.h"
#include "platform/Mutex.h"

namespace platform::setaside {

namespace {
constexpr const char* kSetAsideInfix = ".damaged-";

// Skips a run of at least one decimal digit from `at`; npos when there is none.
size_t skipSetAsideDigits(const std::string& name, size_t at) {
    size_t end = at;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    return end == at ? std::string::npos : end;
}

// Whether `name` is the name of a copy of the file named `file` (true, `companion` false) or of a companion of
// such a copy (true, `companion` true).
bool isSetAsideName(const std::string& name, const std::string& file, const std::vector<std::string>& suffixes,
                    bool& companion) {
    // For the file "a.db" and the suffix ".wal", "a.db.damaged-1700000000-2.wal" is read as
    // prefix, digits, "-2" and suffix, hence a companion. "a.db.damaged-17x" leaves "x" over and
    // is refused.
    const std::string prefix = file + kSetAsideInfix;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    size_t at = skipSetAsideDigits(name, prefix.size());
    if (at == std::string::npos) return false;
    // The counter is optional. A '-' with no digit after it stays in the rest, which must then
    // equal a suffix as a whole.
    if (at < name.size() && name[at] == '-') {
        size_t n = skipSetAsideDigits(name, at + 1);
        if (n != std::string::npos) at = n;
    }
    companion = false;
    if (at == name.size()) return true;
    const std::string rest = name.substr(at);
    for (const auto& suffix : suffixes)
        if (!suffix.empty() && rest == suffix) return companion = true;
    return false;
}
}  // namespace

std::string freshName(const std::string& path) {
    const std::string base = path + kSetAsideInfix + std::to_string(std::time(nullptr));
    std::string target = base;
    std::error_code ec;
    // symlink_status does not follow links, so a link to nothing counts as a taken name too.
    for (int n = 1; std::filesystem::symlink_status(target, ec).type() != std::filesystem::file_type::not_found &&
                    !ec && n < 100;
         ++n)
        target = base + "-" + std::to_string(n);
    return target;
}

std::string removeOlder(const std::string& path, const std::string& kept,
                        const std::vector<std::string>& companionSuffixes) {
    namespace fs = std::filesystem;
    const fs::path whole(path);
    const std::string file = whole.filename().string();
    const fs::path folder = whole.has_parent_path() ? whole.parent_path() : fs::path(".");
    const std::string keptName = fs::path(kept).filename().string();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return "; older copies cannot be looked for: " + ec.message();
    // Matches are collected first and removed after the walk, so the folder does not change under
    // its own iterator.
    std::vector<fs::path> doomed;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool companion = false;
        if (!isSetAsideName(name, file, companionSuffixes, companion)) continue;
        // The kept copy and its own companions stay.
        bool keptOwn = name == keptName;
        for (const auto& suffix : companionSuffixes) keptOwn = keptOwn || name == keptName + suffix;
        if (keptOwn) continue;
        doomed.push_back(it->path());
    }
    std::string said;
    // A failed increment turns the iterator into the end iterator, so only ec tells a broken walk
    // from a finished one. Matches found before the failure are still removed.
    if (ec) said += "; not every older copy could be looked for: " + ec.message();
    int removed = 0;
    std::string failed;
    for (const auto& entry : doomed) {
        bool companion = false;
        isSetAsideName(entry.filename().string(), file, companionSuffixes, companion);
        std::error_code gone;
        fs::remove_all(entry, gone);
        if (gone) {
            failed += (failed.empty() ? "" : ", ") + entry.string() + " (" + gone.message() + ")";
            continue;
        }
        // Companions are removed but not counted: a copy with its ".wal" is reported as one older
        // copy.
        if (!companion) ++removed;
    }
    if (removed > 0)
        said += "; " + std::to_string(removed) + (removed == 1 ? " older copy" : " older copies") + " removed";
    if (!failed.empty()) said += "; left, as it cannot be removed: " + failed;
    return said;
}

bool clearWay(const std::string& path, const std::string& what, const std::string& consequence) {
    const std::string aside = freshName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    // The rename is tried without looking first, so nothing can change between a check and the
    // move. Absence shows up as this error and means the way is clear.
    if (ec == std::errc::no_such_file_or_directory) return true;
    const std::string named = "Something other than " + what + " at " + path;
    if (!ec) {
        log::write(LogLevel::Warning, named + " moved to " + aside + removeOlder(path, aside));
        return true;
    }
    struct BlockedWays {
        Mutex mutex;
        std::set<std::string> named SC_GUARDED_BY(mutex);
    };
    static BlockedWays blocked;
    MutexLock lock(blocked.mutex);
    // insert reports whether the path was new, so a caller that retries all the time logs the
    // failure once per process. The lock covers calls from several threads.
    if (blocked.named.insert(path).second)
        log::write(LogLevel::Error, named + " cannot be moved aside (" + ec.message() + "): " + consequence);
    return false;
}

bool clearWayForFolder(const std::string& path, const std::string& what, const std::string& consequence) {
    std::error_code ec;
    // This looks at the link itself; is_directory below follows it. A status that cannot be read
    // matches none of these types and goes on to clearWay.
    const auto found = std::filesystem::symlink_status(path, ec).type();
    if (found == std::filesystem::file_type::directory || found == std::filesystem::file_type::not_found) return false;
    if (found == std::filesystem::file_type::symlink && std::filesystem::is_directory(path, ec)) return false;
    return clearWay(path, what, consequence);
}

}  // namespace platform::setaside
