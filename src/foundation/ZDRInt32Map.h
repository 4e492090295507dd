#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

class ZDRReader;
class ZDRWriter;

// Hash maps from 32-bit (ZDRInt32Map) and 64-bit (ZDRInt64Map) unsigned keys to pointer-sized
// values that the map does not own (objects somebody else owns, or plain non-zero numbers). The caller tunes
// the bucket layout per table: the table never grows or rehashes, only its buckets grow (by one slot when
// space-efficient, else by doubling), and removal never shrinks a bucket. Values are held at pointer width;
// the serialised form keeps them as 32-bit numbers (so it is meant for maps of plain numbers).
//
// Not synchronised: one thread at a time, except count(), which reads the count with a full barrier for a
// thread that waits on it under its own lock.
template <class Key>
class ZDRIntMapT {
public:
    // initWithTableSize:initialListSize:spaceEfficient: the table size is the wanted size rounded up to a power
    // of two (0 and 1 give one bucket; at most 2^31); an initial list size of 0 counts as 1.
    ZDRIntMapT(uint32_t wantedTableSize, uint32_t initialListSize, bool spaceEfficient);
    // initWithReader: the serialised form (ZDRReaderException on a broken record; memory grows only as the
    // record's bytes are read).
    explicit ZDRIntMapT(ZDRReader& reader);
    // copy: same table size, initial list size and growth rule, same keys and values.
    ZDRIntMapT(const ZDRIntMapT& other);
    ZDRIntMapT& operator=(const ZDRIntMapT& other);
    ZDRIntMapT(ZDRIntMapT&& other) noexcept;
    ZDRIntMapT& operator=(ZDRIntMapT&& other) noexcept;
    ~ZDRIntMapT();

    // Stores the (non-null) value under the key and answers the value it replaced, or null when the key was
    // new. When a bucket cannot grow: logs "ZDRTable: Out of realloc memory", stores nothing, answers null.
    void* setObject(void* value, Key key);
    void* objectForKey(Key key) const;
    // Frees the key's slot; answers the value it held, or null.
    void* removeObjectForKey(Key key);
    uint32_t count() const;

    uint32_t tableSize() const { return tableSize_; }
    uint32_t initialListSize() const { return initialListSize_; }
    bool spaceEfficient() const { return spaceEfficient_; }
    // The bucket of a key and a bucket's slot count (free slots included): the layout, for tests and tuning.
    uint32_t bucketIndexForKey(Key key) const;
    uint32_t slotCountOfBucket(uint32_t bucket) const { return bucket < tableSize_ ? table_[bucket].slots : 0; }

    // Key iteration (ZDRInt32MapKeyIterator): the live keys in bucket order, within a bucket in slot order.
    bool hasKeyForEntryIndex(uint32_t entry, uint32_t position) const;
    Key getKeyForEntryIndex(uint32_t entry, uint32_t position) const;
    class KeyIterator {
    public:
        bool hasNext() const { return entry_ < map_->tableSize_; }
        // Called only when hasNext().
        Key next();

    private:
        friend class ZDRIntMapT;
        explicit KeyIterator(const ZDRIntMapT& map) : map_(&map) { seek(); }
        void seek();
        const ZDRIntMapT* map_;
        uint32_t entry_ = 0, position_ = 0;
    };
    KeyIterator keyIterator() const { return KeyIterator(*this); }

    // Fast enumeration: the live entries' values (not their keys), in the order of the key iteration.
    class ValueIterator {
    public:
        using value_type = void*;
        void* operator*() const { return reinterpret_cast<void*>(map_->table_[entry_].entries[position_].value); }
        ValueIterator& operator++() {
            ++position_;
            seek();
            return *this;
        }
        bool operator==(const ValueIterator& o) const { return entry_ == o.entry_ && position_ == o.position_; }
        bool operator!=(const ValueIterator& o) const { return !(*this == o); }

    private:
        friend class ZDRIntMapT;
        ValueIterator(const ZDRIntMapT& map, uint32_t entry) : map_(&map), entry_(entry) { seek(); }
        void seek();
        const ZDRIntMapT* map_;
        uint32_t entry_, position_ = 0;
    };
    ValueIterator begin() const { return ValueIterator(*this, 0); }
    ValueIterator end() const { return ValueIterator(*this, tableSize_); }

    // Serialised form: u32 table size, u32 initial list size, u32 space efficient (1/0); then per bucket a
    // u32 slot count and every slot (free ones with value 0 and their last key): ZDRInt32Map u32 key and u32
    // value, ZDRInt64Map u32 low key word, u32 high key word, u32 value.
    void writeToWriter(ZDRWriter& writer) const;
    uint32_t calcWriteSize() const;

private:
    struct Entry {
        Key key;
        uintptr_t value;  // 0: a free slot
    };
    struct Bucket {
        uint32_t slots;
        Entry* entries;
    };
    void init(uint32_t wantedTableSize, uint32_t initialListSize, bool spaceEfficient);
    void freeTable() noexcept;

    Bucket* table_ = nullptr;
    std::atomic<uint32_t> count_{0};
    uint32_t initialListSize_ = 1;
    uint32_t tableSize_ = 1;
    uint32_t hashBits_ = 0;
    uint32_t hashMask_ = 0;
    bool spaceEfficient_ = false;
};

using ZDRInt32Map = ZDRIntMapT<uint32_t>;
using ZDRInt64Map = ZDRIntMapT<uint64_t>;
using ZDRInt32MapKeyIterator = ZDRInt32Map::KeyIterator;
using ZDRInt64MapKeyIterator = ZDRInt64Map::KeyIterator;

extern template class ZDRIntMapT<uint32_t>;
extern template class ZDRIntMapT<uint64_t>;
