#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/ZDRHashDatabase.h"

// The records of the meta store's files.
//
//   "access.dat"  key: resource id (u32 LE) + key form   value: u32 LE time of the last store or load
//   "changes.dat" key: as above                          value: u32 LE ChangeType, u64 LE version
//   "order.dat"   key: as above                          value: u32 LE ObjectScope, u64 LE version
//   "meta.dat"    key: "version" (7 bytes)                value: u64 LE version counter
//
// The key form after the resource id is the key's 32-bit id (u32 LE) for resources with numeric keys, else
// the identifier's stored form (engine::recordkey::forIdentifier: Latin-9, or the lossless second form).
enum class MetaType : uint32_t { Meta = 0, Access = 1, Changes = 2, Order = 3 };
const char* metaTypeName(MetaType type);

enum ChangeType : uint32_t { ChangeTypeUpdate = 0, ChangeTypeDelete = 1 };
enum ObjectScope : uint32_t { ObjectScopeLocal = 0, ObjectScopeGlobal = 1, ObjectScopeNone = 2 };

namespace metarecord {

std::string key(uint32_t resourceId, std::string_view keyForm);
std::optional<uint32_t> resourceIdOf(std::string_view key);
inline std::string_view keyFormOf(std::string_view key) { return key.size() >= 4 ? key.substr(4) : std::string_view(); }

std::string u32Value(uint32_t v);
std::optional<uint32_t> u32From(std::string_view value);  // exactly 4 bytes

struct TypedVersion {
    uint32_t type;  // ChangeType or ObjectScope
    uint64_t version;
};
std::string typedVersionValue(TypedVersion v);
std::optional<TypedVersion> typedVersionFrom(std::string_view value);  // exactly 12 bytes

std::string u64Value(uint64_t v);
std::optional<uint64_t> u64From(std::string_view value);  // exactly 8 bytes

// The scope an object has after a change (nullopt: a stored scope we do not know, the key is skipped).
std::optional<ObjectScope> newObjectScope(uint32_t current, ChangeType change, bool fromServer, bool uploadPending);

// Sorts items by their creation version, ascending; items of equal version keep their order.
template <class T>
void sortByVersion(std::vector<T>& items, const std::function<uint64_t(const T&)>& versionOf) {
    std::vector<std::pair<uint64_t, size_t>> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) order.emplace_back(versionOf(items[i]), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (auto& [version, index] : order) sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

// Pruning by element count: given the access times of one resource's objects and its limit m, the oldest
// access time that stays (objects accessed strictly before it go), or nullopt when nothing must go.
std::optional<uint32_t> minimumAccessTimeToKeep(std::vector<uint32_t> times, uint32_t maxElements);

}  // namespace metarecord

// The installation's version counter in "meta.dat". Every recorded change or creation takes the next value;
// the counter never decreases and survives restarts.
class ZDRMetaVersion {
public:
    // null: counts in memory only. `start`: the least value to count from (a counter carried over from a
    // damaged file); written when the file holds less.
    explicit ZDRMetaVersion(ZDRHashDatabase* db, uint64_t start = 0);
    uint64_t version() const { return version_; }
    uint64_t increment();
    // Raises the counter to at least `version` (the largest version found in a domain's records), so that no
    // later change takes a value already used. Written only when it grows.
    void raiseTo(uint64_t version);
    // The file held a "version" record that is not 8 bytes: it is damaged.
    bool foundDamagedRecord() const { return damagedRecord_; }

private:
    void write();

    ZDRHashDatabase* db_;
    uint64_t version_ = 0;
    bool damagedRecord_ = false;
};
