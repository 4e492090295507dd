#include "engine/storage/ZDRKVDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "engine/storage/ZDRAtomicFile.h"

#include "platform/Log.h"


namespace {
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool isIndexRecord(std::string_view key) { return !key.empty() && key.front() == '\0'; }

// The entries of an index value: record keys separated by single zero bytes.
std::vector<std::string_view> indexEntries(std::string_view value) {
    std::vector<std::string_view> entries;
    size_t start = 0;
    while (start <= value.size()) {
        size_t zero = value.find('\0', start);
        if (zero == std::string_view::npos) zero = value.size();
        entries.push_back(value.substr(start, zero - start));
        start = zero + 1;
    }
    return entries;
}
}  // namespace

ZDRKVDatabase::~ZDRKVDatabase() {
    if (db_ && db_->isOpen() && db_->inTransaction()) {
        SC_LOG_WNG("Closing " + db_->path() + " with a transaction open: it is rolled back");
        transactionRollback();
    }
}

ZDRKVDatabase::LoadResult ZDRKVDatabase::load(std::string_view recordKey, Loaded& out) {
    auto record = db_->get(recordKey);
    if (!record) return db_->errorCode() == ZDRHashDatabase::notFoundCode() ? LoadResult::NotFound : LoadResult::Failed;
    if (record->size() < 4) {
        // Not a record we wrote: a damaged file. Report it rather than read past the buffer.
        SC_LOG_ERR("Damaged record in " + db_->path() + " (" + std::to_string(record->size()) + " bytes)");
        return LoadResult::Failed;
    }
    out.time = readU32(record->data());
    out.record = std::move(*record);
    return LoadResult::Found;
}

bool ZDRKVDatabase::store(const ZDRKVKeyForms& key, uint32_t time, const uint8_t* bytes, size_t size,
                          bool deleteVariants, bool local) {
    deletionsError_.clear();
    std::vector<std::string> listed;
    if (deleteVariants && key.index && deletionsPath_) {
        auto newly = rememberDeleted(keysRemovedBy(key, true));
        if (!newly) return false;
        listed = std::move(*newly);
    }
    if (deleteVariants && key.index) deleteAllVariants(*key.index);
    bool ok = doStore(key, time, bytes, size);
    if (!ok) rememberStoredAgain(listed, "the store replacing them failed");
    if (ok && deletionsPath_) rememberStored(key);
    if (ok && logging(local))
        replay_.push_back({ZDRKVLocalChange::Kind::Store, key, time,
                           std::string(reinterpret_cast<const char*>(bytes), size), deleteVariants});
    return ok;
}

bool ZDRKVDatabase::doStore(const ZDRKVKeyForms& key, uint32_t time, const uint8_t* bytes, size_t size) {
    if (!db_->putWithHeader(key.record, time, bytes, size)) return false;
    if (!key.index) return true;
    auto old = db_->get(*key.index);
    std::string value;
    if (old && old->size() > 0) {
        for (auto entry : indexEntries(old->view()))
            if (entry == key.record) return true;
        value.assign(old->view());
        value += '\0';
    } else if (old) {
        value += '\0';  // an empty index record: the entry follows a separator, as it always did
    }
    value += key.record;
    return db_->put(*key.index, value);
}

bool ZDRKVDatabase::remove(const ZDRKVKeyForms& key, bool local) {
    deletionsError_.clear();
    std::vector<std::string> listed;
    if (deletionsPath_) {
        auto newly = rememberDeleted(keysRemovedBy(key, key.isBase));
        if (!newly) return false;
        listed = std::move(*newly);
    }
    if (!doRemove(key)) {
        rememberStoredAgain(listed, "their deletion failed");
        return false;
    }
    if (logging(local)) replay_.push_back({ZDRKVLocalChange::Kind::Remove, key, 0, {}, false});
    return true;
}

bool ZDRKVDatabase::workedOrAbsent(bool ok) const { return ok || db_->errorCode() == ZDRHashDatabase::notFoundCode(); }

bool ZDRKVDatabase::doRemove(const ZDRKVKeyForms& key) {
    if (!key.index) return workedOrAbsent(db_->out(key.record));
    if (key.isBase) return deleteAllVariants(*key.index);
    return deleteVariant(key.record, *key.index);
}

