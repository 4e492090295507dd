#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/ZDRHashDatabase.h"


// The stored forms of one key of the key-value store (see ZDRRecordKeyCodec.h).
struct ZDRKVKeyForms {
    std::string record;                // the object record's key
    std::optional<std::string> index;  // the variant index key, for resources with variants (non-numeric keys)
    bool isBase = true;                // the key names a base object, not one variant of it
};

// The object records of one key-value database: a 4-byte write time (seconds since 1970, little-endian) before
// the object bytes, and for resources with variants an index record per base ("\0" + base form) listing the
// record keys of its stored variants, separated by zero bytes.
//
// A change made on the device while the sync's transaction was open, kept to be applied again (ZDRKVDatabase).
struct ZDRKVLocalChange {
    enum class Kind { Store, Remove, RemoveAll } kind;
    ZDRKVKeyForms key;
    uint32_t time = 0;
    std::string bytes;
    bool deleteVariants = false;
};

// Local changes and the sync's transaction. The sync writes a domain inside a transaction of its own and may
// roll it back. A local change (a user's store or delete, made while that transaction is open) lands in the
// same database and would be rolled back with it. So local changes made under an open transaction are also
// kept in a replay log: a commit drops the log (the changes are in), a rollback aborts the transaction and
// then applies the log again in order, so that the local changes survive. Reads see every change at once.
class ZDRKVDatabase {
public:
    explicit ZDRKVDatabase(std::unique_ptr<ZDRHashDatabase> db) : db_(std::move(db)) {}
    // Closing with the sync's transaction open rolls it back (as the library would) and keeps the local
    // changes made under it.
    ~ZDRKVDatabase();
    ZDRKVDatabase(const ZDRKVDatabase&) = delete;
    ZDRKVDatabase& operator=(const ZDRKVDatabase&) = delete;

    ZDRHashDatabase& hashDatabase() { return *db_; }

    struct Loaded {
        ZDRHashRecord record;  // header and bytes in one buffer of the library
        uint32_t time = 0;
        const uint8_t* bytes() const { return record.data() + 4; }
        size_t size() const { return record.size() - 4; }
    };
    enum class LoadResult { Found, NotFound, Failed };
    LoadResult load(std::string_view recordKey, Loaded& out);

    // Writes one object (after removing every variant of its base when `deleteVariants`); `local` marks a
    // change made on the device. False on a failed write; the library's code is in errorCode().
    bool store(const ZDRKVKeyForms& key, uint32_t time, const uint8_t* bytes, size_t size, bool deleteVariants,
               bool local);
    // False when the library failed to remove a record that was there (its code in errorCode()); a key
    // that was not stored is no failure.
    bool remove(const ZDRKVKeyForms& key, bool local);
    // Removes every record, index records included, and gives the keys of the object records removed
    // (index records left out when `skipIndexRecords`); nullopt, nothing removed, when the records cannot all be
    // listed, and nullopt when the library failed to remove one that was there (its code in errorCode()).
    std::optional<std::vector<std::string>> removeAll(bool skipIndexRecords, bool local);
    // Object record keys in the library's order; nullopt when the walk over the records failed part way (a damaged
    // or cut file: the library's code in errorCode()), which must not read as "no more keys".
    std::optional<std::vector<std::string>> keys(bool skipIndexRecords);

    // The deletions made while copies of a damaged store wait to be brought back into it (ZDRTCKVStore keeps them
    // aside when there is no room to salvage them): a record deleted since must not come back with a copy. They
    // are remembered in a side file beside the store, one line a key ("-" and the key's bytes in hex for a key
    // deleted, "+" for one stored again since), each appended and flushed before the deletion is made, so that
    // what the user deleted stays deleted whatever ends the process. A key of a variant index deleted stands for
    // every variant it listed (those stored again since are named with "+"). A call that fails after its "-" lines
    // names its keys with "+" (the user was told nothing was deleted); inside a transaction a "+" waits for its end
    // and is written only for a key the store then holds, so a store rolled back does not undo a deletion.
    // A line "?" says that deletions were lost before it (the file refused, damaged, or gone and made anew): the
    // file is then written anew from what is remembered, the "?" first, and every later reading knows it is not whole.
    struct Deletions {
        std::set<std::string> deleted;  // keys deleted and not stored again since
        std::set<std::string> stored;   // variants stored again since their index was deleted
        bool found = false;             // the side file was there and read
        bool refused = false;           // it was there but refused unread (no regular file, past the cap, unreadable)
        bool marked = false;            // it holds a "?" line
        size_t unreadable = 0;          // lines that are no key (a damaged file); a torn last line is not counted
        bool contains(std::string_view key) const { return deleted.count(std::string(key)) > 0; }
        // Every deletion it stood for is known: read whole, no line damaged, no earlier loss marked.
        bool complete() const { return found && !marked && unreadable == 0; }
    };
    // A side file that is no regular file (a pipe, a link to a device) or larger than deletionsFileCap() is
    // refused unread (logged): `refused`, nothing known of it.
    static Deletions readDeletions(const std::string& path);
    // The most bytes a side file may hold, for its reader and its writer alike: a deletion whose line would take
    // it past the cap writes it anew from what is remembered, and is refused when even that does not fit, so that
    // no record is written that the next run would refuse.
    static constexpr int64_t deletionsFileCap() { return 16 << 20; }
    // From now on every deletion is remembered in the side file at `path` (made when missing, and made anew when
    // it is no regular file) before it is made; a deletion that cannot be remembered (no room) fails, the record
    // untouched, and deletionsError() says why (cleared as a transaction begins or ends). `earlierKnown` false: the
    // record of the deletions made before is lost (the side file was gone while copies waited), so it is marked "?".
    void rememberDeletionsIn(const std::string& path, bool earlierKnown = true);
    bool remembersDeletions() const { return deletionsPath_.has_value(); }
    // The side file written anew when it was removed while the store is open (called as the store closes).
    void rewriteDeletionsIfGone();
    const std::string& deletionsError() const { return deletionsError_; }
    bool deletionsDiskFull() const { return deletionsDiskFull_; }

