#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


// Tuning applied to a new database handle before it is opened. The values stay with the file for its whole
// life: we never optimise or defragment.
struct ZDRHashDatabaseTuning {
    int64_t buckets = 65535;
    int8_t alignmentPower = 2;      // 4-byte record alignment
    int8_t freeBlockPoolPower = 8;  // 256 free blocks
    uint8_t options = 0;            // no large-file mode, no compression
    int64_t extraMappedMemory = 1 << 20;

    // 64 MiB mapped (address space; pages come in as the file grows): a bulk put of 100,000 records then
    // reads and writes its buckets and records in memory instead of through pread/pwrite. Every page written
    // or read through the mapping stays in the process's resident memory while the database is open.
    static ZDRHashDatabaseTuning keyValueStore() { return {65535, 2, 8, 0, int64_t(64) << 20}; }
    // A key-value store of large records (pictures): 1 MiB mapped, the bucket array and the first records.
    // Records further on are read and written with pread/pwrite, through the page cache, which the kernel
    // reclaims; through the large mapping a thousand pictures of 72 KB kept 64 MB resident. Only the mapping
    // differs: the file is laid out as by keyValueStore(), and either tuning opens it.
    static ZDRHashDatabaseTuning largeRecordStore() { return {65535, 2, 8, 0, int64_t(1) << 20}; }
    // Per-domain meta files ("access.dat", ...) and the installation's "meta.dat" (one bucket).
    static ZDRHashDatabaseTuning metaStore(int64_t buckets) { return {buckets, 2, 8, 0, 8 * buckets}; }
};

// A record as the library hands it out: one malloc'd buffer, freed when the last owner lets go.
// `bytes()` may start behind a header (the key-value store's 4-byte write time).
class ZDRHashRecord {
public:
    ZDRHashRecord() = default;
    ZDRHashRecord(void* buffer, size_t size) : buffer_(static_cast<char*>(buffer), &std::free), size_(size) {}

    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(buffer_.get()); }
    size_t size() const { return size_; }
    std::string_view view() const { return {buffer_.get(), size_}; }
    // Gives the buffer away (the caller frees it with std::free).
    char* release() { size_ = 0; return buffer_.release(); }

private:
    std::unique_ptr<char, void (*)(void*)> buffer_{nullptr, &std::free};
    size_t size_ = 0;
};

// One Tokyo Cabinet hash database file. Not synchronised: one thread at a time uses it (the key-value store
// holds its mutex). The library's compiled-in yield points are passed over for the whole process
// (ZDRHashDatabase.cpp says why).
class ZDRHashDatabase {
public:
    enum class OpenResult { Opened, CannotCreateDirectories, Failed };

    // Creates the file's missing parent directories, tunes and opens the database (writer, create, no file
    // lock). On CannotCreateDirectories the handle exists but is not open: every operation on it fails in
    // the library, as the stores expect. On Failed there is no handle; `error` names the failing step
    // ("db tune error: ...", "db setxmsiz error: ...", "db open error: ...").
    static OpenResult open(const std::string& path, const ZDRHashDatabaseTuning& tuning,
                           std::unique_ptr<ZDRHashDatabase>& out, std::string* error = nullptr);

    ~ZDRHashDatabase();
    ZDRHashDatabase(const ZDRHashDatabase&) = delete;
    ZDRHashDatabase& operator=(const ZDRHashDatabase&) = delete;

    const std::string& path() const { return path_; }
    bool isOpen() const { return open_; }

    // Runs `work` while no handle of this process has the file at `path` open, and holds back every opening
    // (of any file) until it returns; answers false, without running it, when the file is open. For whoever
    // examines or moves a store file from outside the stores: a store may be writing an open file at any moment
    // (its header then does not match its length yet), and checks its file itself when it opens it. `work`
    // must not open or close a database.
    static bool whileClosed(const std::string& path, const std::function<void()>& work);

