#include "engine/search/ZDRSearch.h"
#include <sys/mman.h>
#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>
#include "engine/core/ZDRCoreConfig.h"
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "foundation/ZDRData.h"
#include "foundation/ZDRFileUtil.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "platform/Thread.h"
#include "platform/Mutex.h"
#include "platform/SetAside.h"

namespace {

// The size that the counts in a mapped index file promise, checked before the file is read so that trailing
// or missing bytes mark the file as damaged.
bool sizeMatchesCounts(const uint8_t* bytes, uint32_t size) {
    if (size < 20) return false;
    uint32_t count, length;
    std::memcpy(&count, bytes + 8, 4);
    uint64_t afterEntries = 12 + uint64_t(count) * 8;
    if (afterEntries + 8 > size) return false;
    std::memcpy(&length, bytes + afterEntries + 4, 4);
    return afterEntries + 8 + length == size;
}

// A domain's first sync is a full one, and it writes an index file for every searchable resource of the domain
// (empty ones too); later syncs rewrite the files they change. So a file missing where the domain holds a committed
// sync was deleted: loaded empty, the catalogue finds nothing, and a difference sync adds only what it changes.
// The domain's next sync is a full one, as for a store file found missing; one line says so. Nothing more while
// the domain is marked already: the full sync it waits for brings the index back.
void markFullSyncForMissingSearchIndex(const ZDRCorePathConfig& paths, const std::string& path, uint32_t domainId) {
    if (!ZDRDomainRepair::hasCommittedSync(paths, domainId) || ZDRDomainRepair::fullSyncMark(paths, domainId)) return;
    SC_LOG_ERR("Missing file " + path + ": the search index of domain " + std::to_string(int32_t(domainId)) +
               " is gone; the domain's next sync is a full one");
    ZDRDomainRepair::markForFullSync(paths, domainId, "search index " + path + " is missing");
}

// Whether something other than a file (a folder, a pipe) stands where an index file belongs. A symbolic link
// counts as what it points to.
bool noFileStandsAt(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto type = fs::status(path, ec).type();
    return type != fs::file_type::regular && type != fs::file_type::not_found && type != fs::file_type::none;
}

template <class F>
void runDetached(const char* name, F body) {
    std::thread([name, body = std::move(body)]() mutable {
        platform::Thread::setCurrentName(name);
        body();
    }).detach();
}

}  // namespace

// A load counts as under way from before its thread starts until what it held (the index, its file's mapping) is
// let go; after the end no thread starts, and what asks for a load runs it itself.
struct ZDRSearch::Loads {
    platform::Mutex mutex;
    std::condition_variable_any ended;
    int running SC_GUARDED_BY(mutex) = 0;
    bool closed SC_GUARDED_BY(mutex) = false;

    // False once the loads have ended: the caller loads on its own thread.
    bool begin() {
        platform::MutexLock lock(mutex);
        if (closed) return false;
        ++running;
        return true;
    }
    void finish() {
        platform::MutexLock lock(mutex);
        if (--running == 0) ended.notify_all();
    }
    void close() {
        // The engine's shut-down waits here; a load needs nothing of the thread that ends the engine.
        platform::MutexLock lock(mutex);
        closed = true;
        while (running > 0) ended.wait(lock);
    }
};

std::shared_ptr<ZDRSearch> ZDRSearch::make(std::shared_ptr<const ZDRCoreConfig> config) {
    return std::make_shared<ZDRSearch>(std::move(config));
}

ZDRSearch::ZDRSearch(std::shared_ptr<const ZDRCoreConfig> config)
    : config_(std::move(config)), loads_(std::make_shared<Loads>()) {}

// Background loads hold their index, the search thread holds the service: nothing here waits for threads (the
// engine's shut-down waits for the loads through endLoads, before it lets go of the service).
ZDRSearch::~ZDRSearch() = default;

void ZDRSearch::endLoads() { loads_->close(); }

bool ZDRSearch::isSearchable(uint32_t resourceId) const {
    auto resource = config_->resourceForId(resourceId);
    return resource && resource->searchIndexerClazz();
}

