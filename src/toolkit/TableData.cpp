/*
 * Keeps sections of ordered keys, fills their value caches on demand and tells whether a window of
 * rows has changed. Lookups by section key scan the sections in order and stop at the first match;
 * keys and values live in the sections, while the model itself keeps one record for each range
 * checked. A check flattens the range into a key list with null section markers and compares it
 * with the list remembered for that range.
 */
#include "toolkit/TableData.h"
#include "platform/Exception.h"
#include "platform/ThreadChecker.h"

void TableData::addSection(uint64_t sectionKey) { sections_.push_back(std::make_unique<SectionData>(sectionKey)); }

uint32_t TableData::count() const {
    SC_ASSERT_MAIN_THREAD();
    uint32_t total = 0;
    for (const auto& section : sections_) total += section->count();
    return total;
}

uint32_t TableData::countForSection(uint64_t sectionKey) const {
    SC_ASSERT_MAIN_THREAD();
    auto* section = sectionForKey(sectionKey);
    return section ? section->count() : 0;
}

uint32_t TableData::sectionIndexForSectionKey(uint64_t sectionKey) const {
    SC_ASSERT_MAIN_THREAD();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i]->sectionKey() == sectionKey) return uint32_t(i);
    throw platform::Exception("ERROR", "Illegal section key: " + std::to_string(sectionKey));
}

SectionData* TableData::sectionForKey(uint64_t sectionKey) const {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& section : sections_)
        if (section->sectionKey() == sectionKey) return section.get();
    return nullptr;
}

void TableData::setKeys(std::vector<Key> keys, uint64_t sectionKey) {
    SC_ASSERT_MAIN_THREAD();
    if (auto* section = sectionForKey(sectionKey)) section->setKeys(std::move(keys));
}

void TableData::setKeys(std::vector<Key> keys, const std::vector<Value>& values, uint64_t sectionKey) {
    SC_ASSERT_MAIN_THREAD();
    if (auto* section = sectionForKey(sectionKey)) section->setKeys(std::move(keys), &values);
}

bool TableData::containsKey(const Key& key, uint64_t sectionKey) const {
    SC_ASSERT_MAIN_THREAD();
    auto* section = sectionForKey(sectionKey);
    return section && section->containsKey(key);
}

TableData::Value TableData::valForIndex(uint32_t row, uint32_t sectionIndex) {
    SC_ASSERT_MAIN_THREAD();
    // Both lookups are bounds-checked: an index beyond the sections or keys throws
    // std::out_of_range.
    auto& section = *sections_.at(sectionIndex);
    const Key& key = section.keys().at(row);
    if (auto value = section.valForKey(key)) return value;
    if (!valueProvider_) return nullptr;
    auto value = valueProvider_->valForKey(key, section.sectionKey());
    // A null answer is not cached, so the next read of the row asks the provider again.
    if (value) section.setVal(value, key);
    return value;
}

void TableData::clearData() {
    SC_ASSERT_MAIN_THREAD();
    // Without the records, the next check of any range reports a change, even when the same keys
    // come back.
    ranges_.clear();
    for (auto& section : sections_) section->clear();
}

std::vector<TableData::Key> TableData::keysInRange(TableRange range) const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<Key> keys;
    uint32_t wanted = range.length;
    uint64_t start = 0;  // the first row of the section over all sections
    bool started = false;
    for (const auto& section : sections_) {
        // A range filled exactly at a section's end stops here or in the loop condition, without
        // an end marker.
        if (wanted == 0) break;
        uint64_t end = start + section->count();
        // Sections wholly before the range are skipped without a marker. With sections of 3 and 4
        // rows, location 2 and length 3 give row 2, null, then rows 0 and 1 of the second section;
        // location 3 skips the first section and starts directly in the second. An empty section
        // met after the start adds just its marker.
        if (!started && end <= range.location) {
            start = end;
            continue;
        }
        uint64_t from = started ? 0 : range.location - start;
        started = true;
        const auto& list = section->keys();
        for (uint64_t i = from; i < list.size() && wanted > 0; ++i, --wanted) keys.push_back(list[i]);
        // The section ended while keys are still wanted: mark its end.
        if (wanted > 0) keys.push_back(nullptr);
        start = end;
    }
    return keys;
}

RangeKeys* TableData::rangeKeysForRange(TableRange range) const {
    SC_ASSERT_MAIN_THREAD();
    for (const auto& record : ranges_)
        if (record->isEqualRange(range)) return record.get();
    return nullptr;
}

bool TableData::keysChanged(TableRange range) {
    SC_ASSERT_MAIN_THREAD();
    auto keys = keysInRange(range);
    // Records match on the exact range, so overlapping ranges are tracked independently: a change
    // reported for one is still reported for the other.
    if (auto* record = rangeKeysForRange(range)) {
        if (record->isEqualKeys(keys)) return false;
        record->setKeys(std::move(keys));
        return true;
    }
    ranges_.push_back(std::make_unique<RangeKeys>(range, std::move(keys)));
    return true;
}