    // A missing record gives nullopt with errorCode() == notFoundCode().
    std::optional<ZDRHashRecord> get(std::string_view key);
    bool put(std::string_view key, std::string_view value);
    // Puts a 4-byte little-endian header followed by the bytes. The library has no put with a separate header
    // buffer, so the two are joined in a buffer that is reused from put to put.
    bool putWithHeader(std::string_view key, uint32_t header, const uint8_t* bytes, size_t size);
    // Removes a record; false with notFoundCode() when there was none.
    bool out(std::string_view key);
    bool vanish();

    // Visits every key in the library's order until the visitor answers false. Answers true when it reached the last
    // record or the visitor stopped it; false when it did not, the keys visited then being a part only: the walk
    // could not start, met a broken record (errorCode() a damage code), met the file cut short part way, or was not
    // made because the handle refuses writes after a failed one (errorCode() and diskFull() still name that failure:
    // a full disk is no damage of the file). The visitor must not change the database; collect first, then change.
    bool forEachKey(const std::function<bool(std::string_view key)>& visitor);

    bool transactionBegin();
    // Answers true once the transaction is committed, its records flushed to the disk with its log before the commit
    // and the header and the emptied log after it: a power cut after it leaves them in the file. False, the
    // transaction left open (abort it) and errorCode() the library's sync error, when the flush before fails; the
    // handle can begin a transaction again. True, when only the flush after it fails: the transaction is in the
    // file, the failure logged and lastCommitUnflushed() set.
    bool transactionCommit();
    // Whether the last commit's flush after it failed: its records are in the file, and on the disk only once the
    // system writes them.
    bool lastCommitUnflushed() const { return commitUnflushed_; }
    bool transactionAbort();
    // The library's own state: a failed commit may leave the transaction open (then abort it).
    bool inTransaction() const;

