/*
 * Runs one sync exchange at a time over two threads. syncDomains writes the request, resets the
 * exchange's state under mutex_ and starts both: the connection callbacks push the answer's bytes
 * into a ZDRSyncAnswerStream, while readSyncAnswer pulls them out, checks the structure and passes
 * records to the delegate. Each exchange has a number, by which late callbacks of an earlier one
 * are told apart. A failure on either side goes through cancelExchangeWithError, which records the
 * error and stops the transfer; the reader then tells the delegate how the exchange ended and
 * makes the object ready for the next.
 */
#include "engine/sync/ZDRSynchronizer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/ZDRStorageError.h"
#include "engine/storage/ZDRFileNameCodec.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "engine/sync/ZDRSyncAnswerStream.h"
#include "engine/sync/ZDRSyncResponseHeader.h"
#include "foundation/ZDRErrorAdditions.h"
#include "foundation/ZDRFileUtil.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRThread.h"
#include "foundation/ZDRURLConnection.h"
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/Mutex.h"

using platform::ErrorPtr;

namespace {

constexpr uint32_t kMessageTypeAnswer = 1;

ErrorPtr syncError(long code, std::string message = {}) {
    return ZDRAdditions::errorWithDomain(ZDRSynchronizer::kErrorDomain, code, std::move(message));
}

// The sync's failure for a large object that could not be written; a full disk is named as the cause, so the
// user reads "disk full" in their words while the log keeps the file and the system's text.
ErrorPtr largeObjectWriteFailure(const std::string& path, int failure) {
    // A failure of 0 means that no system error is known, and adds no text. The disk-full return
    // copies the message instead of moving it, because diskFullCause needs it too.
    std::string message = "Cannot write large object to tmp: " + path + (failure ? ": " + std::string(std::strerror(failure)) : "");
    if (failure != ENOSPC && failure != EDQUOT) return syncError(ZDRSynchronizer::kException, std::move(message));
    return ZDRAdditions::errorWithDomain(ZDRSynchronizer::kErrorDomain, ZDRSynchronizer::kException, message,
                                         diskFullCause(message));
}

// Several statuses can share one of the class's codes: 502 gives code 6, just as 500 does. A
// status without a case of its own keeps its number, so 404 is reported as code 404.
ErrorPtr httpStatusError(int status) {
    switch (status) {
        case 403: return syncError(ZDRSynchronizer::kAuthentication, "Authentication error.");
        case 409: return syncError(ZDRSynchronizer::kConcurrentModification, "Concurrent modification error.");
        case 500:
        case 502:
        case 503: return syncError(ZDRSynchronizer::kInternalServerError, "Internal server error.");
        default: return syncError(status, "HTTP status error.");
    }
}

ErrorPtr uploadNotSent() {
    return syncError(ZDRSynchronizer::kInvalidResponse,
                     "The sync server redirected the sync into a request without its upload; nothing was synced.");
}

}  // namespace

// The connection's delegate for one exchange: hands the callbacks of its "sync_conn" to the synchroniser
// with the exchange's number, which drops those of an exchange that is no longer running. The connection
// keeps it (and so the synchroniser) only while it loads. What it keeps of the answer (whether it announced
// its length, the bytes of one that did not) is its own exchange's, on that exchange's thread only.
class ZDRSynchronizer::Connection final : public ZDRURLConnectionDelegate {
    // A header whose value is a session or a login, which a log must never hold.
    static bool carriesCredential(std::string name) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return name == "set-cookie" || name == "cookie" || name == "authorization" || name == "proxy-authorization" ||
               name == "www-authenticate" || name == "proxy-authenticate";
    }

