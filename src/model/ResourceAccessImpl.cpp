/*
 * Runs the storage engine on behalf of the shop. make() builds the object and then calls start(),
 * which creates the engine, has the configuration register its resources and keeps the storage,
 * sync and search parts under partsMutex_. A load resolves its domain through the domain model and
 * reaches the engine with the shared ReceiverRouter as delegate and the caller's receiver as
 * recipient. Sync reports come back through the delegate methods at the end, which tell the domain
 * model and post notifications. Calls test for missing parts and give up quietly, so they may
 * still arrive during or after shutDown().
 */
#include "model/ResourceAccessImpl.h"
#include <atomic>
#include "engine/actors/ZDRBgRelease.h"
#include "engine/http/ZDRHTTP.h"
#include "engine/core/ZDRStorageError.h"
#include "model/ReceiverRouter.h"
#include "model/RecordClasses.h"
#include "model/ResourceIds.h"
#include "model/SyncNotifications.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"

namespace {

// Hands local search results to the caller's delegate: the hits at once on the search thread, the count of
// omitted hits on the main thread. Stateless, so a running search keeps no resource access alive.
class SearchRelay : public ZDRSearchDelegate {
public:
    void searchResult(const ZDRSearchResultPtr& result, const std::shared_ptr<void>& recipient) override {
        // The static cast is valid because searchWithQuery turns exactly a
        // shared_ptr<SearchDelegate> into the void recipient. Passing a pointer of another class
        // there, even a derived one, would break it.
        if (auto delegate = std::static_pointer_cast<SearchDelegate>(recipient)) delegate->searchFinished(result);
    }
    void searchFinishedWithOmittedResults(uint32_t omitted, const std::shared_ptr<void>& recipient) override {
        auto delegate = std::static_pointer_cast<SearchDelegate>(recipient);
        if (!delegate) return;
        // The lambda holds its own reference, so the delegate lives until the main loop has run
        // the task, even if the search has let go of it by then.
        platform::MainLoop::post([delegate, omitted] { delegate->omittedResults(omitted); });
    }
};

// Boxes the ids for a notification's user info. Order and duplicates are kept, and an empty list
// gives an empty array, not a missing value.
platform::Value idList(const std::vector<uint32_t>& ids) {
    platform::Value::Array out;
    out.reserve(ids.size());
    for (uint32_t id : ids) out.emplace_back(id);
    return platform::Value(std::move(out));
}

// Makes one engine key per id, in the same order and with duplicates kept: {5, 5, 9} gives three
// keys.
std::vector<ZDRIdentPtr> keysFor(const std::vector<uint32_t>& ids) {
    std::vector<ZDRIdentPtr> keys;
    keys.reserve(ids.size());
    for (uint32_t id : ids) keys.push_back(ZDRIdent32::make(id));
    return keys;
}

// Atomic because loads may start on one thread while the main loop counts down and a third thread
// reads the number.
std::atomic<size_t> picturesOut{0};

// Stands between the engine and the receiver of an icon or image load, counting the load in picturesOut
// while the engine holds it. The count goes down on the main loop behind whatever the last delivery posted
// there (tasks run in the order they were posted), so the aggregate has taken the record, and the screen
// asked for its picture, by the time the count says the read is over.
class CountedPictureRead final : public IconReceiver, public ImageReceiver {
public:
    // Counting in the constructor means that the load is included before loadSingle hands it to
    // the storage.
    explicit CountedPictureRead(std::shared_ptr<Receiver> receiver) : receiver_(std::move(receiver)) { ++picturesOut; }
    ~CountedPictureRead() override {
        // Each object takes off exactly the one it added: in the posted task, or directly when
        // post() reports that it did not accept the task.
        if (!platform::MainLoop::post([] { --picturesOut; })) --picturesOut;  // no main loop any more
    }
    // A copy would not pass through the counting constructor, yet its destructor would count down.
    // One load copied once would take the count from 1 to 0 and then wrap the unsigned number to
    // its maximum.
    CountedPictureRead(const CountedPictureRead&) = delete;
    CountedPictureRead& operator=(const CountedPictureRead&) = delete;

