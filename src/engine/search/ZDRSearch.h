#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRStringIndex.h"
#include "engine/sync/ZDRSyncSearch.h"
#include "platform/Error.h"
#include "platform/Mutex.h"

class ZDRCoreConfig;
class ZDRCorePathConfig;
class ZDRData;
class ZDRIdent;
class ZDRResource;
class ZDRSearchIndexer;

// The error domain of failed searches; code 1: the resource is not registered; 3: indexes in use by a sync that
// does not end; 4: a synced record for an index that is not loaded or belongs to another domain.
inline constexpr const char* kZDRSearchErrorDomain = "ZDRSearch";

// The hits of one resource, best first. A resource that cannot be searched comes with no hits and an error.
class ZDRSearchResult {
public:
    ZDRSearchResult(uint32_t resourceId, std::vector<uint32_t> objectIds, platform::ErrorPtr error = nullptr)
        : resourceId_(resourceId), objectIds_(std::move(objectIds)), error_(std::move(error)) {}
    uint32_t resourceId() const { return resourceId_; }
    const std::vector<uint32_t>& objectIds() const { return objectIds_; }
    const platform::ErrorPtr& error() const { return error_; }

private:
    uint32_t resourceId_;
    std::vector<uint32_t> objectIds_;
    platform::ErrorPtr error_;
};

using ZDRSearchResultPtr = std::shared_ptr<const ZDRSearchResult>;

// Receives search results, on the search thread; a receiver that touches the screen moves to the main
// thread itself.
class ZDRSearchDelegate {
public:
    virtual ~ZDRSearchDelegate() = default;
    // The hits of one resource.
    virtual void searchResult(const ZDRSearchResultPtr& result, const std::shared_ptr<void>& recipient) = 0;
    // Every resource of the request has been reported; `omitted` hits were found but not returned.
    virtual void searchFinishedWithOmittedResults(uint32_t omitted, const std::shared_ptr<void>& recipient) = 0;
};

// One search request.
class ZDRSearchContext {
public:
    ZDRSearchContext(ZDRQueryPtr query, uint32_t domainId, std::vector<uint32_t> resourceIds,
                     std::vector<ZDRSearchFilterPtr> filters, uint32_t maxResults,
                     std::shared_ptr<ZDRSearchDelegate> delegate, std::shared_ptr<void> finalRecipient)
        : query(std::move(query)), domainId(domainId), resourceIds(std::move(resourceIds)), filters(std::move(filters)),
          maxResults(maxResults), delegate(std::move(delegate)), finalRecipient(std::move(finalRecipient)) {}
    const ZDRQueryPtr query;
    const uint32_t domainId;
    const std::vector<uint32_t> resourceIds;
    const std::vector<ZDRSearchFilterPtr> filters;
    const uint32_t maxResults;
    const std::shared_ptr<ZDRSearchDelegate> delegate;
    const std::shared_ptr<void> finalRecipient;
};

// The engine's search service: one string index per domain and searchable resource (a resource naming a
// search indexer), loaded from its index file on a background thread ("search_load", waited for by endLoads)
// and kept while somebody holds a reference; text searches on one background thread at a time, the newest
// request replacing a waiting one; and the upkeep of the indexes during a sync.
//
// References on a domain's indexes are held by outside users (loadDomainIndexes, one per domain), by a
// running sync exchange (doLoadDomainIndexes with refCount, from the domain's start to its end) and,
// briefly, by the search thread.
//
// The sync coordinator drives a domain's indexes through ZDRSyncSearch:
//   domain start: beginDomainSync(d, resources, fresh) takes the exchange's reference (doLoadDomainIndexes
//                 with refCount); a fresh (full) sync starts from empty working contents, files untouched
//   per record:   searchableUpdated / searchableDeleted (a record of an index that is not loaded, or that
//                 belongs to another domain, is skipped with a log line); clearResourceIndexes for cleared
//                 resources
//   domain end:   compactDomainIndexes(d); writeTempDomainIndexes(d) (false: the index files could not be
//                 written; a temporary file of an unchanged index, left by a failed sync, is removed);
//                 moveTempDomainIndexes(d) (false, with the system's error: not moved, or their folder not
//                 flushed to the disk; true: the new contents are in place, on the disk, and from now on
//                 searched); endDomainSync(d) drops the exchange's reference
//   on failure:   resetIndexes(domains): the indexes are read afresh from their files
// Searches keep answering from the contents last put in place throughout, also during a full sync.
//
// Make it with make(); every method may be called from any thread.
class ZDRSearch : public ZDRSyncSearch, public std::enable_shared_from_this<ZDRSearch> {
public:
    static std::shared_ptr<ZDRSearch> make(std::shared_ptr<const ZDRCoreConfig> config);
    explicit ZDRSearch(std::shared_ptr<const ZDRCoreConfig> config);
    ~ZDRSearch() override;
    ZDRSearch(const ZDRSearch&) = delete;
    ZDRSearch& operator=(const ZDRSearch&) = delete;

    // Queues a search and returns at once. A query without tokens is ignored. maxResults is shared by the
    // resources in their order and taken to at most 5000. A missing filter accepts every id.
    void searchWithQuery(ZDRQueryPtr query, uint32_t domainId, std::vector<uint32_t> resourceIds,
                         std::vector<ZDRSearchFilterPtr> filters, uint32_t maxResults,
                         std::shared_ptr<ZDRSearchDelegate> delegate, std::shared_ptr<void> finalRecipient);
    void searchWithQuery(ZDRQueryPtr query, uint32_t domainId, std::vector<uint32_t> resourceIds, uint32_t maxResults,
                         std::shared_ptr<ZDRSearchDelegate> delegate, std::shared_ptr<void> finalRecipient);

