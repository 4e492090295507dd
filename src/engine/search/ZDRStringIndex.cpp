#include "engine/search/ZDRStringIndex.h"
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/search/ZDRSuffixIndex.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"

// The text area and the entry table. entries[count].position is the end marker (the used text length);
// entryCap > count always.
//
// Published areas are never changed again (a change copies them first), so their sorted positions are worked
// out once, after publishing, and kept with them; until they are ready (or when the memory for them cannot be
// had) a search scans the text.
struct ZDRStringIndex::Areas {
    uint8_t* str = nullptr;
    uint32_t used = 0;
    uint32_t cap = 0;
    Entry* entries = nullptr;
    uint32_t count = 0;
    uint32_t entryCap = 0;
    mutable std::once_flag sortedOnce;
    mutable std::unique_ptr<const ZDRSuffixIndex> suffixesHeld;
    mutable std::atomic<const ZDRSuffixIndex*> suffixes{nullptr};

    void buildSortedPositions() const {
        std::call_once(sortedOnce, [this] {
            static_assert(sizeof(Entry) % sizeof(uint32_t) == 0);
            constexpr size_t stride = sizeof(Entry) / sizeof(uint32_t);
            suffixesHeld = ZDRSuffixIndex::build(str, used, &entries[0].position, stride, count);
            suffixes.store(suffixesHeld.get(), std::memory_order_release);
        });
    }

    Areas() = default;
    Areas(const Areas&) = delete;
    Areas& operator=(const Areas&) = delete;
    ~Areas() {
        std::free(str);
        std::free(entries);
    }

    // None when the memory cannot be had.
    static std::shared_ptr<Areas> make(uint32_t stringCapacity, uint32_t entryCapacity) {
        auto a = std::make_shared<Areas>();
        a->str = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(stringCapacity, 1)));
        a->entries = static_cast<Entry*>(std::malloc(sizeof(Entry) * std::max<size_t>(entryCapacity, 1)));
        if (!a->str || !a->entries) return nullptr;
        a->cap = stringCapacity;
        a->entryCap = std::max<uint32_t>(entryCapacity, 1);
        a->entries[0] = {0, 0};
        return a;
    }
    std::shared_ptr<Areas> copy() const {
        auto a = make(cap, entryCap);
        if (!a) return nullptr;
        if (used) std::memcpy(a->str, str, used);
        std::memcpy(a->entries, entries, sizeof(Entry) * (size_t(count) + 1));
        a->used = used;
        a->count = count;
        return a;
    }
    bool growString(uint32_t by) {
        if (uint64_t(cap) + by > UINT32_MAX) return false;
        auto* grown = static_cast<uint8_t*>(std::realloc(str, size_t(cap) + by));
        if (!grown) return false;
        str = grown;
        cap += by;
        return true;
    }
    bool growEntries(uint32_t by) {
        if (uint64_t(entryCap) + by > UINT32_MAX / sizeof(Entry)) return false;
        auto* grown = static_cast<Entry*>(std::realloc(entries, sizeof(Entry) * (size_t(entryCap) + by)));
        if (!grown) return false;
        entries = grown;
        entryCap += by;
        return true;
    }
    uint32_t recordEnd(uint32_t k) const { return entries[k + 1].position; }
};

namespace {

[[noreturn]] void illegal(const std::string& message) {
    throw platform::Exception(platform::kInternalInconsistencyException, message);
}

struct Hit {
    const uint8_t* text;
    uint64_t head;  // the text's first eight bytes as a big-endian number, when it has eight (see withHeads)
    uint32_t objectId;
    uint16_t score;
    uint32_t length;  // ";" included
};

constexpr uint32_t kHeadBytes = 8;

// The most positions of one token visited by sorting them into text order; a token with more is searched for
// by a scan of the text. A visited position costs about as much as a scan of 1,000 bytes (its place in the text
// looked up, the sort, the comparison at a place far from the last), so a token with more than one position
// per 512 bytes of text is scanned for too.
constexpr uint32_t kSortedVisitLimit = 1u << 17;
constexpr uint32_t kScanBytesPerVisit = 512;
// A candidate record of a query of several tokens costs about as much as a scan of 2,048 bytes: its text, far
// from the last one read, fetched from memory, and checked (about 300 ns at a million records, where a scan
// reads about 10 bytes a nanosecond). A sorted position's record rank costs about a scan of 64 bytes where it
// is looked up in a table, of 8 where it is read from the position itself (the run is read in order).
constexpr uint32_t kScanBytesPerLookup = 64;
constexpr uint32_t kScanBytesPerShiftedRank = 8;
constexpr uint32_t kScanBytesPerCandidate = 2048;

uint64_t headOf(const uint8_t* text, uint32_t length) {
    if (length < kHeadBytes) return 0;
    uint64_t head = 0;
    for (uint32_t i = 0; i < kHeadBytes; ++i) head = (head << 8) | text[i];
    return head;
}

// Higher score first; then the smaller text over the common length; then the shorter record. Ranking compares
// many pairs of texts lying far apart in memory: their first eight bytes, kept with the hit, mostly decide.
bool better(const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.head != b.head && a.length >= kHeadBytes && b.length >= kHeadBytes) return a.head < b.head;
    int c = std::memcmp(a.text, b.text, std::min(a.length, b.length));
    if (c != 0) return c < 0;
    return a.length < b.length;
}