public:
    Connection(std::shared_ptr<ZDRSynchronizer> owner, uint64_t exchange, CallbackGate gate)
        : owner_(std::move(owner)), exchange_(exchange), gate_(std::move(gate)) {}
    void didReceiveResponse(ZDRURLConnection&, const platform::HttpResponse& response) override {
        through("response", [&] {
            SC_ASSERT_SEQUENCE(sequence_);
            // True means that no Content-Length came, not that the body is empty. The stream then
            // gets no expected length, and the lengths inside the answer are checked against the
            // fixed limits only.
            zeroLength_ = !response.header("Content-Length").has_value();
            if (zeroLength_)
                for (auto& [name, value] : response.headers)
                    SC_LOG_WNG("Sync response header: " + name + " = " + (carriesCredential(name) ? "(hidden)" : value));
            // A redirect that turned the sync into a GET sent no upload: an answer to it, committed, would record
            // the changes it never sent as uploaded.
            if (!response.method.empty() && response.method != "POST") {
                owner_->cancelExchangeWithError(exchange_, uploadNotSent());
                return;
            }
            owner_->didReceiveResponse(exchange_, response.status, !zeroLength_, response.expectedContentLength());
        });
    }
    void didReceiveData(ZDRURLConnection&, const uint8_t* bytes, size_t length) override {
        through("data", [&] {
            SC_ASSERT_SEQUENCE(sequence_);
            // Sizes only (the body holds the user's records), once at the end of loading.
            if (zeroLength_) unannouncedBytes_ += length;
            owner_->didReceiveData(exchange_, bytes, length);
        });
    }
    void didFinishLoading(ZDRURLConnection&) override {
        through("finish", [&] {
            SC_ASSERT_SEQUENCE(sequence_);
            if (zeroLength_) SC_LOG_WNG("sync response data: " + std::to_string(unannouncedBytes_) + " bytes");
            owner_->didFinishLoading(exchange_);
        });
    }
    void didFailWithError(ZDRURLConnection&, const platform::ErrorPtr& error) override {
        through("failure", [&] { owner_->didFailWithError(exchange_, error); });
    }

private:
    // Without a gate the callback runs at once. The lambdas capture the callback's parameters by
    // reference, so a gate may block before it calls deliver, but it must not keep deliver for use
    // after it has returned.
    void through(const char* callback, const std::function<void()>& deliver) {
        if (gate_) gate_(callback, deliver);
        else deliver();
    }

    std::shared_ptr<ZDRSynchronizer> owner_;
    const uint64_t exchange_;
    const CallbackGate gate_;
    platform::SequenceChecker sequence_;
    bool zeroLength_ = false;
    uint64_t unannouncedBytes_ = 0;
};

// The writer is built from the member resourcesById_, as the parameter has been moved from by
// then. This relies on resourcesById_ being declared before writer_ in the class.
ZDRSynchronizer::ZDRSynchronizer(std::shared_ptr<const ZDRCorePathConfig> config, uint32_t tenant, uint32_t version,
                                 std::string url, std::shared_ptr<const ZDRCoreConfig::ResourceMap> resources,
                                 ZDRSyncLimits limits)
    : config_(std::move(config)),
      tenantId_(tenant),
      version_(version),
      url_(std::move(url)),
      resourcesById_(std::move(resources)),
      limits_(limits),
      writer_(tenant, version, resourcesById_) {}

ZDRSynchronizer::~ZDRSynchronizer() {
    if (stream_) stream_->close();
    if (connection_) connection_->cancel();
}

ErrorPtr ZDRSynchronizer::invalidResponse(std::string message) { return syncError(kInvalidResponse, std::move(message)); }

bool ZDRSynchronizer::isSynchronizing() const {
    platform::MutexLock lock(mutex_);
    return isSynchronizing_;
}

std::vector<uint32_t> ZDRSynchronizer::domainIds() const {
    platform::MutexLock lock(mutex_);
    return domainIds_;
}

std::vector<uint32_t> ZDRSynchronizer::finishedDomainIds() const {
    platform::MutexLock lock(mutex_);
    return finishedDomainIds_;
}

ErrorPtr ZDRSynchronizer::error() const {
    platform::MutexLock lock(mutex_);
    return error_;
}