bool ZDRKVDatabase::deleteVariant(const std::string& recordKey, const std::string& indexKey) {
    auto index = db_->get(indexKey);
    if (!index) return workedOrAbsent(false);
    if (!workedOrAbsent(db_->out(recordKey))) return false;
    auto entries = indexEntries(index->view());
    std::string rest;
    bool found = false, first = true;
    for (auto entry : entries) {
        if (!found && entry == recordKey) {
            found = true;
            continue;
        }
        if (!first) rest += '\0';
        rest.append(entry);
        first = false;
    }
    if (!found) return true;
    if (entries.size() == 1) return workedOrAbsent(db_->out(indexKey));
    return db_->put(indexKey, rest);
}

bool ZDRKVDatabase::deleteAllVariants(const std::string& indexKey) {
    auto index = db_->get(indexKey);
    if (!index) return workedOrAbsent(false);
    for (auto entry : indexEntries(index->view()))
        if (!entry.empty() && !workedOrAbsent(db_->out(entry))) return false;
    return workedOrAbsent(db_->out(indexKey));
}

std::optional<ZDRKVDatabase::Merged> ZDRKVDatabase::mergeSalvaged(
    const std::vector<std::pair<std::string, std::string>>& records, const Deletions& deletions) {
    if (db_->inTransaction() || !db_->transactionBegin()) return std::nullopt;
    // Whether `key` is stored; none when the library failed to tell.
    auto stored = [&](std::string_view key) -> std::optional<bool> {
        if (db_->get(key)) return true;
        if (db_->errorCode() == ZDRHashDatabase::notFoundCode()) return false;
        return std::nullopt;
    };
    // The variants listed by an index deleted since went with it, unless stored again since.
    std::set<std::string, std::less<>> listedByDeleted;
    for (const auto& [key, value] : records)
        if (isIndexRecord(key) && deletions.contains(key))
            for (auto entry : indexEntries(value))
                if (!deletions.stored.count(std::string(entry))) listedByDeleted.emplace(entry);
    auto deletedSince = [&](std::string_view key) {
        return deletions.contains(key) || listedByDeleted.count(key) > 0;
    };
    Merged merged;
    bool ok = true;
    for (const auto& [key, value] : records) {
        if (isIndexRecord(key)) continue;
        const auto there = stored(key);
        if (!there) {
            ok = false;
            break;
        }
        if (*there) continue;  // stored since: it stays
        if (deletedSince(key)) {
            ++merged.deletedSince;
            continue;
        }
        if (!db_->put(key, value)) {
            ok = false;
            break;
        }
        ++merged.added;
    }
    for (const auto& [key, value] : records) {
        if (!ok || !isIndexRecord(key)) continue;
        auto old = db_->get(key);
        if (!old && db_->errorCode() != ZDRHashDatabase::notFoundCode()) {
            ok = false;
            break;
        }
        std::vector<std::string_view> listed = old ? indexEntries(old->view()) : std::vector<std::string_view>();
        std::string index = old ? std::string(old->view()) : std::string();
        bool any = bool(old), changed = false;
        for (auto entry : indexEntries(value)) {
            if (entry.empty() || std::find(listed.begin(), listed.end(), entry) != listed.end()) continue;
            if (deletedSince(entry)) continue;
            const auto there = stored(entry);
            if (!there) {
                ok = false;
                break;
            }
            if (!*there) continue;  // its record was lost with the damage
            if (any) index += '\0';
            index.append(entry);
            any = changed = true;
        }
        if (ok && changed && !db_->put(key, index)) ok = false;
    }
    if (ok && db_->transactionCommit()) return merged;
    (void)db_->transactionAbort();
    return std::nullopt;
}

