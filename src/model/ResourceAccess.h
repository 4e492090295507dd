#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/storage/ZDRStorage.h"
#include "engine/sync/ZDRSync.h"
#include "model/Receivers.h"
#include "model/RecordTypes.h"
#include "model/ResourceManagerBinding.h"
#include "model/ShopDomainModel.h"
#include "platform/Date.h"
#include "platform/Error.h"

class ZDRResourceManager;
class ResourceAccessCalls;

// The one door of the domain model and the screens to the resource engine. Each operation names a kind of
// record in the caller's terms and becomes one engine request: the resource id of the kind, the domain
// that the shop's domain model registers for it at the time of the call, and the record's key.
//
// Families: asynchronous loads with typed receivers (results on the engine's store thread); synchronous
// loads and the local data stores (the calling thread blocks until the engine answers; never call them on
// an engine thread, receivers included); domains, sync and search, whose progress goes out as the
// notifications of SyncNotifications.h.
//
// No operation raises on an engine failure: loads give none, stores and deletes false, asynchronous loads
// the receiver's error method. Operations may be called from any thread.
//
// Made by make() (ResourceAccessImpl); shutDown() ends the engine for good before its files are removed.
class ResourceAccess {
public:
    // sync URL; resource URL template "...resourceName=%@&tenantId=%u&domainId=%u&instanceId=%@"; bulk
    // template "...resourceName=%@&tenantId=%u&domainId=%u" (see resourceURLTemplates); sync protocol
    // version. The domains model decides the domains. A binding, when given, is bound to the new engine
    // (a reset hands the old access's binding to the new one); else the access makes its own. Options for
    // the engine (directories, time-outs) go in `parts`.
    struct Options {
        std::shared_ptr<ResourceManagerBinding> binding;
        std::shared_ptr<ZDRCorePathConfig> pathConfig;
        std::optional<ZDRSyncSettings> syncSettings;
    };
    static std::shared_ptr<ResourceAccess> make(const std::string& syncURL, const std::string& resourceURL,
                                                const std::string& bulkResourceURL, uint32_t version,
                                                std::shared_ptr<ShopDomainModel> domains, Options options);
    static std::shared_ptr<ResourceAccess> make(const std::string& syncURL, const std::string& resourceURL,
                                                const std::string& bulkResourceURL, uint32_t version,
                                                std::shared_ptr<ShopDomainModel> domains) {
        return make(syncURL, resourceURL, bulkResourceURL, version, std::move(domains), Options{});
    }
    // The two templates for a configured resource URL (which ends in "?" or "&").
    static std::pair<std::string, std::string> resourceURLTemplates(const std::string& resourceURL);

    virtual ~ResourceAccess() = default;

    // The engine, and the binding that follows it across resets. None after shutDown().
    virtual std::shared_ptr<ZDRResourceManager> resourceManager() const = 0;
    virtual std::shared_ptr<ResourceManagerBinding> resourceManagerBinding() const = 0;
    // Cancels running syncs, unbinds the binding and shuts the engine down, returning when every store
    // thread has ended and the storage is gone, so that the stores' files may be deleted. Later operations
    // fail cleanly. A second call does nothing.
    virtual void shutDown() = 0;
    // The road for the synchronous operations below from the main thread: they run there in order, off the
    // main thread, and answer on the main loop (ResourceAccessCalls.h). shutDown() runs what is queued first.
    virtual ResourceAccessCalls& calls() = 0;

    virtual uint32_t tenantId() const = 0;
    virtual uint32_t syncVersion() const = 0;
    virtual uint32_t domainIdForResourceId(uint32_t resourceId) const = 0;
    virtual uint32_t searchDomainIdForResourceIds(const std::vector<uint32_t>& resourceIds) const = 0;