    void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) override {
        // The wrapper implements both picture interfaces whatever the wrapped receiver supports,
        // so each call asks the receiver for the matching one. A receiver without it gives null,
        // and the delivery is dropped.
        if (auto* r = dynamic_cast<IconReceiver*>(receiver_.get())) r->setIcon(icon, id, hasFollowUp);
    }
    void loadIconError(const platform::ErrorPtr& error, uint32_t id) override {
        if (auto* r = dynamic_cast<IconReceiver*>(receiver_.get())) r->loadIconError(error, id);
    }
    void setImage(const RecordPtr<RImage>& image, uint32_t id, bool hasFollowUp) override {
        if (auto* r = dynamic_cast<ImageReceiver*>(receiver_.get())) r->setImage(image, id, hasFollowUp);
    }
    void loadImageError(const platform::ErrorPtr& error, uint32_t id) override {
        if (auto* r = dynamic_cast<ImageReceiver*>(receiver_.get())) r->loadImageError(error, id);
    }

private:
    std::shared_ptr<Receiver> receiver_;
};

}  // namespace

// A snapshot: other threads may start or finish a read before the caller looks at the number.
size_t ResourceAccessImpl::picturesBeingRead() { return picturesOut.load(); }

// ---- Creation and ownership

std::shared_ptr<ResourceAccess> ResourceAccess::make(const std::string& syncURL, const std::string& resourceURL,
                                                     const std::string& bulkResourceURL, uint32_t version,
                                                     std::shared_ptr<ShopDomainModel> domains, Options options) {
    // Creation takes two steps because start() uses shared_from_this(), which works only once a
    // shared_ptr owns the object. Called from the constructor it would throw.
    auto access = std::make_shared<ResourceAccessImpl>(std::move(domains), makeResourceAccessConfig(), version);
    access->start(syncURL, resourceURL, bulkResourceURL, std::move(options));
    return access;
}

// Returns the template with the instance id first and the one without it second. The parameters
// are appended with no separator, so resourceURL must already end in one: a URL ending in "?"
// gives "?resourceName=...". Whoever fills the templates has to pass name, tenant, domain and key
// in this order, with the two ids as unsigned numbers.
std::pair<std::string, std::string> ResourceAccess::resourceURLTemplates(const std::string& resourceURL) {
    // The instance id comes last: the engine puts the key there URL-escaped, a variant's arguments as
    // escaped pairs after it.
    return {resourceURL + "resourceName=%@&tenantId=%u&domainId=%u&instanceId=%@",
            resourceURL + "resourceName=%@&tenantId=%u&domainId=%u"};
}

// The ids are read from the member config_, as the parameter has been moved from by then. Members
// are initialised in the order of their declaration, so config_ must stay declared ahead of both
// ids. Without a configuration both ids are 0.
ResourceAccessImpl::ResourceAccessImpl(std::shared_ptr<ShopDomainModel> domains,
                                       std::shared_ptr<ResourceAccessConfigDelegate> config, uint32_t version)
    : domains_(std::move(domains)),
      config_(std::move(config)),
      version_(version),
      tenantId_(config_ ? config_->tenantId() : 0),
      configurationDomainId_(config_ ? config_->configurationDomainId() : 0) {}

ResourceAccessImpl::~ResourceAccessImpl() {
    // The flag is already set when shutDown() has run, and rm_ is null when start() never did; in
    // both cases there is no engine left to stop.
    if (shutDown_.exchange(true) || !rm_) return;
    // Dropped without shutDown(), possibly on an engine thread (inside a sync report): the engine is shut
    // down on a "bgrelease" thread, never on one of its own threads, and nobody waits here.
    if (binding_ && binding_->manager() == rm_) binding_->unbind();
    {
        platform::MutexLock lock(partsMutex_);
        parts_ = Parts{};
    }
    // The closure takes over this object's reference, so the manager exists until shutdown() has
    // run, although the access itself may be gone long before.
    performBgRelease([rm = std::move(rm_)] { rm->shutdown(); });
}

