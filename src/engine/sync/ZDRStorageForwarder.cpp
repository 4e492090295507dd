#include "engine/sync/ZDRStorageForwarder.h"

#include <algorithm>
#include <cerrno>

#include "engine/core/ZDRStorageError.h"
#include "engine/sync/ZDRSyncStorage.h"
#include "foundation/ZDRErrorAdditions.h"
#include "platform/Exception.h"

ZDRStorageForwarder::ZDRStorageForwarder(std::shared_ptr<ZDRSyncStorage> storage, uint32_t maxCount, uint32_t maxSize,
                                         std::chrono::milliseconds forwardTimeout, uint32_t commandsInFlight)
    : storage_(std::move(storage)),
      maxCount_(maxCount),
      maxSize_(maxSize),
      forwardTimeout_(forwardTimeout),
      commandsInFlight_(std::max<uint32_t>(commandsInFlight, 1)) {}

platform::ErrorPtr ZDRStorageForwarder::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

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

bool ZDRStorageForwarder::forwardUpdate(const ZDRIdentPtr& key, ZDRData data, const ZDRResourcePtr& resource,
                                        uint32_t domainId, bool deleteVariants) {
    if (error()) return false;
    startFilling(Kind::Store, resource, domainId, deleteVariants);
    ++count_;
    size_ += data.size();
    data_.set(key, std::move(data));
    if ((maxCount_ && count_ >= maxCount_) || (maxSize_ && size_ >= maxSize_)) sendBulkCommand();
    return true;
}

bool ZDRStorageForwarder::forwardDelete(const ZDRIdentPtr& key, const ZDRResourcePtr& resource, uint32_t domainId) {
    if (error()) return false;
    startFilling(Kind::Delete, resource, domainId, false);
    ++count_;
    keys_.push_back(key);
    if (maxCount_ && count_ >= maxCount_) sendBulkCommand();
    return true;
}

void ZDRStorageForwarder::sendBulkCommand() {
    std::shared_ptr<ZDRStorageCommand> command;
    if (kind_ == Kind::Store) {
        auto store = std::make_shared<ZDRStorageCommandStoreBulk>(std::move(data_), domainId_, resource_);
        store->setDeleteVariants(deleteVariants_);
        command = store;
    } else if (kind_ == Kind::Delete) {
        command = std::make_shared<ZDRStorageCommandDeleteBulk>(std::move(keys_), domainId_, resource_);
    }
    kind_ = Kind::None;
    resource_.reset();
    data_ = ZDRDataByKey();
    keys_.clear();
    count_ = size_ = 0;
    if (!command) return;
    command->setTrackChanges(false);
    {
        std::unique_lock lock(mutex_);
        auto deadline = std::chrono::steady_clock::now() + forwardTimeout_;
        const auto& descriptor = command->resource()->storageDescriptor();
        bool alone = !descriptor || descriptor->storageType() != ZDRStorageDescriptor::kStorageTypeKeyValue;
        auto mayGo = [&] { return inFlight_ == 0 || (!alone && !aloneInFlight_ && inFlight_ < commandsInFlight_); };
        if (!condition_.wait_until(lock, deadline, mayGo) && !error_)
            error_ = ZDRAdditions::errorWithDomain(kErrorDomain, ETIMEDOUT, "Storage command forwarding timeout");
        if (error_) return;  // dropped unsent
        ++inFlight_;
        aloneInFlight_ = alone;
    }
    // Sent outside the lock: a storage may answer on this very thread.
    storage_->asynchronousSend(command, shared_from_this());
}

void ZDRStorageForwarder::send(std::shared_ptr<ZDRMessage> message) {
    auto* command = dynamic_cast<ZDRCommand*>(message.get());
    if (!command || !command->isAcked())
        throw platform::Exception(kErrorDomain, "Unacked command result recieved: " +
                                                    std::to_string(message ? message->type() : 0));
    {
        std::lock_guard lock(mutex_);
        if (inFlight_ > 0) --inFlight_;
        if (inFlight_ == 0) aloneInFlight_ = false;
        auto& e = command->error();
        if (!command->isAckedOK() && e && e->code() != kZDRStorageErrorNotFound && !error_) error_ = e;
        if (!command->isAckedOK() && !e && !error_)
            error_ = makeStorageError(kZDRStorageErrorFailure, "Storage command failed");
    }
    condition_.notify_all();
}

bool ZDRStorageForwarder::awaitCommandsDone(std::chrono::milliseconds timeout) {
    if (kind_ != Kind::None) sendBulkCommand();
    std::unique_lock lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    if (!condition_.wait_until(lock, deadline, [&] { return inFlight_ == 0; }) && !error_)
        error_ = ZDRAdditions::errorWithDomain(kErrorDomain, ETIMEDOUT, "Storage command result timeout");
    return !error_;
}