    // What became of the file this handle has open, from one fstat: Deleted while it was open (its path names
    // nothing and the file has no name left: what is written to it now is gone when the handle closes), or
    // CutShort, made shorter than the library holds it by another program (a read of the part cut off would meet
    // pages the file no longer has, SIGBUS, and end the process). A length the handle's own failed write left
    // (the disk full) is not a cut; one only in the room the library keeps ahead of its records is set back at
    // once and answered Sound.
    // A handle whose call met the part cut off (below) answers CutShort from then on, without an fstat.
    enum class FileState { Sound, Deleted, CutShort };
    FileState fileState();
    // fileState() for a caller that asks at every command: Sound without a system call while the handle's last
    // check (or its opening) is less than kFileCheckInterval old by the coarse monotonic clock, so a file deleted
    // or cut short by another program is noticed within that interval, not at once. A cut met meanwhile is not
    // left to the check: every call into the library on this handle catches the bus error of a read or write
    // past the file's new end (below).
    FileState fileStateIfDue();
    // The next fileStateIfDue() checks, whatever the interval (after a transaction, so that a deletion found while
    // it was open, and not written back then, is written back at once).
    void checkFileAtNextUse() { lastFileCheckMs_ = kNeverChecked; }
    static constexpr int64_t kFileCheckIntervalMs = 100;
    // Whether a call on this handle met the part of the file cut off by another program while it was open. Such a
    // call is ended where it met it (SIGBUS caught), the file made as long as the library holds it again (zeros)
    // and the call failed with a read error; every later call fails at once, without the library, until the
    // handle is closed. The owner closes it and sets the file aside as damaged, as for a cut found by fileState().
    bool cutWhileOpen() const { return cut_; }
    // For a file CutShort: made as long again as the library holds it, the part cut off read as zeros, so that
    // closing the handle (which writes through its mapping) meets no missing page. The records that were in that
    // part are gone: the owner closes the handle and sets the file aside as damaged. False when the length cannot
    // be set (an extension with zeros takes no space, so hardly ever; logged).
    bool restoreLength();
    // How long the file was when it was found cut short (before restoreLength made it as long again with zeros):
    // where its records end. None while no cut was met.
    std::optional<uint64_t> lengthWhenCut() const { return lengthWhenCut_; }
    // Writes the open file back to its path, as it holds now: the library's state flushed into it, its bytes
    // copied to "<path>.back" (its folders made anew), header last, and renamed into place. The handle keeps the
    // deleted file; its owner opens the path again. False, `error` naming why and nothing left at the path, when
    // it cannot be written (no room) or a transaction is open (its records are not yet the file's). A process
    // ended part way leaves "<path>.back", without a header until the rest is on the disk; the next opening
    // finishes or sets it aside (ZDRDomainRepair::finishWriteBack).
    bool writeBack(std::string* error);
    // Reads every record of a file no handle has open, as a check that it holds all it says: none when each
    // record reads and they are as many as its header counts, else what is wrong. The file must have passed
    // ZDRDomainRepair::hashDatabaseDamage (the library trusts a header that promises more than the file holds).
    static std::optional<std::string> unreadableRecords(const std::string& path);
    // The library's header, at the start of every file.
    static constexpr int64_t kHeaderBytes = 256;
    // What salvage() brought over from a damaged file.
    struct Salvage {
        uint64_t kept = 0;    // whole records written to the new file
        uint64_t lost = 0;    // records the damaged file's header counts beyond those kept (it may count too few)
        std::string damage;   // the first place that held no whole record; empty when the file had none
        // Whether records may be lost: damage met, or fewer kept than the header counts. A header written before a
        // crash may count no more records than were kept although the walk met damage: that is still a loss.
        bool partLost() const { return lost > 0 || !damage.empty(); }
    };
    // Copies every whole record of a damaged file (`from`, which no handle has open: a copy set aside) into a new
    // file at `to`, which must not exist. The library refuses to open a file shorter than its header says, so the
    // records are read here, in the order they lie in the file, without the library and without a mapping: each
    // one's lengths must fit in the bytes that are there, and its hash byte must match its key. From the first block
    // that is not whole (a record cut off, bytes that are no record) the places the file's index names are looked
    // at (each bucket's first record, and the tree of every record kept), and a record found there is kept only when
    // it is its key's bucket, or a kept record's tree, that names its place, so that records after a damaged one are
    // not lost, bytes inside a value are never taken for one, and the work is the buckets and the records found; nothing past a cut is read and no half record is written. A transaction the end of the
    // process left open ("<from>.wal") is rolled back first, as the library would, with the whole entries of its
    // log. The new file is written beside `to`, synced, renamed into place and its folder flushed, so that an end of
    // the process (or of the power) part way leaves no file at `to`. None, `error` naming why, when the header cannot
    // be read (nothing to salvage), the records are compressed, or the new file cannot be written (nothing is left
    // at `to`, and `from` is untouched). `cutAt`: where a file cut short while open ended before it was made as long
    // again with zeros (lengthWhenCut); the walk ends there, so no record reaching into the zeros is taken for whole.
    // `notWritten` (when given) tells a failure to write from one to read: true when `from` holds whole records and
    // only the new file could not be written (no room), so that a later salvage of the same copy may bring them back.
    static std::optional<Salvage> salvage(const std::string& from, const std::string& to,
                                          const ZDRHashDatabaseTuning& tuning, std::string* error,
                                          std::optional<uint64_t> cutAt = std::nullopt, bool* notWritten = nullptr);
    // The whole records of a damaged copy as salvage() finds them, without writing anything: each record's key and
    // value as the library stores them, in the order they lie in the file, and the counts salvage() would answer.
    // None, `error` naming why, when the copy cannot be read, its header is damaged or its records are compressed:
    // such a copy never gives a record back.
    struct WholeRecords {
        std::vector<std::pair<std::string, std::string>> records;
        Salvage counts;
        uint64_t placesRead = 0;  // places past the damage read as a record: the walk's work, whatever the bytes
        uint64_t keyBytesHashed = 0;  // bytes of those places' keys hashed: at most the file's length
    };
    static std::optional<WholeRecords> wholeRecordsOf(const std::string& from, std::string* error,
                                                      std::optional<uint64_t> cutAt = std::nullopt);
    // What is wrong with the log of a transaction the end of the process left open beside `path` ("<path>.wal"):
    // none when there is no log, or a whole one, which the library rolls back when it opens the file. A log cut off
    // (a full disk, a power cut) is rolled back by the library only in part, which opens a file mixing the
    // transaction's records with those before it: such a file is damaged, and salvage() rolls back what is whole.
    static std::optional<std::string> unfinishedTransactionDamage(const std::string& path);
    // writeBack with its outcome in the log, for the owner of a file of the device's own data found deleted: one
    // line when it is written back; one when it cannot be, only once while it keeps failing (`refused` holds the
    // paths that failed and have not been written back since). Answers whether it was written back.
    bool writeBackLogged(std::set<std::string>& refused);