void ResourceAccessImpl::start(const std::string& syncURL, const std::string& resourceURL,
                               const std::string& bulkResourceURL, Options options) {
    ZDRResourceManager::Parts engineParts;
    engineParts.pathConfig = std::move(options.pathConfig);
    // Without settings from the caller, the engine parts keep their own defaults.
    if (options.syncSettings) engineParts.syncSettings = *options.syncSettings;
    // The engine gets this object as its sync delegate, so reports arrive at willSyncWithType and
    // the methods after it.
    rm_ = std::make_shared<ZDRResourceManager>(tenantId_, version_, syncURL,
                                               std::static_pointer_cast<ZDRSyncDelegate>(shared_from_this()),
                                               std::move(engineParts));
    if (config_) {
        // Registration comes before the parts are published and the manager is bound, so nobody
        // reaches the engine through either while its resources are still missing.
        config_->configureResourceManager(*rm_, resourceURL, bulkResourceURL);
        migrationAccessStringForRUser_ = config_->migrationAccessStringForResourceId(int32_t(kResourceUser));
        paymentMethodKey_ = config_->accessStringForResourceId(int32_t(kResourcePaymentMethod));
        userFileKey_ = config_->userCryptKey();
    } else {
        SC_LOG_ERR("No class ResourceAccessConfigImpl: no resource is registered");
    }
    ZDRStorage::registerSerializableClass(RecordClasses::valueClass("User"));
    {
        platform::MutexLock lock(partsMutex_);
        // If the engine's search is not a ZDRSearch, the cast leaves the part null and
        // searchWithQuery returns without searching.
        parts_ = Parts{rm_->storageFacade(), rm_->sync(), std::dynamic_pointer_cast<ZDRSearch>(rm_->search())};
    }
    // A binding from the options can be shared with other accesses, which is why both ways of
    // shutting down check that it still names this engine before unbinding. Without one, the
    // access makes its own.
    binding_ = options.binding ? std::move(options.binding) : std::make_shared<ResourceManagerBinding>();
    // Binding is the last step: whoever finds the engine through the binding finds it configured.
    binding_->bind(rm_);
}

// The pointer keeps the manager object in existence, not the engine running: shutDown() stops it
// whatever references are still held.
std::shared_ptr<ZDRResourceManager> ResourceAccessImpl::resourceManager() const {
    return engineDown() ? nullptr : rm_;
}

ResourceAccessCalls& ResourceAccessImpl::calls() {
    platform::MutexLock lock(callsMutex_);
    // Made on first use. It gets only a weak reference, because this object owns calls_ and a
    // strong one would form a cycle that keeps both alive for ever.
    if (!calls_) calls_ = std::make_unique<ResourceAccessCalls>(std::weak_ptr<ResourceAccess>(weak_from_this()));
    return *calls_;
}

void ResourceAccessImpl::shutDown() {
    // The edits queued for the stores are written before they close.
    {
        ResourceAccessCalls* queued = nullptr;
        {
            platform::MutexLock lock(callsMutex_);
            // Only the pointer is fetched under the lock. Draining while holding callsMutex_ would
            // make every other thread that asks for calls() wait until the queue is written. A
            // null pointer means that nobody has used calls(), so nothing is queued.
            queued = calls_.get();
        }
        if (queued) queued->drain();
    }
    // Set only after the drain, because the queued edits still need a working engine. A second
    // call returns here and does not wait for the first one to finish.
    if (shutDown_.exchange(true)) return;
    if (binding_) {
        // Only when it still names this engine: a new access may have taken it over already.
        if (binding_->manager() == rm_) binding_->unbind();
    }
    Parts dropped;
    {
        platform::MutexLock lock(partsMutex_);
        // From here on parts() hands out empty pointers, so new loads, searches and syncs end at
        // their null checks while the engine goes down.
        dropped = std::move(parts_);
        parts_ = Parts{};
    }
    // Called without partsMutex_ held, so code that runs as a result of the cancelling can still
    // call parts().
    if (dropped.sync) dropped.sync->cancelAll();
    dropped = Parts{};
    // Returns when the storage is gone: every store thread has ended.
    if (rm_) rm_->shutdown();
}

