/*
 * Encodes and decodes the small fixed-width records of the meta store, decides an object's scope
 * after a change, finds the pruning threshold and keeps the version counter. Integers go through
 * one pair of little-endian helpers, so the stored bytes don't depend on the machine. The decoders
 * answer nullopt on a wrong length, which lets callers treat a damaged record as unknown. The
 * counter reads its record once when constructed and afterwards writes each new value through to
 * the database, if it has one.
 */
#include "engine/storage/ZDRMetaRecords.h"

#include "platform/Log.h"

const char* metaTypeName(MetaType type) {
    switch (type) {
        case MetaType::Meta: return "meta";
        case MetaType::Access: return "access";
        case MetaType::Changes: return "changes";
        case MetaType::Order: return "order";
    }
    return "meta";
}

namespace metarecord {

namespace {
void putLE(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xff);
}
// Does no bounds check: callers test the length first. The uint8_t cast keeps a byte such as 0xff
// from being sign-extended over the higher bytes.
uint64_t getLE(std::string_view in, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}
}  // namespace

std::string key(uint32_t resourceId, std::string_view keyForm) {
    std::string k;
    k.reserve(4 + keyForm.size());
    putLE(k, resourceId, 4);
    k.append(keyForm);
    return k;
}

std::optional<uint32_t> resourceIdOf(std::string_view key) {
    if (key.size() < 4) return std::nullopt;
    return uint32_t(getLE(key, 0, 4));
}

std::string u32Value(uint32_t v) {
    std::string s;
    putLE(s, v, 4);
    return s;
}

std::optional<uint32_t> u32From(std::string_view value) {
    if (value.size() != 4) return std::nullopt;
    return uint32_t(getLE(value, 0, 4));
}

std::string typedVersionValue(TypedVersion v) {
    std::string s;
    putLE(s, v.type, 4);
    putLE(s, v.version, 8);
    return s;
}

std::optional<TypedVersion> typedVersionFrom(std::string_view value) {
    if (value.size() != 12) return std::nullopt;
    return TypedVersion{uint32_t(getLE(value, 0, 4)), getLE(value, 4, 8)};
}

std::string u64Value(uint64_t v) {
    std::string s;
    putLE(s, v, 8);
    return s;
}

std::optional<uint64_t> u64From(std::string_view value) {
    if (value.size() != 8) return std::nullopt;
    return getLE(value, 0, 8);
}

std::optional<ObjectScope> newObjectScope(uint32_t current, ChangeType change, bool fromServer,
                                          bool uploadPending) {
    switch (current) {
        case ObjectScopeNone:
            if (change == ChangeTypeDelete) return ObjectScopeNone;
            return fromServer ? ObjectScopeGlobal : ObjectScopeLocal;
        case ObjectScopeGlobal:
            // A delete made on the device keeps the scope Global; commitModified drops the record
            // once the upload is through.
            if (change == ChangeTypeDelete && fromServer) return ObjectScopeNone;
            return ObjectScopeGlobal;
        case ObjectScopeLocal:
            if (change == ChangeTypeUpdate) return fromServer ? ObjectScopeGlobal : ObjectScopeLocal;
            // With an upload pending, a local delete keeps the record, since that upload may
            // already carry the object.
            if (fromServer || !uploadPending) return ObjectScopeNone;
            return ObjectScopeLocal;
        default:
            return std::nullopt;
    }
}

// Takes its own copy because nth_element reorders it. With times 50, 10, 30, 40 and a limit of 2
// the answer is 40, so 10 and 30 go; times equal to the answer stay, even beyond the limit.
std::optional<uint32_t> minimumAccessTimeToKeep(std::vector<uint32_t> times, uint32_t maxElements) {
    if (maxElements == 0 || times.size() < maxElements) return std::nullopt;
    // Newest first: the m-th newest time is the oldest that stays.
    std::nth_element(times.begin(), times.begin() + (maxElements - 1), times.end(), std::greater<uint32_t>());
    return times[maxElements - 1];
}

}  // namespace metarecord

ZDRMetaVersion::ZDRMetaVersion(ZDRHashDatabase* db, uint64_t start) : db_(db) {
    if (db_) {
        if (auto record = db_->get("version")) {
            if (auto v = metarecord::u64From(record->view())) {
                version_ = *v;
            } else {
                damagedRecord_ = true;
                SC_LOG_ERR("Damaged version record in meta.dat (" + std::to_string(record->size()) + " bytes)");
            }
        }
    }
    // Runs after the read, so a stored value larger than `start` wins.
    raiseTo(start);
}

void ZDRMetaVersion::write() {
    if (db_ && !db_->put("version", metarecord::u64Value(version_)))
        SC_LOG_ERR("Cannot write the version counter: " + db_->errorMessage());
}

// A failed write is only logged: the counter still advances in memory.
uint64_t ZDRMetaVersion::increment() {
    ++version_;
    write();
    return version_;
}

void ZDRMetaVersion::raiseTo(uint64_t version) {
    if (version <= version_) return;
    version_ = version;
    write();
}
