#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/core/ZDRResource.h"
#include "engine/actors/ZDRActor.h"
#include "engine/storage/ZDRKeyOrderedMap.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "engine/http/ZDRHTTPStorage.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRSerializable.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/Object.h"

class ZDRStore;

// A decoded object, and decoded objects by key in the order the store answered them.
using ZDRObjectPtr = std::shared_ptr<ZDRSerializable>;
using ZDRObjectsByKey = ZDRKeyOrderedMap<ZDRObjectPtr>;
// Whatever the requester wants handed back with the result (an aggregate, a list); may be none.
using ZDRRecipient = std::shared_ptr<void>;
// Resource ids for the transaction and delete-stores operations; none means every resource of the domain.
using ZDRResourceIds = std::optional<std::vector<uint32_t>>;

// The object of a resource whose value class reads nothing (the raw "ZDRData"): the stored bytes as they are.
class ZDRDataObject : public ZDRSerializable {
public:
    explicit ZDRDataObject(ZDRData data) : data_(std::move(data)) {}
    const ZDRData& data() const { return data_; }
    // The bytes unchanged (no length prefix), so that stored and loaded bytes are the same.
    void writeToWriter(ZDRWriter& writer) const override;

private:
    ZDRData data_;
};

// What the storage reports to the requester of an asynchronous operation, on "StoreMain". The first two
// arguments are the resource id and the domain id, the last the final recipient passed with the request.
//
// Every method answers whether the delegate took the result; the defaults take nothing. A failure that no
// delegate takes is logged by the storage, so that no failed load, store or delete goes unnoticed. A delegate
// method runs on "StoreMain" and must neither block nor call a synchronous storage operation (that thread
// would wait for itself; the storage refuses with an exception).
class ZDRResourcesDelegate {
public:
    virtual ~ZDRResourcesDelegate() = default;

    // hasFollowUp: another answer for the same key follows (a stored copy while a fresher one is fetched).
    virtual bool resourceLoaded(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRObjectPtr&, bool /*hasFollowUp*/,
                                const ZDRRecipient&) { return false; }
    virtual bool resourceLoadFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr&,
                                    const ZDRRecipient&) { return false; }
    virtual bool resourceLoadCancelled(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRRecipient&) { return false; }
    virtual bool resourceLoadCancelFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr&,
                                          const ZDRRecipient&) { return false; }
    // Progress of a load from the server: fraction (0 when the total is unknown), bytes loaded, total bytes.
    virtual bool resourceLoadProgress(uint32_t, uint32_t, const ZDRIdentPtr&, float /*progress*/,
                                      uint32_t /*loadedBytes*/, uint32_t /*totalBytes*/, const ZDRRecipient&) {
        return false;
    }
    // One partial answer of a bulk load: objects (final ones first, then those a fresher copy will follow),
    // the keys whose fresher copy follows, and the keys that failed for good.
    virtual bool resourceLoadedBulk(uint32_t, uint32_t, const ZDRObjectsByKey&,
                                    const std::vector<ZDRIdentPtr>& /*keysWithFollowUp*/,
                                    const ZDRErrorByKey& /*keyErrors*/, const ZDRRecipient&) { return false; }
    virtual bool resourceLoadedAll(uint32_t, uint32_t, const ZDRObjectsByKey&, const ZDRRecipient&) { return false; }
    virtual bool resourceLoadAllFailed(uint32_t, uint32_t, const platform::ErrorPtr&, const ZDRRecipient&) {
        return false;
    }
    virtual bool resourceLoadAllKeys(uint32_t, uint32_t, const std::vector<ZDRIdentPtr>&, const ZDRRecipient&) {
        return false;
    }
    virtual bool resourceLoadAllKeysFailed(uint32_t, uint32_t, const platform::ErrorPtr&, const ZDRRecipient&) {
        return false;
    }
    virtual bool resourceStored(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRRecipient&) { return false; }
    virtual bool resourceStoreFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr&,
                                     const ZDRRecipient&) { return false; }
    virtual bool resourceStoredBulk(uint32_t, uint32_t, const std::vector<ZDRIdentPtr>&, const ZDRRecipient&) {
        return false;
    }
    // The keys that were to be stored, and the store's error.
    virtual bool resourceStoreBulkFailed(uint32_t, uint32_t, const std::vector<ZDRIdentPtr>&,
                                         const platform::ErrorPtr&, const ZDRRecipient&) { return false; }
    virtual bool resourceDeleted(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRRecipient&) { return false; }
    virtual bool resourceDeleteFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr&,
                                      const ZDRRecipient&) { return false; }
    virtual bool resourceDeletedBulk(uint32_t, uint32_t, const std::vector<ZDRIdentPtr>&, const ZDRRecipient&) {
        return false;
    }
    virtual bool resourceDeleteBulkFailed(uint32_t, uint32_t, const std::vector<ZDRIdentPtr>&,
                                          const platform::ErrorPtr&, const ZDRRecipient&) { return false; }
    // Delete-all: the deleted keys.
    virtual bool resourceDeletedAll(uint32_t, uint32_t, const std::vector<ZDRIdentPtr>&, const ZDRRecipient&) {
        return false;
    }
    virtual bool resourceDeleteAllFailed(uint32_t, uint32_t, const platform::ErrorPtr&, const ZDRRecipient&) {
        return false;
    }
    // State: availability (0 stored, 1 not stored, 2 stored but stale, 3 not stored and being fetched) and
    // modification time.
    virtual bool resourceLoadedState(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRResourceState&,
                                     const ZDRRecipient&) { return false; }
    virtual bool resourceLoadStateFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr&,
                                         const ZDRRecipient&) { return false; }
};

