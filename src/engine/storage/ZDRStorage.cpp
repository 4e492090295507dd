/*
 * Gives callers loading, storing, deleting and transactions on registered resources, in front of
 * one main store that runs as an actor. An operation becomes a command object holding its key or
 * data, its domain and its resource. An asynchronous call pushes its recipient and delegate onto
 * the command and sends it; the answered command comes back to send(), and
 * processAsynchronousResults pops both and calls the delegate. A synchronous call waits in
 * synchronousSend and then reads the answer out of the same command. Objects travel as bytes, made
 * by serialize and read back by decode, while named objects also carry their class name in the
 * record.
 */
#include "engine/storage/ZDRStorage.h"
#include <algorithm>
#include <array>
#include <map>
#include "engine/actors/ZDRBlockingSender.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRStore.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRReader.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/Mutex.h"

namespace {

// The platform's standard-directory number of the documents directory.
constexpr uint32_t kDocumentsDirectory = 9;

// What the facade pushes onto a command's delegate stack: the delegate with the resource id asked for (a
// command for an unknown id carries no resource), and the final recipient.
class DelegateEntry : public platform::Object {
public:
    DelegateEntry(std::shared_ptr<ZDRResourcesDelegate> d, uint32_t id) : delegate(std::move(d)), resourceId(id) {}
    // May be null. The answer is then still worked through, but counts as not taken, so a failure
    // usually ends in the log.
    const std::shared_ptr<ZDRResourcesDelegate> delegate;
    const uint32_t resourceId;
};

// Boxes the recipient as a platform::Object, so that it can lie on the same stack as the delegate
// entry and be told from it by a dynamic cast.
class RecipientEntry : public platform::Object {
public:
    explicit RecipientEntry(ZDRRecipient r) : recipient(std::move(r)) {}
    const ZDRRecipient recipient;
};

// Guards serializableClasses(), which registration writes and loadSerializable reads. A static
// inside a function is built on first use, so a class can be registered even while other static
// objects are still being constructed.
platform::Mutex& classesMutex() {
    static platform::Mutex mutex;
    return mutex;
}
// Maps a stored class name to the class that reads it. The map has no lock of its own, so hold
// classesMutex() for as long as the returned reference is used; loadSerializable copies the class
// pointer out and lets go of the lock before it reads the object.
std::map<std::string, ZDRValueClassPtr>& serializableClasses() {
    static std::map<std::string, ZDRValueClassPtr> classes;
    return classes;
}


// Callers of the facade may pass null when they do not want the error, so results are written
// through here rather than by dereferencing `out` directly.
void setError(platform::ErrorPtr* out, platform::ErrorPtr error) {
    if (out) *out = std::move(error);
}

// A null key must not be dereferenced just to write a log line, so it reads as "(none)".
std::string keyText(const ZDRIdentPtr& key) { return key ? key->identifier() : std::string("(none)"); }

// A record that cannot be read is a failed load, not an exception.
platform::ErrorPtr decodeFailure(uint32_t resourceId, uint32_t domainId, const std::string& key, const std::exception& e) {
    // Ids are printed as signed numbers: the UINT32_MAX used where no resource or domain is known
    // shows as -1 instead of 4294967295.
    SC_LOG_ERR("Cannot decode object " + key + " of resource " + std::to_string(int32_t(resourceId)) + " in domain " +
               std::to_string(int32_t(domainId)) + ": " + e.what());
    // The returned error carries only the reason. The key, the resource and the domain are in the
    // log line alone, so a caller that needs the key must keep it beside the error, as decodeInto
    // does.
    return storageFailure(std::string("Cannot decode object: ") + e.what());
}

// Decodes every entry it can; entries that cannot be read go to `errors` when given, else the first one raises.
void decodeInto(const ZDRResource& resource, uint32_t domainId, const ZDRDataByKey& data, ZDRObjectsByKey& objects,
                ZDRErrorByKey* errors) {
    // Neither `objects` nor `errors` is cleared first, so a caller can merge two sets of records
    // by calling this twice with the same targets.
    for (const auto& [key, bytes] : data) {
        // Without an error map the exception leaves the loop at the first bad record. The entries
        // decoded before it are already in `objects`, and the ones after it are not tried.
        if (!errors) {
            objects.set(key, ZDRStorage::decode(resource, bytes));
            continue;
        }
        try {
            objects.set(key, ZDRStorage::decode(resource, bytes));
        } catch (const std::exception& e) {
            errors->set(key, decodeFailure(resource.id(), domainId, keyText(key), e));
        }
    }
}

// The last place a failure can show up when there is no delegate or the delegate returned false.
// An empty `key` leaves that part out of the line, as for operations on all objects of a domain.
void logUntaken(const char* what, uint32_t resourceId, uint32_t domainId, const std::string& key,
                const platform::ErrorPtr& error) {
    SC_LOG_ERR(std::string(what) + " failed and no delegate took it: resource " + std::to_string(int32_t(resourceId)) +
               ", domain " + std::to_string(int32_t(domainId)) + (key.empty() ? "" : ", key " + key) + ": " +
               (error ? error->description() : std::string("no error given")));
}

}  // namespace

// Hands over the held bytes without adding a class name or any other header of its own, as the
// counterpart of decode, which puts a whole record into such an object when the resource's class
// has no reader.
void ZDRDataObject::writeToWriter(ZDRWriter& writer) const { writer.writeBytes(data_.data(), data_.size()); }

// The object must be owned by a shared pointer, because sendAsynchronously calls
// shared_from_this(). It is made through makeBgReleased because the destructor blocks until the
// stores are gone, a wait that belongs on the release thread and not on whichever thread drops the
// last reference.
std::shared_ptr<ZDRStorage> ZDRStorage::make(std::shared_ptr<ZDRCoreConfig> config, std::shared_ptr<platform::Clock> clock) {
    return makeBgReleased(new ZDRStorage(std::move(config), std::move(clock)));
}