ResourceAccessImpl::Parts ResourceAccessImpl::parts() const {
    platform::MutexLock lock(partsMutex_);
    // Returns a copy, so a caller's pointers stay valid through its call even if shutDown()
    // empties parts_ meanwhile. Test the copy, and do not call parts() a second time for the same
    // work.
    return parts_;
}

std::shared_ptr<ZDRStorage> ResourceAccessImpl::storageOf(const ManagerPtr& manager) const {
    if (!manager) return nullptr;
    // This access's own engine is answered from storage(); any other manager is asked for its
    // storage directly. A null manager gives null.
    if (manager == rm_) return storage();
    return manager->storageFacade();
}

uint32_t ResourceAccessImpl::domainIdForResourceId(uint32_t resourceId) const {
    // Without a domain model the answer is kNoDomainId, which callers pass on unchecked to the
    // storage.
    return domains_ ? domains_->domainIdForResourceId(resourceId) : kNoDomainId;
}

uint32_t ResourceAccessImpl::searchDomainIdForResourceIds(const std::vector<uint32_t>& resourceIds) const {
    return domains_ ? domains_->searchDomainIdForResourceIds(resourceIds) : kNoDomainId;
}

// ---- Asynchronous loads

void ResourceAccessImpl::loadSingle(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                                    std::shared_ptr<Receiver> receiver) {
    auto s = storage();
    // A load that lacks storage, key or receiver ends silently: the receiver gets neither a record
    // nor an error, so nobody may wait for an answer after shutdown.
    if (!s || !key || !receiver) return;
    // The counting wrapper has to go on before ReceiverRouter::wrap, so that it lives as long as
    // the engine holds the recipient. Other kinds are passed on as they are and do not appear in
    // picturesBeingRead().
    if (resourceId == kResourceIcon || resourceId == kResourceImage)
        receiver = std::make_shared<CountedPictureRead>(std::move(receiver));
    s->loadInstance(resourceId, domainId, key, ReceiverRouter::shared(), ReceiverRouter::wrap(std::move(receiver)));
}

void ResourceAccessImpl::loadBulk(uint32_t resourceId, const std::vector<uint32_t>& ids,
                                  std::shared_ptr<Receiver> receiver) {
    auto s = storage();
    if (!s || !receiver) return;
    // One domain serves the whole list, looked up at the time of the call. An empty list is still
    // handed to the storage.
    s->loadBulkInstances(resourceId, domainIdForResourceId(resourceId), keysFor(ids), ReceiverRouter::shared(),
                         ReceiverRouter::wrap(std::move(receiver)));
}

void ResourceAccessImpl::loadAll(uint32_t resourceId, std::shared_ptr<Receiver> receiver) {
    auto s = storage();
    if (!s || !receiver) return;
    s->loadAllInstances(resourceId, domainIdForResourceId(resourceId), ReceiverRouter::shared(),
                        ReceiverRouter::wrap(std::move(receiver)));
}

// Defines a public load whose typed receiver becomes a plain Receiver in loadSingle. For example,
// the loadPrice line becomes a call of loadSingle with kResourcePrice, the domain looked up for
// kResourcePrice, the key and the receiver. The resource argument is evaluated twice, so it should
// stay a constant.
#define SC_SINGLE_LOAD(method, Receiver_, resource)                                                  \
    void ResourceAccessImpl::method(const ZDRIdentPtr& key, std::shared_ptr<Receiver_> receiver) {   \
        loadSingle(resource, domainIdForResourceId(resource), key, std::move(receiver));            \
    }
