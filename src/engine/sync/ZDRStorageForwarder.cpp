/*
 * Gathers single records into bulk commands and limits how many of them the storage holds at once.
 * The reader thread fills one command without a lock and hands it over when it is full or the next
 * record does not fit; the storage gives each back through send(), on whichever thread it answers.
 * The two sides meet in the state under mutex_: the count and objects in flight and the first
 * error. A caller must use awaitCommandsDone() before it commits and abandon() before it rolls
 * back.
 */
#include "engine/sync/ZDRStorageForwarder.h"

#include <algorithm>
#include <cerrno>

#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "engine/sync/ZDRSyncStorage.h"
#include "foundation/ZDRErrorAdditions.h"
#include "platform/Exception.h"
#include "platform/ThreadChecker.h"
#include "platform/Mutex.h"

ZDRStorageForwarder::ZDRStorageForwarder(std::shared_ptr<ZDRSyncStorage> storage, uint32_t maxCount, uint32_t maxSize,
                                         std::chrono::milliseconds forwardTimeout, uint32_t commandsInFlight)
    : storage_(std::move(storage)),
      maxCount_(maxCount),
      maxSize_(maxSize),
      forwardTimeout_(forwardTimeout),
      commandsInFlight_(std::max<uint32_t>(commandsInFlight, 1)) {}

platform::ErrorPtr ZDRStorageForwarder::error() const {
    platform::MutexLock lock(mutex_);
    return error_;
}

// Makes sure the next record fits the command being filled. A store for resource 5 followed by a
// delete for resource 5 sends the store first; sendBulkCommand() resets kind_ to None, so the
// second test then starts the delete command.
void ZDRStorageForwarder::startFilling(Kind kind, const ZDRResourcePtr& resource, uint32_t domainId, bool deleteVariants) {
    if (kind_ != Kind::None &&
        (kind_ != kind || resource_->id() != resource->id() || domainId_ != domainId ||
         (kind == Kind::Store && deleteVariants_ != deleteVariants)))
        sendBulkCommand();
    if (kind_ == Kind::None) {
        kind_ = kind;
        resource_ = resource;
        domainId_ = domainId;
        deleteVariants_ = deleteVariants;
    }
}

// True means the record was taken, not that it is stored. A failure during the hand-over at the
// end shows at the next call or in awaitCommandsDone().
bool ZDRStorageForwarder::forwardUpdate(const ZDRIdentPtr& key, ZDRData data, const ZDRResourcePtr& resource,
                                        uint32_t domainId, bool deleteVariants) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    if (error()) return false;
    startFilling(Kind::Store, resource, domainId, deleteVariants);
    ++count_;
    // The size must be read before the data is moved away in the next step.
    size_ += data.size();
    data_.set(key, std::move(data));
    // Limits are tested after adding, so a command can exceed maxSize_: with a limit of 1000, 900
    // bytes held and 300 added, it goes out with 1200.
    if ((maxCount_ && count_ >= maxCount_) || (maxSize_ && size_ >= maxSize_)) sendBulkCommand();
    return true;
}

bool ZDRStorageForwarder::forwardDelete(const ZDRIdentPtr& key, const ZDRResourcePtr& resource, uint32_t domainId) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    if (error()) return false;
    startFilling(Kind::Delete, resource, domainId, false);
    ++count_;
    keys_.push_back(key);
    if (maxCount_ && count_ >= maxCount_) sendBulkCommand();
    return true;
}