namespace {
// The length of the file open at `fd` up to its last line end (0 when it has none); `size` when it cannot be read.
off_t afterLastLine(int fd, off_t size) {
    char buffer[4096];
    for (off_t end = size; end > 0;) {
        const off_t start = std::max<off_t>(0, end - off_t(sizeof buffer));
        const ssize_t n = ::pread(fd, buffer, size_t(end - start), start);
        if (n != end - start) return size;
        for (ssize_t i = n; i > 0; --i)
            if (buffer[i - 1] == '\n') return start + i;
        end = start;
    }
    return 0;
}

// The room reserved first, as for an appended line (a file system that cannot reserve it writes it as it comes).
int reserve(int fd, off_t from, size_t size) {
    const auto& hook = *ZDRHashDatabase::reservationHook();
    const int error = hook ? hook(fd, from, from + int64_t(size)) : ::posix_fallocate(fd, from, off_t(size));
    return error == EOPNOTSUPP || error == EINVAL ? 0 : error;
}

// `bytes` written to a file beside `path`, flushed, and renamed over it (the folder flushed too): 0 or the error.
int writeWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = reserve(fd, 0, bytes.size());
    for (size_t written = 0; !error && written < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + written, bytes.size() - written, off_t(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else written += size_t(n);
    }
    if (!error && ::fdatasync(fd) != 0) error = errno;
    ::close(fd);
    if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error) ::unlink(temporary.c_str());
    else if (!ZDRAtomicFile::syncFolderOf(path)) error = EIO;
    return error;
}

std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::optional<std::string> bytesOfHex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2) return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += char(high << 4 | low);
    }
    return bytes;
}
}  // namespace

ZDRKVDatabase::Deletions ZDRKVDatabase::readDeletions(const std::string& path) {
    Deletions read;
    // Not blocking, so that a pipe in its place does not hold the store's opening; looked at before it is read, so
    // that a link to a device or a huge file is not read whole into memory.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR) {
        SC_LOG_ERR(path + " cannot be opened (" + std::strerror(errno) + "): refused unread; the deletions it holds "
                   "are not known");
        read.refused = true;
    }
    if (fd < 0) return read;
    struct stat info {};
    std::string text, refused;
    if (::fstat(fd, &info) != 0) refused = std::string("cannot be looked at (") + std::strerror(errno) + ")";
    else if (!S_ISREG(info.st_mode)) refused = "is no regular file";
    else if (info.st_size > deletionsFileCap()) refused = "holds " + std::to_string(info.st_size) + " bytes";
    char buffer[65536];
    while (refused.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refused = std::string("cannot be read (") + std::strerror(errno) + ")";
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        if (int64_t(text.size()) > deletionsFileCap()) refused = "grew past " + std::to_string(text.size()) + " bytes";
    }
    ::close(fd);
    if (!refused.empty()) {
        SC_LOG_ERR(path + " " + refused + ": refused unread; the deletions it holds are not known");
        read.refused = true;
        return read;
    }
    read.found = true;
    // Only whole lines: a last one without its line end was being written when the process ended, and its
    // deletion was never made.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line = std::string_view(text).substr(start, end - start);
        if (line == "?") {
            read.marked = true;
            continue;
        }
        const auto key = line.empty() ? std::nullopt : bytesOfHex(line.substr(1));
        if (!key || (line.front() != '-' && line.front() != '+')) {
            ++read.unreadable;
            continue;
        }
        if (line.front() == '-') {
            read.stored.erase(*key);
            read.deleted.insert(*key);
        } else {
            read.deleted.erase(*key);
            read.stored.insert(*key);
        }
    }
    return read;
}

void ZDRKVDatabase::rememberDeletionsIn(const std::string& path, bool earlierKnown) {
    namespace fs = std::filesystem;
    // A pipe, a device or a link to one (or to nothing) is no record of deletions, and writing to it could block
    // or go astray: a file written anew takes its place (its name also marks the store as opened since the keep),
    // marked "?", since the deletions it stood for are not known.
    bool lost = !earlierKnown;
    std::error_code ec;
    const auto kind = fs::symlink_status(path, ec).type();
    if (kind != fs::file_type::not_found && kind != fs::file_type::none && !fs::is_regular_file(fs::status(path, ec))) {
        fs::remove(path, ec);
        if (ec) SC_LOG_ERR(path + " is no regular file and cannot be made anew: " + ec.message());
        else lost = true;
    }
    deletions_ = readDeletions(path);
    deletionsPath_ = path;
    const bool fileMarked = deletions_.marked;
    if (lost) deletions_.marked = true;
    // Marked at once, not only at the next deletion: a later run must know the record is not whole even if
    // nothing more is deleted in this one. A record read in part is written anew (its damaged lines were no keys).
    if (deletionsLost() && !fileMarked) {
        deletionsError_.clear();
        if (rewriteDeletions(""))
            SC_LOG_ERR(path + " written anew, marked as not whole: the deletions it stood for are not all known");
        else
            SC_LOG_ERR("Cannot mark " + path + " as not whole: " + deletionsError_);
        deletionsError_.clear();
        deletionsDiskFull_ = false;
    }
}