SC_SINGLE_LOAD(loadArticle, ArticleReceiver, kResourceArticle)
SC_SINGLE_LOAD(loadPrice, PriceReceiver, kResourcePrice)
SC_SINGLE_LOAD(loadPackaging, PackagingReceiver, kResourcePackaging)
SC_SINGLE_LOAD(loadStock, StockReceiver, kResourceStock)
SC_SINGLE_LOAD(loadDepartment, DepartmentReceiver, kResourceDepartment)
SC_SINGLE_LOAD(loadArticleDetail, ArticleDetailReceiver, kResourceArticleDetail)
SC_SINGLE_LOAD(loadArticleLongtail, ArticleLongtailReceiver, kResourceArticleLongtail)
SC_SINGLE_LOAD(loadIcon, IconReceiver, kResourceIcon)
SC_SINGLE_LOAD(loadImage, ImageReceiver, kResourceImage)
SC_SINGLE_LOAD(loadDepartmentDetail, DepartmentDetailReceiver, kResourceDepartmentDetail)
SC_SINGLE_LOAD(loadTiledImageProperties, TiledImagePropertiesReceiver, kResourceTiledImageProperties)
SC_SINGLE_LOAD(loadConfigurationProfile, ConfigurationProfileReceiver, kResourceConfigurationProfile)
SC_SINGLE_LOAD(loadConfigurationArticleGroup, ConfigurationArticleGroupReceiver, kResourceConfigurationArticleGroup)
#undef SC_SINGLE_LOAD

void ResourceAccessImpl::loadBulkArticles(const std::vector<uint32_t>& ids, std::shared_ptr<BulkArticleReceiver> receiver) {
    loadBulk(kResourceArticle, ids, std::move(receiver));
}

void ResourceAccessImpl::loadBulkPrices(const std::vector<uint32_t>& ids, std::shared_ptr<BulkPriceReceiver> receiver) {
    loadBulk(kResourcePrice, ids, std::move(receiver));
}

void ResourceAccessImpl::loadBulkStocks(const std::vector<uint32_t>& ids, std::shared_ptr<BulkStockReceiver> receiver) {
    loadBulk(kResourceStock, ids, std::move(receiver));
}

void ResourceAccessImpl::loadBulkConfigurationArticleGroups(
    const std::vector<uint32_t>& ids, std::shared_ptr<BulkConfigurationArticleGroupReceiver> receiver) {
    loadBulk(kResourceConfigurationArticleGroup, ids, std::move(receiver));
}

void ResourceAccessImpl::loadSupplier(uint32_t id, std::shared_ptr<SupplierReceiver> receiver) {
    // Suppliers, documents and document infos are asked for by plain number, so the key is made
    // here instead of coming from the caller as in the macro's methods.
    loadSingle(kResourceSupplier, domainIdForResourceId(kResourceSupplier), ZDRIdent32::make(id), std::move(receiver));
}

void ResourceAccessImpl::loadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) {
    loadSingle(kResourceDocument, domainIdForResourceId(kResourceDocument), ZDRIdent32::make(id), std::move(receiver));
}

void ResourceAccessImpl::loadDocumentInfo(uint32_t id, std::shared_ptr<DocumentInfoReceiver> receiver) {
    loadSingle(kResourceDocumentInfo, domainIdForResourceId(kResourceDocumentInfo), ZDRIdent32::make(id),
               std::move(receiver));
}

void ResourceAccessImpl::loadAllPhysicalStores(std::shared_ptr<AllPhysicalStoresReceiver> receiver) {
    loadAll(kResourcePhysicalStore, std::move(receiver));
}

void ResourceAccessImpl::loadAllConfigurationProfiles(std::shared_ptr<AllConfigurationProfilesReceiver> receiver) {
    loadAll(kResourceConfigurationProfile, std::move(receiver));
}

void ResourceAccessImpl::loadShopConfigurations(std::shared_ptr<ShopConfigurationsReceiver> receiver) {
    // The domain comes from the configuration, not from the domain model, so this load does not
    // depend on a shop being chosen. The record is asked for under the fixed key 0.
    loadSingle(kResourceShopConfigurations, configurationDomainId_, ZDRIdent32::make(0), std::move(receiver));
}