std::vector<std::shared_ptr<ZDROneTimeEvent>> ZDRSynchronizer::threadEndedEvents() const {
    platform::MutexLock lock(mutex_);
    return threadEnded_;
}

void ZDRSynchronizer::setCallbackGate(CallbackGate gate) {
    platform::MutexLock lock(mutex_);
    gate_ = std::move(gate);
}

// Writing the request and allocating the stream can fail, so both come before any state changes: a
// false from them leaves a running exchange and a held cancel as they were. Once readyForSync_ has
// been taken, the end is reported through the delegate, even for an exchange cancelled before it
// connects.
bool ZDRSynchronizer::syncDomains(const std::vector<ZDRDomainPtr>& domains, const std::vector<uint64_t>& syncStamps,
                                  const std::vector<std::shared_ptr<const ZDRSyncedData>>& bidiSyncedData,
                                  std::shared_ptr<ZDRSynchronizerDelegate> delegate) {
    ZDRNSMutableDataWriter body;
    try {
        writer_.writeSyncRequest(body, domains, syncStamps, bidiSyncedData);
    } catch (const platform::Exception& e) {
        SC_LOG_ERR("Cannot write the sync request: " + std::string(e.what()));
        return false;
    }
    std::shared_ptr<ZDRSyncAnswerStream> stream;
    try {
        stream = std::make_shared<ZDRSyncAnswerStream>(limits_.ringBufferSize);
    } catch (const std::bad_alloc&) {
        SC_LOG_ERR("Cannot allocate the sync ring buffer");
        return false;
    }
    // An empty optional means that no cancel was held. One that holds a null error is a cancel
    // without a reason, which cancelExchangeWithError turns into kCancelled.
    std::optional<ErrorPtr> heldCancel;
    uint64_t exchange = 0;
    CallbackGate gate;
    {
        platform::MutexLock lock(mutex_);
        // The two flags differ after a cancel: isSynchronizing_ goes false at once, while
        // readyForSync_ stays false until the old reader has made its last delegate call and
        // cleared the members. Testing isSynchronizing_ here instead would let a new exchange
        // overwrite the delegate and domains that the old reader still uses.
        if (!readyForSync_) return false;
        readyForSync_ = false;
        isSynchronizing_ = true;
        exchange = ++exchange_;
        gate = gate_;
        error_.reset();
        delegate_ = std::move(delegate);
        domains_ = domains;
        domainIds_.clear();
        for (auto& d : domains) domainIds_.push_back(d->id());
        finishedDomainIds_.clear();
        stream_ = stream;
        counted_ = 0;
        lastProgress_ = 0;
        // The new exchange's reader takes its members over.
        readerSequence_.detach();
        if (cancelHeld_) heldCancel = std::move(heldCancel_);
        heldCancel_.reset();
        cancelHeld_ = holdingCancel_ = false;
    }
    // Ends the exchange before its connection starts; the reader reports it.
    if (heldCancel) cancelExchangeWithError(exchange, *heldCancel);

    platform::HttpRequest request;
    request.method = "POST";
    request.url = url_;
    request.headers.emplace_back("Content-Type", "application/octet-stream");
    request.body = std::move(body.data());
    request.timeout = limits_.requestTimeout;

    auto connThread = ZDRThread::threadWithName("sync_conn");
    auto readThread = ZDRThread::threadWithName("sync_read");
    auto self = shared_from_this();
    auto connection = ZDRURLConnection::make(std::move(request), connThread, stream, nullptr,
                                             std::make_shared<Connection>(self, exchange, std::move(gate)), false);
    bool start = false;
    {
        // A cancel that came since the lock above was released found no connection_ to stop.
        // Testing and storing under one lock settles the order: an earlier cancel leaves start
        // false, a later one finds connection_ and cancels it.
        platform::MutexLock lock(mutex_);
        threadEnded_ = {connThread->endedEvent(), readThread->endedEvent()};
        // A cancel may already have come (from another thread); then the connection is not started.
        start = isSynchronizing_ && exchange_ == exchange;
        if (start) connection_ = connection;
    }
    if (start) connection->start();
    // Posted even when the connection was not started, because readSyncAnswer reports the end to
    // the delegate and sets readyForSync_ again. Without it, a cancelled start would block every
    // later exchange.
    readThread->performOnTarget([self, stream] { self->readSyncAnswer(stream); });
    return true;
}