    // Transactions that commands open and close: the sync's, or (`own`) one that a bulk store opens for
    // itself when none is open. Rolling back the sync's transaction applies the replay log again; rolling
    // back an own transaction drops what the command wrote.
    // Brings the whole records of a damaged copy of this database (ZDRHashDatabase::wholeRecordsOf) back into it,
    // in one transaction of the library: a record whose key is stored already stays as it is (it was written since
    // the damage, so it is the newer), and an index record gains the variants of its copy that are stored once the
    // rest is in. A record deleted since (`deletions`) is left out, and so is a variant its deleted index listed.
    // Answers how many records were added and how many were left out as deleted; none when a write failed (no
    // room; the library's code in errorCode()): the handle then refuses writes, and closing it rolls the merge back
    // whole. Not while a transaction is open.
    struct Merged {
        uint64_t added = 0;
        uint64_t deletedSince = 0;
    };
    std::optional<Merged> mergeSalvaged(const std::vector<std::pair<std::string, std::string>>& records,
                                        const Deletions& deletions);

    bool transactionBegin(bool own = false);
    bool transactionCommit();
    bool transactionRollback();
    bool inTransaction() const { return db_->inTransaction(); }
    size_t pendingLocalChanges() const { return replay_.size(); }
    // The replay log handed out, for a handle about to be closed that could not apply it itself (one the library
    // took for broken after a write refused for want of room): the closing rollback then replays nothing.
    std::vector<ZDRKVLocalChange> takeLocalChanges() { return std::exchange(replay_, {}); }
    // Applies such a log on a handle outside any transaction, all or nothing: false when it cannot be written (no
    // room yet), and the caller keeps it to try again.
    bool applyLocalChanges(const std::vector<ZDRKVLocalChange>& changes) {
        return !db_->inTransaction() && applyChanges(changes, true);
    }

    int errorCode() const { return db_->errorCode(); }

    // Which resource uses this database: store ids must not be shared, because records carry no resource id.
    std::optional<uint32_t> ownerResource;
    bool sharedByResources = false;

private:
    bool doStore(const ZDRKVKeyForms& key, uint32_t time, const uint8_t* bytes, size_t size);
    bool doRemove(const ZDRKVKeyForms& key);
    bool deleteVariant(const std::string& recordKey, const std::string& indexKey);
    bool deleteAllVariants(const std::string& indexKey);
    // True when the library's last call worked or found nothing to work on.
    bool workedOrAbsent(bool ok) const;
    // Removes the records `all` lists (every key of the store, listed by keys()).
    std::optional<std::vector<std::string>> doRemoveAll(bool skipIndexRecords, std::vector<std::string> all);
    void replayLocalChanges();
    // Applies `changes` in order in one transaction: false, nothing applied, when one of them or the commit fails
    // (`stopAtFailure`); otherwise a failure is logged and the rest goes on.
    bool applyChanges(const std::vector<struct ZDRKVLocalChange>& changes, bool stopAtFailure);

    // Remembers `deleted` in the side file while copies wait: the keys it newly named; none when it cannot.
    std::optional<std::vector<std::string>> rememberDeleted(std::vector<std::string> deleted);
    // A key stored (once it is in): named with "+" when it counts as deleted, at the transaction's end when one is
    // open (settleDeletions).
    void rememberStored(const ZDRKVKeyForms& key);
    // "+" for `keys` (best effort: a failure is logged, and the keys stay deleted).
    void rememberStoredAgain(const std::vector<std::string>& keys, const std::string& why);
    // At a transaction's end: "+" for the keys it touched that count as deleted and that the store holds now.
    void settleDeletions();
    bool countsAsDeleted(const std::string& key, const std::optional<std::string>& index) const;
    bool appendDeletions(const std::string& newLines);
    // The side file written anew, whole, from what is remembered ("?" first when deletions were lost), and
    // `newLines` after it: for one that is gone, was refused unread, or that the new lines would take past the cap.
    bool rewriteDeletions(const std::string& newLines);
    // What is remembered could not be read whole: a rewrite keeps the "?" that says so.
    bool deletionsLost() const { return deletions_.refused || deletions_.marked || deletions_.unreadable > 0; }
    // The keys a deletion of `key` removes: its record, and for a base with variants its index and every variant
    // the index lists now.
    std::vector<std::string> keysRemovedBy(const ZDRKVKeyForms& key, bool allVariants);

    bool logging(bool local) const { return local && db_->inTransaction() && !ownTransaction_; }

    std::unique_ptr<ZDRHashDatabase> db_;
    std::vector<ZDRKVLocalChange> replay_;
    bool ownTransaction_ = false;
    std::optional<std::string> deletionsPath_;
    Deletions deletions_;
    std::string deletionsError_;
    bool deletionsDiskFull_ = false;
    // The keys the open transaction deleted (newly named "-") or stored, with their variant index key.
    std::map<std::string, std::optional<std::string>> unsettled_;
};

