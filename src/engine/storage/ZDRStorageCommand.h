#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/core/ZDRResource.h"
#include "engine/actors/ZDRCommand.h"
#include "engine/storage/ZDRKeyOrderedMap.h"
#include "engine/core/ZDRStorageError.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"

class ZDRActor;

// Everything the engine does with stored objects is a storage command: its type says what is to be done, it
// carries the domain, the resource and the keys or data it concerns, and it comes back holding the result.
// The payload fields are written only by the store that answers, before it acknowledges; readers look at them
// after the acknowledgement has come back (the queues order the two).
enum ZDRStorageCommandType : uint32_t {
    kZDRStorageCommandLoad = 10000,
    kZDRStorageCommandLoadCancel = 10001,
    kZDRStorageCommandLoadAll = 10002,
    kZDRStorageCommandLoadAllKeys = 10003,
    kZDRStorageCommandLoadBulk = 10004,
    kZDRStorageCommandLoadBulkPartialResults = 10005,
    kZDRStorageCommandStore = 10006,
    kZDRStorageCommandStoreBulk = 10007,
    kZDRStorageCommandDelete = 10008,
    kZDRStorageCommandDeleteAll = 10009,
    kZDRStorageCommandDeleteBulk = 10010,
    kZDRStorageCommandTransactionBegin = 10011,
    kZDRStorageCommandTransactionCommit = 10012,
    kZDRStorageCommandTransactionRollback = 10013,
    kZDRStorageCommandPrune = 10014,
    kZDRStorageCommandDeleteStores = 10015,
    kZDRStorageCommandLoadProcessed = 10016,
    kZDRStorageCommandLoadModified = 10017,
    kZDRStorageCommandLoadProgress = 10018,
    kZDRStorageCommandCommitModified = 10019,
    kZDRStorageCommandLoadState = 10020,
};

using ZDRDataByKey = ZDRKeyOrderedMap<ZDRData>;
using ZDRErrorByKey = ZDRKeyOrderedMap<platform::ErrorPtr>;
using ZDRKeysByResource = std::map<uint32_t, std::vector<ZDRIdentPtr>>;

// Put into stored order by the meta store (loads of all objects or all keys of a resource that keeps its
// insertion order).
class ZDRKeySortable {
public:
    using Less = std::function<bool(const ZDRIdentPtr&, const ZDRIdentPtr&)>;
    virtual ~ZDRKeySortable() = default;
    virtual std::vector<ZDRIdentPtr> keysToSort() const = 0;
    virtual void sortUsingComparator(const Less& less) = 0;
    virtual bool isSorted() const = 0;
};

