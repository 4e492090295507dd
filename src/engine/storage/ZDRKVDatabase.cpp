#include "engine/storage/ZDRKVDatabase.h"

#include <algorithm>
#include <cstring>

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
    if (deleteVariants && key.index) deleteAllVariants(*key.index);
    bool ok = doStore(key, time, bytes, size);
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

std::optional<uint64_t> ZDRKVDatabase::mergeSalvaged(const std::vector<std::pair<std::string, std::string>>& records) {
    if (db_->inTransaction() || !db_->transactionBegin()) return std::nullopt;
    // Whether `key` is stored; none when the library failed to tell.
    auto stored = [&](std::string_view key) -> std::optional<bool> {
        if (db_->get(key)) return true;
        if (db_->errorCode() == ZDRHashDatabase::notFoundCode()) return false;
        return std::nullopt;
    };
    uint64_t added = 0;
    bool ok = true;
    for (const auto& [key, value] : records) {
        if (isIndexRecord(key)) continue;
        const auto there = stored(key);
        if (!there || (!*there && !db_->put(key, value))) {
            ok = false;
            break;
        }
        added += !*there;
    }
    for (const auto& [key, value] : records) {
        if (!ok || !isIndexRecord(key)) continue;
        auto old = db_->get(key);
        if (!old && db_->errorCode() != ZDRHashDatabase::notFoundCode()) {
            ok = false;
            break;
        }
        std::vector<std::string_view> listed = old ? indexEntries(old->view()) : std::vector<std::string_view>();
        std::string merged = old ? std::string(old->view()) : std::string();
        bool any = bool(old), changed = false;
        for (auto entry : indexEntries(value)) {
            if (entry.empty() || std::find(listed.begin(), listed.end(), entry) != listed.end()) continue;
            const auto there = stored(entry);
            if (!there) {
                ok = false;
                break;
            }
            if (!*there) continue;  // its record was lost with the damage
            if (any) merged += '\0';
            merged.append(entry);
            any = changed = true;
        }
        if (ok && changed && !db_->put(key, merged)) ok = false;
    }
    if (ok && db_->transactionCommit()) return added;
    (void)db_->transactionAbort();
    return std::nullopt;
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

