#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "platform/Clock.h"
#include "platform/Mutex.h"

#include "engine/core/ZDRCorePathConfig.h"
#include "engine/actors/ZDRActor.h"
#include "engine/storage/ZDRObjectFiles.h"
#include "foundation/ZDRIdent.h"

class ZDRResource;
class ZDRStorageCommand;

// The file store: the objects of every resource with storage type 0, one file per object in bucket
// directories of the store's directory (ZDRObjectFiles.h). The actor "StoreFile" with two threads,
// "StoreFile_0" and "StoreFile_1", sharing one queue; every command goes back, acknowledged, to its sender.
//
// An object file holds exactly the bytes of the command (encrypted by the main store when the resource has a
// key); its modification time is the object's. For resources with large objects the data exchanged is a
// serialised ZDRRLargeObjectRef: storing moves the named file into place, loading answers a reference to it.
//
// File names come from identifiers that the sync server sends: they are encoded so that they cannot leave
// the store directory nor collide, and every file is written whole (temporary file and rename). Work on one
// object is serialised between the two threads. A bulk store that cannot write an object fails, naming it.
//
// Transactions: a delete-all inside a transaction (the sync's full sync, or a clear) does not touch the store
// but starts staging its new content beside it (ZDRObjectFiles.h); the sync's writes that follow go there,
// the commit puts the staged content in the store's place at once, a rollback drops it. The sync's first
// write or delete without a delete-all (a diff sync) starts the staging as a copy of the store made of hard
// links, so that a diff that fails part of the way (an answer cut off, a full disk) leaves no file of it
// beside the records the key-value stores rolled back. A transaction the sync writes nothing into changes
// nothing. A store that has no directory yet holds no objects: load all and all keys
// answer empty.
//
// Damage: an object file whose bytes are not a record of the resource (checked where the store sees plain
// bytes, not for encrypted resources), or a folder or anything else but a file in an object file's place, is moved
// aside when read and reported missing, so that the main store
// fetches it again where the resource has an address (once a run per file, until good bytes are stored in its place:
// the same bad bytes fetched again are answered as they are, so that a server that sends them is not asked for
// ever); otherwise the domain is marked for a full sync.
class ZDRFileStore : public ZDRMultiDelegateActor {
public:
    // clock: "now" of refresh ages in bulk loads; none takes the default clock.
    explicit ZDRFileStore(std::shared_ptr<const ZDRCorePathConfig> pathConfig,
                          std::shared_ptr<platform::Clock> clock = nullptr);

    // The work of one command without the trip through the queue (acknowledged, not sent back).
    void doProcess(ZDRStorageCommand& command);

protected:
    void process(const std::shared_ptr<ZDRMessage>& message) override;

private:
    std::string storeDirFor(ZDRStorageCommand& command);
    bool refuseShared(ZDRStorageCommand& command);
    // verify: check that the bytes are a record of the resource (plain bytes only).
    ZDRObjectFiles::Status doLoad(ZDRStorageCommand& command, const ZDRIdent& key, ZDRData& data, uint32_t& mtime,
                                  bool verify);
    // Before a write of the sync inside its transaction: staging started, as a copy of the store when no
    // delete-all has started it empty. False when it cannot be.
    bool stageForSync(ZDRStorageCommand& command, const std::string& dir);
    // Where the command's writes go: the store, its staged content, or both.
    std::vector<ZDRObjectFiles::Target> writeTargets(ZDRStorageCommand& command, const std::string& dir);
    bool inTransaction(const std::string& dir);
    void transaction(ZDRStorageCommand& command);
    // `error`: the system error number of a failed write, when one is known.
    bool doStore(ZDRStorageCommand& command, const ZDRIdent& key, const ZDRData& data, bool deleteVariants,
                 int* error = nullptr);
    // Whether the damaged object file at path is set aside (always, or once a run for a fetched resource).
    bool setAsideThisRun(const ZDRResource& resource, const std::string& path);
    // After a write: a file set aside this run that now holds a good record may be set aside again.
    void forgetSetAsideOnceCured(const ZDRResource& resource, const std::string& path, const ZDRData& data);

    void loadAll(ZDRStorageCommand& command);
    void loadAllKeys(ZDRStorageCommand& command);
    bool listKeys(ZDRStorageCommand& command, std::vector<ZDRIdentPtr>& keys);
    void storeBulk(ZDRStorageCommand& command);
    void deleteOne(ZDRStorageCommand& command);
    void deleteAll(ZDRStorageCommand& command);

    const std::shared_ptr<const ZDRCorePathConfig> pathConfig_;
    const std::shared_ptr<platform::Clock> clock_;
    ZDRObjectFiles files_;
    // Which resource uses each store directory (several would mix their objects in listings).
    platform::Mutex ownersLock_;
    std::map<std::string, uint32_t> owners_ SC_GUARDED_BY(ownersLock_);
    std::map<std::string, bool> shared_ SC_GUARDED_BY(ownersLock_);
    std::set<std::string> transactions_ SC_GUARDED_BY(ownersLock_);  // store directories with a transaction open
    std::set<std::string> refetched_ SC_GUARDED_BY(ownersLock_);  // object files of fetched resources set aside this run
};