// Base of the storage commands: a domain and a resource (none for commands that concern a whole domain).
class ZDRStorageCommand : public ZDRCommand {
public:
    // initWithCommandType:domain:resource: changes are tracked for two-way sync. Also the transaction
    // commands 10011 to 10013.
    ZDRStorageCommand(uint32_t type, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRCommand(type), domainId_(domainId), resource_(std::move(resource)), trackChanges_(true) {}

    uint32_t domainId() const { return domainId_; }
    const ZDRResourcePtr& resource() const { return resource_; }
    // Whether the change is recorded for two-way sync; the sync's own writes clear it.
    bool trackChanges() const { return trackChanges_; }
    void setTrackChanges(bool track) { trackChanges_ = track; }

    // The key that encrypts and decrypts: the command's own when it has one, else the resource's.
    static std::optional<std::string> effectiveCryptKey(const std::optional<std::string>& own, const ZDRResourcePtr& resource);

protected:
    // The message initialiser alone: no resource, changes not tracked.
    ZDRStorageCommand(uint32_t type, uint32_t domainId) : ZDRCommand(type), domainId_(domainId), trackChanges_(false) {}
    void setResource(ZDRResourcePtr resource) { resource_ = std::move(resource); }

private:
    const uint32_t domainId_;
    ZDRResourcePtr resource_;
    bool trackChanges_;
};

// A command about one object: its key, and the combined key that names it across resources and domains.
class ZDRStorageCommandResourceInstance : public ZDRStorageCommand {
public:
    ZDRStorageCommandResourceInstance(uint32_t type, ZDRIdentPtr key, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(type, domainId, std::move(resource)), key_(std::move(key)) {}

    const ZDRIdentPtr& key() const { return key_; }
    // "<resource id>_|_<domain id>_|_<key identifier>" (ids signed), made on first request and kept until
    // the key changes (a switch to a fallback).
    const std::string& combinedKey() const;

protected:
    void setKey(ZDRIdentPtr key) {
        key_ = std::move(key);
        combinedKey_.reset();
    }

private:
    ZDRIdentPtr key_;
    mutable std::optional<std::string> combinedKey_;
};

// Loads, cancels and stores: the object's bytes and an optional key that overrides the resource's.
class ZDRStorageCommandLoadStore : public ZDRStorageCommandResourceInstance {
public:
    using ZDRStorageCommandResourceInstance::ZDRStorageCommandResourceInstance;
    const ZDRData& data() const { return data_; }
    ZDRData& data() { return data_; }
    void setData(ZDRData data) { data_ = std::move(data); }
    const std::optional<std::string>& cryptKey() const { return cryptKey_; }
    void setCryptKey(std::optional<std::string> key) { cryptKey_ = std::move(key); }

protected:
    ZDRData data_;
    std::optional<std::string> cryptKey_;
};

// Loads one object (10000).
class ZDRStorageCommandLoad : public ZDRStorageCommandLoadStore {
public:
    ZDRStorageCommandLoad(ZDRIdentPtr key, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommandLoadStore(kZDRStorageCommandLoad, std::move(key), domainId, std::move(resource)) {}
    // initWithCommand: same key, domain, resource and crypt key; returns along the other's route.
    static std::shared_ptr<ZDRStorageCommandLoad> makeFromCommand(const ZDRStorageCommandLoad& other);

    // OK, with the stored bytes and their modification time (seconds since 1970); with the object when the store
    // already decoded the bytes (to see that they are readable), so that the caller does not decode them again.
    void ackOKWithData(ZDRData data, uint32_t modificationTime, std::shared_ptr<ZDRSerializable> decoded = nullptr);
    // The object the store decoded from data(), if it did; it belongs to whoever takes it.
    std::shared_ptr<ZDRSerializable> takeDecoded() { return std::move(decoded_); }
    uint32_t modificationTime() const { return modificationTime_; }
    // Set by the main store when a fresher copy is being fetched, so a second answer will follow.
    bool hasFollowUp() const { return hasFollowUp_; }
    void setHasFollowUp(bool followUp) { hasFollowUp_ = followUp; }
    // The store that answered (read and written with full barriers: set on one thread, tested on another).
    const ZDRActor* store() const { return store_.load(); }
    void setStore(const ZDRActor* store) { store_.store(store); }

    // Decrypts the data in place with the effective key; true when no key applies.
    bool decryptData();
    // Variant fallback first (the key of the default variant), else the resource fallback (its key and
    // resource). False, and nothing changes, when neither applies.
    bool switchToFallback();

private:
    std::atomic<const ZDRActor*> store_{nullptr};
    uint32_t modificationTime_ = 0;
    std::shared_ptr<ZDRSerializable> decoded_;
    bool hasFollowUp_ = false;
};

// Cancels a load in flight (10001).
class ZDRStorageCommandLoadCancel : public ZDRStorageCommandLoadStore {
public:
    ZDRStorageCommandLoadCancel(ZDRIdentPtr key, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommandLoadStore(kZDRStorageCommandLoadCancel, std::move(key), domainId, std::move(resource)) {}
    // initWithCommand: same key, domain, resource, and the other's route.
    static std::shared_ptr<ZDRStorageCommandLoadCancel> makeFromCommand(const ZDRStorageCommandResourceInstance& other);
};

// Stores one object (10006).
class ZDRStorageCommandStore : public ZDRStorageCommandLoadStore {
public:
    ZDRStorageCommandStore(ZDRIdentPtr key, ZDRData data, uint32_t domainId, ZDRResourcePtr resource);