std::vector<uint32_t> ZDRSearch::searchableResourceIds(uint32_t domainId) const {
    std::vector<uint32_t> ids;
    auto domain = config_->domainForId(domainId);
    if (!domain) return ids;
    for (uint32_t id : domain->resourceIds())
        if (isSearchable(id)) ids.push_back(id);
    return ids;
}

// ---- loading and references

bool ZDRSearch::fillIndexFromFile(ZDRStringIndex& index, const std::string& path, const ZDRCorePathConfig* paths,
                                  uint32_t domainId) {
    if (index.isInitialized()) return false;
    bool damaged = false;
    try {
        if (noFileStandsAt(path)) {
            // A folder where the file belongs cannot be mapped (and opening a pipe would wait for a writer): it
            // is set aside, and the index, loaded empty, is whole again only after a full sync.
            damaged = true;
            platform::setaside::clearWay(path, "a file of the search indexes",
                                         "the article search of domain " + std::to_string(int32_t(domainId)) +
                                             " finds nothing until it is gone");
            if (paths) ZDRDomainRepair::markForFullSync(*paths, domainId, "search index " + path + " was no file");
        } else if (ZDRFileUtil::fileExistsAtPath(path)) {
            if (auto map = ZDRMMap::makeWithFileAtPath(path, true)) {
                try {
                    if (!sizeMatchesCounts(map->ptr(), map->size()))
                        throw ZDRStringIndexDamaged("File size does not match its counts: " + std::to_string(map->size()));
                    ZDRInMemoryBuffer buffer(std::span<const uint8_t>(map->ptr(), map->size()));
                    index.finishInitWithReader(buffer);
                    return false;
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception& e) {
                    map.reset();
                    damaged = true;
                    ZDRDomainRepair::moveAside(path, std::string("damaged search index: ") + e.what(),
                                               "the search index of domain " + std::to_string(int32_t(domainId)) +
                                                   " until its next, full sync");
                    if (paths) ZDRDomainRepair::markForFullSync(*paths, domainId, "search index " + path + " was damaged");
                }
            }
        } else if (paths) {
            markFullSyncForMissingSearchIndex(*paths, path, domainId);
        }
        index.finishInit();
    } catch (const std::exception& e) {
        // Out of memory or a second loader: the index must not stay uninitialised, or its users wait for ever.
        SC_LOG_ERR(std::string("Search index not loaded: ") + e.what());
        try {
            if (!index.isInitialized()) index.finishInit();
        } catch (const std::exception&) {
        }
    }
    return damaged;
}

void ZDRSearch::loadResourceIndex(const ZDRResource& resource, uint32_t domainId) {
    std::shared_ptr<ZDRStringIndex> index;
    uint64_t key = keyOf(domainId, resource.id());
    {
        platform::MutexLock lock(indexMutex_);
        auto it = indexes_.find(key);
        if (it == indexes_.end()) return;
        index = it->second.index;
        ++it->second.references;
    }
    if (index->domainId() == domainId && !index->isInitialized())
        fillIndexFromFile(*index, config_->pathConfig()->indexPathForDomain(domainId, resource.id()),
                          config_->pathConfig().get(), domainId);
    releaseTemporary(key, index);
}

void ZDRSearch::startLoad(std::shared_ptr<ZDRStringIndex> index, uint32_t domainId, uint32_t resourceId) {
    std::string path = config_->pathConfig()->indexPathForDomain(domainId, resourceId);
    if (loads_->begin()) {
        try {
            auto paths = config_->pathConfig();
            runDetached("search_load", [loads = loads_, index, path, paths, domainId]() mutable {
                fillIndexFromFile(*index, path, paths.get(), domainId);
                // What the load held goes before it counts as ended: the end waits for nothing of it.
                index.reset();
                paths.reset();
                loads->finish();
            });
            return;
        } catch (const std::system_error&) {
            loads_->finish();
        }
    }
    fillIndexFromFile(*index, path, config_->pathConfig().get(), domainId);
}

void ZDRSearch::loadLocked(uint32_t domainId, bool refCount) {
    for (uint32_t resourceId : searchableResourceIds(domainId)) {
        auto [it, created] = indexes_.try_emplace(keyOf(domainId, resourceId));
        if (created) {
            it->second.index = std::make_shared<ZDRStringIndex>(domainId);
            it->second.references = 1;
            startLoad(it->second.index, domainId, resourceId);
        } else if (refCount) {
            ++it->second.references;
        }
    }
}

