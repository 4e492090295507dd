#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "toolkit/RangeKeys.h"
#include "toolkit/SectionData.h"
#include "toolkit/TableValueProvider.h"

// The model of a sectioned table whose rows are known by key first and whose values are made only when a row
// is shown: sections (appended, never removed) of ordered keys, each with a cache of values that the value
// provider fills on first read; and a check whether the keys of a row range have changed since the last look.
//
// The search data source keeps its hits here, one section per searched resource and kind of hit, and is the
// value provider. The provider is not owned: it is the model's owner, or outlives it. No lock: one thread
// (the search data source's main thread).
class TableData {
public:
    using Key = SectionData::Key;
    using Value = SectionData::Value;

    explicit TableData(TableValueProvider* valueProvider) : valueProvider_(valueProvider) {}

    // Appends an empty section (a key already used does not prevent it; lookups find the first).
    void addSection(uint64_t sectionKey);
    uint32_t sectionCount() const { return uint32_t(sections_.size()); }
    // Keys in all sections together.
    uint32_t count() const;
    uint32_t countForSectionIndex(uint32_t index) const { return sections_.at(index)->count(); }
    // 0 when no section has the key.
    uint32_t countForSection(uint64_t sectionKey) const;
    uint64_t sectionKeyAtSectionIndex(uint32_t index) const { return sections_.at(index)->sectionKey(); }
    // The index of the first section with the key; raises platform::Exception "ERROR" ("Illegal section key: %llu")
    // when there is none.
    uint32_t sectionIndexForSectionKey(uint64_t sectionKey) const;
    // The first section with the key, none when there is none.
    SectionData* sectionForKey(uint64_t sectionKey) const;

    // Replace a section's keys (SectionData::setKeys); nothing when the section does not exist.
    void setKeys(std::vector<Key> keys, uint64_t sectionKey);
    void setKeys(std::vector<Key> keys, const std::vector<Value>& values, uint64_t sectionKey);
    bool containsKey(const Key& key, uint64_t sectionKey) const;
    // The row's cached value, else the provider's (cached when not none). Indexes come from the model's counts.
    Value valForIndex(uint32_t row, uint32_t sectionIndex);

    // Empties every section and forgets the range records; the sections stay.
    void clearData();

    // The keys of the rows [location, location + length) over all sections in order; where a section ends
    // before the range is full, a null key marks the end and the next section continues (a range past the
    // last section ends with one). The markers count against nothing.
    std::vector<Key> keysInRange(TableRange range) const;
    // The record of exactly that range, none when there is none.
    RangeKeys* rangeKeysForRange(TableRange range) const;
    // Whether the range's keys differ from those seen at the last check of the same range (true the first
    // time); remembers what it saw.
    bool keysChanged(TableRange range);

private:
    TableValueProvider* valueProvider_;
    std::vector<std::unique_ptr<SectionData>> sections_;
    std::vector<std::unique_ptr<RangeKeys>> ranges_;
};
