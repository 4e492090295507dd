#include "engine/storage/ZDRKVDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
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
    if (deleteVariants && key.index && deletionsPath_ && !rememberDeleted(keysRemovedBy(key, true))) return false;
    if (deleteVariants && key.index) deleteAllVariants(*key.index);
    bool ok = doStore(key, time, bytes, size);
    if (ok && deletionsPath_) rememberStored(key);
    if (ok && logging(local))
        replay_.push_back({LocalChange::Kind::Store, key, time,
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
    if (deletionsPath_ && !rememberDeleted(keysRemovedBy(key, key.isBase))) return false;
    if (!doRemove(key)) return false;
    if (logging(local)) replay_.push_back({LocalChange::Kind::Remove, key, 0, {}, false});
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
    std::ifstream in(path, std::ios::binary);
    if (!in) return read;
    read.found = true;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Only whole lines: a last one without its line end was being written when the process ended, and its
    // deletion was never made.
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line = std::string_view(text).substr(start, end - start);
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

void ZDRKVDatabase::rememberDeletionsIn(const std::string& path) {
    deletions_ = readDeletions(path);
    deletionsPath_ = path;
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

bool ZDRKVDatabase::rememberDeleted(std::vector<std::string> deleted) {
    std::string lines;
    for (const auto& key : deleted)
        if (!deletions_.deleted.count(key)) lines += "-" + hexOf(key) + "\n";
    if (lines.empty()) return true;
    if (!appendDeletions(lines)) return false;
    for (auto& key : deleted) {
        deletions_.stored.erase(key);
        deletions_.deleted.insert(std::move(key));
    }
    return true;
}

// After the store: a failure here leaves the key counted as deleted, which only matters if the store is damaged
// again before the copies are back; the record itself is stored, so the store's write is not failed for it.
void ZDRKVDatabase::rememberStored(const ZDRKVKeyForms& key) {
    const bool underDeletedIndex = key.index && deletions_.contains(*key.index) && !deletions_.stored.count(key.record);
    if (!deletions_.contains(key.record) && !underDeletedIndex) return;
    if (!appendDeletions("+" + hexOf(key.record) + "\n")) {
        SC_LOG_ERR("Cannot note in " + *deletionsPath_ + " that a record deleted since copies of " + db_->path() +
                   " were kept is stored again: " + deletionsError_);
        return;
    }
    deletions_.deleted.erase(key.record);
    deletions_.stored.insert(key.record);
}

void ZDRKVDatabase::rewriteDeletionsIfGone() {
    if (!deletionsPath_ || (deletions_.deleted.empty() && deletions_.stored.empty())) return;
    if (::access(deletionsPath_->c_str(), F_OK) == 0) return;
    deletionsError_.clear();
    (void)appendDeletions("");
}

bool ZDRKVDatabase::appendDeletions(const std::string& newLines) {
    const std::string& path = *deletionsPath_;
    // A side file removed while the store is open (by hand, a cleaning tool) is written anew with every deletion
    // remembered so far, not only the new one.
    const bool made = ::access(path.c_str(), F_OK) != 0;
    std::string lines;
    if (made) {
        for (const auto& key : deletions_.deleted) lines += "-" + hexOf(key) + "\n";
        for (const auto& key : deletions_.stored) lines += "+" + hexOf(key) + "\n";
        if (!lines.empty()) SC_LOG_ERR(path + " is gone: written anew with the deletions remembered before");
    }
    lines += newLines;
    deletionsDiskFull_ = false;
    auto fail = [&](int error) {
        deletionsError_ = "the deletion cannot be noted in " + path + " (" + std::strerror(error) + ")";
        deletionsDiskFull_ = error == ENOSPC || error == EDQUOT;
        SC_LOG_ERR("Copies of " + db_->path() + " wait to be brought back, and " + deletionsError_ +
                   ": the deletion is refused, the record kept");
        return false;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno);
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? 0 : errno;
    // The room first (a file system that cannot reserve it writes it as it comes), so that no line is half written.
    if (!error) {
        const auto& hook = *ZDRHashDatabase::reservationHook();
        error = hook ? hook(fd, info.st_size, info.st_size + int64_t(lines.size()))
                     : ::posix_fallocate(fd, info.st_size, off_t(lines.size()));
    }
    if (error == EOPNOTSUPP || error == EINVAL) error = 0;
    size_t written = 0;
    while (!error && written < lines.size()) {
        const ssize_t n = ::pwrite(fd, lines.data() + written, lines.size() - written, info.st_size + off_t(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) error = n < 0 ? errno : EIO;
        else written += size_t(n);
    }
    if (!error && ::fdatasync(fd) != 0) error = errno;
    if (error && ::ftruncate(fd, info.st_size) != 0) SC_LOG_ERR("Cannot cut " + path + " back to its last whole line");
    ::close(fd);
    if (!error && made && !ZDRAtomicFile::syncFolderOf(path)) error = EIO;
    return error ? fail(error) : true;
}

std::vector<std::string> ZDRKVDatabase::keys(bool skipIndexRecords) {
    std::vector<std::string> keys;
    db_->forEachKey([&](std::string_view key) {
        if (!(skipIndexRecords && isIndexRecord(key))) keys.emplace_back(key);
        return true;
    });
    return keys;
}

std::optional<std::vector<std::string>> ZDRKVDatabase::removeAll(bool skipIndexRecords, bool local) {
    deletionsError_.clear();
    if (deletionsPath_ && !rememberDeleted(keys(false))) return std::nullopt;
    auto removed = doRemoveAll(skipIndexRecords);
    if (removed && logging(local)) replay_.push_back({LocalChange::Kind::RemoveAll, {}, 0, {}, skipIndexRecords});
    return removed;
}

std::optional<std::vector<std::string>> ZDRKVDatabase::doRemoveAll(bool skipIndexRecords) {
    // Collect first: removing records while the library iterates would make it skip or repeat records.
    std::vector<std::string> all = keys(false);
    std::vector<std::string> listed;
    for (auto& key : all) {
        if (!workedOrAbsent(db_->out(key))) return std::nullopt;
        if (!(skipIndexRecords && isIndexRecord(key))) listed.push_back(key);
    }
    return listed;
}

bool ZDRKVDatabase::transactionBegin(bool own) {
    if (db_->inTransaction()) return true;
    if (!db_->transactionBegin()) return false;
    ownTransaction_ = own;
    return true;
}

bool ZDRKVDatabase::transactionCommit() {
    bool ok = db_->transactionCommit();
    if (!ok && db_->inTransaction()) db_->transactionAbort();
    if (!ok && !ownTransaction_) {
        // The sync's changes are gone with the failed commit; the local ones must not be.
        replayLocalChanges();
    }
    replay_.clear();
    ownTransaction_ = false;
    return ok;
}

bool ZDRKVDatabase::transactionRollback() {
    bool ok = db_->transactionAbort();
    if (!ownTransaction_) replayLocalChanges();
    replay_.clear();
    ownTransaction_ = false;
    return ok;
}

void ZDRKVDatabase::replayLocalChanges() {
    if (replay_.empty()) return;
    auto changes = std::move(replay_);
    replay_.clear();
    bool tx = db_->transactionBegin();
    for (auto& change : changes) {
        switch (change.kind) {
            case LocalChange::Kind::Store:
                if (change.deleteVariants && change.key.index) deleteAllVariants(*change.key.index);
                if (!doStore(change.key, change.time, reinterpret_cast<const uint8_t*>(change.bytes.data()),
                             change.bytes.size()))
                    SC_LOG_ERR("Cannot apply a local change again after the rollback (" +
                               std::to_string(db_->errorCode()) + ")");
                break;
            case LocalChange::Kind::Remove: doRemove(change.key); break;
            case LocalChange::Kind::RemoveAll: doRemoveAll(change.deleteVariants); break;
        }
    }
    if (tx && !db_->transactionCommit()) SC_LOG_ERR("Cannot commit the local changes after the rollback");
}