ZDRStorage::ZDRStorage(std::shared_ptr<ZDRCoreConfig> config, std::shared_ptr<platform::Clock> clock)
    : config_(std::move(config)) {
    // Checked before anything else, since both the store and the registration below use the
    // configuration.
    if (!config_) throw platform::Exception(platform::kInvalidArgumentException, "ZDRStorage needs a configuration");
    store_ = ZDRActor::create<ZDRStore>(config_, std::move(clock));
    // The internal resource holds the named objects of storeSerializable. A configuration shared
    // with an earlier facade already has it and would refuse a second resource of the same id,
    // hence the test.
    if (!config_->resourceForId(kInternalResourceId)) {
        auto descriptor = std::make_shared<const ZDRStorageDescriptor>(ZDRStorageDescriptor::kStorageTypeFile, UINT32_MAX);
        config_->registerResource(std::make_shared<ZDRResource>(kInternalResourceId, "___internal___",
                                                                ZDRIdent::keyClass(), descriptor, ZDRValueClass::data()));
    }
    // Stands outside the test above, so the internal domain is set to the documents directory for
    // each new facade, even when the resource was registered before.
    config_->pathConfig()->setDirectory(kDocumentsDirectory, kInternalDomainId);
}

ZDRStorage::~ZDRStorage() {
    // On a "bgrelease" thread: stop the main store and wait until it, and with it every store, is gone.
    config_.reset();
    if (!store_) return;
    // The order matters: the signal is fetched while the store can still be reached, and store_ is
    // released before the wait. Waiting with store_ still set would never end, because this
    // reference itself would keep the store alive.
    auto gone = store_->destructionSignal();
    store_->quit();
    store_.reset();
    gone->wait();
}

ZDRResourcePtr ZDRStorage::resourceForId(uint32_t resourceId) const {
    // Every call of the facade looks its resource up, nearly always the few a thread works with, one call after
    // another. A registered resource is never replaced or removed (the configuration refuses a second one of an
    // id), so what a lookup found is kept on the thread and answered again without the configuration's lock and
    // map. A configuration is told from an earlier one at the same address by its ownership, which the weak
    // reference kept here holds on to. A resource not (yet) registered is not kept.
    struct Found {
        std::weak_ptr<const ZDRCoreConfig> config;
        uint32_t id = 0;
        // A strong reference: the resource can outlive its configuration until this slot is
        // overwritten or the thread ends.
        ZDRResourcePtr resource;
    };
    thread_local std::array<Found, 8> tFound;
    if (!config_) return nullptr;
    // An id has just one possible slot, its value modulo 8. Ids 3 and 11 both fall on slot 3 and
    // push each other out, which costs a new lookup but cannot give a wrong resource, because the
    // id is compared as well.
    Found& found = tFound[resourceId % tFound.size()];
    // Two pointers have the same owner when neither is ordered before the other. The test works on
    // a weak reference without locking it. A slot not yet used has no resource and fails at the
    // first condition.
    if (found.resource && found.id == resourceId && !found.config.owner_before(config_) &&
        !config_.owner_before(found.config))
        return found.resource;
    auto resource = config_->resourceForId(resourceId);
    if (resource) found = {config_, resourceId, resource};
    return resource;
}

void ZDRStorage::quit() {
    // Only asks the store to stop and returns at once; waiting until it is gone is left to the
    // destructor.
    if (store_) store_->quit();
}

// Takes the answered commands back from the store, which knows this object as their sender from
// sendAsynchronously. A message that is not a command raises an exception, since it would have no
// delegate stack and no result to deliver.
void ZDRStorage::send(std::shared_ptr<ZDRMessage> message) {
    auto command = std::dynamic_pointer_cast<ZDRCommand>(message);
    if (!command) throw platform::Exception(platform::kInvalidArgumentException, "ZDRStorage takes commands only");
    processAsynchronousResults(command);
}

void ZDRStorage::assertMayBlock(const char* operation) const {
    // The store's own thread is the one that has to answer, so blocking it would leave the caller
    // waiting for itself. This case raises an exception that names the operation.
    if (store_ && store_->isActorThread())
        throw platform::Exception(platform::kInternalInconsistencyException,
                                  std::string("ZDRStorage: ") + operation +
                                      " must not be called on StoreMain or from a delegate method");
    // Nor on another engine thread: the messages queued behind it would stall, and the stores may be waiting
    // for it. Callers off the main thread ask for what is held and load in the background instead.
    SC_ASSERT_THREAD(!ZDRActor::isOnActorThread());
    SC_ASSERT_MAY_WAIT();
}

// On return the command is answered, either by a read on the calling thread or by a round trip
// through the store. The synchronous operations rely on this and read the result straight from the
// command afterwards.
void ZDRStorage::synchronousSend(const std::shared_ptr<ZDRCommand>& command) {
    assertMayBlock("a synchronous operation");
    if (command->type() == kZDRStorageCommandLoad) {
        // The cast can still give null for a command of this type. The command then simply takes
        // the way through the store.
        auto* load = exactOrDynamicCast<ZDRStorageCommandLoad>(command.get());
        // False means that the load could not be answered on this thread; the same command then
        // goes on to the store like the others.
        if (load && store_->loadOnCallingThread(*load)) return;
    }
    // The calling thread's sender for this main store, kept from call to call: making one (queue, semaphores,
    // destruction signal) cost about as much as the rest of a load after a pause. A thread makes one call at a
    // time, and a sender tells the end of an earlier call's command from the one it waits for.
    struct ThreadSender {
        std::weak_ptr<ZDRStore> store;
        std::shared_ptr<ZDRBlockingSender> sender;
    };
    thread_local ThreadSender tSender;
    // A sender is made on the thread's first call and whenever the kept one belongs to another
    // store. Comparing owners instead of addresses keeps a new store at a reused address from
    // being served by the sender of the old one.
    if (!tSender.sender || tSender.store.owner_before(store_) || store_.owner_before(tSender.store) ||
        tSender.store.expired()) {
        tSender.sender = ZDRActor::create<ZDRBlockingSender>(std::weak_ptr<ZDRMultiDelegateActor>(store_));
        tSender.store = store_;
    }
    {
        // The wait was checked above, once for the call; the sender's own check would report a refused wait a
        // second time whenever the load could not be read on this thread.
        platform::threadcheck::MainThreadWaitAllowance checkedAbove("ZDRStorage::synchronousSend");
        tSender.sender->send(command);
    }
    // Gives an unanswered command a failure with an error object. Without it the callers would see
    // a failure and have no reason to pass on.
    if (!command->isAcked()) command->ackNOK(storageFailure("Command not answered"));
}