// The one door to the stores: loads, stores and deletes resource objects through storage commands sent to
// the main store ("StoreMain"), which it creates (starting every store thread) and owns.
//
// Asynchronous operations report to a ZDRResourcesDelegate on "StoreMain"; synchronous ones
// ("...Synchronously") block the calling thread until the main store has answered and must not be called on
// "StoreMain" (nor from a delegate method, which runs there): they raise an Exception
// (NSInternalInconsistencyException) instead of waiting for ever.
//
// Objects are serialised with their writeToWriter and decoded with the resource's value class. A record that
// cannot be decoded (damaged, or garbage after a decryption with the wrong key) is a failed load with the
// storage error 100100, never an exception that escapes.
//
// Made with make(); the last release runs on a "bgrelease" thread, which quits the main store and waits until
// it and every store are gone. Whoever must wait for that takes destructionSignal() first.
class ZDRStorage : public platform::Object, public ZDRActorProtocol, public ZDRBgReleasable, public ZDRHTTPStorage {
public:
    // The engine's internal resource and domain: named objects live there, under the documents directory.
    static constexpr uint32_t kInternalResourceId = UINT32_MAX;
    static constexpr uint32_t kInternalDomainId = UINT32_MAX;

    // initWithConfig: creates the main store (and every store thread), registers the internal resource
    // (unless already registered) and gives the internal domain the documents directory.
    // clock: the stores' clock (write and access times, refresh ages); none takes the default clock.
    static std::shared_ptr<ZDRStorage> make(std::shared_ptr<ZDRCoreConfig> config,
                                            std::shared_ptr<platform::Clock> clock = nullptr);
    ~ZDRStorage() override;

    ZDRResourcePtr resourceForId(uint32_t resourceId) const override;
    const std::shared_ptr<ZDRCoreConfig>& config() const { return config_; }
    // Quits the main store at once (queued commands are answered as dropped).
    void quit();
    // The main store (tests and the engine's own parts).
    const std::shared_ptr<ZDRStore>& store() const { return store_; }

    // The main store hands the facade's asynchronous commands back here (on "StoreMain"): delivered at once.
    void send(std::shared_ptr<ZDRMessage> message) override;
    // Sends through a new blocking sender and returns when the command has come back acknowledged (or was
    // dropped: then it is acknowledged not OK with 100100). A load that the main store would only hand back is
    // read on the calling thread instead, when that keeps the order (ZDRStore::loadOnCallingThread).
    void synchronousSend(const std::shared_ptr<ZDRCommand>& command);
    // Hands the command to the main store with the given sender, which gets it back on "StoreMain".
    void asynchronousSend(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender);

