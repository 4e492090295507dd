#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Where every three-byte sequence of a search text starts: the positions are grouped into buckets by a hash
// of the three bytes, ascending in each bucket. A search for a token of three bytes or more reads the
// positions of the token's rarest three bytes instead of the whole text and compares the token at each of
// them; bytes that merely share the bucket fail that comparison, so the hash never changes an answer.
//
// Positions are stored as 16-bit steps from the previous one in the bucket (a step of 65,535 or more is
// written as 0xFFFF and the position's two halves), about two bytes per text byte. Beside them, the record
// each 256-byte block of the text starts in, so that a hit's record is found in a few steps instead of a
// search of the whole record table. Immutable once built; safe to read from several threads.
class ZDRTrigramIndex {
public:
    // None when the text is shorter than three bytes or the memory cannot be had.
    // `recordStarts` holds the `records` records' start positions, ascending, the first being 0.
    static std::unique_ptr<const ZDRTrigramIndex> build(const uint8_t* text, uint32_t length, const uint32_t* recordStarts,
                                                        size_t recordStartStride, uint32_t records);

    static constexpr unsigned kBlockBits = 8;
    // The last record starting at or before the block of `position` (positions below the text's length).
    uint32_t recordNear(uint32_t position) const { return blockRecords_[position >> kBlockBits]; }

    // Walks the positions of one bucket in ascending order.
    class Positions {
    public:
        bool next(uint32_t& position) {
            if (at_ == end_) return false;
            uint16_t step = *at_++;
            if (step != 0xFFFF) {
                last_ += step;
            } else {
                last_ = (uint32_t(at_[0]) << 16) | at_[1];
                at_ += 2;
            }
            position = last_;
            return true;
        }

    private:
        friend class ZDRTrigramIndex;
        Positions(const uint16_t* at, const uint16_t* end) : at_(at), end_(end) {}
        const uint16_t* at_;
        const uint16_t* end_;
        uint32_t last_ = 0;
    };

    // What a bucket says of the three bytes at `gram`: they occur nowhere; its positions are exactly theirs;
    // or it also holds other sequences' positions (the text must be compared).
    enum class Kind { absent, exact, mixed };
    Kind kind(const uint8_t* gram) const {
        uint32_t key = keys_[bucketOf(gram)];
        if (key == kEmpty) return Kind::absent;
        if (key & kMixed) return Kind::mixed;
        return key == keyOf(gram) ? Kind::exact : Kind::absent;
    }

    // The positions of the bucket of the three bytes at `gram` (every start of those bytes among them).
    Positions positions(const uint8_t* gram) const;
    // The stored size of that bucket, a measure of how many positions it holds.
    size_t bucketSize(const uint8_t* gram) const;
    // Bytes held.
    size_t memoryBytes() const;

private:
    ZDRTrigramIndex() = default;
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;
    static constexpr uint32_t kMixed = 0x80000000;
    static uint32_t keyOf(const uint8_t* gram) {
        return uint32_t(gram[0]) | (uint32_t(gram[1]) << 8) | (uint32_t(gram[2]) << 16);
    }
    uint32_t bucketOf(const uint8_t* gram) const { return (keyOf(gram) * 0x9E3779B1u) >> shift_; }

    unsigned shift_ = 32;
    std::vector<uint32_t> starts_;  // per bucket, its first step in steps_; one more entry ends the last
    std::vector<uint16_t> steps_;
    std::vector<uint32_t> blockRecords_;
    std::vector<uint32_t> keys_;  // per bucket: kEmpty, the one sequence it holds, or kMixed
};