// For commands that are already complete. Nothing is pushed onto the delegate stack here, and the
// answer is meant for `sender`, not for this facade, so the caller has to prepare the command for
// whoever receives it.
void ZDRStorage::asynchronousSend(std::shared_ptr<ZDRCommand> command, std::shared_ptr<platform::Object> sender) {
    store_->send(std::move(command), std::move(sender));
}

// Asynchronous operations

namespace {
// The resource id of a command for an unregistered resource is carried separately.
template <class C, class... Args>
std::shared_ptr<C> makeCommand(Args&&... args) {
    return std::make_shared<C>(std::forward<Args>(args)...);
}

// The record bytes of every object; a missing object stores empty bytes.
ZDRDataByKey serializeAll(const ZDRObjectsByKey& objects) {
    // The map is built completely before a command exists, so an exception from one object's
    // writer reaches the caller and no part of the set is sent.
    ZDRDataByKey data;
    data.reserve(objects.size());
    for (const auto& [key, object] : objects) data.set(key, object ? ZDRStorage::serialize(*object) : ZDRData());
    return data;
}
}  // namespace

void ZDRStorage::sendAsynchronously(std::shared_ptr<ZDRCommand> command, uint32_t resourceId,
                                    std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient) {
    // The recipient goes on first and the delegate second, because the stack returns the last
    // entry first and processAsynchronousResults pops the delegate first. In the other order both
    // casts there would give null, and the result would reach nobody.
    command->pushDelegate(std::make_shared<RecipientEntry>(std::move(recipient)));
    command->pushDelegate(std::make_shared<DelegateEntry>(std::move(delegate), resourceId));
    // Names this facade as the sender, which is what brings the answered command back to send().
    store_->send(std::move(command), shared_from_this());
}