void ZDRStorageForwarder::sendBulkCommand() {
    SC_ASSERT_SEQUENCE(readerSequence_);
    SC_ASSERT_MAY_WAIT();  // the reader is held while the storage works off the commands in flight
    std::shared_ptr<ZDRStorageCommand> command;
    if (kind_ == Kind::Store) {
        auto store = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data_), domainId_, resource_);
        store->setDeleteVariants(deleteVariants_);
        command = store;
    } else if (kind_ == Kind::Delete) {
        command = std::make_shared<ZDRStorageCommandDeleteBulk>(std::move(keys_), domainId_, resource_);
    }
    // Reset before the wait below, so that the filling state is empty and usable again whether the
    // command is sent or dropped. The command has its own resource and domain from here on.
    kind_ = Kind::None;
    resource_.reset();
    data_ = ZDRDataByKey();
    keys_.clear();
    count_ = size_ = 0;
    if (!command) return;
    command->setTrackChanges(false);
    // Objects of a store with several threads: what this command touches, which no command in flight may.
    std::vector<std::string> objects;
    const auto& descriptor = command->resource()->storageDescriptor();
    // A key-value command leaves the list empty, as that store keeps the order by itself; it then
    // counts as disjoint from everything and waits only for a free place.
    if (!descriptor || descriptor->storageType() != ZDRStorageDescriptor::kStorageTypeKeyValue) {
        const auto& resource = *command->resource();
        std::string prefix = std::to_string(command->domainId()) + "/" + std::to_string(resource.id()) + "/";
        auto note = [&](const ZDRIdent& key) {
            // Storing a first variant removes its base's other variants: the base is what is touched.
            objects.push_back(prefix + (resource.hasVariants() ? storekeys::fileKey(key).baseIdentifier : key.identifier()));
        };
        if (auto* store = dynamic_cast<ZDRStorageCommandStoreBulk*>(command.get()))
            for (const auto& key : store->data().keys()) note(*key);
        else if (auto* remove = dynamic_cast<ZDRStorageCommandDeleteBulk*>(command.get()))
            for (const auto& key : remove->keys()) note(*key);
    }
    {
        platform::MutexLock lock(mutex_);
        // One fixed deadline for the whole wait: commands coming back wake it several times
        // without extending it.
        auto deadline = std::chrono::steady_clock::now() + forwardTimeout_;
        auto disjoint = [&]() SC_REQUIRES(mutex_) {
            return std::none_of(objects.begin(), objects.end(),
                                [&](const std::string& o) SC_REQUIRES(mutex_) { return objectsInFlight_.count(o) > 0; });
        };
        // With eight allowed, a command goes at seven in flight if it shares no object with them,
        // and waits at eight in any case. With none in flight nothing can collide.
        auto mayGo = [&]() SC_REQUIRES(mutex_) { return inFlight_ == 0 || (inFlight_ < commandsInFlight_ && disjoint()); };
        if (!condition_.wait_until(lock, deadline, mayGo) && !error_)
            error_ = ZDRAdditions::errorWithDomain(kErrorDomain, ETIMEDOUT, "Storage command forwarding timeout");
        if (error_) return;  // dropped unsent
        // Entered before the command is sent, because the answer may come from within
        // asynchronousSend(), and send() must find the count and the objects in place.
        ++inFlight_;
        for (auto& o : objects) objectsInFlight_.insert(o);
        if (!objects.empty()) objectsOf_[command.get()] = std::move(objects);
    }
    // Sent outside the lock: a storage may answer on this very thread.
    storage_->asynchronousSend(command, shared_from_this());
}

void ZDRStorageForwarder::send(std::shared_ptr<ZDRMessage> message) {
    auto* command = dynamic_cast<ZDRCommand*>(message.get());
    // A null message fails this test too, since the cast of a null pointer gives null.
    if (!command || !command->isAcked())
        throw platform::Exception(kErrorDomain, "Unacked command result recieved: " +
                                                    std::to_string(message ? message->type() : 0));
    {
        platform::MutexLock lock(mutex_);
        if (inFlight_ > 0) --inFlight_;
        if (auto it = objectsOf_.find(command); it != objectsOf_.end()) {
            // Erased through an iterator, one entry at a time: two variants of one base in a
            // command note the same object twice. Erasing by value would remove both at once, and
            // the second find() would have nothing to erase.
            for (auto& o : it->second) objectsInFlight_.erase(objectsInFlight_.find(o));
            objectsOf_.erase(it);
        }
        auto& e = command->error();
        // "Not found" is not kept as a failure. Otherwise the first error stays, as later ones are
        // often its consequences.
        if (!command->isAckedOK() && e && e->code() != kZDRStorageErrorNotFound && !error_) error_ = e;
        if (!command->isAckedOK() && !e && !error_)
            error_ = makeStorageError(kZDRStorageErrorFailure, "Storage command failed");
    }
    condition_.notify_all();
}

bool ZDRStorageForwarder::awaitCommandsDone(std::chrono::milliseconds timeout) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    SC_ASSERT_MAY_WAIT();
    // The last, partly filled command goes out first, so that the wait covers it. This hand-over
    // has its own time limit, so the call can last forwardTimeout_ plus `timeout`.
    if (kind_ != Kind::None) sendBulkCommand();
    platform::MutexLock lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // A time-out is kept like any other failure: the forwarder takes no more records, even if the
    // late commands come back well.
    if (!condition_.wait_until(lock, deadline, [&]() SC_REQUIRES(mutex_) { return inFlight_ == 0; }) && !error_)
        error_ = ZDRAdditions::errorWithDomain(kErrorDomain, ETIMEDOUT, "Storage command result timeout");
    return !error_;
}

bool ZDRStorageForwarder::abandon(std::chrono::milliseconds timeout) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    SC_ASSERT_MAY_WAIT();
    kind_ = Kind::None;
    resource_.reset();
    data_ = ZDRDataByKey();
    keys_.clear();
    count_ = size_ = 0;
    platform::MutexLock lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Tells only whether the storage is empty of commands; an error kept earlier neither changes
    // the answer nor is cleared.
    return condition_.wait_until(lock, deadline, [&]() SC_REQUIRES(mutex_) { return inFlight_ == 0; });
}