void ZDRSearch::unloadLocked(uint32_t domainId) {
    for (uint32_t resourceId : searchableResourceIds(domainId)) {
        auto it = indexes_.find(keyOf(domainId, resourceId));
        if (it != indexes_.end() && --it->second.references <= 0) indexes_.erase(it);
    }
}

void ZDRSearch::releaseTemporary(uint64_t key, const std::shared_ptr<ZDRStringIndex>& index) {
    platform::MutexLock lock(indexMutex_);
    auto it = indexes_.find(key);
    // A reset or delete may have put another index in the slot meanwhile; its references are not ours.
    if (it != indexes_.end() && it->second.index == index && --it->second.references <= 0) indexes_.erase(it);
}

void ZDRSearch::doLoadDomainIndexes(uint32_t domainId, bool refCount) {
    platform::MutexLock lock(indexMutex_);
    loadLocked(domainId, refCount);
}

void ZDRSearch::doUnloadDomainIndexes(uint32_t domainId) {
    platform::MutexLock lock(indexMutex_);
    unloadLocked(domainId);
}

void ZDRSearch::loadDomainIndexes(uint32_t domainId) {
    platform::MutexLock lock(indexMutex_);
    bool first = externalLoadedDomainIds_.insert(domainId).second;
    loadLocked(domainId, first);
}

void ZDRSearch::unloadDomainIndexes(uint32_t domainId) {
    platform::MutexLock lock(indexMutex_);
    if (externalLoadedDomainIds_.erase(domainId)) unloadLocked(domainId);
}

void ZDRSearch::resetIndexes(const std::vector<uint32_t>& domainIds) {
    platform::MutexLock lock(indexMutex_);
    for (uint32_t domainId : domainIds)
        for (uint32_t resourceId : searchableResourceIds(domainId)) indexes_.erase(keyOf(domainId, resourceId));
    for (uint32_t domainId : externalLoadedDomainIds_) loadLocked(domainId, true);
}

void ZDRSearch::deleteResourceIndexes(const std::optional<std::vector<uint32_t>>& resourceIds, uint32_t domainId) {
    platform::MutexLock lock(indexMutex_);
    std::vector<uint32_t> ids;
    if (resourceIds) {
        for (uint32_t id : *resourceIds)
            if (isSearchable(id)) ids.push_back(id);
    } else {
        ids = searchableResourceIds(domainId);
    }
    for (uint32_t resourceId : ids) {
        auto it = indexes_.find(keyOf(domainId, resourceId));
        // Emptied in place rather than replaced: whoever holds the index (a search, a sync) keeps a sound
        // object, so the delete need not be refused while the index is in use.
        if (it != indexes_.end()) it->second.index->clearAll();
        ZDRFileUtil::deleteFileAtPath(config_->pathConfig()->indexPathForDomain(domainId, resourceId));
        ZDRFileUtil::deleteFileAtPath(config_->pathConfig()->tempIndexPathForDomain(domainId, resourceId));
    }
}

void ZDRSearch::lookForMissingIndexFiles(uint32_t domainId) {
    std::vector<uint32_t> unheld;
    {
        platform::MutexLock lock(indexMutex_);
        for (uint32_t resourceId : searchableResourceIds(domainId)) {
            auto it = indexes_.find(keyOf(domainId, resourceId));
            // One held in memory is whole: the sync writes it back to its file at the commit.
            if (it == indexes_.end() || !it->second.index->isInitialized()) unheld.push_back(resourceId);
        }
    }
    const auto& paths = *config_->pathConfig();
    for (uint32_t resourceId : unheld) {
        const std::string path = paths.indexPathForDomain(domainId, resourceId);
        // Something else standing there is set aside when the index loads; a file is missing all the same.
        std::error_code ec;
        if (std::filesystem::status(path, ec).type() != std::filesystem::file_type::regular)
            markFullSyncForMissingSearchIndex(paths, path, domainId);
    }
}

