/*
 * Fetches objects from the server over HTTP, singly or in bulk. process runs on the store's thread
 * and owns the bookkeeping: a single load enters a queue through enqueue, and pump starts it while
 * fewer than kMaxConnections run, whereas bulk loads start at once and outside that count. The
 * delegate works on the connection thread, acknowledges the command and posts the same command
 * back, so that process can finish it. A key whose running fetch ended or was cancelled stays in
 * postFlight_ until a load-processed command releases it, and requests for it start no second
 * fetch in that time.
 */
#include "engine/storage/ZDRHTTPFetchStore.h"
#include <algorithm>
#include <new>
#include "engine/storage/ZDRStorageCommand.h"
#include "engine/core/ZDRStorageError.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRMIMETypeUtil.h"
#include "foundation/ZDRNetworkActivity.h"
#include "foundation/ZDRStringAdditions.h"
#include "foundation/ZDRThread.h"
#include "foundation/ZDRURLConnection.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/Mutex.h"

namespace {

constexpr const char* kOctetStream = "application/octet-stream";

// A connection's body so far.
using Body = std::vector<uint8_t>;

std::string sizeText(uint64_t bytes) {
    // Whole megabytes are written as such and everything else in bytes: 33554432 gives "32 MB",
    // while 1500000 gives "1500000 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

// Runs on "http_fetch_conn". It touches no bookkeeping of the store: it completes the command and posts it back
// to the store's result queue (progress goes straight on to the main store).
class ZDRHTTPFetchStore::ConnectionDelegate : public ZDRURLConnectionDelegate {
public:
    ConnectionDelegate(std::weak_ptr<ZDRHTTPFetchStore> store, std::shared_ptr<platform::Clock> clock)
        : store_(std::move(store)), clock_(std::move(clock)) {}

    void didReceiveResponse(ZDRURLConnection& connection, const platform::HttpResponse& response) override {
        // The status is kept on the connection because didFinishLoading gets no response to read
        // it from. A negative value is raised to 0, as it would turn into a huge number when made
        // unsigned.
        connection.setHttpStatus(uint32_t(std::max(response.status, 0)));
        int64_t length = response.expectedContentLength();
        // A negative length is not stored, and one above UINT32_MAX is cut to that value instead
        // of wrapping round to a small number.
        if (length >= 0) connection.setPayloadLength(uint32_t(std::min<int64_t>(length, UINT32_MAX)));
        auto command = connection.contextAs<ZDRCommand>();
        // Only the body of a 200 answer is used; an error status is reported as such, whatever its type.
        if (command->type() != kZDRStorageCommandLoad || response.status != 200) return;
        auto load = std::static_pointer_cast<ZDRStorageCommandLoad>(command);
        std::string type = response.header("Content-Type").value_or("");
        // Checked as soon as the headers are in. For a resource that takes only image/png, an HTML
        // page sent with status 200 is refused here before its body is gathered.
        if (ZDRMIMETypeUtil::isContentType(type, acceptedContentTypes(*load->resource()))) return;
        connection.cancel();  // nothing more reaches this delegate for it
        SC_LOG_WNG("Fetch of " + load->resource()->name() + " " + load->key()->identifier() +
                   " refused: content type \"" + type + "\" is not one the resource takes");
        // Comes after the cancel, so that this refusal stays the only answer. A later callback
        // would acknowledge and post the command a second time.
        load->ackNOK(storageFailure("Invalid content type received: " + type));
        post(load);
    }

    void didReceiveData(ZDRURLConnection& connection, const uint8_t* bytes, size_t length) override {
        auto body = connection.bufferAs<Body>();
        body->insert(body->end(), bytes, bytes + length);
        auto command = connection.contextAs<ZDRCommand>();
        // A bulk load gathers its body like any other but reports no progress.
        if (command->type() != kZDRStorageCommandLoad) return;
        auto load = std::static_pointer_cast<ZDRStorageCommandLoad>(command);
        if (!load->resource()->isProgressReportEnabled()) return;
        auto store = store_.lock();
        if (!store) return;
        uint32_t total = connection.payloadLength();
        uint32_t loaded = uint32_t(std::min<size_t>(body->size(), UINT32_MAX));
        // Progress travels in a command of its own because the load has to stay unacknowledged
        // until its end: process takes an acknowledged load for a finished one.
        auto progress = ZDRStorageCommandLoadProgress::makeFromCommand(*load);
        // A total of 0 means that the length is not known, and the fraction is then given as 0 and
        // not divided. With 250 of 1000 bytes it is 0.25.
        progress->ackOKWithProgress(total == 0 ? 0.0f : float(loaded) / float(total), loaded, total);
        store->sendResult(std::move(progress));
    }

    void didFailWithError(ZDRURLConnection& connection, const platform::ErrorPtr& error) override {
        auto command = connection.contextAs<ZDRCommand>();
        // Domain and code are compared together, since a code has its meaning only within its
        // domain. Only single loads take this branch, because loadFinished remembers a refusal
        // under the key of one object. A bulk load that grows too large gets the general failure
        // below.
        if (error && error->domain() == platform::kHttpErrorDomain &&
            error->code() == long(platform::HttpErrorCode::ResponseTooLarge) && command->type() == kZDRStorageCommandLoad) {
            // Said once per refused object, so that a server sending oversized answers can be found in the log.
            const auto& load = static_cast<const ZDRStorageCommandLoad&>(*command);
            SC_LOG_WNG("Fetch of " + load.resource()->name() + " " + load.key()->identifier() + " refused: answer above " +
                       sizeText(connection.limits().maxBodyBytes) + " (" +
                       error->message() + ")");
            // The refusal carries its cause, so that the store can tell it from a failed connection.
            command->ackNOK(std::make_shared<platform::Error>(kZDRStorageErrorDomain, kZDRStorageErrorFailure,
                                                              error->message(), platform::Value{}, error));
            return post(command);
        }
        command->ackNOK(storageFailure(error ? error->message() : std::string("Connection failed.")));
        post(command);
    }

    void didFinishLoading(ZDRURLConnection& connection) override {
        auto command = connection.contextAs<ZDRCommand>();
        auto body = connection.bufferAs<Body>();
        uint32_t status = connection.httpStatus();
        // The status is tested before the body, because an error page has bytes too and they must
        // not pass for the object. Only 404 becomes NotFound. Others, such as 500, are failures,
        // so that a server in trouble is not taken for one that lacks the object.
        if (status != 200) {
            if (status == 404)
                command->ackNOK(makeStorageError(kZDRStorageErrorNotFound, "Resource not found"));
            else
                command->ackNOK(storageFailure("Invalid server response: " + std::to_string(status)));
        } else if (body->empty()) {
            // A 200 answer without a single byte counts as a broken connection, so a fetched
            // object has at least one byte.
            command->ackNOK(storageFailure("Connection closed."));
            SC_LOG_WNG("server dropped connection while loading resource.");
        } else if (command->type() == kZDRStorageCommandLoad) {
            parseFinishedLoad(*body, static_cast<ZDRStorageCommandLoad&>(*command));
        } else if (command->type() == kZDRStorageCommandLoadBulk) {
            parseFinishedLoadBulk(*body, static_cast<ZDRStorageCommandLoadBulk&>(*command));
        } else {
            command->ackNOK(storageFailure("ZDRHTTPFetchStore: Invalid command: " + std::to_string(command->type())));
        }
        // clear alone would keep the vector's capacity, so shrink_to_fit asks for the memory back
        // as well. The connection may hold on to the buffer for longer than the command needs it.
        body->clear();
        body->shrink_to_fit();
        // Has to be the last step: once posted, the command may be in use on the store's thread.
        post(command);
    }

private:
    void post(const std::shared_ptr<ZDRCommand>& command) {
        // The store is locked anew for each post. If it is gone, the command is simply let go, and
        // a connection that is still running does not keep the store alive.
        if (auto store = store_.lock()) store->send(std::static_pointer_cast<ZDRMessage>(command));
    }

    void parseFinishedLoad(const Body& body, ZDRStorageCommandLoad& load) {
        // Copying a large body can fail for want of memory. The exception is turned into an error
        // here, so that the command is still acknowledged and posted.
        try {
            // The object's time is the moment of its arrival by the local clock, not a date sent
            // by the server.
            load.ackOKWithData(ZDRData::copyOf(body.data(), body.size()), clock_->secondsSince1970());
        } catch (const std::bad_alloc&) {
            SC_LOG_ERR("Out of memory resource http fetch (parseFinishedLoad)");
            load.ackNOK(storageFailure("Out of memory"));
        } catch (const std::length_error&) {
            load.ackNOK(storageFailure("Response too large"));
        }
    }

    // count u32, then per entry: key (with variant), status u8, and for status 0 a blob. The whole answer is
    // read before anything is added, so that a broken answer adds nothing.
    void parseFinishedLoadBulk(const Body& body, ZDRStorageCommandLoadBulk& bulk) {
        // Holds one entry until the whole answer has proved readable. The data is filled only for
        // status 0.
        struct Entry {
            ZDRIdentPtr key;
            uint8_t status;
            ZDRData data;
        };
        std::vector<Entry> entries;
        try {
            ZDRInMemoryBuffer reader(std::span<const uint8_t>(body.data(), body.size()));
            uint32_t count = reader.readUInt();
            // Every entry takes at least two bytes (a key byte and the status).
            if (count > reader.length() / 2) throw platform::Exception("ZDRReaderException", "entry count too large");
            // The count comes from the server, so this must stay behind the check above. An answer
            // of 100 bytes that claims a million entries is refused before memory for them is
            // asked for.
            entries.reserve(count);
            const ZDRIdentClass& keyClass = bulk.resource()->keyClazz();
            for (uint32_t i = 0; i < count; ++i) {
                Entry entry;
                // The variant is read as part of the key, as loadBulk writes it in the request.
                // Without it two variants of one object could not be told apart.
                entry.key = keyClass.withReaderIncludeVariant(reader);
                if (!entry.key) throw platform::Exception("ZDRReaderException", "unreadable key");
                entry.status = reader.readByte();
                // Only an entry with status 0 carries a blob. Looking for one after another status
                // would eat into the bytes of the next entry.
                if (entry.status == 0) entry.data = reader.readBlob();
                entries.push_back(std::move(entry));
            }
        } catch (const std::bad_alloc&) {
            // bad_alloc is itself a std::exception, so its handler has to stand before the general
            // one to be reached.
            SC_LOG_ERR("Out of memory resource http fetch (parseFinishedLoadBulk)");
            return bulk.ackNOK(storageFailure("Out of memory"));
        } catch (const std::exception& e) {
            SC_LOG_WNG(std::string("Broken bulk answer: ") + e.what());
            return bulk.ackNOK(storageFailure(std::string("Invalid bulk response: ") + e.what()));
        }
        // Taken once and passed both as the object's time and as the present, so that each object
        // of the answer starts with an age of 0.
        uint32_t now = clock_->secondsSince1970();
        auto notFound = makeStorageError(kZDRStorageErrorNotFound, "Resource not found");
        auto serverError = storageFailure("Server error");
        auto invalidCode = storageFailure("Invalid server error code");
        for (auto& entry : entries) {
            // Codes 1 and 2 are both reported as not found and 3 as a server error. A code outside
            // 0 to 3 fails only its own key and leaves the other entries as they are.
            switch (entry.status) {
                case 0: bulk.addData(std::move(entry.data), entry.key, now, now); break;
                case 1:
                case 2: bulk.addError(notFound, entry.key); break;
                case 3: bulk.addError(serverError, entry.key); break;
                default: bulk.addError(invalidCode, entry.key); break;
            }
        }
        // A key the answer leaves out is one the server does not have. Unanswered, its requester would wait for
        // it for good (a department lists an article once every bulk load has answered for it).
        for (const auto& key : bulk.keys())
            if (!bulk.data().contains(key) && !bulk.keyErrors().contains(key)) bulk.addError(notFound, key);
        // OK says that the answer could be read, though single keys may carry errors. It comes
        // after the loop above, when each requested key has either data or an error.
        bulk.ackOK();
    }

    const std::weak_ptr<ZDRHTTPFetchStore> store_;
    const std::shared_ptr<platform::Clock> clock_;
};

ZDRHTTPFetchStore::ZDRHTTPFetchStore(std::shared_ptr<platform::Clock> clock)
    : ZDRMultiDelegateActor("StoreHTTPFetch", 1), clock_(clock ? std::move(clock) : platform::Clock::defaultClock()) {
    // Written without settingsMutex_, as no other thread can know the object while it is being
    // constructed.
    limits_.maxBodyBytes = kDefaultMaxBodyBytes;
    limits_.maxHeaderBytes = kDefaultMaxHeaderBytes;
    connectionThread_ = ZDRThread::threadWithName("http_fetch_conn");
}

ZDRHTTPFetchStore::~ZDRHTTPFetchStore() {
    // The last reference may be dropped on a thread other than the store's. Detaching lets the
    // sequence check in dropAll accept whichever thread runs the destructor.
    storeSequence_.detach();
    dropAll();
}

void ZDRHTTPFetchStore::listen() {
    ZDRMultiDelegateActor::listen();
    dropAll();  // on the store's thread, which owns the bookkeeping
}

void ZDRHTTPFetchStore::dropAll() {
    SC_ASSERT_SEQUENCE(storeSequence_);
    // Loads still queued or running get no result from here (the store is going away with the engine); the
    // commands, which hold their requesters, are let go at once.
    loadQueue_.clear();
    // queued_ holds iterators into loadQueue_, which the line above has made invalid, so the two
    // are always cleared together.
    queued_.clear();
    for (auto& [key, running] : inFlight_) {
        running.connection->cancel();
        // load began one activity for each entry of inFlight_, and ending one per entry keeps
        // starts and ends equal.
        ZDRNetworkActivity::endActivity();
    }
    inFlight_.clear();
    postFlight_.clear();
    connectionsInFlight_ = 0;
    updateMirrors();
    // Bulk connections are not in inFlight_ and need a pass of their own. They are held weakly, so
    // those that have gone already are skipped.
    platform::MutexLock lock(bulkMutex_);
    for (auto& weak : bulkConnections_)
        if (auto connection = weak.lock()) connection->cancel();
    bulkConnections_.clear();
}

// The delegate needs a weak pointer to the store, and shared_from_this works only once a
// shared_ptr owns the object, so this cannot move into the constructor. It has to run before the
// first fetch, as load and loadBulk hand the delegate to their connections.
void ZDRHTTPFetchStore::willStart() {
    connectionDelegate_ =
        std::make_shared<ConnectionDelegate>(std::static_pointer_cast<ZDRHTTPFetchStore>(shared_from_this()), clock_);
}

// New limits hold for connections started afterwards. A running one keeps the copy it was given.
void ZDRHTTPFetchStore::setLimits(const platform::HttpLimits& limits) {
    platform::MutexLock lock(settingsMutex_);
    limits_ = limits;
}

platform::HttpLimits ZDRHTTPFetchStore::limits() const {
    platform::MutexLock lock(settingsMutex_);
    return limits_;
}

void ZDRHTTPFetchStore::setTimeout(platform::Clock::Duration timeout) {
    platform::MutexLock lock(settingsMutex_);
    timeout_ = timeout;
}

uint64_t ZDRHTTPFetchStore::maxBodyBytesFor(const ZDRResource& resource, const platform::HttpLimits& limits) {
    const uint64_t own = resource.maxFetchBytes(), general = limits.maxBodyBytes;
    // 0 stands for no limit on either side, so it must not enter the minimum. A resource with 5 MB
    // under a general 20 MB gets 5 MB, one with 50 MB gets 20 MB, and with a general limit of 0
    // the resource's own holds.
    if (own == 0) return general;
    return general == 0 ? own : std::min(own, general);
}

std::vector<std::string> ZDRHTTPFetchStore::acceptedContentTypes(const ZDRResource& resource) {
    const auto& declared = resource.acceptedContentTypes();
    // A resource that declares no types takes any. The same list makes the Accept header and
    // judges the answer, so the two agree.
    if (declared.empty()) return {"*/*"};
    return declared;
}

void ZDRHTTPFetchStore::process(const std::shared_ptr<ZDRMessage>& message) {
    SC_ASSERT_SEQUENCE(storeSequence_);
    auto command = std::dynamic_pointer_cast<ZDRCommand>(message);
    switch (message->type()) {
        case kZDRStorageCommandLoad: {
            auto load = std::static_pointer_cast<ZDRStorageCommandLoad>(command);
            // The same command passes here twice, first unacknowledged from its requester and then
            // acknowledged from the connection delegate. isAcked tells the two trips apart.
            if (load->isAcked()) loadFinished(load);
            else enqueue(load);
            break;
        }
        case kZDRStorageCommandLoadCancel: cancel(command); break;
        case kZDRStorageCommandLoadBulk: {
            auto bulk = std::static_pointer_cast<ZDRStorageCommandLoadBulk>(command);
            if (bulk->isAcked()) {
                // A finished bulk load goes straight out, since it was never entered in the queue
                // or in inFlight_.
                sendResult(bulk);
            } else if (bulk->resource() && bulk->resource()->bulkURL()) {
                loadBulk(bulk);
            } else {
                bulk->ackNOK(storageFailure("No bulk load URL specified."));
                sendResult(bulk);
            }
            break;
        }
        case kZDRStorageCommandLoadProcessed: loadProcessed(command); break;
        default:
            SC_LOG_ERR("Invalid message received.");
            throw platform::Exception("Invalid switch argument",
                                      "ZDRHTTPFetchStore: Unknown command: " + std::to_string(message->type()));
    }
    // Run after each command, because a finish or a cancel may have freed a place and a new load
    // may have joined the queue. The mirrors follow, so that they show the state pump leaves.
    pump();
    updateMirrors();
}

void ZDRHTTPFetchStore::enqueue(const std::shared_ptr<ZDRStorageCommandLoad>& load) {
    SC_ASSERT_SEQUENCE(storeSequence_);
    const std::string& key = load->combinedKey();
    if (inFlight_.count(key) || postFlight_.count(key)) {  // the main store answers it from that fetch
        repeatedRequests_.fetch_add(1);
        return;
    }
    if (auto it = queued_.find(key); it != queued_.end()) {
        // splice moves the list node without copying it, so the iterator kept in queued_ stays
        // valid. The command queued first remains in the list, and the repeated one is not added.
        loadQueue_.splice(loadQueue_.begin(), loadQueue_, it->second);  // newest request first
        repeatedRequests_.fetch_add(1);
        return;
    }
    // pump takes from the front, so with A, B and C queued in that order, C is started first.
    loadQueue_.emplace_front(key, load);
    queued_[key] = loadQueue_.begin();
}

void ZDRHTTPFetchStore::pump() {
    SC_ASSERT_SEQUENCE(storeSequence_);
    // load may answer a command without opening a connection. The count does not grow then, and
    // the loop goes on to the next one. Once the actor is quitting, nothing more is started.
    while (connectionsInFlight_ < kMaxConnections && !loadQueue_.empty() && !isQuit()) {
        auto next = std::move(loadQueue_.front());
        loadQueue_.pop_front();
        // The key leaves the queue and its index before load runs, which either enters it in
        // inFlight_ or answers it at once. A key is thus not queued and in flight at the same
        // time.
        queued_.erase(next.first);
        load(next.second);
    }
}

platform::HttpRequest ZDRHTTPFetchStore::makeRequest(std::string method, std::string url) const {
    platform::HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    // Of what is used here, only timeout_ is shared with setTimeout, so the lock is taken late. A
    // timeout set afterwards does not reach this request.
    platform::MutexLock lock(settingsMutex_);
    request.timeout = timeout_;
    return request;
}

void ZDRHTTPFetchStore::load(const std::shared_ptr<ZDRStorageCommandLoad>& command) {
    SC_ASSERT_SEQUENCE(storeSequence_);
    const ZDRResource& resource = *command->resource();
    platform::HttpLimits limits = this->limits();
    // Narrows the local copy for this resource and leaves limits_ as it was set.
    limits.maxBodyBytes = maxBodyBytesFor(resource, limits);
    if (auto refusal = stillRefused(command->combinedKey(), resource, limits.maxBodyBytes)) {
        command->ackNOK(refusal);
        // The answer goes out directly and the key does not enter postFlight_, as no fetch was
        // started for it.
        return sendResult(command);
    }
    platform::HttpRequest request;
    try {
        const std::string& format = resource.url().value_or("");
        // The domain id goes into the address only for a resource that is not external.
        request = makeRequest("GET", resource.isExternal() ? command->key()->urlStringWithFormat(format)
                                                           : command->key()->urlStringWithFormat(format, command->domainId()));
    } catch (const std::exception& e) {
        command->ackNOK(storageFailure(std::string("Invalid resource URL: ") + e.what()));
        return sendResult(command);
    }
    request.headers.emplace_back("Accept", ZDRMIMETypeUtil::acceptStringForContentTypes(acceptedContentTypes(resource)));
    auto connection = ZDRURLConnection::make(std::move(request), connectionThread_, std::make_shared<Body>(), command,
                                             connectionDelegate_, false);
    connection->setLimits(limits);
    // The counter, the activity and the map entry are in place before start, as the connection
    // reports from its own thread. They belong together and are taken back together in
    // loadFinished, doCancel or dropAll.
    ++connectionsInFlight_;
    ZDRNetworkActivity::startActivity();
    inFlight_[command->combinedKey()] = Running{connection, command};
    connection->start();
}

void ZDRHTTPFetchStore::loadBulk(const std::shared_ptr<ZDRStorageCommandLoadBulk>& command) {
    platform::HttpRequest request;
    try {
        std::string url = ZDRAdditions::stringWithFormat(*command->resource()->bulkURL(),
                                                         {std::to_string(command->domainId())});
        auto escaped = ZDRAdditions::stringByAddingPercentEscapesUsingEncoding(url, "UTF-8", false);
        if (!escaped) throw platform::Exception("ZDRHTTPFetchStore", "cannot escape " + url);
        request = makeRequest("POST", *escaped);
        ZDRNSMutableDataWriter writer;
        // The body is the number of keys, followed by each key with its variant.
        writer.writeUInt(uint32_t(command->keys().size()));
        for (const auto& key : command->keys()) key->writeToWriterIncludeVariant(writer);
        request.body = std::move(writer.data());
    } catch (const std::exception& e) {
        // No connection has been made yet, so the failure is answered directly and there is
        // nothing to undo.
        command->ackNOK(storageFailure(std::string("Invalid bulk request: ") + e.what()));
        return sendResult(command);
    }
    request.headers.emplace_back("Content-Type", kOctetStream);
    auto connection = ZDRURLConnection::make(std::move(request), connectionThread_, std::make_shared<Body>(), command,
                                             connectionDelegate_, false);
    connection->setLimits(limits());
    {
        platform::MutexLock lock(bulkMutex_);
        // Entries of connections that have gone are swept out when a new one is added, so the list
        // does not grow with each bulk load of the run.
        std::erase_if(bulkConnections_, [](const auto& weak) { return weak.expired(); });
        bulkConnections_.push_back(connection);
    }
    connection->start();
}

void ZDRHTTPFetchStore::cancel(const std::shared_ptr<ZDRCommand>& command) {
    auto cancelCommand = std::static_pointer_cast<ZDRStorageCommandLoadCancel>(command);
    // OK means that a running or queued load was stopped. When there was none, the refusal carries
    // no error object. The stopped load itself gets no result from here.
    if (doCancel(cancelCommand->combinedKey())) cancelCommand->ackOK();
    else cancelCommand->ackNOK(nullptr);
    sendResult(cancelCommand);
}

bool ZDRHTTPFetchStore::doCancel(const std::string& combinedKey) {
    SC_ASSERT_SEQUENCE(storeSequence_);
    if (auto it = inFlight_.find(combinedKey); it != inFlight_.end()) {
        it->second.connection->cancel();
        --connectionsInFlight_;
        ZDRNetworkActivity::endActivity();
        inFlight_.erase(it);
        // The key stays blocked although nothing runs for it any more, just as after a finished
        // load, until the load-processed command arrives. A load that was only queued needs no
        // such mark.
        postFlight_.insert(combinedKey);
        return true;
    }
    if (auto it = queued_.find(combinedKey); it != queued_.end()) {
        loadQueue_.erase(it->second);
        queued_.erase(it);
        return true;
    }
    return false;
}

void ZDRHTTPFetchStore::loadFinished(const std::shared_ptr<ZDRStorageCommandLoad>& load) {
    SC_ASSERT_SEQUENCE(storeSequence_);
    const std::string& key = load->combinedKey();
    auto it = inFlight_.find(key);
    // The command is compared and not only the key: after a cancel the same key may be in flight
    // again under another command, and a late result of the first must not end the second.
    if (it == inFlight_.end() || it->second.command != load) return;  // cancelled meanwhile
    // Read before the erase below, which ends the use of the iterator. This is the limit the fetch
    // ran with, and the one set now may differ.
    const uint64_t maxBodyBytes = it->second.connection->limits().maxBodyBytes;
    --connectionsInFlight_;
    ZDRNetworkActivity::endActivity();
    inFlight_.erase(it);
    postFlight_.insert(key);
    const auto& error = load->error();
    // Only an answer refused for its size is remembered. Any other ending, a success or a failed
    // connection, removes an earlier refusal, so that the next request is fetched again.
    if (error && error->underlying() && error->underlying()->domain() == platform::kHttpErrorDomain &&
        error->underlying()->code() == long(platform::HttpErrorCode::ResponseTooLarge))
        refusals_[key] = Refusal{clock_->secondsSince1970(), maxBodyBytes, error};
    else
        refusals_.erase(key);
    sendResult(load);
}

// nullptr means that the fetch may go ahead. Otherwise the result is the error of the earlier
// refusal, which load passes on as its answer.
platform::ErrorPtr ZDRHTTPFetchStore::stillRefused(const std::string& combinedKey, const ZDRResource& resource,
                                                   uint64_t maxBodyBytes) {
    SC_ASSERT_SEQUENCE(storeSequence_);
    auto it = refusals_.find(combinedKey);
    if (it == refusals_.end()) return nullptr;
    // A refusal at 10 MB holds while the limit is 10 MB or less, and falls when it is 20 MB or 0,
    // which stands for none.
    const Refusal& refusal = it->second;
    const uint32_t now = clock_->secondsSince1970();
    // A higher limit now may take the answer; after the resource's refresh age the server may have mended it.
    // A resource without a refresh age stores nothing for a refused object, so its refusal holds for the run.
    const bool limitRaised = maxBodyBytes == 0 || (refusal.maxBodyBytes != 0 && maxBodyBytes > refusal.maxBodyBytes);
    // The clock can be set back, and the unsigned difference would then wrap round, so that case
    // counts as expired by itself. With a refresh age of 3600 and a refusal at 10000, the refusal
    // still holds at 13600 and is over at 13601.
    const bool expired = resource.refreshAge() != 0 && (now < refusal.at || now - refusal.at > resource.refreshAge());
    if (limitRaised || expired) {
        // refusal refers into the entry erased here and must not be read afterwards.
        refusals_.erase(it);
        return nullptr;
    }
    return refusal.error;
}

void ZDRHTTPFetchStore::loadProcessed(const std::shared_ptr<ZDRCommand>& command) {
    SC_ASSERT_SEQUENCE(storeSequence_);
    auto processed = std::static_pointer_cast<ZDRStorageCommandLoadProcessed>(command);
    // From here on a new request for the key is fetched again. Erasing a key that is not in the
    // set does nothing, so a load that was answered without a connection may be reported here too.
    postFlight_.erase(processed->combinedKey());
    processed->ackOK();
    sendResult(processed);
}

void ZDRHTTPFetchStore::updateMirrors() {
    SC_ASSERT_SEQUENCE(storeSequence_);
    // These copies can be read without touching the bookkeeping of the store's thread. They are
    // stored one after the other, so a reader may see a new connection count beside an old queue
    // length.
    connectionsInFlightMirror_.store(connectionsInFlight_);
    queuedMirror_.store(uint32_t(loadQueue_.size()));
}