void ZDRStorage::loadInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                              std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                              std::optional<std::string> cryptKey) {
    // An unknown resource id is not refused here. The lookup gives null, the command goes out
    // without a resource, and the id asked for travels in the DelegateEntry so that the answer can
    // still name it.
    auto command = makeCommand<ZDRStorageCommandLoad>(std::move(key), domainId, resourceForId(resourceId));
    // Set only when given, so a call without a key leaves the command's own default in place.
    if (cryptKey) command->setCryptKey(std::move(cryptKey));
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::loadInstanceCancel(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                                    std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient) {
    // A cancel is a command of its own and names the load by resource, domain and key; no handle
    // to the earlier command is needed. The delegate passed here hears about the cancel itself,
    // through resourceLoadCancelled or resourceLoadCancelFailed.
    auto command = makeCommand<ZDRStorageCommandLoadCancel>(std::move(key), domainId, resourceForId(resourceId));
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::loadBulkInstances(uint32_t resourceId, uint32_t domainId, std::vector<ZDRIdentPtr> keys,
                                   std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                                   std::optional<std::string> cryptKey) {
    // The answer may come in parts, each as a partial-results command that leads to its own
    // resourceLoadedBulk call, so a delegate must be ready to be called more than once for one
    // request and must not take the first call for the complete set.
    auto command = makeCommand<ZDRStorageCommandLoadBulk>(std::move(keys), domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(std::move(cryptKey));
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::loadAllInstances(uint32_t resourceId, uint32_t domainId, std::shared_ptr<ZDRResourcesDelegate> delegate,
                                  ZDRRecipient recipient, std::optional<std::string> cryptKey) {
    auto command = makeCommand<ZDRStorageCommandLoadAll>(domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(std::move(cryptKey));
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::loadAllInstanceKeys(uint32_t resourceId, uint32_t domainId,
                                     std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient) {
    // Only keys come back, so nothing is decoded and a damaged record does not keep its key out of
    // the delegate's list.
    auto command = makeCommand<ZDRStorageCommandLoadAllKeys>(domainId, resourceForId(resourceId));
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::storeInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, const ZDRSerializable& object,
                               std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                               std::optional<std::string> cryptKey) {
    // The object is turned into bytes on the calling thread before anything is sent. The caller
    // may therefore change or release it as soon as this returns, and an exception from its writer
    // reaches the caller instead of the delegate.
    auto command = makeCommand<ZDRStorageCommandStore>(std::move(key), serialize(object), domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(std::move(cryptKey));
    // No commit command follows an asynchronous write, so the command itself asks for the commit.
    command->setAutocommit(true);
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::storeBulkInstances(uint32_t resourceId, uint32_t domainId, const ZDRObjectsByKey& objects,
                                    std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient,
                                    std::optional<std::string> cryptKey) {
    // The whole set travels as one command and gets one answer: resourceStoredBulk with all the
    // keys, or resourceStoreBulkFailed with one error for all of them.
    auto command = makeCommand<ZDRStorageCommandStoreBulk>(serializeAll(objects), domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(std::move(cryptKey));
    command->setAutocommit(true);
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::deleteInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                                std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient) {
    auto command = makeCommand<ZDRStorageCommandDelete>(std::move(key), domainId, resourceForId(resourceId));
    command->setAutocommit(true);
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::deleteBulkInstances(uint32_t resourceId, uint32_t domainId, std::vector<ZDRIdentPtr> keys,
                                     std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient) {
    auto command = makeCommand<ZDRStorageCommandDeleteBulk>(std::move(keys), domainId, resourceForId(resourceId));
    command->setAutocommit(true);
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::deleteAllInstances(uint32_t resourceId, uint32_t domainId, std::shared_ptr<ZDRResourcesDelegate> delegate,
                                    ZDRRecipient recipient) {
    // The caller names no keys; on success the delegate is given the ones that the answered
    // command carries.
    auto command = makeCommand<ZDRStorageCommandDeleteAll>(domainId, resourceForId(resourceId));
    command->setAutocommit(true);
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

void ZDRStorage::loadInstanceState(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key,
                                   std::shared_ptr<ZDRResourcesDelegate> delegate, ZDRRecipient recipient) {
    auto command = makeCommand<ZDRStorageCommandLoadState>(std::move(key), domainId, resourceForId(resourceId));
    sendAsynchronously(std::move(command), resourceId, std::move(delegate), std::move(recipient));
}

namespace {
// Hands a stored-only load's answer to its callback.
class CallbackDelegate : public ZDRResourcesDelegate {
public:
    // An empty callback is allowed. Both overrides return true in any case, so the result counts
    // as taken and a failure does not reach logUntaken.
    explicit CallbackDelegate(ZDRHTTPStorage::LoadCallback done) : done_(std::move(done)) {}
    bool resourceLoaded(uint32_t, uint32_t, const ZDRIdentPtr&, const ZDRObjectPtr& object, bool,
                        const ZDRRecipient&) override {
        // On success the error is null, on failure the object is; that is how the callback tells
        // the two apart.
        if (done_) done_(object, nullptr);
        return true;
    }
    bool resourceLoadFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr& error,
                            const ZDRRecipient&) override {
        if (done_) done_(nullptr, error);
        return true;
    }

private:
    const ZDRHTTPStorage::LoadCallback done_;
};
}  // namespace

void ZDRStorage::loadStoredInstance(uint32_t resourceId, uint32_t domainId, ZDRIdentPtr key, LoadCallback done) {
    auto command = std::make_shared<ZDRStorageCommandLoadStored>(std::move(key), domainId, resourceForId(resourceId));
    // The stack entry is the only owner of the CallbackDelegate, so the adapter and the callback
    // in it live until the answer has been delivered. No recipient is passed, because the callback
    // brings its own context.
    sendAsynchronously(std::move(command), resourceId, std::make_shared<CallbackDelegate>(std::move(done)), nullptr);
}

bool ZDRStorage::holdsResourceInDomain(uint32_t resourceId, uint32_t domainId) const {
    // Looks only at the list configured for the domain and asks no store, so true does not mean
    // that any object is stored. An unknown domain holds nothing.
    auto domain = config_->domainForId(domainId);
    if (!domain) return false;
    const auto& ids = domain->resourceIds();
    return std::find(ids.begin(), ids.end(), resourceId) != ids.end();
}

void ZDRStorage::pruneDomain(uint32_t domainId) {
    auto command = makeCommand<ZDRStorageCommandPrune>(config_->resourcesById(), domainId);
    // Two empty entries stand in for the recipient and the delegate, since
    // processAsynchronousResults pops two whatever the command is. Both casts give null, and the
    // case for a prune has nothing to deliver.
    command->pushDelegate(nullptr);
    command->pushDelegate(nullptr);
    store_->send(command, shared_from_this());
}

// Delivering asynchronous results

void ZDRStorage::processAsynchronousResults(const std::shared_ptr<ZDRCommand>& command) {
    // An answered command needs two entries on its stack, because both pops run before its type is
    // looked at. An entry of another class becomes null in the cast, and the result is then
    // handled as if no delegate had been given.
    auto delegateEntry = std::dynamic_pointer_cast<DelegateEntry>(command->popDelegate());
    auto recipientEntry = std::dynamic_pointer_cast<RecipientEntry>(command->popDelegate());
    std::shared_ptr<ZDRResourcesDelegate> delegate = delegateEntry ? delegateEntry->delegate : nullptr;
    ZDRRecipient recipient = recipientEntry ? recipientEntry->recipient : nullptr;
    auto storage = std::dynamic_pointer_cast<ZDRStorageCommand>(command);
    // A plain pointer is enough: the command holds the resource, and the caller holds the command
    // for the whole of this call.
    const ZDRResource* resource = storage ? storage->resource().get() : nullptr;
    // Taken from the resource when there is one, else from the id saved at the time of the call,
    // and UINT32_MAX when neither is known.
    const uint32_t r = resource ? resource->id() : (delegateEntry ? delegateEntry->resourceId : UINT32_MAX);
    const uint32_t d = storage ? storage->domainId() : UINT32_MAX;
    const bool ok = command->isAckedOK();
    const platform::ErrorPtr& error = command->error();
    // Calls the delegate, when there is one; true when it took the result.
    auto deliver = [&](auto&& call) { return delegate ? bool(call(*delegate)) : false; };

    // The usual pattern is that a success is offered to the delegate and its return value ignored,
    // while a failure that nobody takes is logged. The static casts below rely on type() matching
    // the command's real class, so a new type needs its case and its class to agree.
    switch (command->type()) {
        case kZDRStorageCommandLoad: {
            auto& load = static_cast<ZDRStorageCommandLoad&>(*command);
            // Starts as the store's error and can also be set by the decoding below, so a load
            // that the store answered well may still reach the delegate as resourceLoadFailed.
            platform::ErrorPtr failed = ok ? nullptr : error;
            ZDRObjectPtr object;
            if (ok) {
                try {
                    // The object may have been decoded already while the record was read. The
                    // bytes are decoded only when it was not, which spares doing the work twice.
                    object = load.takeDecoded();
                    if (!object) object = decode(*resource, load.data());
                } catch (const std::exception& e) {
                    failed = decodeFailure(r, d, keyText(load.key()), e);
                }
            }
            if (!failed) {
                deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoaded(r, d, load.key(), object, load.hasFollowUp(), recipient); });
            } else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadFailed(r, d, load.key(), failed, recipient); })) {
                logUntaken("Load", r, d, keyText(load.key()), failed);
            }
            break;
        }
        case kZDRStorageCommandLoadCancel: {
            auto& cancel = static_cast<ZDRStorageCommandLoadCancel&>(*command);
            // Unlike a failed load, a failed cancel that no delegate takes leaves no log line.
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadCancelled(r, d, cancel.key(), recipient); });
            else deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadCancelFailed(r, d, cancel.key(), error, recipient); });
            break;
        }
        case kZDRStorageCommandLoadAll: {
            auto& all = static_cast<ZDRStorageCommandLoadAll&>(*command);
            platform::ErrorPtr failed = ok ? nullptr : error;
            ZDRObjectsByKey objects;
            if (ok) {
                // As the synchronous load of all: a record that cannot be read is logged by its key and left out
                // (it stays stored), so one damaged record does not leave a whole list (the stores) empty.
                objects.reserve(all.data().size());
                // Passing a map is what makes decodeInto carry on after a bad record. Its content
                // is not used further, because decodeFailure has already logged each key.
                ZDRErrorByKey skipped;
                decodeInto(*resource, d, all.data(), objects, &skipped);
            }
            if (!failed) deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadedAll(r, d, objects, recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadAllFailed(r, d, failed, recipient); }))
                logUntaken("Load of all objects", r, d, "", failed);
            break;
        }
        case kZDRStorageCommandLoadAllKeys: {
            auto& keys = static_cast<ZDRStorageCommandLoadAllKeys&>(*command);
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadAllKeys(r, d, keys.keys(), recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadAllKeysFailed(r, d, error, recipient); }))
                logUntaken("Load of all keys", r, d, "", error);
            break;
        }
        case kZDRStorageCommandLoadBulkPartialResults: {
            auto& partial = static_cast<ZDRStorageCommandLoadBulkPartialResults&>(*command);
            ZDRObjectsByKey objects;
            objects.reserve(partial.data().size() + partial.dataWithFollowUp().size());
            // A copy of the errors found by the store, to which the decoding below adds its own,
            // so the delegate sees one map whatever the cause of a failure was.
            ZDRErrorByKey keyErrors = partial.keyErrors();
            // Without a resource there is no class to decode with, and only the errors already in
            // the command are delivered.
            if (resource) {
                decodeInto(*resource, d, partial.data(), objects, &keyErrors);
                decodeInto(*resource, d, partial.dataWithFollowUp(), objects, &keyErrors);
            }
            std::vector<ZDRIdentPtr> followUps;
            // Only keys whose object could be decoded are announced as having a follow-up. If
            // `dataWithFollowUp` holds A and B and B is damaged, `objects` gets A, `followUps` is
            // just A, and B appears in `keyErrors` instead.
            for (const auto& [key, bytes] : partial.dataWithFollowUp())
                if (objects.contains(key)) followUps.push_back(key);
            // Success is judged key by key here, so the command's overall result plays no part and
            // a single call carries both the objects and the errors.
            bool taken = deliver([&](ZDRResourcesDelegate& del) {
                return del.resourceLoadedBulk(r, d, objects, followUps, keyErrors, recipient);
            });
            if (!taken)
                for (const auto& [key, keyError] : keyErrors) logUntaken("Bulk load", r, d, keyText(key), keyError);
            break;
        }
        case kZDRStorageCommandLoadBulk: {
            // A bulk load that could not even be routed (no such resource) comes back whole, failed per key.
            auto& bulk = static_cast<ZDRStorageCommandLoadBulk&>(*command);
            ZDRObjectsByKey objects;
            ZDRErrorByKey keyErrors = bulk.keyErrors();
            if (resource) {
                decodeInto(*resource, d, bulk.data(), objects, &keyErrors);
                // Records held as outdated go into the same map as the others. The delegate is not
                // told which ones they are, and the list of follow-ups it gets is empty.
                decodeInto(*resource, d, bulk.outdatedData(), objects, &keyErrors);
            }
            if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadedBulk(r, d, objects, {}, keyErrors, recipient); }))
                for (const auto& [key, keyError] : keyErrors) logUntaken("Bulk load", r, d, keyText(key), keyError);
            break;
        }
        case kZDRStorageCommandStore: {
            auto& store = static_cast<ZDRStorageCommandStore&>(*command);
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceStored(r, d, store.key(), recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceStoreFailed(r, d, store.key(), error, recipient); }))
                logUntaken("Store", r, d, keyText(store.key()), error);
            break;
        }
        case kZDRStorageCommandStoreBulk: {
            // The delegate gets the keys of the set, not the objects, and a failure that is logged
            // gives only their number.
            auto keys = static_cast<ZDRStorageCommandStoreBulk&>(*command).data().keys();
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceStoredBulk(r, d, keys, recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceStoreBulkFailed(r, d, keys, error, recipient); }))
                logUntaken("Bulk store", r, d, std::to_string(keys.size()) + " keys", error);
            break;
        }
        case kZDRStorageCommandDelete: {
            auto& del1 = static_cast<ZDRStorageCommandDelete&>(*command);
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceDeleted(r, d, del1.key(), recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceDeleteFailed(r, d, del1.key(), error, recipient); }))
                logUntaken("Delete", r, d, keyText(del1.key()), error);
            break;
        }
        case kZDRStorageCommandDeleteAll: {
            auto& all = static_cast<ZDRStorageCommandDeleteAll&>(*command);
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceDeletedAll(r, d, all.keys(), recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceDeleteAllFailed(r, d, error, recipient); }))
                logUntaken("Delete of all objects", r, d, "", error);
            break;
        }
        case kZDRStorageCommandDeleteBulk: {
            const auto& keys = static_cast<ZDRStorageCommandDeleteBulk&>(*command).keys();
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceDeletedBulk(r, d, keys, recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceDeleteBulkFailed(r, d, keys, error, recipient); }))
                logUntaken("Bulk delete", r, d, std::to_string(keys.size()) + " keys", error);
            break;
        }
        case kZDRStorageCommandPrune: break;
        case kZDRStorageCommandLoadProgress: {
            auto& progress = static_cast<ZDRStorageCommandLoadProgress&>(*command);
            // Progress only accompanies a load, whose outcome arrives with a command of its own. A
            // progress message that failed or that nobody takes is therefore passed over without a
            // log line.
            if (ok)
                deliver([&](ZDRResourcesDelegate& del) {
                    return del.resourceLoadProgress(r, d, progress.key(), progress.progress(), progress.loadedBytes(),
                                                    progress.totalBytes(), recipient);
                });
            break;
        }
        case kZDRStorageCommandLoadState: {
            auto& state = static_cast<ZDRStorageCommandLoadState&>(*command);
            if (ok) deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadedState(r, d, state.key(), state.state(), recipient); });
            else if (!deliver([&](ZDRResourcesDelegate& del) { return del.resourceLoadStateFailed(r, d, state.key(), error, recipient); }))
                logUntaken("State query", r, d, keyText(state.key()), error);
            break;
        }
        // Commands that this class uses only synchronously, such as those for transactions and for
        // modified objects, have no case because their callers read the answer directly. Giving
        // one of them an asynchronous form needs a case above, or its answer ends in this
        // exception.
        default:
            throw platform::Exception("ZDRStorage", "ZDRStorage: Received invalid command: " + std::to_string(command->type()));
    }
}

