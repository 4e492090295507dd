#include "engine/search/ZDRTrigramIndex.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include "engine/search/ZDRSuffixIndex.h"

namespace {

// One bucket per 16 text bytes, between 2^8 and 2^16: few enough that the tables of the build stay in the cache beside
// the positions, many enough that unrelated sequences rarely share a bucket.
unsigned bucketBits(uint32_t length) {
    unsigned bits = 8;
    while (bits < 16 && (uint64_t(1) << bits) * 16 < length) ++bits;
    return bits;
}

constexpr uint32_t kEscape = 0xFFFF;

}  // namespace

std::unique_ptr<const ZDRTrigramIndex> ZDRTrigramIndex::build(const uint8_t* text, uint32_t length, const uint32_t* recordStarts,
                                                              size_t recordStartStride, uint32_t records) {
    if (length < 3 || records == 0) return nullptr;
    try {
        std::unique_ptr<ZDRTrigramIndex> index(new ZDRTrigramIndex);
        auto startOf = [&](uint32_t k) { return recordStarts[size_t(k) * recordStartStride]; };
        index->blockRecords_.resize((size_t(length) >> kBlockBits) + 1);
        uint32_t record = 0;
        for (size_t block = 0; block < index->blockRecords_.size(); ++block) {
            uint64_t at = uint64_t(block) << kBlockBits;
            while (record + 1 < records && startOf(record + 1) <= at) ++record;
            index->blockRecords_[block] = record;
        }
        const unsigned bits = bucketBits(length);
        const uint32_t buckets = uint32_t(1) << bits;
        index->shift_ = 32 - bits;
        const uint32_t last = length - 3;
        // First pass: each bucket's size in steps, then its start.
        std::vector<uint32_t> previous(buckets, 0);
        std::vector<uint32_t> sizes(buckets, 0);
        index->keys_.assign(buckets, kEmpty);
        uint32_t* keys = index->keys_.data();
        for (uint32_t p = 0; p <= last; ++p) {
            uint32_t key = keyOf(text + p);
            uint32_t b = index->bucketOf(text + p);
            sizes[b] += p - previous[b] < kEscape ? 1 : 3;
            previous[b] = p;
            if (keys[b] == kEmpty) keys[b] = key;
            else if (keys[b] != key) keys[b] = kMixed;
        }
        index->starts_.resize(size_t(buckets) + 1);
        uint64_t total = 0;
        for (uint32_t b = 0; b < buckets; ++b) {
            index->starts_[b] = uint32_t(total);
            total += sizes[b];
            if (total > UINT32_MAX) return nullptr;
        }
        index->starts_[buckets] = uint32_t(total);
        // Second pass: the steps, in the same order.
        index->steps_.resize(size_t(total));
        std::fill(previous.begin(), previous.end(), 0);
        std::vector<uint32_t> fill(index->starts_.begin(), index->starts_.end() - 1);
        uint16_t* steps = index->steps_.data();
        for (uint32_t p = 0; p <= last; ++p) {
            uint32_t b = index->bucketOf(text + p);
            uint32_t step = p - previous[b];
            if (step < kEscape) {
                steps[fill[b]++] = uint16_t(step);
            } else {
                steps[fill[b]++] = uint16_t(kEscape);
                steps[fill[b]++] = uint16_t(p >> 16);
                steps[fill[b]++] = uint16_t(p & 0xFFFF);
            }
            previous[b] = p;
        }
        return index;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZDRTrigramIndex::Positions ZDRTrigramIndex::positions(const uint8_t* gram) const {
    uint32_t b = bucketOf(gram);
    return Positions(steps_.data() + starts_[b], steps_.data() + starts_[b + 1]);
}

size_t ZDRTrigramIndex::bucketSize(const uint8_t* gram) const {
    uint32_t b = bucketOf(gram);
    return starts_[b + 1] - starts_[b];
}

size_t ZDRTrigramIndex::memoryBytes() const {
    return sizeof(*this) + starts_.capacity() * sizeof(uint32_t) + steps_.capacity() * sizeof(uint16_t) +
           (blockRecords_.capacity() + keys_.capacity()) * sizeof(uint32_t);
}

// The sorted positions (ZDRSuffixIndex) live here beside the three-byte positions they complement.


namespace suffixsort {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kLengths = ZDRSuffixIndex::kKeyBytes;

// A position's bytes after those that choose its bucket (two or three), up to the sixteenth, as two numbers
// that compare as the bytes do.
struct Suffix {
    uint64_t high;  // the next eight bytes
    uint64_t low;   // the rest, in the upper bytes
    uint32_t position;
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
                                                            size_t recordStartStride, uint32_t records) {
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
        std::vector<uint32_t> blockRecord((size_t(length) >> kBlockBits) + 1);
        for (uint32_t record = 0, block = 0; block < blockRecord.size(); ++block) {
            uint64_t at = uint64_t(block) << kBlockBits;
            while (record + 1 < records && index->recordStart(record + 1) <= at) ++record;
            blockRecord[block] = record;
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
                    __builtin_prefetch(recordStarts + size_t(blockRecord[ahead >> kBlockBits] + 1) * recordStartStride);
                }
                uint32_t p = index->positions_[i];
                suffixes[i - first] = {bigEndianAt(text, length, uint64_t(p) + bucketBytes, 8),
                                       bigEndianAt(text, length, uint64_t(p) + bucketBytes + 8, 8 - bucketBytes), p, recordOf(p)};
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

        // The records by text: the same order as the search's ranking of hits of one score.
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
        index->byText_.resize(records);
        index->rankOf_.resize(records);
        for (uint32_t r = 0; r < records; ++r) {
            index->byText_[r] = heads[r].record;
            index->rankOf_[heads[r].record] = r;
        }
        return index;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ZDRSuffixIndex::Run ZDRSuffixIndex::positionsOf(const uint8_t* needle, size_t length) const {
    using namespace suffixsort;
    auto from = std::lower_bound(positions_.begin(), positions_.end(), needle, [&](uint32_t p, const uint8_t* n) {
        return compareAt(text_, length_, p, n, length) < 0;
    });
    auto to = std::upper_bound(from, positions_.end(), needle, [&](const uint8_t* n, uint32_t p) {
        return compareAt(text_, length_, p, n, length) > 0;
    });
    return {uint32_t(from - positions_.begin()), uint32_t(to - positions_.begin())};
}

uint32_t ZDRSuffixIndex::repeatsBefore(uint32_t sorted, size_t needleLength) const {
    using namespace suffixsort;
    uint32_t block = sorted >> kBlockBits;
    uint32_t count = repeats_[size_t(block) * kLengths + needleLength - 1];
    for (uint32_t i = block << kBlockBits; i < sorted; ++i) count += shared_[i] >= needleLength;
    return count;
}

uint32_t ZDRSuffixIndex::distinctRecords(Run run, size_t needleLength) const {
    if (run.size() == 0) return 0;
    return run.size() - (repeatsBefore(run.end, needleLength) - repeatsBefore(run.first, needleLength));
}

ZDRSuffixIndex::Run ZDRSuffixIndex::recordsStartingWith(const uint8_t* needle, size_t length) const {
    using namespace suffixsort;
    // A record's text (its ";" included) shorter than the needle and equal to its start sorts before it.
    auto compare = [&](uint32_t record, const uint8_t* n) {
        uint32_t start = recordStart(record);
        return compareAt(text_, recordEnd(record), start, n, length);
    };
    auto from = std::lower_bound(byText_.begin(), byText_.end(), needle,
                                 [&](uint32_t record, const uint8_t* n) { return compare(record, n) < 0; });
    auto to = std::upper_bound(from, byText_.end(), needle, [&](const uint8_t* n, uint32_t record) { return compare(record, n) > 0; });
    return {uint32_t(from - byText_.begin()), uint32_t(to - byText_.begin())};
}

size_t ZDRSuffixIndex::memoryBytes() const {
    return sizeof(*this) + positions_.capacity() * sizeof(uint32_t) + shared_.capacity() + repeats_.capacity() * sizeof(uint32_t) +
           (byText_.capacity() + rankOf_.capacity()) * sizeof(uint32_t);
}
