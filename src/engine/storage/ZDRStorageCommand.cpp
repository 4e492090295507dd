/*
 * Carries a request to the stores and its result back: each command holds its target (resource,
 * domain, key), an optional crypt key and the fields its answer fills. The ackOKWith... methods
 * fill those fields first and acknowledge last, so an acknowledged command already holds its
 * result. The makeFromCommand factories build a related command with the same delegates, so its
 * answer takes the same route back. Encryption and decryption replace the bytes inside the
 * command, using its own key before the resource's.
 */
#include "engine/storage/ZDRStorageCommand.h"

// None means the bytes are neither encrypted nor decrypted; the callers count that as success.
std::optional<std::string> ZDRStorageCommand::effectiveCryptKey(const std::optional<std::string>& own,
                                                                const ZDRResourcePtr& resource) {
    if (own) return own;
    if (resource) return resource->cryptKey();
    return std::nullopt;
}

const std::string& ZDRStorageCommandResourceInstance::combinedKey() const {
    if (!combinedKey_) {
        // Ids are printed as signed numbers: resource 7, domain 4294967295 and key "a" give
        // "7_|_-1_|_a". The string is built on first use and kept.
        int32_t resourceId = resource() ? int32_t(resource()->id()) : -1;
        combinedKey_ = std::to_string(resourceId) + "_|_" + std::to_string(int32_t(domainId())) + "_|_" +
                       (key() ? key()->identifier() : std::string());
    }
    return *combinedKey_;
}

// Load

std::shared_ptr<ZDRStorageCommandLoad> ZDRStorageCommandLoad::makeFromCommand(const ZDRStorageCommandLoad& other) {
    auto load = std::make_shared<ZDRStorageCommandLoad>(other.key(), other.domainId(), other.resource());
    // Without this, a load made with its own crypt key would have its copy decrypted with the
    // resource's key.
    load->setCryptKey(other.cryptKey());
    other.pushDelegatesToCommand(*load);
    return load;
}

void ZDRStorageCommandLoad::ackOKWithData(ZDRData data, uint32_t modificationTime,
                                          std::shared_ptr<ZDRSerializable> decoded) {
    modificationTime_ = modificationTime;
    data_ = std::move(data);
    decoded_ = std::move(decoded);
    ackOK();
}

bool ZDRStorageCommandLoad::decryptData() {
    auto key = effectiveCryptKey(cryptKey_, resource());
    if (!key) return true;
    decoded_.reset();  // an object read from the bytes as stored is not the one they hold
    return data_.decryptWithKey(*key);
}

// Retargets this same command and answers whether there is something else to load. A variant (same
// resource, other key) is tried first; if it yields no key, the fallback resource is next. On
// false the command is unchanged. Without a crypt key of its own, the command afterwards decrypts
// with the fallback resource's key, as decryptData asks for the current resource.
bool ZDRStorageCommandLoad::switchToFallback() {
    const auto& current = resource();
    if (!current || !key()) return false;
    if (current->hasVariantFallbackForKey(*key())) {
        if (auto fallbackKey = current->variantFallbackForKey(*key())) {
            setKey(std::move(fallbackKey));
            return true;
        }
    }
    if (current->hasResourceFallback()) {
        // Key and resource are both fetched before either setter runs, because the setters replace
        // what `current` and key() answer.
        auto fallbackKey = current->resourceFallbackKeyForKey(key());
        auto fallback = current->fallbackResource();
        if (!fallbackKey) return false;
        setResource(std::move(fallback));
        setKey(std::move(fallbackKey));  // after the resource: the combined key is made anew
        return true;
    }
    return false;
}

std::shared_ptr<ZDRStorageCommandLoadCancel> ZDRStorageCommandLoadCancel::makeFromCommand(
    const ZDRStorageCommandResourceInstance& other) {
    auto cancel = std::make_shared<ZDRStorageCommandLoadCancel>(other.key(), other.domainId(), other.resource());
    other.pushDelegatesToCommand(*cancel);
    return cancel;
}

// Store

ZDRStorageCommandStore::ZDRStorageCommandStore(ZDRIdentPtr key, ZDRData data, uint32_t domainId, ZDRResourcePtr resource)
    : ZDRStorageCommandLoadStore(kZDRStorageCommandStore, std::move(key), domainId, std::move(resource)) {
    data_ = std::move(data);
}

uint32_t ZDRStorageCommandStore::dataSize() const {
    // Fixed by the first call: later calls give the same size even after encryptData has replaced
    // the bytes.
    if (!dataSize_) dataSize_ = data_.size();
    return *dataSize_;
}

bool ZDRStorageCommandStore::encryptData() {
    auto key = effectiveCryptKey(cryptKey_, resource());
    if (!key) return true;
    dataSize();  // the plain size is the one kept
    // Works on a copy, so a failed encryption leaves the plain bytes in the command.
    ZDRData encrypted = ZDRData::copyOf(data_.span());
    if (!encrypted.encryptWithKey(*key)) return false;
    data_ = std::move(encrypted);
    return true;
}

// State and progress

void ZDRStorageCommandLoadState::ackOKWithAvailability(int32_t availability, uint32_t modificationTime) {
    availability_ = availability;
    modificationTime_ = modificationTime;
    ackOK();
}

std::shared_ptr<ZDRStorageCommandLoadProgress> ZDRStorageCommandLoadProgress::makeFromCommand(
    const ZDRStorageCommandResourceInstance& load) {
    // A command of its own, so acknowledging progress leaves the load itself open for its result.
    auto progress = std::make_shared<ZDRStorageCommandLoadProgress>(load.key(), load.domainId(), load.resource());
    load.pushDelegatesToCommand(*progress);
    return progress;
}