void ResourceAccessImpl::cancelLoadTiledImageProperties(const ZDRIdentPtr& key,
                                                        std::shared_ptr<TiledImagePropertiesReceiver> receiver) {
    auto s = storage();
    if (!s || !key || !receiver) return;
    // Resource, domain, key and router are given as for the load. The receiver matches too,
    // because loadSingle passes this kind on unchanged; a cancel written this way for icons or
    // images would name the caller's receiver, while the engine holds a CountedPictureRead.
    s->loadInstanceCancel(kResourceTiledImageProperties, domainIdForResourceId(kResourceTiledImageProperties), key,
                          ReceiverRouter::shared(), ReceiverRouter::wrap(std::move(receiver)));
}

void ResourceAccessImpl::cancelLoadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) {
    auto s = storage();
    if (!s || !receiver) return;
    // No key check is needed, as the key is made from the number. The domain is looked up again,
    // so it has to be the one that the load used.
    s->loadInstanceCancel(kResourceDocument, domainIdForResourceId(kResourceDocument), ZDRIdent32::make(id),
                          ReceiverRouter::shared(), ReceiverRouter::wrap(std::move(receiver)));
}

// ---- Domains, sync, search

void ResourceAccessImpl::initializeDomains() {
    if (domains_ && !engineDown()) domains_->initResourceManger(*rm_);
}

void ResourceAccessImpl::updateDomainsWithShopId(uint32_t shopId) {
    if (domains_ && !engineDown()) domains_->resourceMangerUpdateWithShopId(*rm_, shopId);
}

void ResourceAccessImpl::deleteUserDomain() {
    if (!domains_ || engineDown()) return;
    // The id is the one the model names at this moment, so this has to run before the model
    // forgets the user whose data is to go.
    uint32_t domainId = domains_->userSyncDomainId();
    // -1 means "no user domain"; the engine uses the same number for its own internal domain.
    if (domainId == kNoDomainId) return;
    rm_->deleteDomainSynchronously(domainId);
}

bool ResourceAccessImpl::syncWithShopId(uint32_t shopId) {
    auto sync = parts().sync;
    if (!domains_ || !sync) return false;
    // Stored before the sync starts, because cancelSync, syncFinished and syncFailedWithError read
    // it, and a report may arrive on another thread before startSyncDomains has returned.
    toShopId_ = shopId;
    // The model prepares the engine for the shop before its domain list is requested and the sync
    // begins.
    domains_->resourceMangerPrepareSyncWithShopId(*rm_, shopId);
    // The domains' stores are read for the request on the sync's own start thread: the caller (the main
    // thread's sync loader) does not wait on them.
    return sync->startSyncDomains(domains_->syncDomainIdsForShopId(shopId));
}

bool ResourceAccessImpl::cancelSync() {
    auto sync = parts().sync;
    if (!domains_ || !sync) return false;
    // Uses the shop being synced to, not the current one. While a sync from shop 3 to shop 7 runs
    // and the model still names 3 as current, this cancels by the private domain of 7, whereas
    // lastSyncInfo() asks about that of 3.
    return sync->cancelSync(domains_->privateSyncDomainIdForShopId(toShopId_.load()));
}

ZDRSyncInfo ResourceAccessImpl::lastSyncInfo() {
    auto sync = parts().sync;
    // Three zeros stand for "no answer" here; no error is reported. lastSyncDate() does the same
    // with Date(0).
    if (!domains_ || !sync) return ZDRSyncInfo{0, 0, 0};
    return sync->lastSuccessfulSyncInfo(domains_->privateSyncDomainIdForShopId(domains_->currentShopId()));
}

platform::Date ResourceAccessImpl::lastSyncDate() {
    auto sync = parts().sync;
    if (!domains_ || !sync) return platform::Date(0);
    return sync->lastSuccessfulSyncTime(domains_->privateSyncDomainIdForShopId(domains_->currentShopId()));
}

void ResourceAccessImpl::searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                                         const std::vector<uint32_t>& resourceIds) {
    searchWithQuery(query, std::move(delegate), resourceIds, {});
}

