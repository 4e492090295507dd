/*
 * Implements a hash map from 32- or 64-bit integer keys to pointer-sized values, which it does not
 * free. The power-of-two number of buckets is never changed by insertion; instead each bucket is a
 * heap array of slots that grows when a new key finds no free one. A slot with value 0 is free,
 * and lookup, removal and iteration rest on that rule. writeToWriter stores the table slot by
 * slot, and the reader constructor rebuilds that layout without hashing again.
 */
#include "foundation/ZDRInt32Map.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/Log.h"

namespace {
constexpr uint32_t kMaxTableSize = 1u << 31;

// Finds the smallest power of two not below wanted, and its exponent: 5 gives size 8 and bits 3, 0
// gives size 1 and bits 0. Without the cap, one more shift would turn size into 0.
uint32_t roundUpToPowerOfTwo(uint32_t wanted, uint32_t& bits) {
    uint32_t size = 1;
    bits = 0;
    while (size < wanted && size < kMaxTableSize) {
        size <<= 1;
        ++bits;
    }
    return size;
}
}  // namespace

template <class Key>
void ZDRIntMapT<Key>::init(uint32_t wantedTableSize, uint32_t initialListSize, bool spaceEfficient) {
    tableSize_ = roundUpToPowerOfTwo(wantedTableSize, hashBits_);
    hashMask_ = tableSize_ - 1;
    initialListSize_ = std::max<uint32_t>(1, initialListSize);
    spaceEfficient_ = spaceEfficient;
}

template <class Key>
ZDRIntMapT<Key>::ZDRIntMapT(uint32_t wantedTableSize, uint32_t initialListSize, bool spaceEfficient) {
    init(wantedTableSize, initialListSize, spaceEfficient);
    table_ = static_cast<Bucket*>(std::calloc(tableSize_, sizeof(Bucket)));
    if (!table_) throw std::bad_alloc();
}

template <class Key>
ZDRIntMapT<Key>::ZDRIntMapT(ZDRReader& reader) {
    uint32_t wanted = reader.readUInt();
    uint32_t initial = reader.readUInt();
    uint32_t efficient = reader.readUInt();
    if (wanted > kMaxTableSize || initial == 0) throw ZDRReaderException("Broken integer map.");
    init(wanted, initial, efficient != 0);
    // Buckets and slots are collected as they are read, so that a garbage size claims no memory that the
    // record's bytes do not back.
    std::vector<Bucket> buckets;
    buckets.reserve(std::min<uint32_t>(tableSize_, 4096));
    uint32_t live = 0;
    try {
        std::vector<Entry> entries;
        for (uint32_t b = 0; b < tableSize_; ++b) {
            uint32_t slots = reader.readUInt();
            entries.clear();
            for (uint32_t s = 0; s < slots; ++s) {
                Entry e{};
                if constexpr (sizeof(Key) == 4) {
                    e.key = reader.readUInt();
                } else {
                    uint64_t low = reader.readUInt();
                    uint64_t high = reader.readUInt();
                    e.key = low | high << 32;
                }
                e.value = reader.readUInt();
                live += e.value != 0;
                entries.push_back(e);
            }
            Bucket bucket{slots, nullptr};
            if (slots) {
                bucket.entries = static_cast<Entry*>(std::malloc(sizeof(Entry) * slots));
                if (!bucket.entries) throw std::bad_alloc();
                std::memcpy(bucket.entries, entries.data(), sizeof(Entry) * slots);
            }
            buckets.push_back(bucket);
        }
        table_ = static_cast<Bucket*>(std::malloc(sizeof(Bucket) * tableSize_));
        if (!table_) throw std::bad_alloc();
    } catch (...) {
        // The destructor does not run for a constructor that throws, and table_ does not hold
        // these blocks yet, so they are freed here.
        for (auto& bucket : buckets) std::free(bucket.entries);
        throw;
    }
    std::memcpy(table_, buckets.data(), sizeof(Bucket) * tableSize_);
    count_.store(live, std::memory_order_relaxed);
}