bool ZDRSynchronizer::cancelSyncWithError(ErrorPtr error) {
    uint64_t exchange;
    {
        platform::MutexLock lock(mutex_);
        if (!isSynchronizing_) {
            if (!holdingCancel_) return false;
            if (!cancelHeld_) heldCancel_ = std::move(error);  // the first cancel counts, as while running
            cancelHeld_ = true;
            return true;
        }
        // The number is compared again under the next lock, so if this exchange ends in between,
        // the call returns false and does not touch its successor.
        exchange = exchange_;
    }
    return cancelExchangeWithError(exchange, std::move(error));
}

bool ZDRSynchronizer::cancelExchangeWithError(uint64_t exchange, ErrorPtr error) {
    std::shared_ptr<ZDRURLConnection> connection;
    std::shared_ptr<ZDRSyncAnswerStream> stream;
    {
        platform::MutexLock lock(mutex_);
        if (!isSynchronizing_ || exchange_ != exchange) return false;
        // Brings the error into the class's own domain. One from another domain with the message
        // "lost" and code 57 becomes code 9 with the message "lost, 57" and keeps the original
        // attached.
        if (!error) {
            error = syncError(kCancelled);
        } else if (error->domain() != kErrorDomain) {
            error = ZDRAdditions::errorWithDomain(kErrorDomain, kInvalidResponse,
                                                  error->message() + ", " + std::to_string(error->code()), error);
        }
        error_ = error;
        isSynchronizing_ = false;
        // connection_ is taken out, so one caller alone cancels it, while stream_ stays for
        // readSyncAnswer to clear. Both are stopped after the lock is released, so that callbacks
        // set off by the stop can take mutex_ themselves.
        connection = std::move(connection_);
        stream = stream_;
    }
    if (connection) connection->cancel();
    if (stream) stream->close();
    return true;
}

void ZDRSynchronizer::holdCancelUntilStart() {
    platform::MutexLock lock(mutex_);
    holdingCancel_ = true;
}

// ---- connection callbacks ("sync_conn")

std::shared_ptr<ZDRSyncAnswerStream> ZDRSynchronizer::streamOfExchange(uint64_t exchange) const {
    platform::MutexLock lock(mutex_);
    return exchange_ == exchange ? stream_ : nullptr;
}

void ZDRSynchronizer::didReceiveResponse(uint64_t exchange, int status, bool hasLength, int64_t length) {
    if (status != 200) cancelExchangeWithError(exchange, httpStatusError(status));
    auto stream = streamOfExchange(exchange);
    if (stream && hasLength) stream->setExpectedLength(length);
}

void ZDRSynchronizer::didReceiveData(uint64_t exchange, const uint8_t* bytes, size_t length) {
    // A stream taken here stays this exchange's: a later exchange gets a stream of its own.
    if (auto stream = streamOfExchange(exchange)) stream->write(bytes, length);
}

void ZDRSynchronizer::didFinishLoading(uint64_t exchange) {
    std::shared_ptr<ZDRSyncAnswerStream> stream;
    {
        platform::MutexLock lock(mutex_);
        if (exchange_ != exchange) return;
        stream = stream_;
        // The connection holds its delegate, which holds this object, so keeping connection_ would
        // close a circle of references.
        connection_.reset();
    }
    // The reader gets what is left and then the end: a complete answer stands, a short one fails there.
    if (stream) stream->end();
}

