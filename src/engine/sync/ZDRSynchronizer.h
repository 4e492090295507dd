#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/sync/ZDRSyncRequestWriter.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDROneTimeEvent.h"
#include "platform/Error.h"
#include "platform/Mutex.h"
#include "platform/SequenceChecker.h"

class ZDRSynchronizer;
class ZDRSyncAnswerStream;
class ZDRSyncResponseHeader;
class ZDRDomainResponseHeader;
class ZDRURLConnection;

// What a synchroniser reports while it reads an answer; every call comes on the exchange's "sync_read"
// thread. Domain ids are local ids.
class ZDRSynchronizerDelegate {
public:
    virtual ~ZDRSynchronizerDelegate() = default;
    virtual void doesSyncWithType(int syncType, uint32_t changeCount, ZDRSynchronizer& synchronizer) = 0;
    virtual void doesSyncDomain(uint32_t domainId, int syncType, ZDRSynchronizer& synchronizer) = 0;
    virtual void objectUpdated(const ZDRIdentPtr& key, ZDRData data, bool isFirstVariant, const ZDRResourcePtr& resource,
                               uint32_t domainId, ZDRSynchronizer& synchronizer) = 0;
    virtual void objectDeleted(const ZDRIdentPtr& key, const ZDRResourcePtr& resource, uint32_t domainId,
                               ZDRSynchronizer& synchronizer) = 0;
    virtual void resourceDeleted(const ZDRResourcePtr& resource, uint32_t domainId, bool deleteImmediately,
                                 ZDRSynchronizer& synchronizer) = 0;
    virtual void setSyncProgress(float progress, ZDRSynchronizer& synchronizer) = 0;
    virtual void syncFinishedDomain(uint32_t domainId, bool isLastDomain, int syncType, uint64_t syncStamp,
                                    ZDRSynchronizer& synchronizer) = 0;
    virtual void syncFailedDomain(uint32_t domainId, const platform::ErrorPtr& error, ZDRSynchronizer& synchronizer) = 0;
    virtual void syncFinished(ZDRSynchronizer& synchronizer) = 0;
    virtual void syncFailedWithError(const platform::ErrorPtr& error, ZDRSynchronizer& synchronizer) = 0;
};

// Bounds of one exchange. Lengths that the server sends are checked against them (and against what the
// answer still holds, when it announced its length) before anything is allocated.
struct ZDRSyncLimits {
    uint32_t ringBufferSize = 0x1FFFFF;
    uint32_t maxHeaderBlockLength = 64 * 1024;
    uint32_t maxRecordLength = 64u << 20;
    uint32_t maxLargeObjectLength = 1024u << 20;
    std::chrono::milliseconds requestTimeout{120000};
};

// One synchronisation exchange at a time: posts the request, receives the answer on "sync_conn" into a
// ring buffer and reads it on "sync_read" while it arrives, handing every record to the delegate.
//
// Every failure ends in cancelSyncWithError, which keeps the first error, stops the connection and closes
// the stream; the reader then reports the end once: syncFinished, or syncFailedWithError (never both).
// Errors are of the domain "ZDRSynchronizer" (codes below) or carry the HTTP status.
class ZDRSynchronizer : public std::enable_shared_from_this<ZDRSynchronizer> {
public:
    static constexpr const char* kErrorDomain = "ZDRSynchronizer";
    enum Code : long {
        kException = 0,
        kConnectionFailed = 1,
        kCancelled = 2,
        kUnsupported = 3,
        kAuthentication = 4,
        kConcurrentModification = 5,
        kInternalServerError = 6,
        kMaintenance = 7,
        kNoLongerSupported = 8,
        kInvalidResponse = 9,
    };

    ZDRSynchronizer(std::shared_ptr<const ZDRCorePathConfig> config, uint32_t tenant, uint32_t version, std::string url,
                    std::shared_ptr<const ZDRCoreConfig::ResourceMap> resources, ZDRSyncLimits limits = {});
    ~ZDRSynchronizer();
    ZDRSynchronizer(const ZDRSynchronizer&) = delete;
    ZDRSynchronizer& operator=(const ZDRSynchronizer&) = delete;

    // Starts an exchange and returns at once: true when it started; false when one is running or the request
    // cannot be written (an unknown resource, uploads of a resource with variants: logged).
    bool syncDomains(const std::vector<ZDRDomainPtr>& domains, const std::vector<uint64_t>& syncStamps,
                     const std::vector<std::shared_ptr<const ZDRSyncedData>>& bidiSyncedData,
                     std::shared_ptr<ZDRSynchronizerDelegate> delegate);
    // Ends a running exchange (none given: code 2; another domain: code 9 "<description>, <code>"). False
    // when none runs. Any thread.
    bool cancelSyncWithError(platform::ErrorPtr error = nullptr);
    // For an owner that prepares the request on another thread: until the next syncDomains, a cancel is
    // accepted (true) and kept, and that exchange ends with it as soon as it starts, as a cancel that came
    // while it starts does.
    void holdCancelUntilStart();