// Synchronous operations

namespace {
// The command's error when it failed, none when it went well.
bool answer(const ZDRCommand& command, platform::ErrorPtr* error) {
    if (!command.isAckedOK()) {
        setError(error, command.error());
        return false;
    }
    // Clears what the caller's variable held, so that an error left over from an earlier call is
    // not taken for one of this call.
    setError(error, nullptr);
    return true;
}

// The object a single load answered, decoded; none (with the error) when the load failed or its bytes cannot be
// decoded.
ZDRObjectPtr loadedObject(ZDRStorageCommandLoad& command, uint32_t resourceId, platform::ErrorPtr* error) {
    // This already settles `error` for the store's part: set on failure, cleared on success. Only
    // a decoding failure below writes it again.
    if (!answer(command, error)) return nullptr;
    // As in the asynchronous load, an object decoded during the read is used before the bytes are
    // looked at.
    if (auto decoded = command.takeDecoded()) return decoded;
    try {
        return ZDRStorage::decode(*command.resource(), command.data());
    } catch (const std::exception& e) {
        setError(error, decodeFailure(resourceId, command.domainId(), keyText(command.key()), e));
        return nullptr;
    }
}
}  // namespace

ZDRObjectPtr ZDRStorage::loadInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                   platform::ErrorPtr* error) {
    return loadInstanceSynchronously(resourceId, domainId, key, std::nullopt, error);
}