void ZDRSynchronizer::didFailWithError(uint64_t exchange, const ErrorPtr& error) {
    // Wrapped in the class's own domain, so that cancelExchangeWithError leaves it as code 1; the
    // bare connection error would come out as code 9.
    cancelExchangeWithError(exchange, ZDRAdditions::errorWithDomain(kErrorDomain, kConnectionFailed, "", error));
    platform::MutexLock lock(mutex_);
    if (exchange_ == exchange) connection_.reset();
}

// ---- reading ("sync_read")

std::vector<uint8_t> ZDRSynchronizer::readBlock(ZDRSyncAnswerStream& stream) {
    uint32_t length = stream.readUInt();
    int64_t left = stream.remaining();
    // The length counts its own four bytes: 20 means 16 more bytes, and 4 an empty block. The test
    // for less than 4 must come first, since the unsigned subtraction would wrap and turn 3 into
    // 4294967295. A negative left means that the answer's length is unknown.
    if (length < 4 || length - 4 > limits_.maxHeaderBlockLength || (left >= 0 && length - 4 > left)) {
        cancelSyncWithError(invalidResponse("Invalid sync server response (header block length " +
                                            std::to_string(length) + ")."));
        // The cancel above has recorded the precise error. This throw only unwinds to
        // readSyncAnswer, whose own cancel then returns false and changes nothing.
        throw ZDRReaderException(kZDRBufferClosed);
    }
    std::vector<uint8_t> block(length - 4);
    stream.readBytes(block.data(), length - 4);
    return block;
}

ErrorPtr ZDRSynchronizer::checkHeader(const ZDRSyncResponseHeader& header) const {
    // The server's state is looked at before version and tenant, so a server in maintenance is
    // reported as such even if its version differs too.
    switch (header.serverState()) {
        case 4: return syncError(kNoLongerSupported, "This app is no longer supported.");
        case 3: return syncError(kUnsupported, "Server is EOL, app must be updated.");
        case 1: return syncError(kMaintenance, "Server in maintenance mode, please try again later.");
        default: break;
    }
    if (header.majorVersion() != version_)
        return syncError(kUnsupported, "Unsupported protocol version: " + std::to_string(header.majorVersion()) +
                                           " (client version: " + std::to_string(version_) + ").");
    if (header.tenantId() != tenantId_)
        return syncError(kUnsupported, "Unknown tenant: " + std::to_string(header.tenantId()) +
                                           " (client tenant: " + std::to_string(tenantId_) + ").");
    return nullptr;
}

// On false the exchange is already cancelled with the message, so the caller only has to return.
bool ZDRSynchronizer::assertUInt(uint32_t value, uint32_t expected, const char* message) {
    if (value == expected) return true;
    cancelSyncWithError(invalidResponse(std::string(message) + ": " + std::to_string(value) +
                                        " (expected: " + std::to_string(expected) + ")."));
    return false;
}

bool ZDRSynchronizer::assertString(const std::string& value, const std::string& expected, const char* message) {
    if (value == expected) return true;
    cancelSyncWithError(invalidResponse(std::string(message) + ": " + value + " (expected: " + expected + ")."));
    return false;
}

std::vector<std::string> ZDRSynchronizer::downsyncedVariants(const ZDRDomain& domain, const ZDRResource& resource) const {
    if (auto* variants = domain.syncedVariants(resource.id())) return *variants;
    return {resource.defaultVariant()};
}

void ZDRSynchronizer::countRecord(uint32_t changeCount) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    ++counted_;
    if (changeCount == 0) return;
    float p = float(double(counted_) / double(changeCount));
    // The delegate is called only after a step of at least 1%, and the last 2% are kept for the
    // end: with 50 changes, record 25 gives 0.5 and is reported as 0.49. If more records come than
    // were announced, p passes 1 and is capped, so 0.98 is the highest value sent from here.
    if (p - lastProgress_ >= 0.01f) {
        lastProgress_ = p;
        delegate_->setSyncProgress(std::min(p, 1.0f) * 0.98f, *this);
    }
}