std::vector<std::string> ZDRKVDatabase::keysRemovedBy(const ZDRKVKeyForms& key, bool allVariants) {
    std::vector<std::string> keys{key.record};
    if (!key.index || !allVariants) return keys;
    keys.push_back(*key.index);
    if (auto index = db_->get(*key.index))
        for (auto entry : indexEntries(index->view()))
            if (!entry.empty()) keys.emplace_back(entry);
    return keys;
}

std::optional<std::vector<std::string>> ZDRKVDatabase::rememberDeleted(std::vector<std::string> deleted) {
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    std::erase_if(deleted, [&](const std::string& key) { return deletions_.contains(key); });
    std::string lines;
    for (const auto& key : deleted) lines += "-" + hexOf(key) + "\n";
    if (!lines.empty() && !appendDeletions(lines)) {
        SC_LOG_ERR("Copies of " + db_->path() + " wait to be brought back, and " + deletionsError_ +
                   ": the deletion is refused, the record kept");
        return std::nullopt;
    }
    for (const auto& key : deleted) {
        deletions_.stored.erase(key);
        deletions_.deleted.insert(key);
        // A deletion rolled back with its transaction puts the record back: settled at the transaction's end.
        if (db_->inTransaction()) unsettled_.try_emplace(key);
    }
    return deleted;
}

bool ZDRKVDatabase::countsAsDeleted(const std::string& key, const std::optional<std::string>& index) const {
    return deletions_.contains(key) || (index && deletions_.contains(*index) && !deletions_.stored.count(key));
}

// After the store: a failure here leaves the key counted as deleted, which only matters if the store is damaged
// again before the copies are back; the record itself is stored, so the store's write is not failed for it.
void ZDRKVDatabase::rememberStored(const ZDRKVKeyForms& key) {
    if (!countsAsDeleted(key.record, key.index)) return;
    if (!db_->inTransaction()) return rememberStoredAgain({key.record}, "stored again");
    // A transaction rolled back takes the record with it, while the deletion stands: the "+" waits for its end.
    auto& index = unsettled_[key.record];
    if (key.index) index = key.index;
}

void ZDRKVDatabase::rememberStoredAgain(const std::vector<std::string>& keys, const std::string& why) {
    std::string lines;
    for (const auto& key : keys) lines += "+" + hexOf(key) + "\n";
    if (lines.empty()) return;
    // Best effort: the call's own outcome and error stand.
    const std::string error = deletionsError_;
    const bool diskFull = deletionsDiskFull_;
    const bool noted = appendDeletions(lines);
    if (!noted)
        SC_LOG_ERR("Cannot note in " + *deletionsPath_ + " that " + std::to_string(keys.size()) + " records counted "
                   "as deleted since copies of " + db_->path() + " were kept are not (" + why + "): " +
                   deletionsError_ + "; they stay out of the copies brought back");
    deletionsError_ = error;
    deletionsDiskFull_ = diskFull;
    if (!noted) return;
    for (const auto& key : keys) {
        deletions_.deleted.erase(key);
        deletions_.stored.insert(key);
    }
}

void ZDRKVDatabase::settleDeletions() {
    const auto touched = std::move(unsettled_);
    unsettled_.clear();
    if (!deletionsPath_) return;
    std::vector<std::string> held;
    for (const auto& [key, index] : touched)
        if (countsAsDeleted(key, index) && db_->isOpen() && db_->get(key)) held.push_back(key);
    rememberStoredAgain(held, "held by the store as its transaction ended");
}

void ZDRKVDatabase::rewriteDeletionsIfGone() {
    if (!deletionsPath_ || (deletions_.deleted.empty() && deletions_.stored.empty() && !deletionsLost())) return;
    if (::access(deletionsPath_->c_str(), F_OK) == 0) return;
    deletionsError_.clear();
    if (!appendDeletions("")) SC_LOG_ERR("Cannot write anew the deletions made in " + db_->path() + ": " + deletionsError_);
}

