#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Every position of a search text, sorted by the (up to) sixteen bytes that start there, and the records sorted
// by their whole text. It answers, for a needle of one to sixteen bytes, without visiting its occurrences:
// - the run of positions where the needle stands (two binary searches);
// - how many distinct records hold it: each position knows how many leading bytes it shares with the previous
//   position of its own record in the sorted order, and a position of the run repeats a record of the run
//   exactly when it shares the needle's length or more; those counts are kept summed per block of positions
//   and per length, so a count reads two block sums and at most two partial blocks;
// - the records whose text starts with the needle, in the order of their texts (a run of the sorted records);
// - the records holding it, in the order of their texts, reading only about 64 positions per record asked for.
//
// The sorted positions are not stored as places in the text but as places in a text the records would make
// if they stood in the order of their texts, each starting at a multiple of a slot of 2^b bytes ("ranked
// positions"): a smaller ranked position belongs to a better record, so the best records holding a needle are
// the smallest numbers of its run, and the smallest number of each group of 64 sorted positions, kept beside
// them, tells which groups can hold them. The slot is the least power of two the longest record fits in when
// the numbers still fit in 32 bits: a ranked position's record rank is then the number shifted right by b,
// read without a look-up (so the records of a run of a million positions are marked at the speed of reading
// the run). Otherwise records take several smaller slots and a table gives each slot's rank.
//
// Bytes past the end of the text count as 0, which no folded text or needle holds. Immutable once built;
// safe to read from several threads. It points into the text and record table it was built from, which
// must outlive it unchanged.
namespace suffixmemory {
// Arrays of several megabytes are asked for in whole huge pages and marked for them, where the system gives
// them on request: building the sorted positions writes every page of them at once, and on small pages the
// page faults cost a sixth of the build.
void* allocate(size_t bytes);
void release(void* at, size_t bytes);

template <class T>
struct LargeArrayAllocator {
    using value_type = T;
    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(suffixmemory::allocate(n * sizeof(T))); }
    void deallocate(T* at, size_t n) { suffixmemory::release(at, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const { return true; }
};
}  // namespace suffixmemory

class ZDRSuffixIndex {
public:
    static constexpr uint32_t kKeyBytes = 16;

    // None when the text is empty or the memory cannot be had. `recordStarts` holds the `records` records'
    // start positions, ascending, the first being 0; the record after the last ends at `length`.
    // `slotBitsLimit` bounds b (tests use a small one to have records take several slots).
    static constexpr unsigned kMaxSlotBits = 31;
    static std::unique_ptr<const ZDRSuffixIndex> build(const uint8_t* text, uint32_t length, const uint32_t* recordStarts,
                                                       size_t recordStartStride, uint32_t records,
                                                       unsigned slotBitsLimit = kMaxSlotBits);

    struct Run {
        uint32_t first = 0;
        uint32_t end = 0;
        uint32_t size() const { return end - first; }
    };
    // The sorted positions where the needle (1 to kKeyBytes bytes) starts.
    Run positionsOf(const uint8_t* needle, size_t length) const;
    // The place in the text of the sorted position `sorted`.
    uint32_t textPositionAt(uint32_t sorted) const { return textPositionOfRanked(positions_[sorted]); }
    // How many distinct records the run of `needle`'s positions (of that length) touches.
    uint32_t distinctRecords(Run run, size_t needleLength) const;
    // The run of records (by rank, best text first) whose text starts with the needle (1 to kKeyBytes bytes).
    Run recordsStartingWith(const uint8_t* needle, size_t length) const;
    // Sets bit `rank` of `bits` (one bit per record, by rank) for the record of every position of the run. The
    // run's positions lie far apart in the records' order: each look-up is asked for from memory well before
    // it is needed.
    void markRanks(Run run, uint64_t* bits) const;
    // The record (its index in the record table) of a rank.
    uint32_t recordOfRank(uint32_t rank) const { return byRank_[rank].record; }
    // Where the record of a rank starts in the text, and its length (";" included).
    uint32_t textStartOfRank(uint32_t rank) const { return byRank_[rank].start; }
    uint32_t lengthOfRank(uint32_t rank) const { return byRank_[rank].length; }
    // The `k` smallest ranked positions of the run (all of them when it is shorter), ascending, into `out`.
    void smallestRankedPositions(Run run, size_t k, std::vector<uint32_t>& out) const;
    // The rank of the record holding a ranked position.
    uint32_t rankOfRanked(uint32_t ranked) const {
        const uint32_t slot = ranked >> slotBits_;
        return slotRank_.empty() ? slot : slotRank_[slot];
    }
    // Whether every record has one slot (a rank is read from its ranked position without a look-up).
    bool ranksWithoutLookUp() const { return slotRank_.empty(); }
    // The last record starting at or before the 256-byte block of a text position (below the text's length).
    uint32_t recordNear(uint32_t position) const { return blockRecord_[position >> kBlockBits]; }
    size_t memoryBytes() const;

private:
    ZDRSuffixIndex() = default;
    static constexpr unsigned kBlockBits = 8;
    static constexpr unsigned kLeafBits = 6;
    uint32_t repeatsBefore(uint32_t sorted, size_t needleLength) const;
    uint32_t recordStart(uint32_t record) const { return recordStarts_[size_t(record) * stride_]; }
    uint32_t recordEnd(uint32_t record) const { return record + 1 < records_ ? recordStart(record + 1) : length_; }
    uint32_t textPositionOfRanked(uint32_t ranked) const {
        const RankedRecord& r = byRank_[rankOfRanked(ranked)];
        return r.start + (ranked - r.rankedStart);
    }
    int compareAt(uint32_t ranked, const uint8_t* needle, size_t n) const;

    struct RankedRecord {
        uint32_t rankedStart;  // where it starts in the records' text order, at a slot's start
        uint32_t start;        // where it starts in the text
        uint32_t record;       // its index in the record table
        uint32_t length;       // its length, ";" included
    };

    const uint8_t* text_ = nullptr;
    uint32_t length_ = 0;
    const uint32_t* recordStarts_ = nullptr;
    size_t stride_ = 1;
    uint32_t records_ = 0;
    std::vector<uint32_t, suffixmemory::LargeArrayAllocator<uint32_t>> positions_;  // every ranked position, sorted by the text's bytes that start there
    std::vector<uint32_t> pairStart_;        // per first two bytes (0 past the end), where their sorted positions start
    std::vector<uint32_t> leafMins_;         // per 64 sorted positions, the smallest
    std::vector<uint8_t, suffixmemory::LargeArrayAllocator<uint8_t>> shared_;  // per sorted position: leading bytes shared with its record's previous one
    std::vector<uint32_t> repeats_;          // per block and length 1..kKeyBytes: positions before it sharing >= length
    std::vector<RankedRecord> byRank_;       // by text (then length, then index), one more ending the last
    unsigned slotBits_ = 0;                  // b: a slot holds 2^b ranked bytes
    std::vector<uint32_t> slotRank_;         // per slot, its record's rank; empty when every record has one slot
    std::vector<uint32_t> blockRecord_;      // per 256 text bytes, the record holding the block's start
};