std::optional<ZDRData> ZDRSynchronizer::readData(ZDRSyncAnswerStream& stream, const ZDRResource& resource,
                                                 uint32_t domainId, const ZDRIdentPtr& key) {
    uint32_t length = stream.readUInt();
    // With the default limits, a record of 70 MiB is refused for an ordinary resource (64 MiB) but
    // accepted for one with large objects (1 GiB).
    uint32_t limit = resource.hasLargeObjects() ? limits_.maxLargeObjectLength : limits_.maxRecordLength;
    int64_t left = stream.remaining();
    if (length > limit || (left >= 0 && length > left)) {
        std::string what = length > limit ? " (limit: " + std::to_string(limit) + ")."
                                          : " (the answer holds " + std::to_string(left) + ").";
        cancelSyncWithError(invalidResponse("Sync record too large: " + std::to_string(length) + " bytes" + what));
        throw ZDRReaderException(kZDRBufferClosed);
    }
    if (!resource.hasLargeObjects()) {
        ZDRData data = ZDRData::allocate(length);
        stream.readBytes(data.data(), length);
        return data;
    }

    // Large objects go straight from the ring into a temporary file, named like the file store names its
    // objects so that a key from the server cannot lead out of the directory.
    std::string identifier = key ? key->identifier() : std::string("unnamed");
    // A record whose key did not parse is still copied, under the name "unnamed": its bytes have
    // to be consumed, or the next record would be read from the wrong place.
    std::string path = config_->resourcesTempFilePathForDomain(
        domainId, std::to_string(resource.id()) + "/" + engine::filename::encode(identifier));
    int fd = -1;
    int openFailure = 0;
    if (ZDRFileUtil::createDirectoriesToPath(path)) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) openFailure = errno;
    }
    if (fd < 0) {
        cancelSyncWithError(largeObjectWriteFailure(path, openFailure));
        throw ZDRReaderException(kZDRBufferClosed);
    }
    {
        ZDRFileWriter file(fd);  // synchronises and closes the file when the copy ends
        try {
            stream.copyBytesToWriter(file, length);
        } catch (const platform::Exception&) {
            // Tells the two ends of the copy apart. If the writer has no failure, the exception
            // came from the stream and goes on to readSyncAnswer; otherwise the disk is the cause.
            if (!file.failure()) throw;
            SC_LOG_ERR("The sync's large object " + path + " could not be written: " + std::strerror(file.failure()));
            cancelSyncWithError(largeObjectWriteFailure(path, file.failure()));
            throw ZDRReaderException(kZDRBufferClosed);
        }
    }
    // What is returned is a serialised reference to the path, so the object's bytes are never held
    // in one memory block. The writer's scope has ended by now, so the file is closed before the
    // delegate learns of it.
    ZDRNSMutableDataWriter reference;
    ZDRRLargeObjectRef(path).writeToWriter(reference);
    return reference.copyZDRData();
}

std::vector<ZDRDomainPtr> ZDRSynchronizer::requestedDomains() const {
    platform::MutexLock lock(mutex_);
    return domains_;
}

