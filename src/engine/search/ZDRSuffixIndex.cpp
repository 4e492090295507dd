#include "engine/search/ZDRSuffixIndex.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace suffixmemory {

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kLargeArray = size_t(4) << 20;
}  // namespace

void* allocate(size_t bytes) {
    if (bytes < kLargeArray) return ::operator new(bytes);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* at = std::aligned_alloc(kHugePage, rounded);
    if (!at) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    madvise(at, rounded, MADV_HUGEPAGE);  // a refusal leaves small pages, which work as well
#endif
    return at;
}

void release(void* at, size_t bytes) {
    if (bytes < kLargeArray) ::operator delete(at);
    else std::free(at);
}

}  // namespace suffixmemory

namespace suffixsort {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kLengths = ZDRSuffixIndex::kKeyBytes;

// A position's bytes after those that choose its bucket (two or three), up to the sixteenth, as two numbers
// that compare as the bytes do.
struct Suffix {
    uint64_t high;  // the next eight bytes
    uint64_t low;   // the rest, in the upper bytes
    uint32_t position;  // the ranked position
    uint32_t record;
};

uint64_t bigEndianAt(const uint8_t* text, uint32_t length, uint64_t at, unsigned bytes) {
    uint64_t value = 0;
    if (at + 8 <= length) {
        uint64_t raw;
        std::memcpy(&raw, text + at, 8);
        value = __builtin_bswap64(raw);
        return bytes == 8 ? value : value & ~((uint64_t(1) << (8 * (8 - bytes))) - 1);
    }
    for (unsigned i = 0; i < 8; ++i) value = (value << 8) | (i < bytes && at + i < length ? text[at + i] : 0);
    return value;
}

// Leading bytes two keys of one bucket share beyond the bucket's `bucketBytes`.
unsigned sharedBeyondBucket(const Suffix& a, uint64_t high, uint64_t low, unsigned bucketBytes) {
    if (uint64_t x = a.high ^ high) return unsigned(__builtin_clzll(x)) / 8;
    if (uint64_t y = a.low ^ low) return 8 + unsigned(__builtin_clzll(y)) / 8;
    return kLengths - bucketBytes;
}

// Compares the bytes at `at` (those past the end counting as 0) with the needle over the needle's length.
int compareAt(const uint8_t* text, uint32_t length, uint32_t at, const uint8_t* needle, size_t n) {
    size_t available = std::min<size_t>(n, length - at);
    int c = std::memcmp(text + at, needle, available);
    if (c != 0) return c;
    return available < n ? -1 : 0;
}

}  // namespace suffixsort