ZDRObjectPtr ZDRStorage::loadInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                   const std::optional<std::string>& cryptKey, platform::ErrorPtr* error) {
    auto resource = resourceForId(resourceId);
    auto command = std::make_shared<ZDRStorageCommandLoad>(key, domainId, resource);
    if (cryptKey) command->setCryptKey(cryptKey);
    synchronousSend(command);
    return loadedObject(*command, resourceId, error);
}

ZDRObjectPtr ZDRStorage::loadStoredInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                         platform::ErrorPtr* error) {
    // Differs from loadInstanceSynchronously in the class of the command alone; waiting and
    // decoding are shared, so a change to loadedObject affects both.
    auto command = std::make_shared<ZDRStorageCommandLoadStored>(key, domainId, resourceForId(resourceId));
    synchronousSend(command);
    return loadedObject(*command, resourceId, error);
}

std::optional<ZDRObjectsByKey> ZDRStorage::loadBulkInstancesSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                          const std::vector<ZDRIdentPtr>& keys,
                                                                          const std::optional<std::string>& cryptKey,
                                                                          platform::ErrorPtr* error) {
    auto resource = resourceForId(resourceId);
    auto command = std::make_shared<ZDRStorageCommandLoadBulk>(keys, domainId, resource);
    if (cryptKey) command->setCryptKey(cryptKey);
    synchronousSend(command);
    // Only a failure of the whole command gives nullopt. With keys 1, 2 and 3 where the record of
    // 2 is damaged, the call succeeds, `error` is null, and the result holds 1 and 3, so callers
    // must compare keys to notice what is absent.
    if (!answer(*command, error)) return std::nullopt;
    // As the asynchronous bulk load, which fails a record it cannot decode by its key: the record is logged by
    // its key and left out (missing to the caller), the others answered.
    ZDRObjectsByKey objects;
    objects.reserve(command->data().size() + command->outdatedData().size());
    ZDRErrorByKey skipped;
    decodeInto(*resource, domainId, command->data(), objects, &skipped);
    decodeInto(*resource, domainId, command->outdatedData(), objects, &skipped);
    return objects;
}

std::optional<ZDRObjectsByKey> ZDRStorage::loadAllInstancesSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                         const std::optional<std::string>& cryptKey,
                                                                         platform::ErrorPtr* error) {
    // The inner call has already set or cleared `error`, so it is only passed along and not
    // touched again for records that are skipped.
    auto data = loadAllDataSynchronously(resourceId, domainId, cryptKey, error);
    if (!data) return std::nullopt;
    // One damaged record must not hide all the others (a list of documents, of stores): it is logged by its key
    // and left out, and stays stored as it is; the read changes nothing.
    ZDRObjectsByKey objects;
    objects.reserve(data->size());
    ZDRErrorByKey skipped;
    // The second lookup gives the resource that the load used, since a registered one is not
    // replaced, and it is normally answered from the slot kept on this thread.
    decodeInto(*resourceForId(resourceId), domainId, *data, objects, &skipped);
    return objects;
}

std::optional<std::vector<ZDRIdentPtr>> ZDRStorage::loadAllInstanceKeysSynchronously(uint32_t resourceId,
                                                                                     uint32_t domainId,
                                                                                     platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandLoadAllKeys>(domainId, resourceForId(resourceId));
    synchronousSend(command);
    // Nullopt means that the query failed; an empty list means that it went well and there are no
    // keys.
    if (!answer(*command, error)) return std::nullopt;
    return command->keys();
}