template <class Key>
ZDRIntMapT<Key>::ZDRIntMapT(const ZDRIntMapT& other)
    : initialListSize_(other.initialListSize_),
      tableSize_(other.tableSize_),
      hashBits_(other.hashBits_),
      hashMask_(other.hashMask_),
      spaceEfficient_(other.spaceEfficient_) {
    table_ = static_cast<Bucket*>(std::calloc(tableSize_, sizeof(Bucket)));
    if (!table_) throw std::bad_alloc();
    for (uint32_t b = 0; b < tableSize_; ++b) {
        const Bucket& from = other.table_[b];
        if (!from.slots) continue;
        table_[b].entries = static_cast<Entry*>(std::malloc(sizeof(Entry) * from.slots));
        if (!table_[b].entries) {
            freeTable();
            throw std::bad_alloc();
        }
        std::memcpy(table_[b].entries, from.entries, sizeof(Entry) * from.slots);
        table_[b].slots = from.slots;
    }
    count_.store(other.count_.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

template <class Key>
ZDRIntMapT<Key>& ZDRIntMapT<Key>::operator=(const ZDRIntMapT& other) {
    // The copy is complete before the move assignment frees the old table, so bad_alloc leaves
    // this map as it was.
    if (this != &other) *this = ZDRIntMapT(other);
    return *this;
}

template <class Key>
ZDRIntMapT<Key>::ZDRIntMapT(ZDRIntMapT&& other) noexcept
    : table_(other.table_),
      initialListSize_(other.initialListSize_),
      tableSize_(other.tableSize_),
      hashBits_(other.hashBits_),
      hashMask_(other.hashMask_),
      spaceEfficient_(other.spaceEfficient_) {
    count_.store(other.count_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    other.table_ = nullptr;
    // With no buckets the loops over the table do nothing, but setObject and the key lookups index
    // table_ unchecked, so the emptied map must be assigned to first.
    other.tableSize_ = 0;
    other.count_.store(0, std::memory_order_relaxed);
}

template <class Key>
ZDRIntMapT<Key>& ZDRIntMapT<Key>::operator=(ZDRIntMapT&& other) noexcept {
    if (this != &other) {
        freeTable();
        table_ = other.table_;
        tableSize_ = other.tableSize_;
        hashBits_ = other.hashBits_;
        hashMask_ = other.hashMask_;
        initialListSize_ = other.initialListSize_;
        spaceEfficient_ = other.spaceEfficient_;
        count_.store(other.count_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.table_ = nullptr;
        other.tableSize_ = 0;
        other.count_.store(0, std::memory_order_relaxed);
    }
    return *this;
}

template <class Key>
ZDRIntMapT<Key>::~ZDRIntMapT() {
    freeTable();
}

template <class Key>
void ZDRIntMapT<Key>::freeTable() noexcept {
    if (!table_) return;
    for (uint32_t b = 0; b < tableSize_; ++b) std::free(table_[b].entries);
    std::free(table_);
    table_ = nullptr;
}

// Folds upper key bits into the few that the mask keeps. With 16 buckets, key 0x12345 becomes
// 0x12344, then 0x12356, which gives bucket 6. Stored maps keep their entries by bucket, so
// another formula could make keys in existing records unreachable.
template <class Key>
uint32_t ZDRIntMapT<Key>::bucketIndexForKey(Key key) const {
    uint32_t k;
    if constexpr (sizeof(Key) == 4) k = key;
    else k = uint32_t(key) ^ uint32_t(key >> 32);
    uint32_t h = k ^ (k >> 16);
    // At 16 bits the shift would be 0 and h ^ h would put all keys into bucket 0; above 16 the
    // unsigned subtraction would wrap.
    if (hashBits_ < 16) h ^= h >> (16 - hashBits_);
    return h & hashMask_;
}

// Returns the value replaced, or nullptr for a new entry and also when memory runs out, which
// leaves the map unchanged. A null value cannot be stored as an entry.
template <class Key>
void* ZDRIntMapT<Key>::setObject(void* value, Key key) {
    Bucket& bucket = table_[bucketIndexForKey(key)];
    Entry* chosen = nullptr;
    Entry* firstFree = nullptr;
    for (uint32_t s = 0; s < bucket.slots; ++s) {
        Entry& e = bucket.entries[s];
        if (e.key == key) {
            chosen = &e;
            break;
        }
        // The free slot is only remembered, because the key may still sit further on; taking it at
        // once could leave one key in two slots.
        if (!firstFree && e.value == 0) firstFree = &e;
    }
    if (!chosen) chosen = firstFree;
    if (!chosen) {
        // From an initial size of 4 a bucket grows to 8 and 16, or to 5 and 6 when
        // space-efficient, which means more reallocations but fewer idle slots.
        uint32_t grown = bucket.slots == 0 ? initialListSize_ : spaceEfficient_ ? bucket.slots + 1 : bucket.slots * 2;
        auto* entries = static_cast<Entry*>(std::realloc(bucket.entries, sizeof(Entry) * size_t(grown)));
        if (!entries) {
            platform::log::write(platform::LogLevel::Error, "ZDRTable: Out of realloc memory");
            return nullptr;
        }
        // realloc leaves the added slots undefined; zeroing marks them free, and needs the old
        // bucket.slots to find them.
        std::memset(static_cast<void*>(entries + bucket.slots), 0, sizeof(Entry) * (grown - bucket.slots));
        chosen = entries + bucket.slots;
        bucket.entries = entries;
        bucket.slots = grown;
    }
    auto v = reinterpret_cast<uintptr_t>(value);
    if (chosen->value != 0) {
        void* old = reinterpret_cast<void*>(chosen->value);
        chosen->value = v;
        return old;
    }
    chosen->key = key;
    chosen->value = v;
    // A separate load and store, not one atomic increment, so calls that change the map must not
    // overlap.
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return nullptr;
}

// A freed slot keeps its key and an unused one has key 0, but both hold value 0, so a match on
// them returns nullptr without a further test.
template <class Key>
void* ZDRIntMapT<Key>::objectForKey(Key key) const {
    const Bucket& bucket = table_[bucketIndexForKey(key)];
    for (uint32_t s = 0; s < bucket.slots; ++s)
        if (bucket.entries[s].key == key) return reinterpret_cast<void*>(bucket.entries[s].value);
    return nullptr;
}

template <class Key>
void* ZDRIntMapT<Key>::removeObjectForKey(Key key) {
    Bucket& bucket = table_[bucketIndexForKey(key)];
    for (uint32_t s = 0; s < bucket.slots; ++s) {
        Entry& e = bucket.entries[s];
        if (e.key != key) continue;
        if (e.value == 0) return nullptr;
        void* old = reinterpret_cast<void*>(e.value);
        // The slot stays in place with its key, so other entries keep their positions and
        // setObject can reuse it.
        e.value = 0;
        count_.store(count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return old;
    }
    return nullptr;
}

template <class Key>
uint32_t ZDRIntMapT<Key>::count() const {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return count_.load(std::memory_order_seq_cst);
}

// Tells whether a live slot exists at or after this position, not whether this very slot is live.
template <class Key>
bool ZDRIntMapT<Key>::hasKeyForEntryIndex(uint32_t entry, uint32_t position) const {
    for (; entry < tableSize_; ++entry, position = 0)
        for (; position < table_[entry].slots; ++position)
            if (table_[entry].entries[position].value != 0) return true;
    return false;
}

template <class Key>
Key ZDRIntMapT<Key>::getKeyForEntryIndex(uint32_t entry, uint32_t position) const {
    return table_[entry].entries[position].key;
}

template <class Key>
void ZDRIntMapT<Key>::KeyIterator::seek() {
    for (; entry_ < map_->tableSize_; ++entry_, position_ = 0)
        for (; position_ < map_->table_[entry_].slots; ++position_)
            if (map_->table_[entry_].entries[position_].value != 0) return;
}

// Needs a live slot under the cursor, as the key is read unchecked. The cursor moves on before the
// return, so removing the returned key does not disturb the walk.
template <class Key>
Key ZDRIntMapT<Key>::KeyIterator::next() {
    Key key = map_->getKeyForEntryIndex(entry_, position_);
    ++position_;
    seek();
    return key;
}

template <class Key>
void ZDRIntMapT<Key>::ValueIterator::seek() {
    for (; entry_ < map_->tableSize_; ++entry_, position_ = 0)
        for (; position_ < map_->table_[entry_].slots; ++position_)
            if (map_->table_[entry_].entries[position_].value != 0) return;
    position_ = 0;
}

// The order of words must match the reader constructor, with the low half of a 64-bit key first.
// Freed slots are written too, as the slot count includes them.
template <class Key>
void ZDRIntMapT<Key>::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(tableSize_);
    writer.writeUInt(initialListSize_);
    writer.writeUInt(spaceEfficient_ ? 1 : 0);
    for (uint32_t b = 0; b < tableSize_; ++b) {
        const Bucket& bucket = table_[b];
        writer.writeUInt(bucket.slots);
        for (uint32_t s = 0; s < bucket.slots; ++s) {
            const Entry& e = bucket.entries[s];
            if constexpr (sizeof(Key) == 4) {
                writer.writeUInt(e.key);
            } else {
                writer.writeUInt(uint32_t(e.key));
                writer.writeUInt(uint32_t(e.key >> 32));
            }
            writer.writeUInt(uint32_t(e.value));
        }
    }
}

template <class Key>
uint32_t ZDRIntMapT<Key>::calcWriteSize() const {
    // The header takes 12 bytes, a bucket 4 and a slot 8 or 12: with 32-bit keys, 4 buckets and 6
    // slots give 12 + 16 + 48 = 76. Any change to writeToWriter must be followed here.
    uint64_t slots = 0;
    for (uint32_t b = 0; b < tableSize_; ++b) slots += table_[b].slots;
    return uint32_t(12 + 4 * uint64_t(tableSize_) + (sizeof(Key) == 4 ? 8 : 12) * slots);
}

template class ZDRIntMapT<uint32_t>;
template class ZDRIntMapT<uint64_t>;
