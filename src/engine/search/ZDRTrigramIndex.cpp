#include "engine/search/ZDRTrigramIndex.h"
#include <algorithm>
#include <new>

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