// The first occurrence of the needle in [text, text + length), or none. Sixteen (or thirty-two) places are
// tested at once for the needle's first, middle and last byte, and only those that match all three are
// compared in full: with three bytes tested, a place that passes is nearly always a hit, and a needle of up
// to three bytes needs no further comparison. The scan restarts after every hit, so the search must also
// cost nothing to set up (a library search that builds a table on every call spends most of its time doing
// so when hits are many).
inline bool sameMiddle(const uint8_t* at, const uint8_t* needle, size_t k) {
    for (size_t j = 1; j + 1 < k; ++j)
        if (at[j] != needle[j]) return false;
    return true;
}

const uint8_t* findBytesTail(const uint8_t* text, size_t length, size_t i, const uint8_t* needle, size_t k) {
    for (; i + k <= length; ++i)
        if (text[i] == needle[0] && text[i + k - 1] == needle[k - 1] && sameMiddle(text + i, needle, k)) return text + i;
    return nullptr;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) const uint8_t* findBytesWide(const uint8_t* text, size_t length, const uint8_t* needle,
                                                               size_t k) {
    const size_t mid = k / 2;
    const __m256i first = _mm256_set1_epi8(static_cast<char>(needle[0]));
    const __m256i middle = _mm256_set1_epi8(static_cast<char>(needle[mid]));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(needle[k - 1]));
    size_t i = 0;
    for (; i + k - 1 + 32 <= length; i += 32) {
        __m256i atFirst = _mm256_cmpeq_epi8(first, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)));
        __m256i atMiddle = _mm256_cmpeq_epi8(middle, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + mid)));
        __m256i atLast = _mm256_cmpeq_epi8(last, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + k - 1)));
        auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(atFirst, atMiddle), atLast)));
        while (mask) {
            size_t at = i + size_t(__builtin_ctz(mask));
            if (k <= 3 || sameMiddle(text + at, needle, k)) return text + at;
            mask &= mask - 1;
        }
    }
    return findBytesTail(text, length, i, needle, k);
}

const bool kWide = __builtin_cpu_supports("avx2");
#else
constexpr bool kWide = false;
const uint8_t* findBytesWide(const uint8_t*, size_t, const uint8_t*, size_t) { return nullptr; }
#endif

const uint8_t* findBytes(const uint8_t* text, size_t length, const uint8_t* needle, size_t k) {
    if (k == 0) return text;
    if (length < k) return nullptr;
    if (k == 1) return static_cast<const uint8_t*>(std::memchr(text, needle[0], length));
    if (kWide) return findBytesWide(text, length, needle, k);
    size_t i = 0;
#if defined(__SSE2__)
    const size_t mid = k / 2;
    const __m128i first = _mm_set1_epi8(static_cast<char>(needle[0]));
    const __m128i middle = _mm_set1_epi8(static_cast<char>(needle[mid]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(needle[k - 1]));
    for (; i + k - 1 + 16 <= length; i += 16) {
        __m128i atFirst = _mm_cmpeq_epi8(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        __m128i atMiddle = _mm_cmpeq_epi8(middle, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + mid)));
        __m128i atLast = _mm_cmpeq_epi8(last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + k - 1)));
        auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(atFirst, atMiddle), atLast)));
        while (mask) {
            size_t at = i + size_t(__builtin_ctz(mask));
            if (k <= 3 || sameMiddle(text + at, needle, k)) return text + at;
            mask &= mask - 1;
        }
    }
#endif
    return findBytesTail(text, length, i, needle, k);
}

inline bool sameBytes(const uint8_t* at, const uint8_t* needle, size_t k) {
    for (size_t j = 0; j < k; ++j)
        if (at[j] != needle[j]) return false;
    return true;
}

// The record holding position `at`: the last entry at or before it, searched forward from `from` in growing
// steps (the next hit is usually a few records on), then by halving.
uint32_t recordAt(const ZDRStringIndex::Entry* entries, uint32_t count, uint32_t from, uint32_t at) {
    uint32_t low = from, step = 1, high = from + 1;
    while (high < count && entries[high].position <= at) {
        low = high;
        step *= 2;
        high = low + step;
    }
    high = std::min(high, count);
    // entries[low].position <= at < entries[high].position (or high == count)
    const auto* after = std::upper_bound(entries + low + 1, entries + high, at,
                                         [](uint32_t value, const ZDRStringIndex::Entry& e) { return value < e.position; });
    return static_cast<uint32_t>(after - entries) - 1;
}

// Scores a record's text of n bytes (";" left out) as ZDRQuery::match does: the best any token's first
// occurrence earns (3 at the text's start, 2 right after a "|", else 1), 0 when a token is missing.
uint8_t scoreOfTokens(const uint8_t* text, uint32_t n, const std::vector<std::string>& tokens) {
    uint8_t score = 1;
    for (const auto& token : tokens) {
        const auto* at = findBytes(text, n, reinterpret_cast<const uint8_t*>(token.data()), token.size());
        if (!at) return 0;
        if (at == text) score = 3;
        else if (at[-1] == '|' && score < 2) score = 2;
    }
    return score;
}

