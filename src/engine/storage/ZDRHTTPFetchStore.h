#pragma once
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "engine/core/ZDRResource.h"
#include "engine/actors/ZDRActor.h"
#include "platform/HttpClient.h"
#include "platform/SequenceChecker.h"
#include "platform/Mutex.h"

class ZDRThread;
class ZDRURLConnection;
class ZDRStorageCommandLoad;
class ZDRStorageCommandLoadBulk;

// Fetches objects that are not stored, or are out of date, from their resource's URL: one GET per object
// (at most four at once, the most recently requested key first, never two fetches of one key), several
// objects of one resource with one POST (bulk). The actor "StoreHTTPFetch" keeps all bookkeeping; the
// connections run and report on the thread "http_fetch_conn", and only post their results back to the actor.
// It stores nothing: the main store stores what arrives and confirms each finished single fetch with a
// load-processed command, which frees the key for a new fetch.
//
// Answers are bounded: a body or header list beyond the limits fails the fetch ("The response body is too
// large."), refused on its announced length or while it arrives, with a log line naming the object. A single
// fetch takes at most its resource's own limit (ZDRResource::maxFetchBytes) where that is lower. A failed fetch
// stores nothing, so an object stored before stays as it was. An object refused so is not asked for again, and
// its loads fail at once with the same error, until its resource's refresh age has passed (for the store's life
// when the resource has none) or its limit has been raised: an out-of-date object shown again and again would
// otherwise download up to the limit each time, only to refuse it.
//
// Accepted content types of single fetches: the resource's own list, sent as the "Accept" header and checked
// on the answer. A resource gets "application/octet-stream" with its URL; one that fetches images or
// documents declares their types in the resource table. An empty list accepts any type (Accept "*/*"). The
// type is only checked on a 200 answer: an error status is reported as such, whatever its body.
class ZDRHTTPFetchStore : public ZDRMultiDelegateActor {
public:
    static constexpr int32_t kMaxConnections = 4;
    static constexpr uint64_t kDefaultMaxBodyBytes = 256ull << 20;
    static constexpr size_t kDefaultMaxHeaderBytes = 64 << 10;

    // clock: the modification time given to fetched objects; none takes the default clock.
    explicit ZDRHTTPFetchStore(std::shared_ptr<platform::Clock> clock = nullptr);
    ~ZDRHTTPFetchStore() override;

    // Limits and idle time-out of every later fetch.
    void setLimits(const platform::HttpLimits& limits);
    platform::HttpLimits limits() const;
    void setTimeout(platform::Clock::Duration timeout);

    // The body limit of a single fetch of the resource under the given general limits.
    static uint64_t maxBodyBytesFor(const ZDRResource& resource, const platform::HttpLimits& limits);

    // The types a single fetch of the resource accepts (see above), and its Accept header.
    static std::vector<std::string> acceptedContentTypes(const ZDRResource& resource);

    // Counts for diagnostics and tests (read from any thread).
    int32_t connectionsInFlight() const { return connectionsInFlightMirror_.load(); }
    uint32_t queuedCount() const { return queuedMirror_.load(); }
    // Requests for a key that was already queued, running or just finished.
    uint32_t repeatedRequestCount() const { return repeatedRequests_.load(); }

    class ConnectionDelegate;

protected:
    void willStart() override;
    void listen() override;
    void process(const std::shared_ptr<ZDRMessage>& message) override;

private:
    friend class ConnectionDelegate;
    struct Running {
        std::shared_ptr<ZDRURLConnection> connection;
        std::shared_ptr<ZDRStorageCommandLoad> command;
    };

    void enqueue(const std::shared_ptr<ZDRStorageCommandLoad>& load);
    void load(const std::shared_ptr<ZDRStorageCommandLoad>& load);
    void loadBulk(const std::shared_ptr<ZDRStorageCommandLoadBulk>& bulk);
    void cancel(const std::shared_ptr<ZDRCommand>& command);
    bool doCancel(const std::string& combinedKey);
    void loadFinished(const std::shared_ptr<ZDRStorageCommandLoad>& load);
    // The error of a refusal of the key's answer as too large that still holds under the given limit, or null.
    platform::ErrorPtr stillRefused(const std::string& combinedKey, const ZDRResource& resource, uint64_t maxBodyBytes);
    void loadProcessed(const std::shared_ptr<ZDRCommand>& command);
    void pump();
    void updateMirrors();
    void dropAll();
    platform::HttpRequest makeRequest(std::string method, std::string url) const;

    // Store thread only (the actor's one thread; the destructor takes the sequence over once the thread has
    // ended).
    platform::SequenceChecker storeSequence_;
    int32_t connectionsInFlight_ = 0;
    // Waiting loads, newest request first; the map finds a key's place in the list.
    std::list<std::pair<std::string, std::shared_ptr<ZDRStorageCommandLoad>>> loadQueue_;
    std::unordered_map<std::string, decltype(loadQueue_)::iterator> queued_;
    std::unordered_map<std::string, Running> inFlight_;
    std::unordered_set<std::string> postFlight_;
    // Keys whose answer was refused as too large: when, under which limit, and the error their loads get.
    struct Refusal {
        uint32_t at = 0;
        uint64_t maxBodyBytes = 0;
        platform::ErrorPtr error;
    };
    std::unordered_map<std::string, Refusal> refusals_;
    // Bulk fetches, only so that destruction can stop them.
    platform::Mutex bulkMutex_;
    std::vector<std::weak_ptr<ZDRURLConnection>> bulkConnections_ SC_GUARDED_BY(bulkMutex_);

    const std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<ZDRThread> connectionThread_;
    std::shared_ptr<ConnectionDelegate> connectionDelegate_;
    mutable platform::Mutex settingsMutex_;
    platform::HttpLimits limits_ SC_GUARDED_BY(settingsMutex_);
    platform::Clock::Duration timeout_ SC_GUARDED_BY(settingsMutex_) = std::chrono::seconds(60);
    std::atomic<int32_t> connectionsInFlightMirror_{0};
    std::atomic<uint32_t> queuedMirror_{0};
    std::atomic<uint32_t> repeatedRequests_{0};
};