bool ZDRKVDatabase::rewriteDeletions(const std::string& newLines) {
    const std::string& path = *deletionsPath_;
    std::string lines = deletionsLost() ? "?\n" : "";
    for (const auto& key : deletions_.deleted) lines += "-" + hexOf(key) + "\n";
    for (const auto& key : deletions_.stored) lines += "+" + hexOf(key) + "\n";
    lines += newLines;
    deletionsDiskFull_ = false;
    if (int64_t(lines.size()) > deletionsFileCap()) {
        deletionsError_ = "the deletion cannot be noted in " + path + " (it would hold " +
                          std::to_string(lines.size()) + " bytes, more than the " +
                          std::to_string(deletionsFileCap()) + " a record of deletions may hold)";
        return false;
    }
    // Whole or not at all: a crash while it is written leaves the old record, not a part of the new one.
    if (const int error = writeWhole(path, lines)) {
        deletionsDiskFull_ = error == ENOSPC || error == EDQUOT;
        deletionsError_ = "the deletion cannot be noted in " + path + " (" + std::strerror(error) + ")";
        return false;
    }
    // The file now holds what is remembered: no damaged line, and the "?" when anything was lost before.
    deletions_.marked = deletionsLost();
    deletions_.refused = false;
    deletions_.unreadable = 0;
    deletions_.found = true;
    return true;
}