    // Outside users take and give back their one reference on a domain's indexes.
    void loadDomainIndexes(uint32_t domainId);
    void unloadDomainIndexes(uint32_t domainId) override;
    // Creates missing indexes of the domain (each loaded on its own thread) and, with refCount, adds a
    // reference to the existing ones.
    void doLoadDomainIndexes(uint32_t domainId, bool refCount);
    // Takes one reference from each of the domain's indexes; the last one destroys the index.
    void doUnloadDomainIndexes(uint32_t domainId);
    // Drops the domains' indexes whatever their references, then loads the outside users' domains afresh.
    void resetIndexes(const std::vector<uint32_t>& domainIds) override;
    // Empties the indexes (of the listed resources, or of all the domain's searchable ones) and deletes their
    // files. Indexes in use are emptied in place: a search running on one finishes on what it had.
    void deleteResourceIndexes(const std::optional<std::vector<uint32_t>>& resourceIds, uint32_t domainId) override;

    // Feeds one synced record (a key of a 32-bit kind) into its loaded index. An index that is not loaded or
    // belongs to another domain is an error (code 4), logged and given back, and the record is not fed.
    platform::ErrorPtr searchableUpdated(const ZDRIdent& key, const ZDRData& data, const ZDRSearchIndexer& indexer,
                                         uint32_t resourceId, uint32_t domainId);
    platform::ErrorPtr searchableDeleted(const ZDRIdent& key, uint32_t resourceId, uint32_t domainId);

    void compactDomainIndexes(uint32_t domainId) override;
    bool writeTempDomainIndexes(uint32_t domainId, int* failure = nullptr) override;
    bool moveTempDomainIndexes(uint32_t domainId, int* failure = nullptr) override;

    // ZDRSyncSearch.
    void lookForMissingIndexFiles(uint32_t domainId) override;
    void beginDomainSync(uint32_t domainId, const std::vector<uint32_t>& resourceIds, bool fresh) override;
    platform::ErrorPtr searchableUpdated(const ZDRIdentPtr& key, const ZDRData& data, const ZDRSearchIndexer& indexer,
                                         const ZDRResource& resource, uint32_t domainId) override;
    platform::ErrorPtr searchableDeleted(const ZDRIdentPtr& key, const ZDRResource& resource, uint32_t domainId) override;
    void clearResourceIndexes(const std::vector<uint32_t>& resourceIds, uint32_t domainId) override;
    void endDomainSync(uint32_t domainId) override;

    // Waits until the index loads running on their own threads have ended (a damaged file one found is then moved
    // aside, named in the log and its domain marked), and runs every later load on the thread that asks for it.
    // The engine's shut-down calls it: a load left running would still read, rename and mark the files of an
    // ended engine, racing the next start on the same folder (and a mark it could not write would come after the
    // end's last try to write the held marks).
    void endLoads() override;

    // Fills an uninitialised index from the file of the pair; a missing, unmappable or damaged file gives an
    // empty index. A damaged file, or a folder standing where the file belongs, is moved aside and its domain
    // marked for a full sync (ZDRDomainRepair.h): a diff sync would write an index holding only its own records.
    void loadResourceIndex(const ZDRResource& resource, uint32_t domainId);
    // True when the file was damaged or no file (and so moved aside and the domain marked).
    static bool fillIndexFromFile(ZDRStringIndex& index, const std::string& path, const ZDRCorePathConfig* paths = nullptr,
                                  uint32_t domainId = 0);

    // Inspection: the index of a pair and its reference count (none and 0 when not loaded).
    std::shared_ptr<ZDRStringIndex> indexFor(uint32_t domainId, uint32_t resourceId) const;
    int referenceCount(uint32_t domainId, uint32_t resourceId) const;

private:
    struct Slot {
        std::shared_ptr<ZDRStringIndex> index;
        int references = 0;
    };
    static uint64_t keyOf(uint32_t domainId, uint32_t resourceId) { return (uint64_t(domainId) << 32) | resourceId; }

    std::vector<uint32_t> searchableResourceIds(uint32_t domainId) const;
    bool isSearchable(uint32_t resourceId) const;
    void loadLocked(uint32_t domainId, bool refCount) SC_REQUIRES(indexMutex_);
    void unloadLocked(uint32_t domainId) SC_REQUIRES(indexMutex_);
    void startLoad(std::shared_ptr<ZDRStringIndex> index, uint32_t domainId, uint32_t resourceId);
    void releaseTemporary(uint64_t key, const std::shared_ptr<ZDRStringIndex>& index);
    std::shared_ptr<ZDRStringIndex> feedTarget(const ZDRIdent& key, uint32_t resourceId, uint32_t domainId, uint32_t& id32,
                                               platform::ErrorPtr& error);
    ZDRSearchResultPtr searchResource(const ZDRSearchContext& context, size_t position, uint32_t& remaining,
                                      uint32_t& omitted);
    void search();

    const std::shared_ptr<const ZDRCoreConfig> config_;
    // The loads under way on threads of their own; shared with them, since they never hold the service.
    struct Loads;
    const std::shared_ptr<Loads> loads_;
    mutable platform::Mutex indexMutex_;
    std::map<uint64_t, Slot> indexes_ SC_GUARDED_BY(indexMutex_);
    std::set<uint32_t> externalLoadedDomainIds_ SC_GUARDED_BY(indexMutex_);
    platform::Mutex searchMutex_;
    std::shared_ptr<const ZDRSearchContext> searchContext_ SC_GUARDED_BY(searchMutex_);
};
