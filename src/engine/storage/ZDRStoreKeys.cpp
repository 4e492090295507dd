/*
 * Converts key objects to the record keys the stores use and back; both directions must be given
 * the same key class, since it alone picks the numeric or the identifier form.
 */
#include "engine/storage/ZDRStoreKeys.h"

#include "engine/storage/ZDRRecordKeyCodec.h"

namespace storekeys {

// Compares addresses, so a copy of the ZDRIdent32 key class would not count as numeric.
bool isNumeric(const ZDRIdentClass& keyClass) { return &keyClass == &ZDRIdent32::keyClass(); }

std::optional<std::string> recordKey(const ZDRIdentClass& keyClass, const ZDRIdent& key) {
    if (!isNumeric(keyClass)) return engine::recordkey::forIdentifier(key.identifier());
    if (key.kind() == ZDRIdent::Kind::Ident32) return engine::recordkey::forId32(static_cast<const ZDRIdent32&>(key).id32());
    // A key of another class goes through its text: identifier "42" finds the record of a
    // ZDRIdent32 with id 42.
    auto numeric = ZDRIdent32::withIdentifier(key.identifier());
    if (!numeric) return std::nullopt;
    return engine::recordkey::forId32(numeric->id32());
}

std::optional<ZDRKVKeyForms> kvKeyForms(const ZDRIdentClass& keyClass, const ZDRIdent& key) {
    auto record = recordKey(keyClass, key);
    if (!record) return std::nullopt;
    // These defaults stand for numeric keys and resources without variants: no index, counted as
    // base.
    ZDRKVKeyForms forms{std::move(*record), std::nullopt, true};
    if (keyClass.hasVariants && !isNumeric(keyClass)) {
        // "\0" and the base's form; for a ZDRIdent32WithArgs that is its id in decimal.
        forms.index = std::string(1, '\0') + engine::recordkey::forIdentifier(key.baseIdent()->identifier());
        forms.isBase = key.isBaseIdent();
    }
    return forms;
}

ZDRIdentPtr keyFromRecordKey(const ZDRIdentClass& keyClass, std::string_view recordKey) {
    if (isNumeric(keyClass)) {
        auto id = engine::recordkey::id32From(recordKey);
        // A record key of another length gives null, which makes loadAll skip that record with a
        // warning.
        if (!id || recordKey.size() != 4) return nullptr;
        return ZDRIdent32::make(*id);
    }
    auto identifier = engine::recordkey::identifierFrom(recordKey);
    if (!identifier) return nullptr;
    return keyClass.withIdentifier(*identifier);
}

ZDRObjectFiles::Key fileKey(const ZDRIdent& key) {
    return {key.identifier(), key.baseIdent()->identifier(), key.isBaseIdent()};
}

ZDRIdentPtr keyFromIdentifier(const ZDRIdentClass& keyClass, const std::string& identifier) {
    return keyClass.withIdentifier(identifier);
}

}  // namespace storekeys