bool ZDRKVDatabase::appendDeletions(const std::string& newLines) {
    const std::string& path = *deletionsPath_;
    // A side file removed while the store is open (by hand, a cleaning tool) is written anew with every deletion
    // remembered so far, not only the new one; so is one refused unread, which the next run would refuse again.
    const bool remembered = !deletions_.deleted.empty() || !deletions_.stored.empty() || deletionsLost();
    const bool made = ::access(path.c_str(), F_OK) != 0;
    if (made && remembered) {
        SC_LOG_ERR(path + " is gone: written anew with the deletions remembered before");
        return rewriteDeletions(newLines);
    }
    if (deletions_.refused) return rewriteDeletions(newLines);
    const std::string& lines = newLines;
    deletionsDiskFull_ = false;
    auto fail = [&](const std::string& why) {
        deletionsError_ = "the deletion cannot be noted in " + path + " (" + why + ")";
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        deletionsDiskFull_ = errno == ENOSPC || errno == EDQUOT;
        return fail(std::strerror(errno));
    }
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (!error && !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("no regular file");
    }
    // A line cut off by the end of an earlier process (the room reserved below still zeros, or a line without its
    // end) would run into the next line, and make that one unreadable too: cut back to the last whole line.
    const off_t end = error || info.st_size > deletionsFileCap() ? info.st_size : afterLastLine(fd, info.st_size);
    // Past the cap the next run would refuse the record and know none of its deletions: written anew from what is
    // remembered instead, which holds each key once however often it was deleted and stored again.
    if (!error && end + int64_t(lines.size()) > deletionsFileCap()) {
        ::close(fd);
        return rewriteDeletions(newLines);
    }
    if (end < info.st_size) {
        if (::ftruncate(fd, end) != 0) error = errno;
        else SC_LOG_WNG(path + " ended in a line cut off (" + std::to_string(info.st_size - end) + " bytes): cut");
    }
    // The room first (a file system that cannot reserve it writes it as it comes), so that no line is half written.
    if (!error) error = reserve(fd, end, lines.size());
    size_t written = 0;
    while (!error && written < lines.size()) {
        const ssize_t n = ::pwrite(fd, lines.data() + written, lines.size() - written, end + off_t(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else written += size_t(n);
    }
    if (!error && ::fdatasync(fd) != 0) error = errno;
    if (error && ::ftruncate(fd, end) != 0) SC_LOG_ERR("Cannot cut " + path + " back to its last whole line");
    ::close(fd);
    if (!error && made && !ZDRAtomicFile::syncFolderOf(path)) error = EIO;
    deletionsDiskFull_ = error == ENOSPC || error == EDQUOT;
    return error ? fail(std::strerror(error)) : true;
}

std::optional<std::vector<std::string>> ZDRKVDatabase::keys(bool skipIndexRecords) {
    std::vector<std::string> keys;
    const bool walked = db_->forEachKey([&](std::string_view key) {
        if (!(skipIndexRecords && isIndexRecord(key))) keys.emplace_back(key);
        return true;
    });
    if (!walked) {
        SC_LOG_ERR("Cannot list the records of " + db_->path() + " (library error " + std::to_string(db_->errorCode()) +
                   ", after " + std::to_string(keys.size()) + " keys)");
        return std::nullopt;
    }
    return keys;
}

std::optional<std::vector<std::string>> ZDRKVDatabase::removeAll(bool skipIndexRecords, bool local) {
    deletionsError_.clear();
    std::vector<std::string> listed;
    // Listed before anything is noted or removed: a store whose records cannot all be listed is not emptied in part.
    auto all = keys(false);
    if (!all) return std::nullopt;
    if (deletionsPath_) {
        auto newly = rememberDeleted(*all);
        if (!newly) return std::nullopt;
        listed = std::move(*newly);
    }
    auto removed = doRemoveAll(skipIndexRecords, std::move(*all));
    if (!removed) rememberStoredAgain(listed, "emptying the store failed");
    if (removed && logging(local)) replay_.push_back({ZDRKVLocalChange::Kind::RemoveAll, {}, 0, {}, skipIndexRecords});
    return removed;
}

std::optional<std::vector<std::string>> ZDRKVDatabase::doRemoveAll(bool skipIndexRecords,
                                                                     std::vector<std::string> all) {
    // Collected first: removing records while the library iterates would make it skip or repeat records.
    std::vector<std::string> listed;
    for (auto& key : all) {
        if (!workedOrAbsent(db_->out(key))) return std::nullopt;
        if (!(skipIndexRecords && isIndexRecord(key))) listed.push_back(key);
    }
    return listed;
}

bool ZDRKVDatabase::transactionBegin(bool own) {
    deletionsError_.clear();
    if (db_->inTransaction()) return true;
    if (!db_->transactionBegin()) return false;
    ownTransaction_ = own;
    return true;
}

bool ZDRKVDatabase::transactionCommit() {
    deletionsError_.clear();
    bool ok = db_->transactionCommit();
    if (!ok && db_->inTransaction()) db_->transactionAbort();
    if (!ok && !ownTransaction_) {
        // The sync's changes are gone with the failed commit; the local ones must not be.
        replayLocalChanges();
    }
    replay_.clear();
    ownTransaction_ = false;
    settleDeletions();
    return ok;
}

bool ZDRKVDatabase::transactionRollback() {
    deletionsError_.clear();
    bool ok = db_->transactionAbort();
    if (!ownTransaction_) replayLocalChanges();
    replay_.clear();
    ownTransaction_ = false;
    settleDeletions();
    return ok;
}

void ZDRKVDatabase::replayLocalChanges() {
    if (replay_.empty()) return;
    auto changes = std::move(replay_);
    replay_.clear();
    applyChanges(changes, false);
}

bool ZDRKVDatabase::applyChanges(const std::vector<ZDRKVLocalChange>& changes, bool stopAtFailure) {
    bool tx = db_->transactionBegin();
    if (!tx && stopAtFailure) return false;
    auto failed = [&] {
        if (stopAtFailure && db_->inTransaction()) db_->transactionAbort();
        return !stopAtFailure;
    };
    for (const auto& change : changes) {
        switch (change.kind) {
            case ZDRKVLocalChange::Kind::Store:
                if (change.deleteVariants && change.key.index) deleteAllVariants(*change.key.index);
                if (!doStore(change.key, change.time, reinterpret_cast<const uint8_t*>(change.bytes.data()),
                             change.bytes.size())) {
                    SC_LOG_ERR("Cannot apply a local change again after the rollback (" +
                               std::to_string(db_->errorCode()) + ")");
                    if (!failed()) return false;
                }
                break;
            case ZDRKVLocalChange::Kind::Remove:
                if (!doRemove(change.key) && !failed()) return false;
                break;
            case ZDRKVLocalChange::Kind::RemoveAll: {
                auto all = keys(false);
                if (!all || !doRemoveAll(change.deleteVariants, std::move(*all))) {
                    SC_LOG_ERR("Cannot empty the store again after the rollback (" + std::to_string(db_->errorCode()) +
                               ")");
                    if (!failed()) return false;
                }
                break;
            }
        }
    }
    if (tx && !db_->transactionCommit()) {
        SC_LOG_ERR("Cannot commit the local changes after the rollback");
        if (db_->inTransaction()) db_->transactionAbort();
        return false;
    }
    return true;
}

