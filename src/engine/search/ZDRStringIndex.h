#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>
#include "platform/Exception.h"
#include "platform/Mutex.h"

class ZDRData;
class ZDRQuery;
class ZDRReader;
class ZDRSearchFilter;
class ZDRSearchIndexer;
class ZDRWriter;

// A damaged index file: counts beyond capacities, positions out of order or out of the text, records not
// ended by ";". The index stays uninitialised.
class ZDRStringIndexDamaged : public platform::Exception {
public:
    explicit ZDRStringIndexDamaged(std::string reason) : Exception("ZDRStringIndex", std::move(reason)) {}
};

// The full-text index of one resource in one domain: the folded search text of every indexed object in one
// byte area, each record being the text followed by ";", with a table of (position, object id) entries in
// the same order and one more entry whose position marks the end of the used text.
//
// File format (little-endian): domain id, entry capacity, entry count n, n entries (position, object id),
// string capacity, string length L, L bytes of text. Size 20 + 8n + L.
//
// States: 0 not initialised, 1 initialised and unchanged (empty, loaded or just written), 2 changed by
// updates or deletes (may hold deleted records), 3 compacted and not yet written. The sync's reader thread
// drives a changed index 1 -> 2 -> 3 -> 1; a change in state 3 goes back to 2.
//
// Searches never see a half-done sync: they run over the published contents, an immutable copy that is
// replaced only by publish() (after the written index file has been moved into place) or by a fresh
// initialisation. So a search during a sync answers from the old contents at once instead of waiting for the
// domain's end, and updates never wait for a search. The working contents are copied from the published ones
// on the first change after a publish.
//
// A hit is the query's longest token anywhere in a record's text. Once published (or loaded) contents have
// every position sorted by the bytes that start there and the records sorted by text (ZDRSuffixIndex, about
// five bytes per text byte, built outside the lock), a single token of up to sixteen bytes, searched with every
// id taken, gets its count of hits and its best hits without a visit of every hit: those it starts from the
// sorted records, the others in the order of their texts from its sorted positions. Other tokens are compared
// only where their first or last sixteen bytes stand; very common tokens, and searches before the sorted
// positions are ready, scan the whole text. All find the same records in the same order.
class ZDRStringIndex {
public:
    struct Entry {
        uint32_t position;
        uint32_t objectId;
    };

    static constexpr uint32_t kInitialStringCapacity = 0x100000;
    static constexpr uint32_t kStringGrowth = 0x100000;
    static constexpr uint32_t kInitialEntryCapacity = 10000;
    static constexpr uint32_t kEntryGrowth = 10000;
    static constexpr uint32_t kMaxTopN = 5000;
    static constexpr uint32_t kHitSlots = 10000;

    explicit ZDRStringIndex(uint32_t domainId);
    ~ZDRStringIndex();
    ZDRStringIndex(const ZDRStringIndex&) = delete;
    ZDRStringIndex& operator=(const ZDRStringIndex&) = delete;

    // Empty areas; state 0 -> 1. In another state: Exception NSInternalInconsistencyException.
    void finishInit();
    // Reads the file format (the stored domain id replaces the index's); state 0 -> 1. A damaged file raises
    // ZDRStringIndexDamaged, a short one ZDRReaderException; the index then stays in state 0.
    void finishInitWithReader(ZDRReader& reader);
    // Writes the file format and goes to state 1; with no writer nothing happens. Not in state 2 (Exception).
    void writeToWriter(ZDRWriter* writer);
    // The size of what writeToWriter writes.
    uint32_t calcWriteSize() const;
    // Makes the working contents the searched ones. Refused (false) while uncompacted changes are pending.
    bool publish();

    // Adds or replaces the object's record; an indexer that writes nothing removes it. Waits while the index
    // is not initialised.
    void searchableUpdated(uint32_t objectId, const ZDRData& data, const ZDRSearchIndexer& indexer);
    void searchableDeleted(uint32_t objectId);
    // Empties the working contents, as a sync that rebuilds the index from nothing does at its start; the
    // published contents stay searched until the next publish. Waits like an update.
    void clearWorking();
    // Empties both the working and the published contents at once (the resource's objects are gone).
    void clearAll();
    // Removes deleted records (state 2 -> 3); does nothing in other states.
    void compact();

    // The ids of the best `topN` records (at most 5000; more is an Exception NSInvalidArgumentException)
    // holding the query's longest token and scoring above 0, best first; `excessMatches` gets the number of
    // hits found but not returned. Waits while the index is not initialised.
    std::vector<uint32_t> searchWithQuery(const ZDRQuery& query, const ZDRSearchFilter& filter, uint16_t topN,
                                          uint32_t* excessMatches);

    bool hasChanged() const;
    bool isInitialized() const;
    bool isSearchReady() const { return isInitialized(); }
    int state() const;
    uint32_t domainId() const;
    // The bytes held by the published contents' sorted positions and records (ZDRSuffixIndex); 0 while they
    // are not ready.
    size_t sortedPositionBytes() const;
    // Records that count (entries of the working contents, deleted ones included until compaction).
    uint32_t entryCount() const;

    // Debugging dump: per entry "id: %d  pos:%d" and the record's bytes as decimal numbers.
    void print(std::ostream& out) const;

private:
    struct Areas;
    using Lock = platform::MutexLock<platform::Mutex>;

    void waitUntilInitialised(Lock& lock) SC_REQUIRES(mutex_);
    bool makeWorkingOwned() SC_REQUIRES(mutex_);
    void createLookupById() SC_REQUIRES(mutex_);
    void initialised(std::shared_ptr<Areas> areas) SC_REQUIRES(mutex_);

    mutable platform::Mutex mutex_;
    std::condition_variable_any changed_;
    int state_ SC_GUARDED_BY(mutex_) = 0;
    uint32_t domainId_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<Areas> working_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<const Areas> published_ SC_GUARDED_BY(mutex_);
    bool workingShared_ SC_GUARDED_BY(mutex_) = false;
    std::optional<std::unordered_map<uint32_t, uint32_t>> lookup_ SC_GUARDED_BY(mutex_);  // id -> position + 1
    std::set<uint32_t> deleted_ SC_GUARDED_BY(mutex_);
};