void ResourceAccessImpl::searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                                         const std::vector<uint32_t>& resourceIds,
                                         const std::vector<ZDRSearchFilterPtr>& filters) {
    // One relay serves all searches, which works because it has no state; the caller's delegate
    // travels with each search as the recipient.
    static const auto relay = std::make_shared<SearchRelay>();
    auto search = parts().search;
    if (!search || !query || !delegate) return;
    // The whole resource list is searched in a single domain that the model picks for it, and at
    // most kMaxSearchResults is asked for.
    search->searchWithQuery(query, searchDomainIdForResourceIds(resourceIds), resourceIds, filters, kMaxSearchResults,
                            relay, std::static_pointer_cast<void>(std::move(delegate)));
}

void ResourceAccessImpl::remoteArticleSearchWithQuery(const ZDRQueryPtr& query,
                                                      std::shared_ptr<RemoteArticleSearchDelegate> delegate) {
    if (!query) return;
    // A remote search is an ordinary single load whose key is the text of the query. A null
    // delegate is caught in loadSingle, so only the query needs a check here.
    loadSingle(kResourceRemoteArticleSearch, domainIdForResourceId(kResourceRemoteArticleSearch),
               ZDRIdent::make(query->originalString()), std::move(delegate));
}

void ResourceAccessImpl::checkHTTPServing() {
    if (engineDown()) return;
    if (auto http = rm_->http()) http->checkHTTPServing();
}

int ResourceAccessImpl::httpServingPort() {
    if (engineDown()) return 0;
    auto http = rm_->http();
    // 0 means that there is no port to use, either because the engine is down or because it has no
    // HTTP part.
    return http ? http->port() : 0;
}

void ResourceAccessImpl::post(const char* name, platform::Value::Dictionary userInfo) {
    // The sender is null, so observers cannot register for one access and have to take what they
    // need from the user info.
    platform::NotificationCenter::defaultCenter().post(name, nullptr, platform::Value(std::move(userInfo)));
}

void ResourceAccessImpl::willSyncWithType(int syncType, const std::vector<uint32_t>& domainIds, int reason) {
    using namespace SyncNotification;
    post(kWillSync, {{kSyncTypeKey, syncType}, {kDomainIdsKey, idList(domainIds)}, {kReasonKey, reason}});
}

void ResourceAccessImpl::doesSyncWithType(int syncType, const std::vector<uint32_t>& domainIds, uint32_t changeCount) {
    using namespace SyncNotification;
    post(kDoesSync, {{kSyncTypeKey, syncType}, {kDomainIdsKey, idList(domainIds)}, {kChangeCountKey, changeCount}});
}

void ResourceAccessImpl::setSyncProgress(float progress, const std::vector<uint32_t>& domainIds) {
    using namespace SyncNotification;
    post(kSyncProgress, {{kProgressKey, progress}, {kDomainIdsKey, idList(domainIds)}});
}

void ResourceAccessImpl::syncDataAvailable(const std::vector<uint32_t>& domainIds) {
    using namespace SyncNotification;
    post(kSyncDataAvailable, {{kDomainIdsKey, idList(domainIds)}});
}

void ResourceAccessImpl::syncFinished(const std::vector<uint32_t>& domainIds) {
    using namespace SyncNotification;
    // The domain model is told first, so observers of the notification find it already updated for
    // the synced shop. Once the engine is down the model is left out, but the notification is
    // still posted.
    if (domains_ && !engineDown()) domains_->resourceMangerSyncFinishedSuccessfullyWithShopId(*rm_, toShopId_.load());
    post(kSyncFinished, {{kDomainIdsKey, idList(domainIds)}});
}

void ResourceAccessImpl::syncFailedWithError(const platform::ErrorPtr& error, const std::vector<uint32_t>& domainIds) {
    using namespace SyncNotification;
    // The same order as after a success, again with the shop that the sync was for, which need not
    // be the current one.
    if (domains_ && !engineDown()) domains_->resourceMangerSyncFailedWithShopId(*rm_, toShopId_.load());
    post(kSyncFailed, {{kErrorKey, platform::Value(error)}, {kDomainIdsKey, idList(domainIds)}});
}