std::optional<ZDRData> ZDRStorage::loadDataSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                                         const std::optional<std::string>& cryptKey,
                                                         platform::ErrorPtr* error) {
    // The bytes are returned undecoded. loadSerializable needs them in this form, because its
    // records name their own class and the resource's class could not tell how to read them.
    auto command = std::make_shared<ZDRStorageCommandLoad>(key, domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(cryptKey);
    synchronousSend(command);
    if (!answer(*command, error)) return std::nullopt;
    // The command is not read again after this, so its bytes can be moved out.
    return std::move(command->data());
}

std::optional<ZDRDataByKey> ZDRStorage::loadAllDataSynchronously(uint32_t resourceId, uint32_t domainId,
                                                                 const std::optional<std::string>& cryptKey,
                                                                 platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandLoadAll>(domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(cryptKey);
    synchronousSend(command);
    if (!answer(*command, error)) return std::nullopt;
    return command->data();
}

bool ZDRStorage::storeInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                            const ZDRSerializable& object, const std::optional<std::string>& cryptKey,
                                            platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandStore>(key, serialize(object), domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(cryptKey);
    command->setAutocommit(true);
    synchronousSend(command);
    return answer(*command, error);
}

bool ZDRStorage::storeBulkInstancesSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRObjectsByKey& objects,
                                                 const std::optional<std::string>& cryptKey, platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandStoreBulk>(serializeAll(objects), domainId, resourceForId(resourceId));
    if (cryptKey) command->setCryptKey(cryptKey);
    command->setAutocommit(true);
    synchronousSend(command);
    return answer(*command, error);
}

bool ZDRStorage::deleteInstanceSynchronously(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                             platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandDelete>(key, domainId, resourceForId(resourceId));
    command->setAutocommit(true);
    synchronousSend(command);
    return answer(*command, error);
}

bool ZDRStorage::deleteBulkInstancesSynchronously(uint32_t resourceId, uint32_t domainId,
                                                  const std::vector<ZDRIdentPtr>& keys, platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandDeleteBulk>(keys, domainId, resourceForId(resourceId));
    command->setAutocommit(true);
    synchronousSend(command);
    return answer(*command, error);
}

bool ZDRStorage::deleteAllInstancesSynchronously(uint32_t resourceId, uint32_t domainId, platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandDeleteAll>(domainId, resourceForId(resourceId));
    command->setAutocommit(true);
    synchronousSend(command);
    return answer(*command, error);
}

ZDRResourceState ZDRStorage::loadInstanceStateSynchronously(uint32_t resourceId, uint32_t domainId,
                                                            const ZDRIdentPtr& key, platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandLoadState>(key, domainId, resourceForId(resourceId));
    synchronousSend(command);
    if (command->isAckedOK()) {
        if (command->availability() != 1) setError(error, nullptr);  // a missing object leaves it alone
        return command->state();
    }
    // `error` stays as it was when the object is simply not found, here as in the branch above. A
    // caller that tests it afterwards should set it to null before the call, or an old error will
    // look like a new one.
    if (!command->error() || command->error()->code() != kZDRStorageErrorNotFound) setError(error, command->error());
    // Any failure gives this same value, so a caller that must tell a real failure from a missing
    // object has to look at `error`.
    return {1, 0};
}

// Returns the answered command itself, with no separate error argument. The caller has to check
// isAckedOK() before using what it holds.
std::shared_ptr<ZDRStorageCommandLoadModified> ZDRStorage::loadModifiedSynchronously(uint32_t domainId) {
    auto command = std::make_shared<ZDRStorageCommandLoadModified>(config_->resourcesById(), domainId);
    synchronousSend(command);
    return command;
}

bool ZDRStorage::commitModifiedSynchronously(uint32_t domainId, platform::ErrorPtr* error) {
    auto command = std::make_shared<ZDRStorageCommandCommitModified>(config_->resourcesById(), domainId);
    synchronousSend(command);
    return answer(*command, error);
}

// Absent ids mean the resources configured for the domain, while an empty list means none at all.
// An unknown domain gives an empty result, and ids that are not registered are dropped: of {2, 7}
// with 7 unregistered, only resource 2 is returned.
std::vector<ZDRResourcePtr> ZDRStorage::resourcesOf(const ZDRResourceIds& ids, uint32_t domainId) const {
    std::vector<uint32_t> wanted;
    if (ids) {
        wanted = *ids;
    } else if (auto domain = config_->domainForId(domainId)) {
        wanted = domain->resourceIds();
    }
    std::vector<ZDRResourcePtr> resources;
    for (uint32_t id : wanted)
        if (auto resource = resourceForId(id)) resources.push_back(std::move(resource));
    return resources;
}

void ZDRStorage::transactionBeginSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId) {
    // A transaction command names a single resource, so a transaction over several of them is
    // really one per resource, begun in turn.
    for (const auto& resource : resourcesOf(resourceIds, domainId))
        synchronousSend(std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionBegin, domainId, resource));
}

bool ZDRStorage::transactionCommitSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId,
                                                platform::ErrorPtr* error) {
    // Stops at the first failure. With resources A, B and C and a failure at B, A is already
    // committed, C has not been asked, and nothing is rolled back here; dealing with the rest is
    // left to the caller. The set is therefore not committed as one unit.
    for (const auto& resource : resourcesOf(resourceIds, domainId)) {
        auto command = std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionCommit, domainId, resource);
        synchronousSend(command);
        if (!answer(*command, error)) return false;
    }
    // Needed when there are no resources: the loop does not run then, and nothing else would have
    // cleared the caller's error.
    setError(error, nullptr);
    return true;
}

void ZDRStorage::transactionRollbackSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId) {
    // The resources are chosen by resourcesOf as for begin and commit, so pass the same ids and
    // domain to all three; otherwise a transaction that was begun may be left open.
    for (const auto& resource : resourcesOf(resourceIds, domainId))
        synchronousSend(std::make_shared<ZDRStorageCommand>(kZDRStorageCommandTransactionRollback, domainId, resource));
}