// Reads the answer in its fixed order: magic, message type, header block, domain count, then for
// each domain a header block, the resource count and, per resource, name, clear flag, variants,
// updates and deletes. Each value must be consumed even when it is not used, since the position in
// the stream is all that tells the parts apart. The method returns quietly after a cancel; the
// caller finds the reason in error_.
void ZDRSynchronizer::readDomains(ZDRSyncAnswerStream& stream, std::optional<size_t>& started) {
    const auto domains = requestedDomains();
    if (stream.readUInt() != ZDRSyncRequestWriter::kMagic) {
        cancelSyncWithError(invalidResponse("Invalid sync server response (magic)."));
        return;
    }
    if (stream.readUInt() != kMessageTypeAnswer) {
        cancelSyncWithError(invalidResponse("Invalid sync server response (message type)."));
        return;
    }
    auto headerBytes = readBlock(stream);
    ZDRInMemoryBuffer headerReader(std::span<const uint8_t>(headerBytes.data(), headerBytes.size()));
    ZDRSyncResponseHeader header(headerReader);
    if (auto error = checkHeader(header)) {
        cancelSyncWithError(error);
        return;
    }
    delegate_->doesSyncWithType(header.syncType(), header.changeCount(), *this);

    const uint32_t requested = uint32_t(domains.size());
    const uint32_t domainCount = stream.readUInt();
    // Too many domains must fail before the loop, where domains[i] would run past the requested
    // list. Too few fail after it: if 2 of 3 requested domains come, both are read and reported as
    // finished, and then the exchange fails.
    if (domainCount > requested) {
        assertUInt(domainCount, requested, "Unexpected number of domains received");
        return;
    }
    for (uint32_t i = 0; i < domainCount && isSynchronizing(); ++i) {
        const ZDRDomain& domain = *domains[i];
        auto domainBytes = readBlock(stream);
        ZDRInMemoryBuffer domainReader(std::span<const uint8_t>(domainBytes.data(), domainBytes.size()));
        ZDRDomainResponseHeader domainHeader(domainReader);
        if (domainHeader.domainId() != domain.syncDomainId()) {
            cancelSyncWithError(invalidResponse("Received unexpected sync domain: " +
                                                std::to_string(domainHeader.domainId()) +
                                                " (expected: " + std::to_string(domain.syncDomainId()) + ")."));
            return;
        }
        delegate_->doesSyncDomain(domain.id(), domainHeader.syncType(), *this);
        // From here until the reset below, a failure belongs to this domain. If the second of
        // three breaks off, started is 1, and readSyncAnswer reports that domain before the
        // exchange.
        started = i;
        const auto& resourceIds = domain.resourceIds();
        if (!assertUInt(stream.readUInt(), uint32_t(resourceIds.size()), "Unexpected number of resources received"))
            return;
        for (uint32_t resourceId : resourceIds) {
            if (!isSynchronizing()) return;
            auto found = resourcesById_->find(resourceId);
            if (found == resourcesById_->end()) {
                cancelSyncWithError(invalidResponse("Unknown resource id: " + std::to_string(resourceId)));
                return;
            }
            ZDRResourcePtr resource = found->second;
            auto name = stream.copy1BString().value_or("");
            if (!assertString(name, resource->name(), "Unexpected resource received")) return;
            bool clear = stream.readBOOL();
            auto variants = downsyncedVariants(domain, *resource);
            if (!assertUInt(stream.readByte(), uint32_t(variants.size()), "Unexpected number of variants received"))
                return;
            for (auto& variant : variants)
                if (!assertString(stream.copy1BString().value_or(""), variant, "Unexpected variant received")) return;
            uint32_t updates = stream.readUInt();
            // Must come before the first objectUpdated, so that the clearing cannot hit the new
            // records. The flag tells whether any follow: true for 3 updates, false for none.
            if (clear) delegate_->resourceDeleted(resource, domain.id(), updates != 0, *this);
            const ZDRIdentClass& keyClass = resource->keyClazz();
            for (uint32_t u = 0; u < updates; ++u) {
                // Each update holds one key and one body per variant, in the order checked above.
                // The body is read even if the key is null, to keep the stream in step, and two
                // variants still count as one record.
                for (size_t v = 0; v < variants.size(); ++v) {
                    ZDRIdentPtr key = keyClass.withReaderVariant(stream, variants[v]);
                    auto data = readData(stream, *resource, domain.id(), key);
                    // A record whose key does not parse is skipped.
                    if (key && data)
                        delegate_->objectUpdated(key, std::move(*data), v == 0, resource, domain.id(), *this);
                }
                countRecord(header.changeCount());
            }
            if (!isSynchronizing()) return;
            uint32_t deletes = stream.readUInt();
            for (uint32_t d = 0; d < deletes; ++d) {
                // After a clear the keys are not passed on, as the whole resource has already been
                // reported as deleted. They are still read and counted, so that the next resource
                // starts at the right byte.
                ZDRIdentPtr key = keyClass.withReader(stream);
                if (!clear && key) delegate_->objectDeleted(key, resource, domain.id(), *this);
                countRecord(header.changeCount());
            }
        }
        if (!isSynchronizing()) return;
        delegate_->syncFinishedDomain(domain.id(), i + 1 == domainCount, domainHeader.syncType(),
                                      domainHeader.syncStamp(), *this);
        // The references made by readData point to temporary files, so the delegate must have
        // taken over the large objects it keeps by the time syncFinishedDomain returns.
        ZDRFileUtil::deleteFileAtPath(config_->resourcesTempDirPathForDomain(domain.id()));
        started.reset();
        // The lock ends with the loop body, before the loop condition takes the same mutex in
        // isSynchronizing.
        platform::MutexLock lock(mutex_);
        finishedDomainIds_.push_back(domain.id());
    }
    // Domains the answer left out did not sync: that is a failure, not a finish.
    if (domainCount < requested && isSynchronizing())
        assertUInt(domainCount, requested, "Unexpected number of domains received");
}

