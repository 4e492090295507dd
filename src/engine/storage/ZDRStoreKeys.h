#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/storage/ZDRKVDatabase.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "foundation/ZDRIdent.h"

// Record keys of the stores made from key objects, and key objects rebuilt from stored records.
//
// The stored form follows the resource's key class (not the class of the key object at hand), so that what
// one command writes another finds: a resource with numeric keys (ZDRIdent32) stores the 4-byte id, every
// other resource the identifier's form of engine::recordkey.
namespace storekeys {

bool isNumeric(const ZDRIdentClass& keyClass);

// The key's form in the key-value store and in the meta files (after the resource id). Null when a key of a
// numeric resource does not spell a number.
std::optional<std::string> recordKey(const ZDRIdentClass& keyClass, const ZDRIdent& key);
// The same, with the variant index key when the resource has variants.
std::optional<ZDRKVKeyForms> kvKeyForms(const ZDRIdentClass& keyClass, const ZDRIdent& key);
// The key object of a stored record key; null for a record we cannot read back (a damaged file).
ZDRIdentPtr keyFromRecordKey(const ZDRIdentClass& keyClass, std::string_view recordKey);

// The file store's view of a key.
ZDRObjectFiles::Key fileKey(const ZDRIdent& key);
// The key object of a listed file.
ZDRIdentPtr keyFromIdentifier(const ZDRIdentClass& keyClass, const std::string& identifier);

}  // namespace storekeys