// Reads the heads of hits [from, n): their texts lie far apart, so each is asked for from memory well before
// it is read. Done once before ranking rather than as hits come, when each read would wait for memory.
void withHeads(Hit* hits, size_t from, size_t n) {
    constexpr size_t kAhead = 16;
    for (size_t i = from; i < std::min(n, from + kAhead); ++i) __builtin_prefetch(hits[i].text);
    for (size_t i = from; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(hits[i + kAhead].text);
        hits[i].head = headOf(hits[i].text, hits[i].length);
    }
}

// Puts the best k of the first n hits, in order, into the first k places; hits from `headed` on get their
// heads first.
void selectBest(Hit* hits, size_t headed, size_t n, size_t k) {
    withHeads(hits, headed, n);
    if (k == 0) return;
    if (k < n) std::nth_element(hits, hits + k, hits + n, better);
    std::sort(hits, hits + k, better);
}

}  // namespace

ZDRStringIndex::ZDRStringIndex(uint32_t domainId) : domainId_(domainId) {}
ZDRStringIndex::~ZDRStringIndex() = default;

void ZDRStringIndex::initialised(std::shared_ptr<Areas> areas) {
    working_ = std::move(areas);
    published_ = working_;
    workingShared_ = true;
    lookup_.reset();
    deleted_.clear();
    state_ = 1;
    changed_.notify_all();
}

void ZDRStringIndex::finishInit() {
    Lock lock(mutex_);
    if (state_ != 0) illegal("Illegal state: finishInit called while in state: " + std::to_string(state_));
    auto areas = Areas::make(kInitialStringCapacity, kInitialEntryCapacity);
    if (!areas) {
        SC_LOG_ERR("Out of memory while initializing indexer.");
        // An index without room: it answers nothing and refuses updates, but never blocks its users.
        areas = Areas::make(0, 1);
        if (!areas) throw std::bad_alloc();
    }
    initialised(std::move(areas));
}

void ZDRStringIndex::finishInitWithReader(ZDRReader& reader) {
    Lock lock(mutex_);
    if (state_ != 0) illegal("Illegal state: finishInitWithReader called while in state: " + std::to_string(state_));
    uint32_t domainId = reader.readUInt();
    uint32_t entryCapacity = reader.readUInt();
    uint32_t count = reader.readUInt();
    if (count >= entryCapacity) throw ZDRStringIndexDamaged("Entry count " + std::to_string(count) + " leaves no room in capacity " + std::to_string(entryCapacity));
    if (count > (UINT32_MAX - 20) / sizeof(Entry)) throw ZDRStringIndexDamaged("Entry count too large: " + std::to_string(count));
    reader.checkPayload(count * uint32_t(sizeof(Entry)));
    // A stored capacity far beyond the content is not trusted with an allocation; one growth step of room is
    // kept, and the capacities written next time are what was allocated.
    uint32_t entrySlots = std::min<uint64_t>(entryCapacity, uint64_t(count) + 1 + kEntryGrowth);
    std::vector<Entry> entries(count);
    if (count) reader.readBytes(entries.data(), count * uint32_t(sizeof(Entry)));
    uint32_t stringCapacity = reader.readUInt();
    uint32_t length = reader.readUInt();
    if (length > stringCapacity) throw ZDRStringIndexDamaged("String length " + std::to_string(length) + " beyond capacity " + std::to_string(stringCapacity));
    reader.checkPayload(length);
    uint32_t stringBytes = uint32_t(std::min<uint64_t>(stringCapacity, uint64_t(length) + kStringGrowth));
    auto areas = Areas::make(stringBytes, entrySlots);
    if (!areas) {
        SC_LOG_ERR("Out of memory while initializing indexer.");
        throw std::bad_alloc();
    }
    if (length) reader.readBytes(areas->str, length);
    // Records lie back to back from position 0 to the end, each ended by ";".
    if ((count == 0) != (length == 0)) throw ZDRStringIndexDamaged("Entries and text disagree");
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t start = entries[k].position;
        uint32_t end = k + 1 < count ? entries[k + 1].position : length;
        if ((k == 0 && start != 0) || end <= start || end > length || end - start > 65536 || areas->str[end - 1] != ';')
            throw ZDRStringIndexDamaged("Bad record " + std::to_string(k) + " at " + std::to_string(start));
    }
    if (count) std::memcpy(areas->entries, entries.data(), sizeof(Entry) * count);
    areas->count = count;
    areas->used = length;
    areas->entries[count] = {length, 0};
    domainId_ = domainId;
    initialised(std::move(areas));
    std::shared_ptr<const Areas> loaded = published_;
    lock.unlock();
    loaded->buildSortedPositions();
}

uint32_t ZDRStringIndex::calcWriteSize() const {
    Lock lock(mutex_);
    if (!working_) return 20;
    return 20 + working_->count * uint32_t(sizeof(Entry)) + working_->used;
}