void ZDRSynchronizer::readSyncAnswer(std::shared_ptr<ZDRSyncAnswerStream> stream) {
    SC_ASSERT_SEQUENCE(readerSequence_);
    std::optional<size_t> started;
    try {
        readDomains(*stream, started);
        if (isSynchronizing()) delegate_->setSyncProgress(1.0f, *this);
    } catch (const ZDRSyncEndOfInput&) {
        cancelSyncWithError(invalidResponse("Connection closed."));
    } catch (const ZDRReaderException&) {
        // This exception usually follows a cancel that has already recorded the reason; the call
        // then returns false and nothing is logged. True means that nobody had cancelled, so the
        // exception itself becomes the error.
        if (cancelSyncWithError(syncError(kException, "ZDRReaderException but still synchronizing.")))
            SC_LOG_ERR("ZDRReaderException but still synchronizing.");
    } catch (const std::exception& e) {
        cancelSyncWithError(syncError(kException, std::string("Exception: ") + e.what()));
    }

    // The answer has been read: the connection and the stream are no longer needed.
    std::shared_ptr<ZDRURLConnection> connection;
    ErrorPtr error;
    {
        platform::MutexLock lock(mutex_);
        connection = std::move(connection_);
        error = error_;
    }
    if (connection) connection->cancel();
    stream->close();

    // An exception from these calls is only logged, because the reset below must still run:
    // otherwise readyForSync_ would stay false and syncDomains would refuse every later exchange.
    try {
        if (!error) {
            delegate_->syncFinished(*this);
        } else {
            if (started) {
                uint32_t id = requestedDomains()[*started]->id();
                delegate_->syncFailedDomain(id, error, *this);
                ZDRFileUtil::deleteFileAtPath(config_->resourcesTempDirPathForDomain(id));
            }
            delegate_->syncFailedWithError(error, *this);
        }
    } catch (const std::exception& e) {
        SC_LOG_ERR(std::string("Sync delegate failed at the end of the exchange: ") + e.what());
    }

    // Declared outside the lock's scope, so that if this is the last reference, the delegate is
    // destroyed with mutex_ free. As readyForSync_ is set again only after the last delegate call,
    // a syncDomains made from within syncFinished returns false.
    std::shared_ptr<ZDRSynchronizerDelegate> delegate;
    {
        platform::MutexLock lock(mutex_);
        delegate = std::move(delegate_);
        domains_.clear();
        stream_.reset();
        isSynchronizing_ = false;
        readyForSync_ = true;
    }
}