std::unique_ptr<const ZDRSuffixIndex> ZDRSuffixIndex::build(const uint8_t* text, uint32_t length, const uint32_t* recordStarts,
                                                            size_t recordStartStride, uint32_t records, unsigned slotBitsLimit) {
    using namespace suffixsort;
    if (length == 0 || records == 0) return nullptr;
    try {
        std::unique_ptr<ZDRSuffixIndex> index(new ZDRSuffixIndex);
        index->text_ = text;
        index->length_ = length;
        index->recordStarts_ = recordStarts;
        index->stride_ = recordStartStride;
        index->records_ = records;
        // Buckets by the first three bytes when the text uses few distinct bytes (a folded text about fifty),
        // else by two: each byte by its rank among those the text uses, 0 standing for the end.
        std::array<uint32_t, 256> code{};
        for (uint32_t p = 0; p < length; ++p) code[text[p]] = 1;
        uint32_t sigma = 1;
        for (auto& c : code) c = c ? sigma++ : 0;
        const unsigned bucketBytes = uint64_t(sigma) * sigma * sigma <= (1u << 20) ? 3 : 2;
        const uint32_t buckets = bucketBytes == 3 ? sigma * sigma * sigma : sigma * sigma;
        auto codeAt = [&](uint64_t at) -> uint32_t { return at < length ? code[text[at]] : 0; };
        auto bucketOf = [&](uint32_t p) {
            uint32_t b = codeAt(p) * sigma + codeAt(uint64_t(p) + 1);
            return bucketBytes == 3 ? b * sigma + codeAt(uint64_t(p) + 2) : b;
        };
        // How many leading bytes two different buckets share.
        auto sharedOfBuckets = [&](uint32_t x, uint32_t y) -> unsigned {
            if (bucketBytes == 3) {
                if (x / (sigma * sigma) != y / (sigma * sigma)) return 0;
                return x / sigma == y / sigma ? 2 : 1;
            }
            return x / sigma == y / sigma ? 1 : 0;
        };

        // The record of every 256-byte block's start, so that a position's record is a few steps away.
        std::vector<uint32_t>& blockRecord = index->blockRecord_;
        blockRecord.resize((size_t(length) >> kBlockBits) + 1);
        for (uint32_t record = 0, block = 0; block < blockRecord.size(); ++block) {
            uint64_t at = uint64_t(block) << kBlockBits;
            while (record + 1 < records && index->recordStart(record + 1) <= at) ++record;
            blockRecord[block] = record;
        }

        // The records by text: the same order as the search's ranking of hits of one score. Each gets its
        // place in the text the records would make in that order.
        std::vector<uint32_t> rankedStartOf(records);
        {
            struct Head {
                uint64_t head;
                uint32_t record;
            };
            std::vector<Head> heads(records);
            for (uint32_t r = 0; r < records; ++r) {
                uint32_t start = index->recordStart(r), size = index->recordEnd(r) - start;
                heads[r] = {bigEndianAt(text + start, size, 0, 8), r};
            }
            std::sort(heads.begin(), heads.end(), [&](const Head& x, const Head& y) {
                if (x.head != y.head) return x.head < y.head;
                uint32_t xs = index->recordStart(x.record), xn = index->recordEnd(x.record) - xs;
                uint32_t ys = index->recordStart(y.record), yn = index->recordEnd(y.record) - ys;
                if (int c = std::memcmp(text + xs, text + ys, std::min(xn, yn))) return c < 0;
                if (xn != yn) return xn < yn;
                return x.record < y.record;
            });
            // The slot: the least power of two the longest record fits in, when every record's slot numbers
            // still fit in 32 bits; else the widest that fits, records taking several slots.
            uint32_t longest = 0;
            for (uint32_t r = 0; r < records; ++r) longest = std::max(longest, index->recordEnd(r) - index->recordStart(r));
            auto slotsOf = [&](unsigned bits) {
                uint64_t slots = 0;
                for (uint32_t r = 0; r < records; ++r) slots += ((uint64_t(index->recordEnd(r) - index->recordStart(r)) - 1) >> bits) + 1;
                return slots;
            };
            unsigned bits = 0;
            while (bits < slotBitsLimit && (uint64_t(1) << bits) < longest) ++bits;
            const bool oneSlotEach = (uint64_t(1) << bits) >= longest && (uint64_t(records) << bits) <= UINT32_MAX;
            if (!oneSlotEach)
                while (bits > 0 && (slotsOf(bits) << bits) > UINT32_MAX) --bits;
            index->slotBits_ = bits;
            index->byRank_.resize(size_t(records) + 1);
            uint64_t slot = 0;
            for (uint32_t rank = 0; rank < records; ++rank) {
                const uint32_t record = heads[rank].record;
                const uint32_t start = index->recordStart(record), size = index->recordEnd(record) - start;
                index->byRank_[rank] = {uint32_t(slot << bits), start, record, size};
                rankedStartOf[record] = uint32_t(slot << bits);
                const uint64_t taken = ((uint64_t(size) - 1) >> bits) + 1;
                if (!oneSlotEach) index->slotRank_.insert(index->slotRank_.end(), size_t(taken), rank);
                slot += taken;
            }
            index->byRank_[records] = {uint32_t(std::min<uint64_t>(slot << bits, UINT32_MAX)), length, records, 0};
        }
        auto recordOf = [&](uint32_t p) {
            uint32_t record = blockRecord[p >> kBlockBits];
            while (record + 1 < records && index->recordStart(record + 1) <= p) ++record;
            return record;
        };

        // Positions into buckets, each bucket in text order.
        std::vector<uint32_t> bucketStart(size_t(buckets) + 1, 0);
        for (uint32_t p = 0; p < length; ++p) ++bucketStart[bucketOf(p) + 1];
        for (size_t b = 1; b < bucketStart.size(); ++b) bucketStart[b] += bucketStart[b - 1];
        index->positions_.resize(length);
        {
            std::vector<uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
            for (uint32_t p = 0; p < length; ++p) index->positions_[fill[bucketOf(p)]++] = p;
        }

        // Each bucket sorted by the rest of its sixteen bytes; then each position's bytes shared with the
        // previous position of its record: from the keys in the same bucket, else from the two buckets.
        index->shared_.assign(length, 0);
        std::vector<uint32_t> lastBucket(records, kNone);
        std::vector<uint64_t> lastHigh(records), lastLow(records);
        uint32_t largest = 0;
        for (uint32_t b = 0; b < buckets; ++b) largest = std::max(largest, bucketStart[b + 1] - bucketStart[b]);
        std::unique_ptr<Suffix[]> sorting(new Suffix[largest]);
        Suffix* suffixes = sorting.get();
        for (uint32_t b = 0; b < buckets; ++b) {
            uint32_t first = bucketStart[b], end = bucketStart[b + 1];
            if (first == end) continue;
            // The positions lie far apart: the text at each is asked for from memory well before it is read.
            constexpr uint32_t kAhead = 16;
            for (uint32_t i = first; i < std::min(end, first + kAhead); ++i) __builtin_prefetch(text + index->positions_[i]);
            for (uint32_t i = first; i < end; ++i) {
                if (i + kAhead < end) {
                    uint32_t ahead = index->positions_[i + kAhead];
                    __builtin_prefetch(text + ahead);
                    const uint32_t near = blockRecord[ahead >> kBlockBits];
                    __builtin_prefetch(recordStarts + size_t(near + 1) * recordStartStride);
                    __builtin_prefetch(rankedStartOf.data() + near);
                }
                const uint32_t p = index->positions_[i], record = recordOf(p);
                suffixes[i - first] = {bigEndianAt(text, length, uint64_t(p) + bucketBytes, 8),
                                       bigEndianAt(text, length, uint64_t(p) + bucketBytes + 8, 8 - bucketBytes),
                                       rankedStartOf[record] + (p - index->recordStart(record)), record};
            }
            std::sort(suffixes, suffixes + (end - first), [](const Suffix& x, const Suffix& y) {
                if (x.high != y.high) return x.high < y.high;
                if (x.low != y.low) return x.low < y.low;
                return x.position < y.position;
            });
            for (uint32_t i = first; i < end; ++i) {
                const Suffix& s = suffixes[i - first];
                index->positions_[i] = s.position;
                uint32_t before = lastBucket[s.record];
                uint8_t shared = 0;
                if (before == b)
                    shared = uint8_t(bucketBytes + sharedBeyondBucket(s, lastHigh[s.record], lastLow[s.record], bucketBytes));
                else if (before != kNone)
                    shared = uint8_t(sharedOfBuckets(before, b));
                index->shared_[i] = shared;
                lastBucket[s.record] = b;
                lastHigh[s.record] = s.high;
                lastLow[s.record] = s.low;
            }
        }

        // Per block, how many positions before it share each length or more with their record's previous one.
        const size_t blocks = (size_t(length) >> kBlockBits) + 1;
        index->repeats_.assign(blocks * kLengths, 0);
        std::array<uint32_t, kLengths> running{};
        for (uint32_t i = 0; i < length; ++i) {
            if ((i & ((1u << kBlockBits) - 1)) == 0)
                std::copy(running.begin(), running.end(), index->repeats_.begin() + ptrdiff_t((i >> kBlockBits) * kLengths));
            for (unsigned m = 0; m < index->shared_[i]; ++m) ++running[m];
        }
        if ((length & ((1u << kBlockBits) - 1)) == 0)
            std::copy(running.begin(), running.end(), index->repeats_.begin() + ptrdiff_t((length >> kBlockBits) * kLengths));

        // Where the sorted positions of every first two bytes start: a binary search starts within them.
        index->pairStart_.assign(65537, 0);
        for (uint32_t p = 0; p < length; ++p) ++index->pairStart_[((uint32_t(text[p]) << 8) | (p + 1 < length ? text[p + 1] : 0)) + 1];
        for (size_t pair = 1; pair < index->pairStart_.size(); ++pair) index->pairStart_[pair] += index->pairStart_[pair - 1];

        // The smallest ranked position of every 64 sorted ones.
        index->leafMins_.resize((size_t(length) + (1u << kLeafBits) - 1) >> kLeafBits);
        for (size_t leaf = 0; leaf < index->leafMins_.size(); ++leaf) {
            const size_t from = leaf << kLeafBits, to = std::min<size_t>(length, from + (1u << kLeafBits));
            index->leafMins_[leaf] = *std::min_element(index->positions_.begin() + ptrdiff_t(from), index->positions_.begin() + ptrdiff_t(to));
        }
        return index;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int ZDRSuffixIndex::compareAt(uint32_t ranked, const uint8_t* needle, size_t n) const {
    return suffixsort::compareAt(text_, length_, textPositionOfRanked(ranked), needle, n);
}

ZDRSuffixIndex::Run ZDRSuffixIndex::positionsOf(const uint8_t* needle, size_t length) const {
    if (length == 0) return {0, uint32_t(positions_.size())};
    // The positions of the needle's first two bytes (or of its one byte) are a known range; the rest of the
    // needle is searched for within it.
    const uint32_t pair = uint32_t(needle[0]) << 8;
    if (length == 1) return {pairStart_[pair], pairStart_[pair + 256]};
    const auto low = positions_.begin() + pairStart_[pair | needle[1]], high = positions_.begin() + pairStart_[(pair | needle[1]) + 1];
    if (length == 2) return {uint32_t(low - positions_.begin()), uint32_t(high - positions_.begin())};
    auto from = std::lower_bound(low, high, needle, [&](uint32_t p, const uint8_t* n) { return compareAt(p, n, length) < 0; });
    auto to = std::upper_bound(from, high, needle, [&](const uint8_t* n, uint32_t p) { return compareAt(p, n, length) > 0; });
    return {uint32_t(from - positions_.begin()), uint32_t(to - positions_.begin())};
}

void ZDRSuffixIndex::smallestRankedPositions(Run run, size_t k, std::vector<uint32_t>& out) const {
    out.clear();
    k = std::min<size_t>(k, run.size());
    if (k == 0) return;
    constexpr uint32_t kLeaf = 1u << kLeafBits;
    const uint32_t firstLeaf = (run.first + kLeaf - 1) >> kLeafBits, endLeaf = run.end >> kLeafBits;
    if (endLeaf <= firstLeaf || endLeaf - firstLeaf <= k) {
        out.assign(positions_.begin() + run.first, positions_.begin() + run.end);
    } else {
        // The k-th smallest of the whole groups' smallest numbers bounds the k smallest of the run: k
        // different numbers of the run are at most that bound. Only the groups whose smallest is within it
        // (k of them) and the parts of groups at the run's ends are read.
        std::vector<uint32_t> mins(leafMins_.begin() + firstLeaf, leafMins_.begin() + endLeaf);
        std::nth_element(mins.begin(), mins.begin() + ptrdiff_t(k - 1), mins.end());
        const uint32_t bound = mins[k - 1];
        auto takeWithin = [&](uint32_t from, uint32_t to) {
            for (uint32_t i = from; i < to; ++i)
                if (positions_[i] <= bound) out.push_back(positions_[i]);
        };
        takeWithin(run.first, firstLeaf << kLeafBits);
        for (uint32_t leaf = firstLeaf; leaf < endLeaf; ++leaf)
            if (leafMins_[leaf] <= bound) takeWithin(leaf << kLeafBits, (leaf + 1) << kLeafBits);
        takeWithin(endLeaf << kLeafBits, run.end);
    }
    if (k < out.size()) {
        std::nth_element(out.begin(), out.begin() + ptrdiff_t(k), out.end());
        out.resize(k);
    }
    std::sort(out.begin(), out.end());
}

uint32_t ZDRSuffixIndex::repeatsBefore(uint32_t sorted, size_t needleLength) const {
    using namespace suffixsort;
    uint32_t block = sorted >> kBlockBits;
    uint32_t count = repeats_[size_t(block) * kLengths + needleLength - 1];
    for (uint32_t i = block << kBlockBits; i < sorted; ++i) count += shared_[i] >= needleLength;
    return count;
}

void ZDRSuffixIndex::markRanks(Run run, uint64_t* bits) const {
    if (slotRank_.empty()) {
        // A rank is its ranked positions shifted: the run is read in order and nothing else.
        const unsigned shift = slotBits_;
        for (uint32_t i = run.first; i < run.end; ++i) {
            const uint32_t rank = positions_[i] >> shift;
            bits[rank >> 6] |= uint64_t(1) << (rank & 63);
        }
        return;
    }
    // The slot's rank lies far from the last: asked for from memory 16 positions ahead.
    constexpr uint32_t kAhead = 16;
    for (uint32_t i = run.first; i < run.end; ++i) {
        if (i + kAhead < run.end) __builtin_prefetch(&slotRank_[positions_[i + kAhead] >> slotBits_]);
        const uint32_t rank = rankOfRanked(positions_[i]);
        bits[rank >> 6] |= uint64_t(1) << (rank & 63);
    }
}

uint32_t ZDRSuffixIndex::distinctRecords(Run run, size_t needleLength) const {
    if (run.size() == 0) return 0;
    return run.size() - (repeatsBefore(run.end, needleLength) - repeatsBefore(run.first, needleLength));
}

ZDRSuffixIndex::Run ZDRSuffixIndex::recordsStartingWith(const uint8_t* needle, size_t length) const {
    // A record's text (its ";" included) shorter than the needle and equal to its start sorts before it.
    auto compare = [&](const RankedRecord& record, const uint8_t* n) {
        return suffixsort::compareAt(text_, record.start + record.length, record.start, n, length);
    };
    const auto last = byRank_.end() - 1;  // the entry ending the last record
    auto from = std::lower_bound(byRank_.begin(), last, needle, [&](const RankedRecord& r, const uint8_t* n) { return compare(r, n) < 0; });
    auto to = std::upper_bound(from, last, needle, [&](const uint8_t* n, const RankedRecord& r) { return compare(r, n) > 0; });
    return {uint32_t(from - byRank_.begin()), uint32_t(to - byRank_.begin())};
}

size_t ZDRSuffixIndex::memoryBytes() const {
    return sizeof(*this) + (positions_.capacity() + pairStart_.capacity() + leafMins_.capacity()) * sizeof(uint32_t) + shared_.capacity() +
           repeats_.capacity() * sizeof(uint32_t) + byRank_.capacity() * sizeof(RankedRecord) +
           (slotRank_.capacity() + blockRecord_.capacity()) * sizeof(uint32_t);
}
