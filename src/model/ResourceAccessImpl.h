#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include "engine/ZDRResourceManager.h"
#include "engine/search/ZDRSearch.h"
#include "engine/storage/ZDRStorage.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceAccessConfigDelegate.h"
#include "platform/Mutex.h"

// The resource access over the engine's ZDRResourceManager (see ResourceAccess for the contract).
//
// It is the engine's sync delegate (held weakly by the engine). Asynchronous loads go to the engine with the
// shared, stateless ReceiverRouter as delegate and the caller's receiver as final recipient, and searches
// with a small relay, so that no request keeps the resource access alive.
//
// Threads: the engine parts are taken under partsMutex_ for the span of one operation, so that shutDown()
// can take them away from every thread: it cancels running syncs, drops its own references and then waits
// inside the manager's shutdown until every store thread has ended and operations that were under way have
// let go. The sync callbacks run on the engine's sync reader thread and read only fields fixed at creation
// (and toShopId_, an atomic).
class ResourceAccessImpl : public ResourceAccess, public ZDRSyncDelegate,
                           public std::enable_shared_from_this<ResourceAccessImpl> {
public:
    // Use ResourceAccess::make.
    ResourceAccessImpl(std::shared_ptr<ShopDomainModel> domains, std::shared_ptr<ResourceAccessConfigDelegate> config,
                       uint32_t version);
    ~ResourceAccessImpl() override;
    void start(const std::string& syncURL, const std::string& resourceURL, const std::string& bulkResourceURL,
               Options options);

    std::shared_ptr<ZDRResourceManager> resourceManager() const override;
    std::shared_ptr<ResourceManagerBinding> resourceManagerBinding() const override { return binding_; }
    void shutDown() override;
    ResourceAccessCalls& calls() override;

    uint32_t tenantId() const override { return tenantId_; }
    uint32_t syncVersion() const override { return version_; }
    uint32_t domainIdForResourceId(uint32_t resourceId) const override;
    uint32_t searchDomainIdForResourceIds(const std::vector<uint32_t>& resourceIds) const override;

    void loadArticle(const ZDRIdentPtr& key, std::shared_ptr<ArticleReceiver> receiver) override;
    void loadBulkArticles(const std::vector<uint32_t>& ids, std::shared_ptr<BulkArticleReceiver> receiver) override;
    void loadPrice(const ZDRIdentPtr& key, std::shared_ptr<PriceReceiver> receiver) override;
    void loadBulkPrices(const std::vector<uint32_t>& ids, std::shared_ptr<BulkPriceReceiver> receiver) override;
    void loadPackaging(const ZDRIdentPtr& key, std::shared_ptr<PackagingReceiver> receiver) override;
    void loadStock(const ZDRIdentPtr& key, std::shared_ptr<StockReceiver> receiver) override;
    void loadBulkStocks(const std::vector<uint32_t>& ids, std::shared_ptr<BulkStockReceiver> receiver) override;
    void loadDepartment(const ZDRIdentPtr& key, std::shared_ptr<DepartmentReceiver> receiver) override;
    void loadArticleDetail(const ZDRIdentPtr& key, std::shared_ptr<ArticleDetailReceiver> receiver) override;
    void loadArticleLongtail(const ZDRIdentPtr& key, std::shared_ptr<ArticleLongtailReceiver> receiver) override;
    void loadIcon(const ZDRIdentPtr& key, std::shared_ptr<IconReceiver> receiver) override;
    void loadImage(const ZDRIdentPtr& key, std::shared_ptr<ImageReceiver> receiver) override;
    void loadSupplier(uint32_t id, std::shared_ptr<SupplierReceiver> receiver) override;
    void loadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) override;
    void loadDocumentInfo(uint32_t id, std::shared_ptr<DocumentInfoReceiver> receiver) override;
    void loadDepartmentDetail(const ZDRIdentPtr& key, std::shared_ptr<DepartmentDetailReceiver> receiver) override;
    void loadAllPhysicalStores(std::shared_ptr<AllPhysicalStoresReceiver> receiver) override;
    void loadTiledImageProperties(const ZDRIdentPtr& key, std::shared_ptr<TiledImagePropertiesReceiver> receiver) override;
    void loadConfigurationProfile(const ZDRIdentPtr& key, std::shared_ptr<ConfigurationProfileReceiver> receiver) override;
    void loadAllConfigurationProfiles(std::shared_ptr<AllConfigurationProfilesReceiver> receiver) override;
    void loadConfigurationArticleGroup(const ZDRIdentPtr& key,
                                       std::shared_ptr<ConfigurationArticleGroupReceiver> receiver) override;
    void loadBulkConfigurationArticleGroups(const std::vector<uint32_t>& ids,
                                            std::shared_ptr<BulkConfigurationArticleGroupReceiver> receiver) override;
    void loadShopConfigurations(std::shared_ptr<ShopConfigurationsReceiver> receiver) override;
    void cancelLoadTiledImageProperties(const ZDRIdentPtr& key,
                                        std::shared_ptr<TiledImagePropertiesReceiver> receiver) override;
    void cancelLoadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) override;

    std::shared_ptr<RArticle> loadArticleSynchronous(uint32_t id) override;
    std::shared_ptr<RPrice> loadPriceSynchronous(uint32_t id) override;
    std::shared_ptr<RStock> loadStockSynchronous(uint32_t id) override;
    std::shared_ptr<RDepartment> loadDepartmentSynchronous(uint32_t id) override;
    std::map<uint32_t, std::shared_ptr<RArticle>> loadArticlesSynchronous(const std::vector<uint32_t>& ids) override;
    std::map<uint32_t, std::shared_ptr<RPrice>> loadPricesSynchronous(const std::vector<uint32_t>& ids) override;
    std::map<uint32_t, std::shared_ptr<RStock>> loadStocksSynchronous(const std::vector<uint32_t>& ids) override;
    std::map<uint32_t, std::shared_ptr<RDepartment>> loadDepartmentsSynchronous(const std::vector<uint32_t>& ids) override;
    std::optional<ZDRObjectsByKey> loadAllSuppliersSynchronous() override;
    std::optional<ZDRObjectsByKey> loadAllInformationsSynchronous() override;
    std::optional<ZDRObjectsByKey> loadAllPhysicalStoresSynchronously() override;
    std::shared_ptr<RShop> loadShop() override;
    std::shared_ptr<RShopConfigurations> loadShopConfigurationsSynchronously() override;
    std::shared_ptr<RTiledImage> loadTiledImageSync(const ZDRIdentPtr& key) override;

    bool deleteDocumentSynchronously(uint32_t id) override;
    bool deleteAllDocumentsSynchronously() override;
    ZDRResourceState loadDocumentStateSynchronously(uint32_t id) override;
    std::shared_ptr<RDocumentInfo> loadDocumentInfoSynchronously(uint32_t id) override;
    std::optional<std::vector<std::shared_ptr<RDocumentInfo>>> loadAllDocumentInfosSynchronously() override;
    bool storeDocumentInfoSynchronously(const RDocumentInfo& info, uint32_t identifier) override;
    bool deleteDocumentInfoSynchronously(uint32_t id) override;
    bool deleteAllDocumentInfosSynchronously() override;

    std::optional<std::string> loadString(const std::string& key, platform::ErrorPtr* error) override;
    bool saveString(const std::string& key, const std::string& value, platform::ErrorPtr* error) override;
    bool deleteString(const std::string& key, platform::ErrorPtr* error) override;
    std::optional<ZDRData> loadData(const std::string& key, platform::ErrorPtr* error) override;
    bool saveData(const std::string& key, const ZDRData& value, platform::ErrorPtr* error) override;
    bool deleteData(const std::string& key, platform::ErrorPtr* error) override;

    std::shared_ptr<User> loadUser() override;
    bool saveUser(const User& user) override;
    std::shared_ptr<RUser> loadUserSynchronously(platform::ErrorPtr* error) override;
    bool storeUserSynchronously(const RUser& user) override;
    void deleteUserSynchronously() override;

    std::optional<std::vector<std::shared_ptr<Position>>> loadAllBasketPositionsSynchronouslyWithResourceManager(
        const ManagerPtr& manager) override;
    bool storeBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const Position& position,
                                                const ManagerPtr& manager, platform::ErrorPtr* error = nullptr) override;
    bool storeBasketPositionsSynchronously(const std::vector<std::pair<ZDRIdentPtr, std::shared_ptr<Position>>>& positions,
                                           const ManagerPtr& manager, platform::ErrorPtr* error = nullptr) override;
    bool deleteBasketPositionSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager,
                                                 platform::ErrorPtr* error = nullptr) override;
    bool deleteAllBasketPositionsSynchronouslyWithResourceManager(const ManagerPtr& manager,
                                                                  platform::ErrorPtr* error = nullptr) override;
    std::optional<std::vector<std::shared_ptr<RFavoriteArticle>>> loadAllFavoriteArticlesSynchronouslyWithResourceManager(
        const ManagerPtr& manager) override;
    bool storeFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const RFavoriteArticle& favorite,
                                                 const ManagerPtr& manager) override;
    bool deleteFavoriteArticleSynchronouslyWithId(const ZDRIdentPtr& key, const ManagerPtr& manager) override;

    std::optional<std::vector<std::shared_ptr<ShoppingList>>> loadAllShoppingListsSynchronously() override;
    std::shared_ptr<ShoppingList> loadShoppingListSynchronouslyWithId(const ZDRData& id) override;
    bool storeShoppingListSynchronouslyWithId(const ZDRData& id, const ShoppingList& list) override;
    bool deleteShoppingListSynchronouslyWithId(const ZDRData& id) override;
    void deleteAllShoppingListsSynchronously() override;
    std::optional<std::vector<ZDRData>> loadAllShoppingListIdsSynchronously() override;
    std::optional<std::vector<std::shared_ptr<Order>>> loadAllOrdersSynchronously() override;
    std::shared_ptr<Order> loadOrderSynchronouslyWithId(const ZDRData& id) override;
    bool storeOrderSynchronouslyWithId(const ZDRData& id, const Order& order) override;
    bool deleteOrderSynchronouslyWithId(const ZDRData& id) override;
    void deleteAllOrdersSynchronously() override;
    std::optional<std::vector<std::shared_ptr<RAddress>>> loadAllAddressesSynchronously() override;
    std::shared_ptr<RAddress> loadAddressSynchronouslyWithId(const ZDRData& id) override;
    bool storeAddressSynchronouslyWithId(const ZDRData& id, const RAddress& address) override;
    bool deleteAddressSynchronouslyWithId(const ZDRData& id) override;
    void deleteAllAddressesSynchronously() override;
    std::optional<std::vector<std::shared_ptr<RPaymentMethod>>> loadAllPaymentMethodsSynchronously(
        platform::ErrorPtr* error) override;
    std::shared_ptr<RPaymentMethod> loadPaymentMethodSynchronouslyWithId(const ZDRData& id,
                                                                         platform::ErrorPtr* error) override;
    bool storePaymentMethodSynchronouslyWithId(const ZDRData& id, const RPaymentMethod& method) override;
    bool deletePaymentMethodSynchronouslyWithId(const ZDRData& id) override;
    void deleteAllPaymentMethodsSynchronously() override;

    void initializeDomains() override;
    void updateDomainsWithShopId(uint32_t shopId) override;
    void deleteUserDomain() override;
    bool syncWithShopId(uint32_t shopId) override;
    bool cancelSync() override;
    ZDRSyncInfo lastSyncInfo() override;
    platform::Date lastSyncDate() override;
    void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                         const std::vector<uint32_t>& resourceIds) override;
    void searchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<SearchDelegate> delegate,
                         const std::vector<uint32_t>& resourceIds, const std::vector<ZDRSearchFilterPtr>& filters) override;
    void remoteArticleSearchWithQuery(const ZDRQueryPtr& query, std::shared_ptr<RemoteArticleSearchDelegate> delegate) override;
    void checkHTTPServing() override;
    int httpServingPort() override;

    // ZDRSyncDelegate (willSync on the caller's thread, the rest on "sync_read").
    void willSyncWithType(int syncType, const std::vector<uint32_t>& domainIds, int reason) override;
    void doesSyncWithType(int syncType, const std::vector<uint32_t>& domainIds, uint32_t changeCount) override;
    void setSyncProgress(float progress, const std::vector<uint32_t>& domainIds) override;
    void syncDataAvailable(const std::vector<uint32_t>& domainIds) override;
    void syncFinished(const std::vector<uint32_t>& domainIds) override;
    void syncFailedWithError(const platform::ErrorPtr& error, const std::vector<uint32_t>& domainIds) override;

    // The most results a local search delivers.
    static constexpr uint32_t kMaxSearchResults = 100;

    // Icons and images (resources 18 and 7) asked of any resource access and not yet handed over: a request
    // counts until its last delivery (or the engine's drop of it) and the main loop has run what that delivery
    // posted, so a screen that asks for the picture on the record's arrival asks before the count reaches
    // zero. A driver waits for none before it takes a picture of a screen. Any thread.
    static size_t picturesBeingRead();

