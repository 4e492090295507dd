#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "engine/core/ZDRResource.h"
#include "engine/actors/ZDRActor.h"
#include "engine/storage/ZDRStorageCommand.h"
#include "platform/Error.h"
#include "platform/Object.h"
#include "platform/SequenceChecker.h"
#include "platform/Mutex.h"

class ZDRSyncStorage;

// Joins the records of an answer, which arrive one by one on the reader thread, into bulk commands for the
// storage: consecutive records of one kind (store or delete; resource, domain and variant flag) go into one
// command, handed over when it is full or the kind changes. Several commands may be in the storage at a
// time (eight by default: the storage finds the next one queued when it finishes one, and the reader fills
// more meanwhile; on a loaded machine a reader that waits for its turn on a CPU must not leave the store
// without work). The key-value store works through them one by one in the order they were handed over;
// the file store runs two threads, which could reorder two commands on the same object, so a command of a
// file-stored resource waits until no command in flight touches any of its objects (a key, or for
// resources with variants the key's base). Every wait is bounded
// (steady clock), and the first failure is kept: after it, every take answers false and every hand-over drops
// its command.
//
// The commands track no changes (the sync's own writes are not local modifications) and do not commit by
// themselves (the coordinator's transaction does).
class ZDRStorageForwarder : public platform::Object, public ZDRActorProtocol {
public:
    static constexpr const char* kErrorDomain = "ZDRStorageForwarder";

    static constexpr uint32_t kDefaultCommandsInFlight = 8;

    // maxCount / maxSize: objects and data bytes after which a command is handed over (0: no limit).
    // commandsInFlight: how many handed-over commands may be in the storage at once (at least 1); a hand-over
    // beyond that waits, at most forwardTimeout, for the oldest to come back.
    ZDRStorageForwarder(std::shared_ptr<ZDRSyncStorage> storage, uint32_t maxCount, uint32_t maxSize,
                        std::chrono::milliseconds forwardTimeout, uint32_t commandsInFlight = kDefaultCommandsInFlight);

    bool forwardUpdate(const ZDRIdentPtr& key, ZDRData data, const ZDRResourcePtr& resource, uint32_t domainId,
                       bool deleteVariants);
    bool forwardDelete(const ZDRIdentPtr& key, const ZDRResourcePtr& resource, uint32_t domainId);
    // Hands over what is being filled and waits for the storage: true when everything taken so far has been
    // stored without a failure.
    bool awaitCommandsDone(std::chrono::milliseconds timeout);
    // For an exchange that failed: drops what is being filled and waits, at most `timeout`, until the storage
    // has given back every command handed over, so that none of them runs after the rollback. True when none
    // is left in the storage.
    bool abandon(std::chrono::milliseconds timeout);
    platform::ErrorPtr error() const;

    // The storage returns each handed-over command here, on its thread. A command that comes back without
    // being acknowledged is a programming error (Exception "ZDRStorageForwarder").
    void send(std::shared_ptr<ZDRMessage> message) override;

    // Hands the command being filled to the storage (first waits while the storage has as many as allowed).
    void sendBulkCommand();

private:
    enum class Kind { None, Store, Delete };
    void startFilling(Kind kind, const ZDRResourcePtr& resource, uint32_t domainId, bool deleteVariants);

    const std::shared_ptr<ZDRSyncStorage> storage_;
    const uint32_t maxCount_, maxSize_;
    const std::chrono::milliseconds forwardTimeout_;
    const uint32_t commandsInFlight_;

    // The command being filled: reader thread only (the exchange's "sync_read"; the checker binds to the first
    // thread that forwards, hands over or waits).
    platform::SequenceChecker readerSequence_;
    Kind kind_ = Kind::None;
    ZDRResourcePtr resource_;
    uint32_t domainId_ = 0;
    bool deleteVariants_ = false;
    ZDRDataByKey data_;
    std::vector<ZDRIdentPtr> keys_;
    uint32_t count_ = 0, size_ = 0;

    mutable platform::Mutex mutex_;
    std::condition_variable_any condition_;
    uint32_t inFlight_ SC_GUARDED_BY(mutex_) = 0;  // handed over, not back yet
    // The objects of file-stored resources in flight ("<domain>/<resource>/<key or base>"), by command.
    std::unordered_multiset<std::string> objectsInFlight_ SC_GUARDED_BY(mutex_);
    std::unordered_map<const ZDRCommand*, std::vector<std::string>> objectsOf_ SC_GUARDED_BY(mutex_);
    platform::ErrorPtr error_ SC_GUARDED_BY(mutex_);
};