void ZDRStringIndex::writeToWriter(ZDRWriter* writer) {
    Lock lock(mutex_);
    if (state_ == 2 || state_ == 0) illegal("Illegal state: writeToWriter called while in state: " + std::to_string(state_));
    if (!writer) return;
    const Areas& a = *working_;
    writer->writeUInt(domainId_);
    writer->writeUInt(a.entryCap);
    writer->writeUInt(a.count);
    if (a.count) writer->writeRaw(a.entries, a.count * uint32_t(sizeof(Entry)));
    writer->writeUInt(a.cap);
    writer->writeUInt(a.used);
    if (a.used) writer->writeRaw(a.str, a.used);
    state_ = 1;
    changed_.notify_all();
}

bool ZDRStringIndex::publish() {
    std::shared_ptr<const Areas> now;
    {
        Lock lock(mutex_);
        if (state_ == 0 || state_ == 2) return false;
        published_ = working_;
        workingShared_ = true;
        now = published_;
    }
    // Outside the lock: searches go on (scanning) meanwhile, and updates of the next sync never wait for it.
    now->buildSortedPositions();
    return true;
}

// Only an uninitialised index makes a change or a search wait. A compacted index that was never written (its
// sync failed at the write) takes changes too and is simply changed again: waiting for a write that may never
// come would hang the next sync.
void ZDRStringIndex::waitUntilInitialised(Lock& lock) {
    if (state_ == 0) SC_ASSERT_MAY_WAIT();  // held until another thread has read or built the index
    while (state_ == 0) changed_.wait(lock);
}

bool ZDRStringIndex::makeWorkingOwned() {
    if (!workingShared_) return true;
    auto copy = working_->copy();
    if (!copy) return false;
    working_ = std::move(copy);
    workingShared_ = false;
    return true;
}

void ZDRStringIndex::createLookupById() {
    if (lookup_) illegal("Lookup already exists");
    lookup_.emplace();
    lookup_->reserve(std::max<size_t>(working_->count, 0x8000));
    for (uint32_t k = 0; k < working_->count; ++k) (*lookup_)[working_->entries[k].objectId] = working_->entries[k].position + 1;
}

void ZDRStringIndex::searchableUpdated(uint32_t objectId, const ZDRData& data, const ZDRSearchIndexer& indexer) {
    Lock lock(mutex_);
    waitUntilInitialised(lock);
    if (!makeWorkingOwned()) {
        SC_LOG_ERR("No more indexing space: " + std::to_string(objectId));
        return;
    }
    if (!lookup_) createLookupById();
    Areas& a = *working_;
    if (auto it = lookup_->find(objectId); it != lookup_->end()) {
        deleted_.insert(it->second - 1);
        lookup_->erase(it);
    }
    state_ = 2;
    uint32_t estimate = indexer.searchStringLengthEstimateFromData(data);
    bool room = (a.cap - a.used >= estimate + 1 || a.growString(kStringGrowth)) &&
                (a.count + 2 <= a.entryCap || a.growEntries(kEntryGrowth));
    if (!room || a.cap - a.used < estimate + 1) {
        SC_LOG_ERR("No more indexing space: " + std::to_string(objectId));
        return;
    }
    uint32_t p = a.used;
    uint32_t m = indexer.addSearchStringFromData(data, a.str + p, objectId);
    if (m == 0) return;
    if (m > estimate) {
        // The indexer broke its promise; what it wrote past the estimate is not trusted as a record.
        SC_LOG_ERR("Search text of " + std::to_string(objectId) + " longer than estimated: " + std::to_string(m));
        return;
    }
    a.str[p + m] = ';';
    (*lookup_)[objectId] = p + 1;
    a.used += m + 1;
    a.entries[a.count] = {p, objectId};
    ++a.count;
    a.entries[a.count] = {a.used, 0};
}

void ZDRStringIndex::searchableDeleted(uint32_t objectId) {
    Lock lock(mutex_);
    waitUntilInitialised(lock);
    if (!lookup_) createLookupById();
    if (auto it = lookup_->find(objectId); it != lookup_->end()) {
        if (!makeWorkingOwned()) {
            SC_LOG_ERR("No more indexing space: " + std::to_string(objectId));
            return;
        }
        deleted_.insert(it->second - 1);
        lookup_->erase(it);
    }
    state_ = 2;
}

void ZDRStringIndex::clearWorking() {
    Lock lock(mutex_);
    waitUntilInitialised(lock);
    auto empty = Areas::make(kInitialStringCapacity, kInitialEntryCapacity);
    if (!empty) {
        SC_LOG_ERR("No more indexing space: 0");
        return;
    }
    working_ = std::move(empty);
    workingShared_ = false;
    lookup_.reset();
    deleted_.clear();
    state_ = 2;
}

void ZDRStringIndex::clearAll() {
    Lock lock(mutex_);
    waitUntilInitialised(lock);
    auto empty = Areas::make(kInitialStringCapacity, kInitialEntryCapacity);
    if (!empty) empty = Areas::make(0, 1);
    if (!empty) throw std::bad_alloc();
    initialised(std::move(empty));
}