    bool isSynchronizing() const;
    // The exchange's local domain ids, in request order.
    std::vector<uint32_t> domainIds() const;
    // The domains whose end the reader has reported as finished so far.
    std::vector<uint32_t> finishedDomainIds() const;
    uint32_t version() const { return version_; }
    platform::ErrorPtr error() const;

    // Free for the owner (the coordinator keeps the exchange's forwarder here); released with the object.
    void setContext(std::shared_ptr<void> context) { context_ = std::move(context); }
    const std::shared_ptr<void>& context() const { return context_; }

    ZDRSyncRequestWriter& requestWriter() { return writer_; }
    // Signalled when the exchange's two threads have ended (tests).
    std::vector<std::shared_ptr<ZDROneTimeEvent>> threadEndedEvents() const;
    // Tests: every connection callback of exchanges started from here on goes through the gate, which runs
    // `deliver` (the callback proper) when it likes; "response", "data", "finish" or "failure". A test holds a
    // callback of one exchange with it while it cancels that exchange and starts the next.
    using CallbackGate = std::function<void(const char* callback, const std::function<void()>& deliver)>;
    void setCallbackGate(CallbackGate gate);

    // The error of a failed structure check.
    static platform::ErrorPtr invalidResponse(std::string message);

private:
    class Connection;
    friend class Connection;

    void readSyncAnswer(std::shared_ptr<ZDRSyncAnswerStream> stream);
    // The domains of the running sync, copied under the lock that start and end write them under.
    std::vector<ZDRDomainPtr> requestedDomains() const;
    void readDomains(ZDRSyncAnswerStream& stream, std::optional<size_t>& started);
    platform::ErrorPtr checkHeader(const ZDRSyncResponseHeader& header) const;
    // A length-prefixed block (u32 length counting itself), read into a buffer of its own.
    std::vector<uint8_t> readBlock(ZDRSyncAnswerStream& stream);
    bool assertUInt(uint32_t value, uint32_t expected, const char* message);
    bool assertString(const std::string& value, const std::string& expected, const char* message);
    std::vector<std::string> downsyncedVariants(const ZDRDomain& domain, const ZDRResource& resource) const;
    // The record's bytes, or a reference to the temporary file that holds them for large objects; none when
    // the large object cannot be written (the exchange is cancelled).
    std::optional<ZDRData> readData(ZDRSyncAnswerStream& stream, const ZDRResource& resource, uint32_t domainId,
                                    const ZDRIdentPtr& key);
    void countRecord(uint32_t changeCount);

    // Ends the exchange `exchange` only if it is still the running one: false for a cancelled or ended one.
    bool cancelExchangeWithError(uint64_t exchange, platform::ErrorPtr error);
    // The running exchange's stream when `exchange` is the running one, none otherwise. Taken under the lock
    // that syncDomains swaps the stream under, so a callback of an earlier exchange never reaches a later one.
    std::shared_ptr<ZDRSyncAnswerStream> streamOfExchange(uint64_t exchange) const;

    // Connection callbacks ("sync_conn" of the exchange `exchange`); those of an exchange that is no longer the
    // running one are dropped. A callback may already be under way when its exchange is cancelled (the
    // connection stops calling only after), and a new exchange may have started by the time it goes on.
    void didReceiveResponse(uint64_t exchange, int status, bool hasLength, int64_t length);
    void didReceiveData(uint64_t exchange, const uint8_t* bytes, size_t length);
    void didFinishLoading(uint64_t exchange);
    void didFailWithError(uint64_t exchange, const platform::ErrorPtr& error);

    const std::shared_ptr<const ZDRCorePathConfig> config_;
    const uint32_t tenantId_;
    const uint32_t version_;
    const std::string url_;
    const std::shared_ptr<const ZDRCoreConfig::ResourceMap> resourcesById_;
    const ZDRSyncLimits limits_;
    ZDRSyncRequestWriter writer_;

    mutable platform::Mutex mutex_;
    bool readyForSync_ SC_GUARDED_BY(mutex_) = true;
    bool isSynchronizing_ SC_GUARDED_BY(mutex_) = false;
    bool holdingCancel_ SC_GUARDED_BY(mutex_) = false;
    bool cancelHeld_ SC_GUARDED_BY(mutex_) = false;
    platform::ErrorPtr heldCancel_ SC_GUARDED_BY(mutex_);
    // Counts the exchanges started; the running (or last) one's number.
    uint64_t exchange_ SC_GUARDED_BY(mutex_) = 0;
    CallbackGate gate_ SC_GUARDED_BY(mutex_);
    platform::ErrorPtr error_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<ZDRURLConnection> connection_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<ZDRSyncAnswerStream> stream_ SC_GUARDED_BY(mutex_);
    std::vector<ZDRDomainPtr> domains_ SC_GUARDED_BY(mutex_);
    std::vector<uint32_t> domainIds_;
    std::vector<uint32_t> finishedDomainIds_;
    std::shared_ptr<ZDRSynchronizerDelegate> delegate_;
    std::vector<std::shared_ptr<ZDROneTimeEvent>> threadEnded_;
    std::shared_ptr<void> context_;

    // Reader thread only ("sync_read" of the running exchange, handed on the same way).
    platform::SequenceChecker readerSequence_;
    uint64_t counted_ = 0;
    float lastProgress_ = 0;
};