private:
    struct Parts {
        std::shared_ptr<ZDRStorage> storage;
        std::shared_ptr<ZDRSync> sync;
        std::shared_ptr<ZDRSearch> search;
    };
    Parts parts() const;
    std::shared_ptr<ZDRStorage> storage() const { return parts().storage; }
    // The storage of a manager a holder passes in: this access's own (guarded) when it is this engine.
    std::shared_ptr<ZDRStorage> storageOf(const ManagerPtr& manager) const;

    void loadSingle(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key, std::shared_ptr<Receiver> receiver);
    void loadBulk(uint32_t resourceId, const std::vector<uint32_t>& ids, std::shared_ptr<Receiver> receiver);
    void loadAll(uint32_t resourceId, std::shared_ptr<Receiver> receiver);

    template <class T>
    std::shared_ptr<T> loadOne(uint32_t resourceId, const ZDRIdentPtr& key, uint32_t domainId);
    template <class T>
    std::shared_ptr<T> loadOne(uint32_t resourceId, const ZDRIdentPtr& key) {
        return loadOne<T>(resourceId, key, domainIdForResourceId(resourceId));
    }
    template <class T>
    std::map<uint32_t, std::shared_ptr<T>> loadInstances(uint32_t resourceId, const std::vector<uint32_t>& ids);
    template <class T>
    static std::optional<std::vector<std::shared_ptr<T>>> listWithKeys(const std::optional<ZDRObjectsByKey>& all);
    template <class T>
    std::optional<std::vector<std::shared_ptr<T>>> loadAllWithKeys(uint32_t resourceId, const std::shared_ptr<ZDRStorage>& storage);
    bool storeOne(uint32_t resourceId, const ZDRIdentPtr& key, const ZDRSerializable& object,
                  const std::shared_ptr<ZDRStorage>& storage = nullptr, const std::optional<std::string>& cryptKey = std::nullopt,
                  platform::ErrorPtr* error = nullptr);
    bool deleteOne(uint32_t resourceId, const ZDRIdentPtr& key, const std::shared_ptr<ZDRStorage>& storage = nullptr,
                   platform::ErrorPtr* error = nullptr);
    // False without an engine or when the store refused.
    bool deleteAll(uint32_t resourceId);
    void post(const char* name, platform::Value::Dictionary userInfo);
    // Payment methods are stored sealed (PaymentMethodSeal: AES-256-GCM, a random nonce per record, a key
    // derived from the access string), so that another key is recognised as such (100010) and the records of
    // earlier versions (the older seal, or in the clear) can still be read.
    std::optional<ZDRData> sealPaymentMethod(const ZDRSerializable& method) const;
    ZDRObjectPtr openPaymentMethod(const ZDRData& stored, platform::ErrorPtr* error) const;
    bool engineDown() const { return shutDown_.load(); }

    const std::shared_ptr<ShopDomainModel> domains_;
    const std::shared_ptr<ResourceAccessConfigDelegate> config_;
    const uint32_t version_;
    const uint32_t tenantId_;
    const uint32_t configurationDomainId_;
    std::shared_ptr<ZDRResourceManager> rm_;
    std::shared_ptr<ResourceManagerBinding> binding_;
    // Kept from the configuration at creation; never logged.
    std::optional<std::string> migrationAccessStringForRUser_;
    std::optional<std::string> paymentMethodKey_;
    std::string userFileKey_;
    std::atomic<uint32_t> toShopId_{0};
    std::atomic<bool> shutDown_{false};
    mutable platform::Mutex partsMutex_;
    Parts parts_ SC_GUARDED_BY(partsMutex_);
    platform::Mutex callsMutex_;
    std::unique_ptr<ResourceAccessCalls> calls_ SC_GUARDED_BY(callsMutex_);  // made on first use
};