    int errorCode() const;  // the library's code, or its sync error's after a commit whose flush failed
    std::string errorMessage() const;  // the text for errorCode(), with the flush's cause; " (disk full)" added
    // Whether the last failed write failed for want of space (the disk, or the user's quota, is full). The library
    // never writes through its mapping into space that is not reserved (ZDRHashDatabase.cpp), so a full disk
    // fails the write instead of killing the process.
    bool diskFull() const { return diskFull_; }
    // Whether the library refuses every later write on this handle: after a failed write (the disk full, an I/O
    // error) it takes the handle for broken until it is closed. A new handle on the same file writes again.
    bool refusesWrites() const;
    // Tests: answers for the reservation of file space before the library makes a file longer (an errno, 0 when
    // reserved) in place of posix_fallocate; an empty function restores it. Not for use while a store writes.
    static std::function<int(int fd, int64_t from, int64_t to)>* reservationHook();
    // Tests: answers the milliseconds fileStateIfDue() measures its interval with, in place of
    // CLOCK_MONOTONIC_COARSE; an empty function restores it. Not for use while a store works.
    static std::function<int64_t()>* fileCheckClockHook();
    // Tests: called with the path of each file (the store's, or its log "<path>.wal") a commit flushes, before it
    // flushes it; an empty function calls nothing.
    static std::function<void(const std::string& path)>* fileSyncHook();
    static int notFoundCode();
    static std::string messageForCode(int code);

    // The library's TCHDB handle, for tests that look at its own state.
    void* handle() const { return hdb_; }

private:
    ZDRHashDatabase(void* hdb, std::string path) : hdb_(hdb), path_(std::move(path)) {}

    // The result of a write: a failure notes whether it was for want of space.
    bool checked(bool ok) {
        if (ok) diskFull_ = false;
        else noteFailure();
        return ok;
    }
    // Before a write: what the write meets is noted afresh.
    void beforeWrite();
    void noteFailure();
    // Runs `call` (a call into the library on this handle) so that a bus error on the handle's mapping ends it
    // instead of the process: false, the handle then cut (metCut), when it did or when the handle was cut before.
    template <class Call> bool mapped(Call&& call);
    void metCut();
    // Flushes a transaction's log and pages before its commit (committed false), or its header and emptied log after
    // it; false, errno set and logged, when a flush fails.
    bool flushForCommit(bool committed);
    void closeHandle();

    static constexpr int64_t kNeverChecked = INT64_MIN / 2;
    void* hdb_;  // TCHDB*, kept out of this header
    bool diskFull_ = false;
    int flushErrno_ = 0;  // the errno of the last call's failed commit flush; 0 when none
    bool commitUnflushed_ = false;
    std::string path_;
    std::string normalPath_;  // as counted among the open files
    bool open_ = false;
    bool cut_ = false;
    std::optional<uint64_t> lengthWhenCut_;
    int64_t lastFileCheckMs_ = kNeverChecked;  // of the coarse clock (fileCheckClockHook)
    std::string putBuffer_;
};