void ZDRSearch::beginDomainSync(uint32_t domainId, const std::vector<uint32_t>& resourceIds, bool fresh) {
    doLoadDomainIndexes(domainId, true);
    if (fresh) clearResourceIndexes(resourceIds, domainId);
}

void ZDRSearch::clearResourceIndexes(const std::vector<uint32_t>& resourceIds, uint32_t domainId) {
    for (uint32_t resourceId : resourceIds)
        if (auto index = indexFor(domainId, resourceId)) index->clearWorking();
}

void ZDRSearch::endDomainSync(uint32_t domainId) { doUnloadDomainIndexes(domainId); }

platform::ErrorPtr ZDRSearch::searchableUpdated(const ZDRIdentPtr& key, const ZDRData& data,
                                                const ZDRSearchIndexer& indexer, const ZDRResource& resource,
                                                uint32_t domainId) {
    return key ? searchableUpdated(*key, data, indexer, resource.id(), domainId) : nullptr;
}

platform::ErrorPtr ZDRSearch::searchableDeleted(const ZDRIdentPtr& key, const ZDRResource& resource, uint32_t domainId) {
    return key ? searchableDeleted(*key, resource.id(), domainId) : nullptr;
}

std::shared_ptr<ZDRStringIndex> ZDRSearch::indexFor(uint32_t domainId, uint32_t resourceId) const {
    platform::MutexLock lock(indexMutex_);
    auto it = indexes_.find(keyOf(domainId, resourceId));
    return it == indexes_.end() ? nullptr : it->second.index;
}

int ZDRSearch::referenceCount(uint32_t domainId, uint32_t resourceId) const {
    platform::MutexLock lock(indexMutex_);
    auto it = indexes_.find(keyOf(domainId, resourceId));
    return it == indexes_.end() ? 0 : it->second.references;
}

// ---- feeding and the domain's end

std::shared_ptr<ZDRStringIndex> ZDRSearch::feedTarget(const ZDRIdent& key, uint32_t resourceId, uint32_t domainId,
                                                      uint32_t& id32, platform::ErrorPtr& error) {
    if (!ZDRSearchFilterUtil::id32OfKey(key, id32)) {
        SC_LOG_ERR("Search key without 32-bit id skipped: " + key.identifier());
        return nullptr;
    }
    std::shared_ptr<ZDRStringIndex> index = indexFor(domainId, resourceId);
    if (!index || index->domainId() != domainId) {
        std::string message = "Invalid search index present. Expected:" + std::to_string(int32_t(domainId)) +
                              ", got:" + std::to_string(index ? int32_t(index->domainId()) : 0);
        SC_LOG_ERR(message + " (resource " + std::to_string(resourceId) + ", record " + key.identifier() + ")");
        error = platform::makeError(kZDRSearchErrorDomain, 4, message);
        return nullptr;
    }
    return index;
}

platform::ErrorPtr ZDRSearch::searchableUpdated(const ZDRIdent& key, const ZDRData& data, const ZDRSearchIndexer& indexer,
                                                uint32_t resourceId, uint32_t domainId) {
    uint32_t id32 = 0;
    platform::ErrorPtr error;
    if (auto index = feedTarget(key, resourceId, domainId, id32, error)) index->searchableUpdated(id32, data, indexer);
    return error;
}

platform::ErrorPtr ZDRSearch::searchableDeleted(const ZDRIdent& key, uint32_t resourceId, uint32_t domainId) {
    uint32_t id32 = 0;
    platform::ErrorPtr error;
    if (auto index = feedTarget(key, resourceId, domainId, id32, error)) index->searchableDeleted(id32);
    return error;
}

void ZDRSearch::compactDomainIndexes(uint32_t domainId) {
    for (uint32_t resourceId : searchableResourceIds(domainId))
        if (auto index = indexFor(domainId, resourceId)) index->compact();
}