void ZDRStorageCommandLoadProgress::ackOKWithProgress(float progress, uint32_t loadedBytes, uint32_t totalBytes) {
    // The fraction is stored as given, not worked out from the byte counts.
    progress_ = progress;
    loadedBytes_ = loadedBytes;
    totalBytes_ = totalBytes;
    ackOK();
}

// Whole resources

bool ZDRStorageCommandLoadAll::decryptData() {
    auto key = effectiveCryptKey(cryptKey_, resource());
    if (!key) return true;
    // Decrypts in place and stops at the first failure: if the second of three entries fails, the
    // first is already plain and the third still as stored. After false the data must not be used
    // or decrypted again.
    for (auto& [entryKey, data] : data_)
        if (!data.decryptWithKey(*key)) return false;
    return true;
}

void ZDRStorageCommandLoadAll::sortUsingComparator(const Less& less) {
    data_.sortKeys(less);
    dataIsOrdered_ = true;
}

void ZDRStorageCommandLoadAllKeys::ackOKWithKeys(std::vector<ZDRIdentPtr> keys) {
    keys_ = std::move(keys);
    ackOK();
}

void ZDRStorageCommandLoadAllKeys::sortUsingComparator(const Less& less) {
    // Sorting a copy keeps keys_ whole should the comparator throw; keys that compare equal keep
    // their order.
    std::vector<ZDRIdentPtr> sorted = keys_;
    std::stable_sort(sorted.begin(), sorted.end(), less);
    keys_ = std::move(sorted);
    keysAreOrdered_ = true;
}

void ZDRStorageCommandDeleteAll::ackOKWithKeys(std::vector<ZDRIdentPtr> keys) {
    keys_ = std::move(keys);
    ackOK();
}

// Bulk

std::shared_ptr<ZDRStorageCommandLoadBulk> ZDRStorageCommandLoadBulk::makeFromCommand(const ZDRStorageCommandLoadBulk& other,
                                                                                      std::vector<ZDRIdentPtr> keys,
                                                                                      ZDRResourcePtr resource) {
    // A given resource replaces the other command's, as for a fallback; none keeps it.
    auto bulk = std::make_shared<ZDRStorageCommandLoadBulk>(std::move(keys), other.domainId(),
                                                            resource ? std::move(resource) : other.resource());
    bulk->setCryptKey(other.cryptKey());
    other.pushDelegatesToCommand(*bulk);
    return bulk;
}

void ZDRStorageCommandLoadBulk::addData(ZDRData data, ZDRIdentPtr key, uint32_t modificationTime, uint32_t now) {
    modificationTimes_.set(key, modificationTime);
    uint32_t refreshAge = resource() ? resource()->refreshAge() : 0;
    // With refresh age 60 and now 1000, a time of 940 (age 60) is still current and 939 is
    // outdated. Age 0 turns this off. The test now > modificationTime keeps a time in the future
    // from wrapping the unsigned subtraction into a huge age.
    bool outdated = refreshAge != 0 && now > modificationTime && now - modificationTime > refreshAge;
    (outdated ? outdatedData_ : data_).set(std::move(key), std::move(data));
}

void ZDRStorageCommandLoadBulk::ackNOK(platform::ErrorPtr error) {
    // Read before the error is moved away below. Every requested key then gets an error with this
    // code, so a requester that looks only at single keys sees the failure too.
    long code = error ? error->code() : long(kZDRStorageErrorFailure);
    ZDRStorageCommand::ackNOK(std::move(error));
    for (const auto& key : keys_) keyErrors_.set(key, makeStorageError(code, "Bulk load failed"));
}

bool ZDRStorageCommandLoadBulk::decryptData() {
    auto key = effectiveCryptKey(cryptKey_, resource());
    if (!key) return true;
    // Outdated objects are answered too (as stored copies while fresher ones are fetched), so they must come
    // back as readable as the current ones.
    for (auto* entries : {&data_, &outdatedData_})
        for (auto& [entryKey, data] : *entries)
            if (!data.decryptWithKey(*key)) return false;
    return true;
}

std::shared_ptr<ZDRStorageCommandLoadBulkPartialResults> ZDRStorageCommandLoadBulkPartialResults::makeFromCommand(
    const ZDRStorageCommandLoadBulk& bulk) {
    // Takes over neither keys nor crypt key; its content comes through addData, whose calls add
    // up.
    auto partial = std::make_shared<ZDRStorageCommandLoadBulkPartialResults>(bulk.domainId(), bulk.resource());
    bulk.pushDelegatesToCommand(*partial);
    return partial;
}

void ZDRStorageCommandLoadBulkPartialResults::addData(const ZDRDataByKey& data, bool hasFollowUp) {
    (hasFollowUp ? dataWithFollowUp_ : data_).merge(data);
}

bool ZDRStorageCommandStoreBulk::encryptData() {
    auto key = effectiveCryptKey(cryptKey_, resource());
    if (!key) return true;
    ZDRDataByKey encrypted;
    // All or nothing: data_ is replaced only once every entry is encrypted, so a failure midway
    // leaves all entries plain.
    encrypted.reserve(data_.size());
    for (const auto& [entryKey, data] : data_) {
        ZDRData copy = ZDRData::copyOf(data.span());
        if (!copy.encryptWithKey(*key)) return false;
        encrypted.set(entryKey, std::move(copy));
    }
    data_ = std::move(encrypted);
    return true;
}

void ZDRStorageCommandLoadModified::ackOKWithUpdatedKeys(ZDRKeysByResource updates, ZDRKeysByResource deletes) {
    updates_ = std::move(updates);
    deletes_ = std::move(deletes);
    ackOK();
}