bool ZDRStorage::deleteResourcesSynchronously(const ZDRResourceIds& resourceIds, uint32_t domainId,
                                              platform::ErrorPtr* error) {
    // Absent ids are passed on as absent and not expanded through resourcesOf. They must stay
    // distinct from an empty list, which is what results when none of the named ids is registered;
    // otherwise a request for unknown ids would look like one that names no ids.
    std::optional<std::vector<ZDRResourcePtr>> resources;
    if (resourceIds) {
        resources.emplace();
        for (uint32_t id : *resourceIds)
            if (auto resource = resourceForId(id)) resources->push_back(std::move(resource));
    }
    auto command = std::make_shared<ZDRStorageCommandDeleteStores>(domainId, std::move(resources));
    synchronousSend(command);
    // Logged here as well as returned, because the caller may have passed no place for the error.
    if (!command->isAckedOK())
        SC_LOG_ERR("Deleting stores of domain " + std::to_string(int32_t(domainId)) + " failed: " +
                   (command->error() ? command->error()->description() : std::string("no error given")));
    return answer(*command, error);
}

// Named objects

void ZDRStorage::registerSerializableClass(ZDRValueClassPtr clazz) {
    // A class without a reader could never give an object back in loadSerializable, so it is
    // refused at registration instead of at the first load.
    if (!clazz || !clazz->hasReader())
        throw platform::Exception(platform::kInvalidArgumentException, "registerSerializableClass: a class that reads");
    platform::MutexLock lock(classesMutex());
    // The name is read before the pointer is emptied, since std::move is only a cast and the move
    // itself happens in the assignment. A second registration under the same name replaces the
    // first.
    serializableClasses()[clazz->name()] = std::move(clazz);
}

// NSCFString and NSConcreteData are the concrete Foundation classes behind NSString and NSData.
// Storing the public name keeps the record independent of the concrete class, so "NSCFString" is
// written as "NSString", and other names pass unchanged.
std::string ZDRStorage::storedClassName(const std::string& className) {
    if (className == "NSCFString") return "NSString";
    if (className == "NSConcreteData") return "NSData";
    return className;
}

bool ZDRStorage::storeSerializable(const std::string& name, const ZDRSerializable& object,
                                   const std::optional<std::string>& cryptKey, platform::ErrorPtr* error,
                                   const std::string& className) {
    // The record is the class name followed by the object's own bytes, and the whole is wrapped as
    // one blob. loadSerializable unwraps and reads in this same order, so the two must be changed
    // together.
    ZDRNSMutableDataWriter record;
    // A given class name wins; an empty one falls back on the name of the object's actual type.
    // After storedClassName it has to equal the name under which the class is registered, or the
    // object cannot be read back.
    record.writeNSString(storedClassName(className.empty() ? platform::demangledClassName(typeid(object)) : className));
    object.writeToWriter(record);
    ZDRNSMutableDataWriter blob;
    blob.writeBlob(record.data().data(), uint32_t(record.data().size()));
    // The finished blob is boxed as plain data, because the internal resource is registered with
    // the data class and knows nothing of the class named inside.
    return storeInstanceSynchronously(kInternalResourceId, kInternalDomainId, ZDRIdent::make(name),
                                      ZDRDataObject(blob.copyZDRData()), cryptKey, error);
}

ZDRObjectPtr ZDRStorage::loadSerializable(const std::string& name, const std::optional<std::string>& cryptKey,
                                          platform::ErrorPtr* error) {
    auto data = loadDataSynchronously(kInternalResourceId, kInternalDomainId, ZDRIdent::make(name), cryptKey, error);
    if (!data) return nullptr;
    try {
        ZDRInMemoryBuffer outer(*data);
        ZDRData record = outer.readBlob();
        ZDRInMemoryBuffer reader(record);
        auto className = reader.copyString();
        ZDRValueClassPtr clazz;
        // A record without a class name is treated like one with an unregistered name: `clazz`
        // stays null and the warning below follows.
        if (className) {
            platform::MutexLock lock(classesMutex());
            auto it = serializableClasses().find(*className);
            if (it != serializableClasses().end()) clazz = it->second;
        }
        if (!clazz) {
            SC_LOG_WNG("Named object " + name + " has a class this application does not know: " + className.value_or(""));
            // The successful load has cleared `error`, and it stays null here. Null without an
            // error thus means that the record was loaded but gave no object, whereas a failed
            // load or a broken record sets the error.
            return nullptr;
        }
        // The reader now stands just behind the class name, where the object's own bytes begin, so
        // the name must be read before this call.
        return clazz->readObject(reader);
    } catch (const std::exception& e) {
        setError(error, decodeFailure(kInternalResourceId, kInternalDomainId, name, e));
        return nullptr;
    }
}

bool ZDRStorage::deleteSerializable(const std::string& name, platform::ErrorPtr* error) {
    return deleteInstanceSynchronously(kInternalResourceId, kInternalDomainId, ZDRIdent::make(name), error);
}

// Serialising and decoding

ZDRData ZDRStorage::serialize(const ZDRSerializable& object) {
    // Writes only the object's own bytes and no class name. On reading, the class comes from the
    // resource, so an object must be stored under a resource whose class understands its format.
    ZDRNSMutableDataWriter writer;
    object.writeToWriter(writer);
    return writer.copyZDRData();
}

ZDRObjectPtr ZDRStorage::decode(const ZDRResource& resource, const ZDRData& data) {
    // For a class without a reader the record is returned as raw bytes, so such a record cannot
    // fail to decode for its content.
    if (!resource.clazz()->hasReader()) return std::make_shared<ZDRDataObject>(data);
    ZDRInMemoryBuffer reader(data);
    auto object = resource.clazz()->readObject(reader);
    // Null would look to a caller like a load without an error. Raising here means that decode
    // either returns an object or throws, and the loading methods turn the exception into an
    // ordinary failure for that record.
    if (!object) throw platform::Exception("ZDRReaderException", "the record gave no object");
    return object;
}