    // When a key applies: keeps the plain size (dataSize), then replaces the data by an encrypted copy.
    // False when the cipher failed (the data stays as it was); true when no key applies.
    bool encryptData();
    // The size of the (plain) data, taken on first request and kept.
    uint32_t dataSize() const;
    // Remove every stored variant of the key's base key before storing.
    bool deleteVariants() const { return deleteVariants_; }
    void setDeleteVariants(bool v) { deleteVariants_ = v; }
    // Commit by itself when no transaction is open (the facade's stores; the sync's writes leave it off).
    bool autocommit() const { return autocommit_; }
    void setAutocommit(bool v) { autocommit_ = v; }

private:
    bool deleteVariants_ = false;
    bool autocommit_ = false;
    mutable std::optional<uint32_t> dataSize_;
};

// Availability of one object.
struct ZDRResourceState {
    // 0 stored; 1 not stored; 2 stored but older than the refresh age; 3 not stored, a load is in flight.
    int32_t availability = 0;
    uint64_t modificationTime = 0;
    bool operator==(const ZDRResourceState&) const = default;
};

// Asks whether an object is stored (10020).
class ZDRStorageCommandLoadState : public ZDRStorageCommandResourceInstance {
public:
    ZDRStorageCommandLoadState(ZDRIdentPtr key, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommandResourceInstance(kZDRStorageCommandLoadState, std::move(key), domainId, std::move(resource)) {}
    void ackOKWithAvailability(int32_t availability, uint32_t modificationTime = 0);
    void setAvailability(int32_t availability) { availability_ = availability; }
    int32_t availability() const { return availability_; }
    uint32_t modificationTime() const { return modificationTime_; }
    ZDRResourceState state() const { return {availability_, modificationTime_}; }
    // The key-value store looks at its file (cut short, deleted by another program) before it answers, however
    // recently it last looked: a damage found then has marked the domain by the time the caller reads the marks.
    void setLookAtFileFirst(bool look) { lookAtFileFirst_ = look; }
    bool lookAtFileFirst() const { return lookAtFileFirst_; }

private:
    int32_t availability_ = 0;
    uint32_t modificationTime_ = 0;
    bool lookAtFileFirst_ = false;
};

// Progress of a load from the server (10018), one per waiting load.
class ZDRStorageCommandLoadProgress : public ZDRStorageCommandResourceInstance {
public:
    // initWithCommand: a load's key, domain, resource and route.
    static std::shared_ptr<ZDRStorageCommandLoadProgress> makeFromCommand(const ZDRStorageCommandResourceInstance& load);
    ZDRStorageCommandLoadProgress(ZDRIdentPtr key, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommandResourceInstance(kZDRStorageCommandLoadProgress, std::move(key), domainId, std::move(resource)) {}
    void ackOKWithProgress(float progress, uint32_t loadedBytes, uint32_t totalBytes);
    float progress() const { return progress_; }
    uint32_t loadedBytes() const { return loadedBytes_; }
    uint32_t totalBytes() const { return totalBytes_; }

private:
    float progress_ = 0;
    uint32_t loadedBytes_ = 0, totalBytes_ = 0;
};

// Deletes one object (10008).
class ZDRStorageCommandDelete : public ZDRStorageCommand {
public:
    ZDRStorageCommandDelete(ZDRIdentPtr key, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandDelete, domainId, std::move(resource)), key_(std::move(key)) {}
    const ZDRIdentPtr& key() const { return key_; }
    bool autocommit() const { return autocommit_; }
    void setAutocommit(bool v) { autocommit_ = v; }

private:
    const ZDRIdentPtr key_;
    bool autocommit_ = false;
};

// Deletes the stores of some resources of a domain, or of all (10015). No resource; changes not tracked.
class ZDRStorageCommandDeleteStores : public ZDRStorageCommand {
public:
    // resources: none for every store of the domain (initWithDomain:).
    explicit ZDRStorageCommandDeleteStores(uint32_t domainId, std::optional<std::vector<ZDRResourcePtr>> resources = std::nullopt)
        : ZDRStorageCommand(kZDRStorageCommandDeleteStores, domainId), resources_(std::move(resources)) {}
    const std::optional<std::vector<ZDRResourcePtr>>& resources() const { return resources_; }

private:
    const std::optional<std::vector<ZDRResourcePtr>> resources_;
};

// Loads every object of a resource (10002).
class ZDRStorageCommandLoadAll : public ZDRStorageCommand, public ZDRKeySortable {
public:
    ZDRStorageCommandLoadAll(uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandLoadAll, domainId, std::move(resource)) {}
    void addData(ZDRData data, ZDRIdentPtr key) { data_.set(std::move(key), std::move(data)); }
    const ZDRDataByKey& data() const { return data_; }
    ZDRDataByKey& data() { return data_; }
    const std::optional<std::string>& cryptKey() const { return cryptKey_; }
    void setCryptKey(std::optional<std::string> key) { cryptKey_ = std::move(key); }
    // Decrypts every entry in order; false at the first failure, true when all succeed or none applies.
    bool decryptData();

    std::vector<ZDRIdentPtr> keysToSort() const override { return data_.keys(); }
    void sortUsingComparator(const Less& less) override;
    bool isSorted() const override { return dataIsOrdered_; }

private:
    ZDRDataByKey data_;
    std::optional<std::string> cryptKey_;
    bool dataIsOrdered_ = false;
};

// Loads every key of a resource (10003).
class ZDRStorageCommandLoadAllKeys : public ZDRStorageCommand, public ZDRKeySortable {
public:
    ZDRStorageCommandLoadAllKeys(uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandLoadAllKeys, domainId, std::move(resource)) {}
    void ackOKWithKeys(std::vector<ZDRIdentPtr> keys);
    const std::vector<ZDRIdentPtr>& keys() const { return keys_; }