bool ZDRSearch::writeTempDomainIndexes(uint32_t domainId, int* failure) {
    if (failure) *failure = 0;
    for (uint32_t resourceId : searchableResourceIds(domainId)) {
        auto index = indexFor(domainId, resourceId);
        std::string path = config_->pathConfig()->tempIndexPathForDomain(domainId, resourceId);
        if (!index || !index->hasChanged()) {
            // moveTempDomainIndexes puts every temporary file in place: one left by a sync that failed (or was
            // killed) after writing it holds that sync's contents, not the ones in place.
            int32_t error = 0;
            if (ZDRFileUtil::fileExistsAtPath(path) && !ZDRFileUtil::deleteFileAtPath(path, &error)) {
                SC_LOG_ERR("Stale search index " + path + " not removed (error " + std::to_string(error) + ")");
                return false;
            }
            continue;
        }
        uint32_t size = index->calcWriteSize();
        auto map = ZDRMMap::makeWithEmptyFileAtPath(path, size, failure);
        if (!map) return false;
        try {
            ZDRInMemoryBuffer buffer(map->ptr(), size, 0, false, false);
            index->writeToWriter(&buffer);
        } catch (const std::exception& e) {
            SC_LOG_ERR("Search index not written to " + path + ": " + e.what());
            map.reset();
            ZDRFileUtil::deleteFileAtPath(path);
            return false;
        }
        // On the disk before it is renamed into place: otherwise a power cut after the commit could leave the
        // index under its name with pages that never reached the disk.
        if (::msync(map->ptr(), size, MS_SYNC) != 0) {
            int error = errno;
            SC_LOG_ERR("Search index not written to " + path + ": " + std::strerror(error));
            if (failure) *failure = error;
            map.reset();
            ZDRFileUtil::deleteFileAtPath(path);
            return false;
        }
    }
    return true;
}

bool ZDRSearch::moveTempDomainIndexes(uint32_t domainId, int* failure) {
    if (failure) *failure = 0;
    auto ids = searchableResourceIds(domainId);
    std::map<std::string, std::string> moved;  // folder: an index moved into it
    for (uint32_t resourceId : ids) {
        std::string temp = config_->pathConfig()->tempIndexPathForDomain(domainId, resourceId);
        if (!ZDRFileUtil::fileExistsAtPath(temp)) continue;
        std::string path = config_->pathConfig()->indexPathForDomain(domainId, resourceId);
        // The system's error is kept: a full disk can refuse the new name a folder entry, and is then named so.
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            const int error = errno;
            SC_LOG_ERR("Search index " + temp + " not put in place: " + std::strerror(error));
            if (failure) *failure = error;
            return false;
        }
        moved.emplace(std::filesystem::path(path).parent_path().string(), path);
    }
    // A rename is only on the disk once its folder is: without this flush a power cut after the commit could bring
    // the old index back beside stores that hold the new sync.
    for (const auto& [folder, path] : moved) {
        if (platform::AtomicFile::syncFolderOf(path)) continue;
        const int error = errno;
        SC_LOG_ERR("Search index folder " + folder + " not flushed to the disk: " + std::strerror(error));
        if (failure) *failure = error;
        return false;
    }
    // The files are in place: from now on searches see what they hold.
    for (uint32_t resourceId : ids)
        if (auto index = indexFor(domainId, resourceId)) index->publish();
    return true;
}

// ---- searching

void ZDRSearch::searchWithQuery(ZDRQueryPtr query, uint32_t domainId, std::vector<uint32_t> resourceIds,
                                uint32_t maxResults, std::shared_ptr<ZDRSearchDelegate> delegate,
                                std::shared_ptr<void> finalRecipient) {
    std::vector<ZDRSearchFilterPtr> filters(resourceIds.size(), ZDRSearchFilterUtil::filterAcceptAll());
    searchWithQuery(std::move(query), domainId, std::move(resourceIds), std::move(filters), maxResults,
                    std::move(delegate), std::move(finalRecipient));
}