    // Asynchronous operations. A crypt key, when given, replaces the resource's key for this command.
    void loadInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                      std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                      std::optional<std::string> cryptKey = std::nullopt);
    void loadInstanceCancel(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                            std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient);
    void loadBulkInstances(uint32_t resourceId, uint32_t domainId, std::vector<ZDRIdentPtr> keys,
                           std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                           std::optional<std::string> cryptKey = std::nullopt);
    // Both loads of all (this one and the synchronous one) leave out, and log by its key, a record they cannot
    // decode; only a failure of the store fails the load.
    void loadAllInstances(uint32_t resourceId, uint32_t domainId, std::shared_ptr<ZDRResourcesDelegate> delegate,
                          ZDRRecipient recipient, std::optional<std::string> cryptKey = std::nullopt);
    void loadAllInstanceKeys(uint32_t resourceId, uint32_t domainId, std::shared_ptr<ZDRResourcesDelegate> delegate,
                             ZDRRecipient recipient);
    void storeInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, const ZDRSerializable& object,
                       std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                       std::optional<std::string> cryptKey = std::nullopt);
    void storeBulkInstances(uint32_t resourceId, uint32_t domainId, const ZDRObjectsByKey& objects,
                            std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                            std::optional<std::string> cryptKey = std::nullopt);
    void deleteInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                        std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient);
    void deleteBulkInstances(uint32_t resourceId, uint32_t domainId, std::vector<ZDRIdentPtr> keys,
                             std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient);
    void deleteAllInstances(uint32_t resourceId, uint32_t domainId, std::shared_ptr<ZDRResourcesDelegate> delegate,
                            ZDRRecipient recipient);
    void loadInstanceState(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                           std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient);
    // What the stores hold for the key, without fetching, fallbacks or refreshes (the local HTTP server's
    // load). The callback runs on "StoreMain".
    void loadStoredInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, LoadCallback done) override;
    bool holdsResourceInDomain(uint32_t resourceId, uint32_t domainId) const override;
    // Prunes the domain's old objects by the resources' size limits; nothing is reported back.
    void pruneDomain(uint32_t domainId);

    // Synchronous operations. On success a given error is set to none; on failure it receives the command's
    // error and the answer is none / false.
    ZDRObjectPtr loadInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                           platform::ErrorPtr* error = nullptr);
    ZDRObjectPtr loadInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                           const std::optional<std::string>& cryptKey,
                                           platform::ErrorPtr* error = nullptr);
    // What the stores hold for the key, as loadStoredInstance reads it (no fetch, fallback or refresh).
    ZDRObjectPtr loadStoredInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                 platform::ErrorPtr* error = nullptr);
    // The current objects, then the outdated ones; a record that cannot be decoded is logged by its key and left
    // out.
    std::optional<ZDRObjectsByKey> loadBulkInstancesSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                  const std::vector<ZDRIdentPtr>& keys,
                                                                  const std::optional<std::string>& cryptKey = std::nullopt,
                                                                  platform::ErrorPtr* error = nullptr);
    std::optional<ZDRObjectsByKey> loadAllInstancesSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                 const std::optional<std::string>& cryptKey = std::nullopt,
                                                                 platform::ErrorPtr* error = nullptr);
    std::optional<std::vector<ZDRIdentPtr>> loadAllInstanceKeysSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                             platform::ErrorPtr* error = nullptr);
    // The stored (decrypted) bytes, not decoded.
    std::optional<ZDRData> loadDataSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                 const std::optional<std::string>& cryptKey = std::nullopt,
                                                 platform::ErrorPtr* error = nullptr);
    std::optional<ZDRDataByKey> loadAllDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                         const std::optional<std::string>& cryptKey = std::nullopt,
                                                         platform::ErrorPtr* error = nullptr);
    bool storeInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                    const ZDRSerializable& object,
                                    const std::optional<std::string>& cryptKey = std::nullopt,
                                    platform::ErrorPtr* error = nullptr);
    bool storeBulkInstancesSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRObjectsByKey& objects,
                                         const std::optional<std::string>& cryptKey = std::nullopt,
                                         platform::ErrorPtr* error = nullptr);
    bool deleteInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                     platform::ErrorPtr* error = nullptr);
    bool deleteBulkInstancesSynchronously(uint32_t resourceId, uint32_t domainId, const std::vector<ZDRIdentPtr>& keys,
                                          platform::ErrorPtr* error = nullptr);
    bool deleteAllInstancesSynchronously(uint32_t resourceId, uint32_t domainId, platform::ErrorPtr* error = nullptr);
    // {availability, modification time}; a missing object is {1, 0} and no error (the error is left alone);
    // other failures {1, 0} with the error.
    ZDRResourceState loadInstanceStateSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                    platform::ErrorPtr* error = nullptr);
    // The acknowledged command: its result, updates() and deletes().
    std::shared_ptr<ZDRStorageCommandLoadModified> loadModifiedSynchronously(uint32_t domainId);
    bool commitModifiedSynchronously(uint32_t domainId, platform::ErrorPtr* error = nullptr);
    // One command per resource (none: the domain's resources), one after another.
    void transactionBeginSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId);
    // Stops at the first resource that fails to commit, with false and its error.
    bool transactionCommitSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId,
                                        platform::ErrorPtr* error = nullptr);
    void transactionRollbackSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId);
    // Deletes the stores of the resources (ids without a registered resource are left out; none: every store
    // of the domain). Answers whether the stores are gone; the error says why not.
    bool deleteResourcesSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId,
                                      platform::ErrorPtr* error = nullptr);

    // Named single objects in the internal resource. The stored bytes: a blob (u32 length and bytes) holding
    // the class name as a 4-byte-length string, then the object's record. Loading needs the class registered
    // with registerSerializableClass; a name of no registered class loads as none.
    ZDRObjectPtr loadSerializable(const std::string& name, const std::optional<std::string>& cryptKey = std::nullopt,
                                  platform::ErrorPtr* error = nullptr);
    // className: the name stored for the object; empty takes the object's run-time class name.
    bool storeSerializable(const std::string& name, const ZDRSerializable& object,
                           const std::optional<std::string>& cryptKey = std::nullopt,
                           platform::ErrorPtr* error = nullptr, const std::string& className = {});
    bool deleteSerializable(const std::string& name, platform::ErrorPtr* error = nullptr);
    // Classes that named objects may have, by the value class's name.
    static void registerSerializableClass(ZDRValueClassPtr clazz);
    // The stored class name of an object (NSCFString and NSConcreteData keep their public names).
    static std::string storedClassName(const std::string& className);

    // Record bytes of an object, and an object of the resource's value class from record bytes (raises the
    // reader's exception on a broken record).
    static ZDRData serialize(const ZDRSerializable& object);
    static ZDRObjectPtr decode(const ZDRResource& resource, const ZDRData& data);

private:
    ZDRStorage(std::shared_ptr<ZDRCoreConfig> config, std::shared_ptr<platform::Clock> clock);
    void processAsynchronousResults(const std::shared_ptr<ZDRCommand>& command);
    // Refuses a synchronous call on "StoreMain".
    void assertMayBlock(const char* operation) const;
    std::vector<ZDRResourcePtr> resourcesOf(const ZDRResourceIds& ids, uint32_t domainId) const;
    // Sends an asynchronous operation's command on the route its result comes back along: the recipient and
    // the delegate (with the resource id asked for, which an unregistered resource cannot give) under the
    // storage, which delivers.
    void sendAsynchronously(std::shared_ptr<ZDRCommand> command, uint32_t resourceId,
                            std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient);

    std::shared_ptr<ZDRCoreConfig> config_;
    std::shared_ptr<ZDRStore> store_;
};