    std::vector<ZDRIdentPtr> keysToSort() const override { return keys_; }
    void sortUsingComparator(const Less& less) override;
    bool isSorted() const override { return keysAreOrdered_; }

private:
    std::vector<ZDRIdentPtr> keys_;
    bool keysAreOrdered_ = false;
};

// Deletes every object of a resource and reports the deleted keys (10009).
class ZDRStorageCommandDeleteAll : public ZDRStorageCommand {
public:
    ZDRStorageCommandDeleteAll(uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandDeleteAll, domainId, std::move(resource)) {}
    void ackOKWithKeys(std::vector<ZDRIdentPtr> keys);
    const std::vector<ZDRIdentPtr>& keys() const { return keys_; }
    bool autocommit() const { return autocommit_; }
    void setAutocommit(bool v) { autocommit_ = v; }

private:
    std::vector<ZDRIdentPtr> keys_;
    bool autocommit_ = false;
};

// Deletes the objects of the given keys (10010).
class ZDRStorageCommandDeleteBulk : public ZDRStorageCommand {
public:
    ZDRStorageCommandDeleteBulk(std::vector<ZDRIdentPtr> keys, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandDeleteBulk, domainId, std::move(resource)), keys_(std::move(keys)) {}
    const std::vector<ZDRIdentPtr>& keys() const { return keys_; }
    bool autocommit() const { return autocommit_; }
    void setAutocommit(bool v) { autocommit_ = v; }

private:
    const std::vector<ZDRIdentPtr> keys_;
    bool autocommit_ = false;
};

// Loads the objects of several keys (10004): current objects, objects older than the refresh age, and an
// error per key that failed.
class ZDRStorageCommandLoadBulk : public ZDRStorageCommand {
public:
    ZDRStorageCommandLoadBulk(std::vector<ZDRIdentPtr> keys, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandLoadBulk, domainId, std::move(resource)), keys_(std::move(keys)) {}
    // initWithCommand:keys:resource: the other's domain and crypt key, its route; the given keys and
    // resource (none: the other's resource, initWithCommand:keys:).
    static std::shared_ptr<ZDRStorageCommandLoadBulk> makeFromCommand(const ZDRStorageCommandLoadBulk& other,
                                                                      std::vector<ZDRIdentPtr> keys,
                                                                      ZDRResourcePtr resource = nullptr);

    // Records the time, then files the data as current or outdated: outdated when the refresh age is not 0,
    // now - time > refresh age and now > time (unsigned 32-bit seconds).
    void addData(ZDRData data, ZDRIdentPtr key, uint32_t modificationTime, uint32_t now);
    void addError(platform::ErrorPtr error, ZDRIdentPtr key) { keyErrors_.set(std::move(key), std::move(error)); }
    // Not OK, and for every requested key an error of the storage domain with the same code and the message
    // "Bulk load failed".
    void ackNOK(platform::ErrorPtr error) override;
    // Decrypts the current data, then the outdated; false at the first failure.
    bool decryptData();

    const std::vector<ZDRIdentPtr>& keys() const { return keys_; }
    const ZDRErrorByKey& keyErrors() const { return keyErrors_; }
    const ZDRDataByKey& data() const { return data_; }
    ZDRDataByKey& data() { return data_; }
    const ZDRDataByKey& outdatedData() const { return outdatedData_; }
    const ZDRKeyOrderedMap<uint32_t>& modificationTimes() const { return modificationTimes_; }
    const std::optional<std::string>& cryptKey() const { return cryptKey_; }
    void setCryptKey(std::optional<std::string> key) { cryptKey_ = std::move(key); }
    const ZDRActor* store() const { return store_.load(); }
    void setStore(const ZDRActor* store) { store_.store(store); }

private:
    std::atomic<const ZDRActor*> store_{nullptr};
    const std::vector<ZDRIdentPtr> keys_;
    ZDRErrorByKey keyErrors_;
    ZDRDataByKey data_;
    ZDRDataByKey outdatedData_;
    ZDRKeyOrderedMap<uint32_t> modificationTimes_;
    std::optional<std::string> cryptKey_;
};

// One partial answer of an asynchronous bulk load (10005), made by the main store.
class ZDRStorageCommandLoadBulkPartialResults : public ZDRStorageCommand {
public:
    // initWithBulkLoadCommand: the bulk load's domain, resource and route.
    static std::shared_ptr<ZDRStorageCommandLoadBulkPartialResults> makeFromCommand(const ZDRStorageCommandLoadBulk& bulk);
    ZDRStorageCommandLoadBulkPartialResults(uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandLoadBulkPartialResults, domainId, std::move(resource)) {}