void ZDRStringIndex::compact() {
    Lock lock(mutex_);
    if (state_ != 2) return;
    if (!deleted_.empty() && makeWorkingOwned()) {
        Areas& a = *working_;
        uint32_t kept = 0, to = 0;
        auto del = deleted_.begin();
        for (uint32_t k = 0; k < a.count; ++k) {
            uint32_t from = a.entries[k].position;
            uint32_t length = a.recordEnd(k) - from;
            while (del != deleted_.end() && *del < from) ++del;
            if (del != deleted_.end() && *del == from) {
                ++del;
                continue;
            }
            if (to != from) std::memmove(a.str + to, a.str + from, length);
            // The next entry's position is read before this slot is overwritten (kept <= k).
            a.entries[kept] = {to, a.entries[k].objectId};
            ++kept;
            to += length;
        }
        a.count = kept;
        a.used = to;
        a.entries[kept] = {to, 0};
        deleted_.clear();
    }
    lookup_.reset();
    state_ = 3;
    changed_.notify_all();
}

std::vector<uint32_t> ZDRStringIndex::searchWithQuery(const ZDRQuery& query, const ZDRSearchFilter& filter, uint16_t topN,
                                                      uint32_t* excessMatches) {
    if (topN > kMaxTopN)
        throw platform::Exception(platform::kInvalidArgumentException, "Max search results too big: " + std::to_string(topN) +
                                                                           ", allowed: " + std::to_string(kMaxTopN));
    std::shared_ptr<const Areas> snapshot;
    {
        Lock lock(mutex_);
        waitUntilInitialised(lock);
        snapshot = published_;
    }
    uint32_t excess = 0;
    std::vector<uint32_t> result;
    const Areas& a = *snapshot;
    if (query.tokenCount() == 0 || a.count == 0) {
        if (excessMatches) *excessMatches = 0;
        return result;
    }
    const std::string& token = query.longestToken();
    const bool single = query.tokenCount() == 1;
    const size_t t = topN;
    // Grown as hits come: a full-size buffer per query would be a fresh mapping of pages each time.
    std::vector<Hit> hits;
    hits.reserve(std::min<size_t>(kHitSlots, 2 * t + 64));
    size_t used = 0, strong = 0, headed = 0;
    uint32_t cursor = 0;
    const Entry* entries = a.entries;
    const auto* needle = reinterpret_cast<const uint8_t*>(token.data());
    const size_t length = token.size();
    // The shared filter that takes every id is not asked for each hit.
    const bool acceptsAll = &filter == ZDRSearchFilterUtil::filterAcceptAll().get();
    const ZDRSuffixIndex* suffixes = a.suffixes.load(std::memory_order_acquire);
    // One occurrence of the token at `occ`, the first in its record; answers where that record ends, which
    // is where the next occurrence worth looking at may start.
    auto take = [&](uint32_t occ) -> uint32_t {
        // The record holding the occurrence: the last entry at or before it, from the record its block
        // starts in (a few records on at most, unless records are tiny), or else from the moving cursor.
        if (suffixes) {
            cursor = suffixes->recordNear(occ);
            for (int step = 0; step < 4 && entries[cursor + 1].position <= occ; ++step) ++cursor;
        }
        if (entries[cursor + 1].position <= occ) cursor = recordAt(entries, a.count, cursor, occ);
        uint32_t start = entries[cursor].position;
        uint32_t end = entries[cursor + 1].position;
        // ";" ends a record but is also a letter of the folded text, so a token may run from one record into
        // the next: a hit lies within the record's text, its ";" left out. A later occurrence starting in
        // the same record would run over as well, so the search goes on at the next record.
        if (uint64_t(occ) + length > end - 1) return end;
        uint32_t id = entries[cursor].objectId;
        if (!acceptsAll && !filter.accept(id)) return end;
        uint8_t score;
        if (single) score = occ == start ? 3 : (a.str[occ - 1] == '|' ? 2 : 1);
        else score = query.match(a.str + start, end - start - 1, a.str + occ);
        if (score == 0) return end;
        bool isStrong = score >= 2;
        if (isStrong) ++strong;
        if (strong < t || (isStrong && t != 0)) {
            hits.push_back({a.str + start, 0, id, score, end - start});
            ++used;
        } else {
            ++excess;
        }
        if (used == kHitSlots) {
            selectBest(hits.data(), headed, used, t);
            excess += uint32_t(kHitSlots - t);
            used = t;
            headed = t;
            hits.resize(t);
        }
        return end;
    };
    // A single token of up to sixteen bytes with every id taken: the sorted positions count the records that
    // hold it, the records sorted by text give those it starts (score 3), best first, and the records holding
    // it come in the order of their texts from its run of sorted positions, which reads about 64 positions
    // per record taken, however many hold it. A record's score is that of its first occurrence, so those
    // holding "|" and the token are taken where it first stands after a "|" (score 2), then those holding it
    // where it first stands inside (score 1).
    if (suffixes && single && acceptsAll && length <= ZDRSuffixIndex::kKeyBytes &&
        token.find_first_of(std::string_view(";\0", 2)) == std::string::npos) {
        const auto run = suffixes->positionsOf(needle, length);
        const auto starting = suffixes->recordsStartingWith(needle, length);
        // A token without ";" never runs into the next record, so every position of the run is a hit.
        const uint32_t total = suffixes->distinctRecords(run, length);
        result.reserve(std::min<size_t>(t, total));
        for (uint32_t rank = starting.first; rank < starting.end && result.size() < t; ++rank)
            result.push_back(entries[suffixes->recordOfRank(rank)].objectId);
        auto scoreOfRank = [&](uint32_t rank) -> int {
            const uint32_t start = suffixes->textStartOfRank(rank);
            const uint8_t* found = findBytes(a.str + start, suffixes->lengthOfRank(rank) - 1, needle, length);  // ";" left out
            if (!found) return 0;
            if (found == a.str + start) return 3;
            return found[-1] == '|' ? 2 : 1;
        };
        // The records of a run, best text first, whose score is `score`, until the page is full. The run's
        // smallest ranked positions are asked for in growing batches (a record may stand there several times,
        // and records of other scores are passed over); each batch's records and texts are asked for from
        // memory before they are read.
        std::vector<uint32_t> ranked, ranks;
        auto collect = [&](ZDRSuffixIndex::Run from, int score) {
            size_t done = 0, ask = (t - result.size()) + 32;
            uint32_t lastRank = UINT32_MAX;
            while (result.size() < t && done < from.size()) {
                suffixes->smallestRankedPositions(from, ask, ranked);
                ranks.clear();
                for (size_t i = done; i < ranked.size(); ++i) {
                    const uint32_t rank = suffixes->rankOfRanked(ranked[i]);
                    if (rank == lastRank) continue;
                    lastRank = rank;
                    ranks.push_back(rank);
                    __builtin_prefetch(a.str + suffixes->textStartOfRank(rank));
                }
                for (size_t i = 0; i < ranks.size() && result.size() < t; ++i)
                    if (scoreOfRank(ranks[i]) == score) result.push_back(entries[suffixes->recordOfRank(ranks[i])].objectId);
                done = ranked.size();
                ask *= 2;
            }
        };
        if (result.size() < t) {
            // Every record where the token first follows a "|" holds "|" and its first fifteen bytes.
            std::string marked = "|" + token;
            marked.resize(std::min<size_t>(marked.size(), ZDRSuffixIndex::kKeyBytes));
            collect(suffixes->positionsOf(reinterpret_cast<const uint8_t*>(marked.data()), marked.size()), 2);
        }
        if (result.size() < t) collect(run, 1);
        if (excessMatches) *excessMatches = total - uint32_t(result.size());
        return result;
    }
    // Several tokens with every id taken: a record holds them all only if it holds the token standing in the
    // fewest places, so only the records of that token's run are candidates. They are marked by rank in a bit
    // per record (which also drops a record standing there several times) and read in rank order, which is
    // the order of their texts: each is checked and scored as a plain search would, the first `t` of each
    // score are the best of that score, and every one found is counted. No text outside the candidates is
    // read, where the plain path scans the whole text for a token standing in many places.
    if (suffixes && !single && acceptsAll) {
        const auto& tokens = query.tokens();
        bool usable = true;
        // The tokens by the size of their runs: the rarest gives the candidates, and a candidate is checked
        // for the others from the next rarest on, so one lacking a token is mostly dropped after one search.
        std::vector<std::pair<uint32_t, size_t>> bySize;
        std::vector<ZDRSuffixIndex::Run> runs;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(tokens[i].data());
            if (std::memchr(bytes, 0, tokens[i].size()) != nullptr) {
                usable = false;
                break;
            }
            runs.push_back(suffixes->positionsOf(bytes, std::min<size_t>(tokens[i].size(), ZDRSuffixIndex::kKeyBytes)));
            bySize.emplace_back(runs.back().size(), i);
        }
        if (usable) std::sort(bySize.begin(), bySize.end());
        const ZDRSuffixIndex::Run rarest = usable ? runs[bySize[0].second] : ZDRSuffixIndex::Run{};
        // Costs in bytes of a scan: a position's record rank costs about 64 (8 where no look-up is needed), a
        // candidate's text read and checked about 256. Marking every token's records is exact only for tokens that the sorted positions
        // hold whole and that never run into the next record.
        // A token every record holds ("aus" in "aus Stahl" of every description) needs no marks.
        bool markable = usable;
        uint64_t positions = 0;
        std::vector<bool> everywhere(runs.size(), false);
        for (size_t i = 0; i < runs.size() && markable; ++i) {
            markable = tokens[i].size() <= ZDRSuffixIndex::kKeyBytes && tokens[i].find(';') == std::string::npos;
            if (!markable) break;
            everywhere[i] = suffixes->distinctRecords(runs[i], tokens[i].size()) == a.count;
            if (!everywhere[i]) positions += runs[i].size();
        }
        const uint64_t scanCost = std::max<uint64_t>(a.used, 1u << 20);
        const uint64_t perRank = suffixes->ranksWithoutLookUp() ? kScanBytesPerShiftedRank : kScanBytesPerLookup;
        const uint64_t textCost = usable ? uint64_t(rarest.size()) * perRank +
                                               uint64_t(suffixes->distinctRecords(rarest, std::min<size_t>(tokens[bySize[0].second].size(), ZDRSuffixIndex::kKeyBytes))) * kScanBytesPerCandidate
                                         : UINT64_MAX;
        const uint64_t markCost = markable ? positions * perRank : UINT64_MAX;
        // Every token's records marked by rank, one bit each: those holding every token are the marks they all
        // share, counted without a read of their texts. In the order of their texts, those that a token
        // starts score 3 (runs of the records sorted by text); those that hold a token right after a "|"
        // may score 2 and have their texts read to tell; the others score 1.
        auto searchByMarks = [&]() -> std::vector<uint32_t> {
            const size_t words = (size_t(a.count) + 63) / 64;
            std::vector<uint64_t> holding(words, ~uint64_t(0)), marks(words, 0);
            if (a.count % 64) holding.back() = (uint64_t(1) << (a.count % 64)) - 1;
            for (size_t i = 0; i < runs.size(); ++i) {
                if (everywhere[i]) continue;
                std::fill(marks.begin(), marks.end(), 0);
                suffixes->markRanks(runs[i], marks.data());
                for (size_t w = 0; w < words; ++w) holding[w] &= marks[w];
            }
            uint32_t found = 0;
            for (uint64_t w : holding) found += uint32_t(__builtin_popcountll(w));
            std::vector<uint64_t> starting(words, 0);
            for (const auto& token : tokens) {
                const auto r = suffixes->recordsStartingWith(reinterpret_cast<const uint8_t*>(token.data()), token.size());
                for (uint32_t rank = r.first; rank < r.end; ++rank) starting[rank >> 6] |= uint64_t(1) << (rank & 63);
            }
            std::vector<uint32_t> out;
            out.reserve(std::min<size_t>(t, found));
            auto idOfRank = [&](uint32_t rank) { return entries[suffixes->recordOfRank(rank)].objectId; };
            for (size_t w = 0; w < words && out.size() < t; ++w)
                for (uint64_t bits = holding[w] & starting[w]; bits && out.size() < t; bits &= bits - 1)
                    out.push_back(idOfRank(uint32_t(w * 64 + size_t(__builtin_ctzll(bits)))));
            if (out.size() < t) {
                std::fill(marks.begin(), marks.end(), 0);
                for (const auto& token : tokens) {
                    std::string marked = "|" + token;
                    marked.resize(std::min<size_t>(marked.size(), ZDRSuffixIndex::kKeyBytes));
                    suffixes->markRanks(suffixes->positionsOf(reinterpret_cast<const uint8_t*>(marked.data()), marked.size()), marks.data());
                }
                // Those found to score 2 are left out of the records scoring 1; the others of `marks` score 1.
                // The candidates are taken from the bits a batch at a time, so a page filled early (a word
                // after "|" in every record) reads no further; each batch's texts are asked for from memory
                // before they are read.
                std::vector<uint64_t> second(words, 0);
                constexpr size_t kBatch = 32;
                uint32_t batch[kBatch];
                size_t word = 0;
                uint64_t pending = words ? holding[0] & marks[0] & ~starting[0] : 0;
                while (out.size() < t) {
                    size_t n = 0;
                    while (n < kBatch) {
                        if (pending == 0) {
                            if (++word >= words) break;
                            pending = holding[word] & marks[word] & ~starting[word];
                            continue;
                        }
                        batch[n++] = uint32_t(word * 64 + size_t(__builtin_ctzll(pending)));
                        pending &= pending - 1;
                    }
                    if (n == 0) break;
                    for (size_t i = 0; i < n; ++i) __builtin_prefetch(a.str + suffixes->textStartOfRank(batch[i]));
                    for (size_t i = 0; i < n && out.size() < t; ++i) {
                        const uint32_t rank = batch[i];
                        if (scoreOfTokens(a.str + suffixes->textStartOfRank(rank), suffixes->lengthOfRank(rank) - 1, tokens) == 2) {
                            out.push_back(idOfRank(rank));
                            second[rank >> 6] |= uint64_t(1) << (rank & 63);
                        }
                    }
                }
                // Reached only when every candidate was read: `second` is then complete.
                for (size_t w = 0; w < words && out.size() < t; ++w)
                    for (uint64_t bits = holding[w] & ~starting[w] & ~second[w]; bits && out.size() < t; bits &= bits - 1)
                        out.push_back(idOfRank(uint32_t(w * 64 + size_t(__builtin_ctzll(bits)))));
            }
            if (excessMatches) *excessMatches = found - uint32_t(out.size());
            return out;
        };
        if (markable && markCost <= textCost && markCost <= scanCost) return searchByMarks();
        if (usable && textCost <= scanCost) {
            std::vector<uint64_t> marked((size_t(a.count) + 63) / 64, 0);
            constexpr uint32_t kAhead = 16;
            suffixes->markRanks(rarest, marked.data());
            std::vector<uint32_t> ranks;
            ranks.reserve(rarest.size());
            for (size_t w = 0; w < marked.size(); ++w)
                for (uint64_t bits = marked[w]; bits; bits &= bits - 1) ranks.push_back(uint32_t(w * 64 + size_t(__builtin_ctzll(bits))));
            // The tokens from the next rarest on, so a candidate lacking one is mostly dropped after one search.
            std::vector<std::string> order;
            for (size_t i = 1; i <= bySize.size(); ++i) order.push_back(tokens[bySize[i % bySize.size()].second]);
            std::vector<uint32_t> best[3];
            uint32_t found = 0;
            for (size_t i = 0; i < ranks.size(); ++i) {
                if (i + kAhead < ranks.size()) __builtin_prefetch(a.str + suffixes->textStartOfRank(ranks[i + kAhead]));
                const uint32_t start = suffixes->textStartOfRank(ranks[i]);
                const uint8_t score = scoreOfTokens(a.str + start, suffixes->lengthOfRank(ranks[i]) - 1, order);  // ";" left out
                if (score == 0) continue;
                ++found;
                if (best[score - 1].size() < t) best[score - 1].push_back(entries[suffixes->recordOfRank(ranks[i])].objectId);
            }
            result.reserve(std::min<size_t>(t, found));
            for (int score = 3; score >= 1; --score)
                for (size_t i = 0; i < best[score - 1].size() && result.size() < t; ++i) result.push_back(best[score - 1][i]);
            if (excessMatches) *excessMatches = found - uint32_t(result.size());
            return result;
        }
    }
    // Other tokens (several in the query, a filter, longer than sixteen bytes, or holding ";"): the places of
    // the token's first or last sixteen bytes, whichever are fewer, are compared in text order; the first
    // that holds the whole token is the record's first occurrence, as the scan finds it. A token standing in
    // many places, and searches before the sorted positions are ready, scan the text.
    bool answered = false;
    const size_t window = std::min<size_t>(length, ZDRSuffixIndex::kKeyBytes);
    if (suffixes && std::memchr(needle, 0, length) == nullptr) {
        size_t offset = 0;
        auto run = suffixes->positionsOf(needle, window);
        if (length > window) {
            const auto tail = suffixes->positionsOf(needle + length - window, window);
            if (tail.size() < run.size()) {
                run = tail;
                offset = length - window;
            }
        }
        if (run.size() <= kSortedVisitLimit && uint64_t(run.size()) * kScanBytesPerVisit <= std::max<uint64_t>(a.used, 1u << 20)) {
            std::vector<uint32_t> at;
            at.reserve(run.size());
            for (uint32_t i = run.first; i < run.end; ++i)
                if (uint32_t p = suffixes->textPositionAt(i); p >= offset) at.push_back(p - uint32_t(offset));
            std::sort(at.begin(), at.end());
            uint64_t next = 0;
            for (uint32_t occ : at)
                if (occ >= next && uint64_t(occ) + length <= a.used && sameBytes(a.str + occ, needle, length)) next = take(occ);
            answered = true;
        }
    }
    if (!answered) {
        uint32_t pos = 0;
        while (pos < a.used) {
            const uint8_t* found = findBytes(a.str + pos, a.used - pos, needle, length);
            if (!found) break;
            pos = take(static_cast<uint32_t>(found - a.str));
        }
    }
    size_t k = std::min(t, used);
    selectBest(hits.data(), headed, used, k);
    excess += uint32_t(used - k);
    result.reserve(k);
    for (size_t i = 0; i < k; ++i) result.push_back(hits[i].objectId);
    if (excessMatches) *excessMatches = excess;
    return result;
}