void ZDRSearch::searchWithQuery(ZDRQueryPtr query, uint32_t domainId, std::vector<uint32_t> resourceIds,
                                std::vector<ZDRSearchFilterPtr> filters, uint32_t maxResults,
                                std::shared_ptr<ZDRSearchDelegate> delegate, std::shared_ptr<void> finalRecipient) {
    if (!query || query->tokenCount() == 0 || !delegate) return;
    if (maxResults > ZDRStringIndex::kMaxTopN) {
        SC_LOG_WNG("Search results limited to " + std::to_string(ZDRStringIndex::kMaxTopN) + ", asked: " +
                   std::to_string(maxResults));
        maxResults = ZDRStringIndex::kMaxTopN;
    }
    auto context = std::make_shared<const ZDRSearchContext>(std::move(query), domainId, std::move(resourceIds),
                                                            std::move(filters), maxResults, std::move(delegate),
                                                            std::move(finalRecipient));
    platform::MutexLock lock(searchMutex_);
    bool idle = !searchContext_;
    searchContext_ = std::move(context);
    if (!idle) return;  // the running thread takes the newest request when it is done
    try {
        runDetached("search", [self = shared_from_this()] { self->search(); });
    } catch (const std::system_error& e) {
        SC_LOG_ERR(std::string("Search thread not started: ") + e.what());
        searchContext_.reset();
    }
}

ZDRSearchResultPtr ZDRSearch::searchResource(const ZDRSearchContext& context, size_t position, uint32_t& remaining,
                                             uint32_t& omitted) {
    uint32_t resourceId = context.resourceIds[position];
    uint64_t key = keyOf(context.domainId, resourceId);
    std::shared_ptr<ZDRStringIndex> index;
    bool created = false;
    {
        platform::MutexLock lock(indexMutex_);
        auto it = indexes_.find(key);
        if (it != indexes_.end()) {
            index = it->second.index;
            ++it->second.references;
        } else if (config_->resourceForId(resourceId)) {
            index = std::make_shared<ZDRStringIndex>(context.domainId);
            indexes_[key] = Slot{index, 1};
            created = true;
        }
    }
    if (!index) {
        std::string message = "Illegal search resource: " + std::to_string(resourceId);
        SC_LOG_ERR(message);
        return std::make_shared<const ZDRSearchResult>(resourceId, std::vector<uint32_t>{},
                                                       platform::makeError(kZDRSearchErrorDomain, 1, message));
    }
    if (created)
        fillIndexFromFile(*index, config_->pathConfig()->indexPathForDomain(context.domainId, resourceId),
                          config_->pathConfig().get(), context.domainId);
    const ZDRSearchFilterPtr& filter =
        position < context.filters.size() && context.filters[position] ? context.filters[position]
                                                                        : ZDRSearchFilterUtil::filterAcceptAll();
    ZDRSearchResultPtr result;
    try {
        uint32_t excess = 0;
        auto ids = index->searchWithQuery(*context.query, *filter, uint16_t(std::min<uint32_t>(remaining, 0xFFFF)), &excess);
        if (remaining == 0) ids.clear();
        remaining -= std::min<uint32_t>(remaining, uint32_t(ids.size()));
        omitted += excess;
        result = std::make_shared<const ZDRSearchResult>(resourceId, std::move(ids));
    } catch (const std::exception& e) {
        SC_LOG_ERR(std::string("Search failed: ") + e.what());
        result = std::make_shared<const ZDRSearchResult>(resourceId, std::vector<uint32_t>{},
                                                         platform::makeError(kZDRSearchErrorDomain, 2, e.what()));
    }
    releaseTemporary(key, index);
    return result;
}

void ZDRSearch::search() {
    std::shared_ptr<const ZDRSearchContext> context;
    {
        platform::MutexLock lock(searchMutex_);
        context = searchContext_;
    }
    while (context) {
        uint32_t remaining = context->maxResults, omitted = 0;
        bool replaced = false;
        for (size_t i = 0; i < context->resourceIds.size() && !replaced; ++i) {
            auto result = searchResource(*context, i, remaining, omitted);
            try {
                context->delegate->searchResult(result, context->finalRecipient);
            } catch (const std::exception& e) {
                SC_LOG_ERR(std::string("Search delegate failed: ") + e.what());
            }
            platform::MutexLock lock(searchMutex_);
            replaced = searchContext_ != context;
        }
        if (!replaced) {
            try {
                context->delegate->searchFinishedWithOmittedResults(omitted, context->finalRecipient);
            } catch (const std::exception& e) {
                SC_LOG_ERR(std::string("Search delegate failed: ") + e.what());
            }
        }
        platform::MutexLock lock(searchMutex_);
        if (searchContext_ == context) searchContext_.reset();
        context = searchContext_;
    }
}