    // Into the data with follow-up (stored copies whose fresher copy is being fetched) or the final data.
    void addData(const ZDRDataByKey& data, bool hasFollowUp);
    void addKeyErrors(const ZDRErrorByKey& errors) { keyErrors_.merge(errors); }
    bool hasResults() const { return !data_.empty() || !dataWithFollowUp_.empty() || !keyErrors_.empty(); }
    const ZDRDataByKey& data() const { return data_; }
    const ZDRDataByKey& dataWithFollowUp() const { return dataWithFollowUp_; }
    const ZDRErrorByKey& keyErrors() const { return keyErrors_; }

private:
    ZDRDataByKey data_, dataWithFollowUp_;
    ZDRErrorByKey keyErrors_;
};

// Stores several objects (10007).
class ZDRStorageCommandStoreBulk : public ZDRStorageCommand {
public:
    ZDRStorageCommandStoreBulk(ZDRDataByKey data, uint32_t domainId, ZDRResourcePtr resource)
        : ZDRStorageCommand(kZDRStorageCommandStoreBulk, domainId, std::move(resource)), data_(std::move(data)) {}
    // When a key applies, replaces every entry by an encrypted copy, in order; false when a cipher failed
    // (nothing is replaced then).
    bool encryptData();
    const ZDRDataByKey& data() const { return data_; }
    const std::optional<std::string>& cryptKey() const { return cryptKey_; }
    void setCryptKey(std::optional<std::string> key) { cryptKey_ = std::move(key); }
    bool deleteVariants() const { return deleteVariants_; }
    void setDeleteVariants(bool v) { deleteVariants_ = v; }
    bool autocommit() const { return autocommit_; }
    void setAutocommit(bool v) { autocommit_ = v; }

private:
    ZDRDataByKey data_;
    std::optional<std::string> cryptKey_;
    bool deleteVariants_ = false;
    bool autocommit_ = false;
};

// The meta store's whole-domain commands carry every registered resource (no resource of their own).
class ZDRStorageCommandWithResources : public ZDRStorageCommand {
public:
    const std::shared_ptr<const ZDRCoreConfig::ResourceMap>& resourceById() const { return resourceById_; }

protected:
    ZDRStorageCommandWithResources(uint32_t type, std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourceById,
                                   uint32_t domainId)
        : ZDRStorageCommand(type, domainId, nullptr), resourceById_(std::move(resourceById)) {}

private:
    const std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourceById_;
};

// Prunes a domain's old objects (10014).
class ZDRStorageCommandPrune : public ZDRStorageCommandWithResources {
public:
    ZDRStorageCommandPrune(std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourceById, uint32_t domainId)
        : ZDRStorageCommandWithResources(kZDRStorageCommandPrune, std::move(resourceById), domainId) {}
};

// Loads the keys changed on the device since the last upload (10017): resource id → keys.
class ZDRStorageCommandLoadModified : public ZDRStorageCommandWithResources {
public:
    ZDRStorageCommandLoadModified(std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourceById, uint32_t domainId)
        : ZDRStorageCommandWithResources(kZDRStorageCommandLoadModified, std::move(resourceById), domainId) {}
    void ackOKWithUpdatedKeys(ZDRKeysByResource updates, ZDRKeysByResource deletes);
    const ZDRKeysByResource& updates() const { return updates_; }
    const ZDRKeysByResource& deletes() const { return deletes_; }

private:
    ZDRKeysByResource updates_, deletes_;
};

// Marks the loaded modifications as uploaded (10019).
class ZDRStorageCommandCommitModified : public ZDRStorageCommandWithResources {
public:
    ZDRStorageCommandCommitModified(std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourceById, uint32_t domainId)
        : ZDRStorageCommandWithResources(kZDRStorageCommandCommitModified, std::move(resourceById), domainId) {}
};

// Tells the HTTP fetch store that the main store is done with a fetched load (10016).
class ZDRStorageCommandLoadProcessed : public ZDRCommand {
public:
    explicit ZDRStorageCommandLoadProcessed(std::string combinedKey)
        : ZDRCommand(kZDRStorageCommandLoadProcessed), combinedKey_(std::move(combinedKey)) {}
    const std::string& combinedKey() const { return combinedKey_; }

private:
    const std::string combinedKey_;
};