    // ---- Asynchronous loads
    virtual void loadArticle(const ZDRIdentPtr& key, std::shared_ptr<ArticleReceiver> receiver) = 0;
    virtual void loadBulkArticles(const std::vector<uint32_t>& ids, std::shared_ptr<BulkArticleReceiver> receiver) = 0;
    virtual void loadPrice(const ZDRIdentPtr& key, std::shared_ptr<PriceReceiver> receiver) = 0;
    virtual void loadBulkPrices(const std::vector<uint32_t>& ids, std::shared_ptr<BulkPriceReceiver> receiver) = 0;
    virtual void loadPackaging(const ZDRIdentPtr& key, std::shared_ptr<PackagingReceiver> receiver) = 0;
    virtual void loadStock(const ZDRIdentPtr& key, std::shared_ptr<StockReceiver> receiver) = 0;
    virtual void loadBulkStocks(const std::vector<uint32_t>& ids, std::shared_ptr<BulkStockReceiver> receiver) = 0;
    virtual void loadDepartment(const ZDRIdentPtr& key, std::shared_ptr<DepartmentReceiver> receiver) = 0;
    virtual void loadArticleDetail(const ZDRIdentPtr& key, std::shared_ptr<ArticleDetailReceiver> receiver) = 0;
    virtual void loadArticleLongtail(const ZDRIdentPtr& key, std::shared_ptr<ArticleLongtailReceiver> receiver) = 0;
    virtual void loadIcon(const ZDRIdentPtr& key, std::shared_ptr<IconReceiver> receiver) = 0;
    virtual void loadImage(const ZDRIdentPtr& key, std::shared_ptr<ImageReceiver> receiver) = 0;
    virtual void loadSupplier(uint32_t id, std::shared_ptr<SupplierReceiver> receiver) = 0;
    virtual void loadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) = 0;
    virtual void loadDocumentInfo(uint32_t id, std::shared_ptr<DocumentInfoReceiver> receiver) = 0;
    virtual void loadDepartmentDetail(const ZDRIdentPtr& key, std::shared_ptr<DepartmentDetailReceiver> receiver) = 0;
    virtual void loadAllPhysicalStores(std::shared_ptr<AllPhysicalStoresReceiver> receiver) = 0;
    virtual void loadTiledImageProperties(const ZDRIdentPtr& key,
                                          std::shared_ptr<TiledImagePropertiesReceiver> receiver) = 0;
    virtual void loadConfigurationProfile(const ZDRIdentPtr& key,
                                          std::shared_ptr<ConfigurationProfileReceiver> receiver) = 0;
    virtual void loadAllConfigurationProfiles(std::shared_ptr<AllConfigurationProfilesReceiver> receiver) = 0;
    virtual void loadConfigurationArticleGroup(const ZDRIdentPtr& key,
                                               std::shared_ptr<ConfigurationArticleGroupReceiver> receiver) = 0;
    virtual void loadBulkConfigurationArticleGroups(const std::vector<uint32_t>& ids,
                                                    std::shared_ptr<BulkConfigurationArticleGroupReceiver> receiver) = 0;
    // Key 0 in the configuration domain, whatever the current shop.
    virtual void loadShopConfigurations(std::shared_ptr<ShopConfigurationsReceiver> receiver) = 0;
    virtual void cancelLoadTiledImageProperties(const ZDRIdentPtr& key,
                                                std::shared_ptr<TiledImagePropertiesReceiver> receiver) = 0;
    virtual void cancelLoadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) = 0;

    // ---- Synchronous catalogue loads
    virtual std::shared_ptr<RArticle> loadArticleSynchronous(uint32_t id) = 0;
    virtual std::shared_ptr<RPrice> loadPriceSynchronous(uint32_t id) = 0;
    virtual std::shared_ptr<RStock> loadStockSynchronous(uint32_t id) = 0;
    virtual std::shared_ptr<RDepartment> loadDepartmentSynchronous(uint32_t id) = 0;
    // By id; ids not found are absent. An empty list asks the engine nothing.
    virtual std::map<uint32_t, std::shared_ptr<RArticle>> loadArticlesSynchronous(const std::vector<uint32_t>& ids) = 0;
    virtual std::map<uint32_t, std::shared_ptr<RPrice>> loadPricesSynchronous(const std::vector<uint32_t>& ids) = 0;
    virtual std::map<uint32_t, std::shared_ptr<RStock>> loadStocksSynchronous(const std::vector<uint32_t>& ids) = 0;
    virtual std::map<uint32_t, std::shared_ptr<RDepartment>> loadDepartmentsSynchronous(const std::vector<uint32_t>& ids) = 0;
    virtual std::optional<ZDRObjectsByKey> loadAllSuppliersSynchronous() = 0;
    virtual std::optional<ZDRObjectsByKey> loadAllInformationsSynchronous() = 0;
    virtual std::optional<ZDRObjectsByKey> loadAllPhysicalStoresSynchronously() = 0;
    // The current shop's record (its key is the shop's domain id).
    virtual std::shared_ptr<RShop> loadShop() = 0;
    virtual std::shared_ptr<RShopConfigurations> loadShopConfigurationsSynchronously() = 0;
    virtual std::shared_ptr<RTiledImage> loadTiledImageSync(const ZDRIdentPtr& key) = 0;

    // ---- Documents and document infos
    // True when the document's bytes are gone, or were never on the device; false when the stores refused.
    virtual bool deleteDocumentSynchronously(uint32_t id) = 0;
    // False when the stores refused (a full disk, no engine): some or all of them may still be there.
    virtual bool deleteAllDocumentsSynchronously() = 0;
    virtual ZDRResourceState loadDocumentStateSynchronously(uint32_t id) = 0;
    virtual std::shared_ptr<RDocumentInfo> loadDocumentInfoSynchronously(uint32_t id) = 0;
    virtual std::optional<std::vector<std::shared_ptr<RDocumentInfo>>> loadAllDocumentInfosSynchronously() = 0;
    virtual bool storeDocumentInfoSynchronously(const RDocumentInfo& info, uint32_t identifier) = 0;
    virtual bool deleteDocumentInfoSynchronously(uint32_t id) = 0;
    // False when the stores refused: the infos are all still there.
    virtual bool deleteAllDocumentInfosSynchronously() = 0;

    // ---- Strings and data
    virtual std::optional<std::string> loadString(const std::string& key, platform::ErrorPtr* error = nullptr) = 0;
    virtual bool saveString(const std::string& key, const std::string& value, platform::ErrorPtr* error = nullptr) = 0;
    virtual bool deleteString(const std::string& key, platform::ErrorPtr* error = nullptr) = 0;
    virtual std::optional<ZDRData> loadData(const std::string& key, platform::ErrorPtr* error = nullptr) = 0;
    virtual bool saveData(const std::string& key, const ZDRData& value, platform::ErrorPtr* error = nullptr) = 0;
    virtual bool deleteData(const std::string& key, platform::ErrorPtr* error = nullptr) = 0;

    // ---- User
    // The local profile file "user".
    virtual std::shared_ptr<User> loadUser() = 0;
    virtual bool saveUser(const User& user) = 0;
    // The remote user record. A record that neither the current nor the earlier key decrypts stays stored:
    // the answer is none with the decryption error (100010), and the next store replaces it.
    virtual std::shared_ptr<RUser> loadUserSynchronously(platform::ErrorPtr* error = nullptr) = 0;
    virtual bool storeUserSynchronously(const RUser& user) = 0;
    virtual void deleteUserSynchronously() = 0;

    // ---- Local lists. Load-all answers none when the engine gives nothing; records get their key back.
    using ManagerPtr = std::shared_ptr<ZDRResourceManager>;
    virtual std::optional<std::vector<std::shared_ptr<Position>>> loadAllBasketPositionsSynchronouslyWithResourceManager(
        const ManagerPtr& manager) = 0;
    // The basket's writes answer whether the store took them; the error, when asked for, says why not (a
    // record the writer refuses, such as a key longer than 255 bytes, is a storage failure, never a raise).
    virtual bool storeBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const Position& position,
                                                        const ManagerPtr& manager, platform::ErrorPtr* error = nullptr) = 0;
    virtual bool storeBasketPositionsSynchronously(const std::vector<std::pair<ZDRIdentPtr, std::shared_ptr<Position>>>& positions,
                                                   const ManagerPtr& manager, platform::ErrorPtr* error = nullptr) = 0;
    virtual bool deleteBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager,
                                                         platform::ErrorPtr* error = nullptr) = 0;
    virtual bool deleteAllBasketPositionsSynchronouslyWithResourceManager(const ManagerPtr& manager,
                                                                          platform::ErrorPtr* error = nullptr) = 0;
    virtual std::optional<std::vector<std::shared_ptr<RFavoriteArticle>>> loadAllFavoriteArticlesSynchronouslyWithResourceManager(
        const ManagerPtr& manager) = 0;
    virtual bool storeFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const RFavoriteArticle& favorite,
                                                         const ManagerPtr& manager) = 0;
    virtual bool deleteFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager) = 0;

    virtual std::optional<std::vector<std::shared_ptr<ShoppingList>>> loadAllShoppingListsSynchronously() = 0;
    virtual std::shared_ptr<ShoppingList> loadShoppingListSynchronouslyWithId(const ZDRData& id) = 0;
    virtual bool storeShoppingListSynchronouslyWithId(const ZDRData& id, const ShoppingList& list) = 0;
    virtual bool deleteShoppingListSynchronouslyWithId(const ZDRData& id) = 0;
    virtual void deleteAllShoppingListsSynchronously() = 0;
    // The ids of every stored list, those whose records cannot be read included; none when the store cannot
    // say.
    virtual std::optional<std::vector<ZDRData>> loadAllShoppingListIdsSynchronously() = 0;
    // Newest first.
    virtual std::optional<std::vector<std::shared_ptr<Order>>> loadAllOrdersSynchronously() = 0;
    virtual std::shared_ptr<Order> loadOrderSynchronouslyWithId(const ZDRData& id) = 0;
    virtual bool storeOrderSynchronouslyWithId(const ZDRData& id, const Order& order) = 0;
    virtual bool deleteOrderSynchronouslyWithId(const ZDRData& id) = 0;
    virtual void deleteAllOrdersSynchronously() = 0;
    virtual std::optional<std::vector<std::shared_ptr<RAddress>>> loadAllAddressesSynchronously() = 0;
    virtual std::shared_ptr<RAddress> loadAddressSynchronouslyWithId(const ZDRData& id) = 0;
    virtual bool storeAddressSynchronouslyWithId(const ZDRData& id, const RAddress& address) = 0;
    virtual bool deleteAddressSynchronouslyWithId(const ZDRData& id) = 0;
    virtual void deleteAllAddressesSynchronously() = 0;
    // Stored encrypted with the user record's key; records of earlier versions (no key) are still read.
    virtual std::optional<std::vector<std::shared_ptr<RPaymentMethod>>> loadAllPaymentMethodsSynchronously(
        platform::ErrorPtr* error = nullptr) = 0;
    virtual std::shared_ptr<RPaymentMethod> loadPaymentMethodSynchronouslyWithId(const ZDRData& id,
                                                                                 platform::ErrorPtr* error = nullptr) = 0;
    virtual bool storePaymentMethodSynchronouslyWithId(const ZDRData& id, const RPaymentMethod& method) = 0;
    virtual bool deletePaymentMethodSynchronouslyWithId(const ZDRData& id) = 0;
    virtual void deleteAllPaymentMethodsSynchronously() = 0;

    // ---- Domains, sync, search
    virtual void initializeDomains() = 0;
    virtual void updateDomainsWithShopId(uint32_t shopId) = 0;
    // Deletes the user sync domain; nothing when there is none.
    virtual void deleteUserDomain() = 0;
    virtual bool syncWithShopId(uint32_t shopId) = 0;
    virtual bool cancelSync() = 0;
    virtual ZDRSyncInfo lastSyncInfo() = 0;
    virtual platform::Date lastSyncDate() = 0;
    // At most 100 hits in all; the rest are counted through omittedResults.
    virtual void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                                 const std::vector<uint32_t>& resourceIds) = 0;
    virtual void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                                 const std::vector<uint32_t>& resourceIds,
                                 const std::vector<ZDRSearchFilterPtr>& filters) = 0;
    virtual void remoteArticleSearchWithQuery(const ZDRQueryPtr& query,
                                              std::shared_ptr<RemoteArticleSearchDelegate> delegate) = 0;
    virtual void checkHTTPServing() = 0;
    // The port the local resource server listens on (loopback only); 0 while it is not running.
    virtual int httpServingPort() { return 0; }
};