bool ZDRStringIndex::hasChanged() const {
    Lock lock(mutex_);
    return state_ == 2 || state_ == 3;
}

bool ZDRStringIndex::isInitialized() const {
    Lock lock(mutex_);
    return state_ != 0;
}

int ZDRStringIndex::state() const {
    Lock lock(mutex_);
    return state_;
}

uint32_t ZDRStringIndex::domainId() const {
    Lock lock(mutex_);
    return domainId_;
}

size_t ZDRStringIndex::sortedPositionBytes() const {
    Lock lock(mutex_);
    const ZDRSuffixIndex* suffixes = published_ ? published_->suffixes.load(std::memory_order_acquire) : nullptr;
    return suffixes ? suffixes->memoryBytes() : 0;
}

uint32_t ZDRStringIndex::entryCount() const {
    Lock lock(mutex_);
    return working_ ? working_->count : 0;
}

void ZDRStringIndex::print(std::ostream& out) const {
    Lock lock(mutex_);
    if (!working_) return;
    const Areas& a = *working_;
    for (uint32_t k = 0; k < a.count; ++k) {
        out << "id: " << a.entries[k].objectId << "  pos:" << a.entries[k].position << "\n";
        for (uint32_t i = a.entries[k].position; i < a.recordEnd(k); ++i) out << int(a.str[i]) << " ";
        out << "\n";
    }
}
