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
// - the records whose text starts with the needle, in the order of their texts (a run of the sorted records).
//
// Bytes past the end of the text count as 0, which no folded text or needle holds. Immutable once built;
// safe to read from several threads. It points into the text and record table it was built from, which
// must outlive it unchanged.
class ZDRSuffixIndex {
public:
    static constexpr uint32_t kKeyBytes = 16;

    // None when the text is empty or the memory cannot be had. `recordStarts` holds the `records` records'
    // start positions, ascending, the first being 0; the record after the last ends at `length`.
    static std::unique_ptr<const ZDRSuffixIndex> build(const uint8_t* text, uint32_t length, const uint32_t* recordStarts,
                                                       size_t recordStartStride, uint32_t records);

    struct Run {
        uint32_t first = 0;
        uint32_t end = 0;
        uint32_t size() const { return end - first; }
    };
    // The sorted positions where the needle (1 to kKeyBytes bytes) starts.
    Run positionsOf(const uint8_t* needle, size_t length) const;
    uint32_t positionAt(uint32_t sorted) const { return positions_[sorted]; }
    // How many distinct records the run of `needle`'s positions (of that length) touches.
    uint32_t distinctRecords(Run run, size_t needleLength) const;
    // The run of records (by rank, best text first) whose text starts with the needle (1 to kKeyBytes bytes).
    Run recordsStartingWith(const uint8_t* needle, size_t length) const;
    // The record (its index in the record table) of a rank.
    uint32_t recordOfRank(uint32_t rank) const { return byText_[rank]; }
    uint32_t rankOfRecord(uint32_t record) const { return rankOf_[record]; }
    size_t memoryBytes() const;

private:
    ZDRSuffixIndex() = default;
    static constexpr unsigned kBlockBits = 8;
    uint32_t repeatsBefore(uint32_t sorted, size_t needleLength) const;
    uint32_t recordStart(uint32_t record) const { return recordStarts_[size_t(record) * stride_]; }
    uint32_t recordEnd(uint32_t record) const { return record + 1 < records_ ? recordStart(record + 1) : length_; }

    const uint8_t* text_ = nullptr;
    uint32_t length_ = 0;
    const uint32_t* recordStarts_ = nullptr;
    size_t stride_ = 1;
    uint32_t records_ = 0;
    std::vector<uint32_t> positions_;  // every position, sorted by the bytes that start there
    std::vector<uint8_t> shared_;      // per sorted position: leading bytes shared with its record's previous one
    std::vector<uint32_t> repeats_;    // per block and length 1..kKeyBytes: positions before it sharing >= length
    std::vector<uint32_t> byText_;     // record indices, by text (then length, then index)
    std::vector<uint32_t> rankOf_;     // per record, its place in byText_
};
