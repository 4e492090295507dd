/*
 * Holds the table of the shop's resource kinds and turns it into the engine's resources.
 * buildTable() writes one row per kind, with its key class, store, record class, sync strategies,
 * limits and deliverer; tables() builds it at first use and keeps it unchanged for the rest of the
 * run. configureResourceManager() walks the rows in their order and registers a ZDRResource for
 * each, so a row must stand after the one it falls back to. delivererFor() leads from a resource
 * id to the callbacks that cast a Receiver to the interface of its kind and hand it the record or
 * the error. The key methods at the end work from ResourceAccessSettings at each call.
 */
#include "model/ResourceAccessConfigImpl.h"
#include <openssl/sha.h>
#include <map>
#include <string_view>
#include "engine/ZDRResourceManager.h"
#include "foundation/ZDRUserIdUtil.h"
#include "engine/search/ZDRQuery.h"
#include "model/RecordClasses.h"
#include "model/ResourceDelivery.h"
#include "model/ResourceAccessSettings.h"
#include "model/ResourceIds.h"
#include "platform/ClassRegistry.h"
#include "platform/UserDefaults.h"

namespace {

using E = ResourceTableEntry;
using S = ResourceTableEntry::Strategy;
using D = ResourceDeliverer;

// Shortens the rows below: a row that names no strategies gets EngineDefault for both, and
// configureResourceManager() then leaves the engine's own choice in place.
E tableRow(uint32_t id, const char* name, const ZDRIdentClass& key, int32_t storeType, const char* clazz, D deliverer,
           S init = S::EngineDefault, S update = S::EngineDefault) {
    return ResourceAccessConfigImpl::row(id, name, key, storeType, clazz, deliverer, init, update);
}

// The deliverers of the kinds whose receivers are not told by 32-bit id.
D shopConfigurations() {
    D d;
    // The cast finds the interface at run time, because a load carries its receiver as a plain
    // Receiver. The key is left out, as this interface takes no id.
    d.loaded = [](Receiver& base, uint32_t resourceId, const D::Key&, const D::Object& object, bool) {
        auto* receiver = dynamic_cast<ShopConfigurationsReceiver*>(&base);
        if (!receiver) return delivery::wrongReceiver(resourceId);
        // A record of another class becomes an error for the receiver, so a caller that waits for
        // its configurations hears of the load in either case.
        if (auto record = delivery::recordAs<RShopConfigurations>(object)) receiver->setShopConfigurations(record);
        else receiver->loadShopConfigurationsError(delivery::wrongClass(resourceId));
    };
    d.failed = [](Receiver& base, uint32_t resourceId, const D::Key&, const D::Failure& error) {
        if (auto* receiver = dynamic_cast<ShopConfigurationsReceiver*>(&base)) receiver->loadShopConfigurationsError(error);
        else delivery::wrongReceiver(resourceId);
    };
    return d;
}

// Tiled image properties are keyed by their address, not by an id.
D tiledImageProperties() {
    D d;
    // The key is handed on with the record as well as with the error, so that a receiver with
    // several images under way can tell which one the answer belongs to.
    d.loaded = [](Receiver& base, uint32_t resourceId, const D::Key& key, const D::Object& object, bool) {
        auto* receiver = dynamic_cast<TiledImagePropertiesReceiver*>(&base);
        if (!receiver) return delivery::wrongReceiver(resourceId);
        if (auto record = delivery::recordAs<RTiledImageProperties>(object)) receiver->setTiledImageProperties(record, key);
        else receiver->loadTiledImagePropertiesError(delivery::wrongClass(resourceId), key);
    };
    d.failed = [](Receiver& base, uint32_t resourceId, const D::Key& key, const D::Failure& error) {
        if (auto* receiver = dynamic_cast<TiledImagePropertiesReceiver*>(&base)) receiver->loadTiledImagePropertiesError(error, key);
        else delivery::wrongReceiver(resourceId);
    };
    return d;
}

// A remote search answers for its query, which the key's text is.
D remoteArticleSearch() {
    D d;
    d.loaded = [](Receiver& base, uint32_t resourceId, const D::Key& key, const D::Object& object, bool hasFollowUp) {
        auto* receiver = dynamic_cast<RemoteArticleSearchDelegate*>(&base);
        if (!receiver) return delivery::wrongReceiver(resourceId);
        // The query is made anew from the key's text, here and in the failure callback, so a
        // receiver must compare queries by what they say and not by the object it started the
        // search with.
        auto query = ZDRQuery::make(key->identifier());
        // hasFollowUp goes along with a good result only; the error method has no place for it.
        if (auto record = delivery::recordAs<RRemoteArticleSearchResult>(object))
            receiver->remoteArticleSearchFinished(record, query, hasFollowUp);
        else receiver->remoteArticleSearchFinishedWithError(delivery::wrongClass(resourceId), query);
    };
    d.failed = [](Receiver& base, uint32_t resourceId, const D::Key& key, const D::Failure& error) {
        if (auto* receiver = dynamic_cast<RemoteArticleSearchDelegate*>(&base))
            receiver->remoteArticleSearchFinishedWithError(error, ZDRQuery::make(key->identifier()));
        else delivery::wrongReceiver(resourceId);
    };
    return d;
}

// Documents also report a long fetch's progress and its cancellation.
D documents() {
    // Starts from the usual delivery by 32-bit id and adds two callbacks to it; loaded and failed
    // stay as toRecordsById() made them.
    D d = delivery::toRecordsById<DocumentReceiver, RDocument, &DocumentReceiver::setDocument,
                                  &DocumentReceiver::loadDocumentError>();
    // Unlike the loaded and failed callbacks written out above, progress and cancelled pass over a
    // receiver of another interface without calling wrongReceiver(): they are not given the
    // resource id it needs.
    d.progress = [](Receiver& base, const D::Key& key, float progress, uint32_t loadedBytes, uint32_t totalBytes) {
        if (auto* receiver = dynamic_cast<DocumentReceiver*>(&base))
            receiver->setDocumentProgress(progress, loadedBytes, totalBytes, delivery::id32Of(*key));
    };
    d.cancelled = [](Receiver& base, const D::Key& key) {
        if (auto* receiver = dynamic_cast<DocumentReceiver*>(&base)) receiver->loadDocumentCancelled(delivery::id32Of(*key));
    };
    return d;
}

// Returns the rows to register and appends to `unregistered` the kinds that have nothing but a
// deliverer. The order of the returned rows is the order of registration.
std::vector<E> buildTable(std::vector<E>& unregistered) {
    using namespace delivery;
    // Where each kind's asynchronous results go (none: the kind is read synchronously only).
    const D none = D::none();
    // The inner call delivers a single article by its id, and withBulk() adds the receiver for
    // many articles at once. Prices, stocks and article groups are nested the same way.
    const D articles = withBulk<BulkArticleReceiver, RArticle, &BulkArticleReceiver::setBulkArticles>(
        toRecordsById<ArticleReceiver, RArticle, &ArticleReceiver::setArticle, &ArticleReceiver::loadArticleError>());
    const D prices = withBulk<BulkPriceReceiver, RPrice, &BulkPriceReceiver::setBulkPrices>(
        toRecordsById<PriceReceiver, RPrice, &PriceReceiver::setPrice, &PriceReceiver::loadPriceError>());
    const D stocks = withBulk<BulkStockReceiver, RStock, &BulkStockReceiver::setBulkStocks>(
        toRecordsById<StockReceiver, RStock, &StockReceiver::setStock, &StockReceiver::loadStockError>());
    // Two rows share this deliverer, DEPARTMENT and SUPPLIERDEPARTMENT, so a DepartmentReceiver
    // gets both kinds through the same two methods.
    const D departments = toRecordsById<DepartmentReceiver, RDepartment, &DepartmentReceiver::setDepartment,
                                        &DepartmentReceiver::loadDepartmentError>();
    const D packagings = toRecordsById<PackagingReceiver, RPackaging, &PackagingReceiver::setPackaging,
                                       &PackagingReceiver::loadPackagingError>();
    const D articleDetails = toRecordsById<ArticleDetailReceiver, RArticleDetail, &ArticleDetailReceiver::setArticleDetail,
                                           &ArticleDetailReceiver::loadArticleDetailError>();
    // Icons and images carry the same record class, RImage; what keeps them apart is the receiver
    // interface, so one object can take both without mixing them up.
    const D icons = toRecordsById<IconReceiver, RImage, &IconReceiver::setIcon, &IconReceiver::loadIconError>();
    const D images = toRecordsById<ImageReceiver, RImage, &ImageReceiver::setImage, &ImageReceiver::loadImageError>();
    const D documentInfos = toRecordsById<DocumentInfoReceiver, RDocumentInfo, &DocumentInfoReceiver::setDocumentInfo,
                                          &DocumentInfoReceiver::loadDocumentInfoError>();
    const D suppliers = toRecordsById<SupplierReceiver, RSupplier, &SupplierReceiver::setSupplier,
                                      &SupplierReceiver::loadSupplierError>();
    const D departmentDetails =
        toRecordsById<DepartmentDetailReceiver, RDepartmentDetail, &DepartmentDetailReceiver::setDepartmentDetail,
                      &DepartmentDetailReceiver::loadDepartmentDetailError>();
    // Built on `none`, so there is a receiver for the load of all stores but none for a single
    // store by its id.
    const D physicalStores = withAll<AllPhysicalStoresReceiver, RPhysicalStore,
                                     &AllPhysicalStoresReceiver::setAllPhysicalStores,
                                     &AllPhysicalStoresReceiver::loadAllPhysicalStoresError>(none);
    const D longtails = toRecordsById<ArticleLongtailReceiver, RIdList, &ArticleLongtailReceiver::setLongtail,
                                      &ArticleLongtailReceiver::loadLongtailError>();
    const D profiles = withAll<AllConfigurationProfilesReceiver, RConfigurationProfile,
                               &AllConfigurationProfilesReceiver::setAllConfigurationProfiles,
                               &AllConfigurationProfilesReceiver::loadAllConfigurationProfilesError>(
        toRecordsById<ConfigurationProfileReceiver, RConfigurationProfile,
                      &ConfigurationProfileReceiver::setConfigurationProfile,
                      &ConfigurationProfileReceiver::loadConfigurationProfileError>());
    const D articleGroups = withBulk<BulkConfigurationArticleGroupReceiver, RConfigurationArticleGroup,
                                     &BulkConfigurationArticleGroupReceiver::setBulkConfigurationArticleGroups>(
        toRecordsById<ConfigurationArticleGroupReceiver, RConfigurationArticleGroup,
                      &ConfigurationArticleGroupReceiver::setConfigurationArticleGroup,
                      &ConfigurationArticleGroupReceiver::loadConfigurationArticleGroupError>());

    // References and not copies: row() keeps the address of the key class, so each of these
    // objects has to live as long as the table.
    const auto& i32 = ZDRIdent32::keyClass();
    const auto& args = ZDRIdent32WithArgs::keyClass();
    const auto& bytes = ZDRIdentByteArray::keyClass();
    const auto& text = ZDRIdent::keyClass();
    const auto& external = ZDRIdentExternal::keyClass();
    std::vector<E> t;
    // `e` is used again for many rows below. Each tableRow() result replaces it whole, so no
    // option of one row leaks into the next, as long as the options are set after the assignment
    // and before push_back(), which copies.
    E e = tableRow(kResourceShopConfigurations, "SHOPCONFIGURATIONS", i32, 1, "RShopConfigurations", shopConfigurations(), S::Full, S::Full);
    e.resourceURL = true;
    t.push_back(e);
    t.push_back(tableRow(kResourceShop, "SHOP", i32, 1, "RShop", none, S::Full, S::Full));
    e = tableRow(kResourceArticle, "ARTICLE", i32, 1, "RArticle", articles, S::Full, S::Diff);
    e.searchIndexerClass = "RArticle";
    t.push_back(e);
    t.push_back(tableRow(kResourcePrice, "PRICE", i32, 1, "RPrice", prices, S::Full, S::Diff));
    // Filled by a full first sync and then left alone by later ones (NoSync); the two URL flags
    // let single and bulk fetches bring newer values.
    e = tableRow(kResourceStock, "STOCK", i32, 1, "RStockFull", stocks, S::Full, S::NoSync);
    e.resourceURL = e.bulkURL = true;
    e.refreshAge = 25200;
    t.push_back(e);
    e = tableRow(kResourceSupplierDepartment, "SUPPLIERDEPARTMENT", i32, 1, "RDepartment", departments, S::Full, S::Diff);
    e.searchIndexerClass = "RDepartment";
    t.push_back(e);
    // Has to come after SUPPLIERDEPARTMENT: configureResourceManager() looks the fallback up among
    // the resources it has already registered, and in the other order this row would be registered
    // without one.
    e = tableRow(kResourceDepartment, "DEPARTMENT", i32, 1, "RDepartment", departments, S::Full, S::Diff);
    e.searchIndexerClass = "RDepartment";
    e.fallbackResourceId = kResourceSupplierDepartment;
    e.fallbackMode = 0;
    t.push_back(e);
    t.push_back(tableRow(kResourcePackaging, "PACKAGING", i32, 1, "RPackaging", packagings, S::Full, S::Diff));
    // maxDeletes belongs to the IncrDel update strategy; strategyFor() does not use it for the
    // Clear that is given for the first sync.
    e = tableRow(kResourceArticleDetail, "ARTICLEDETAIL", i32, 0, "RArticleDetail", articleDetails, S::Clear, S::IncrDel);
    e.maxDeletes = 5000;
    e.resourceURL = true;
    t.push_back(e);
    e = tableRow(kResourceIcon, "ICON", args, 1, "RImage", icons, S::Clear, S::IncrDel);
    e.maxElements = 10000;
    e.maxDeletes = 5000;
    e.resourceURL = true;
    // The variant an icon has when no arguments are named: x=50 and y=50. The IMAGE row sets no
    // such default.
    e.defaultVariantArgs = ZDRIdentArgs{{"x", "50"}, {"y", "50"}};
    t.push_back(e);
    e = tableRow(kResourceImage, "IMAGE", args, 1, "RImage", images, S::Clear, S::IncrDel);
    e.maxElements = 1000;
    e.maxDeletes = 5000;
    e.resourceURL = true;
    t.push_back(e);
    e = tableRow(kResourceDocument, "DOCUMENT", args, 0, "RDocument", documents(), S::Clear, S::IncrDel);
    e.maxElements = 10000;
    e.maxDeletes = 5000;
    e.resourceURL = true;
    e.progressReport = true;
    t.push_back(e);
    // The one row whose update strategy is not fixed here: strategyFor() chooses between Full and
    // Diff when the resources are configured.
    t.push_back(tableRow(kResourceInformation, "INFORMATION", i32, 1, "RInformation", none, S::Full, S::InformationUpdate));
    t.push_back(tableRow(kResourceDocumentInfo, "DOCUMENT_INFO", i32, 1, "RDocumentInfo", documentInfos));
    t.push_back(tableRow(kResourceSupplier, "SUPPLIER", i32, 1, "RSupplier", suppliers, S::Full, S::Diff));
    // This row's crypt setting makes configureResourceManager() give the resource a key.
    // accessStringForResourceId() must know the id too, or the key it sets would be none.
    e = tableRow(kResourceUser, "USER", i32, 1, "RUser", none);
    e.crypt = E::Crypt::AccessString;
    t.push_back(e);
    t.push_back(tableRow(kResourceBasketPosition, "BASKETPOSITION", bytes, 1, "Position", none));
    t.push_back(tableRow(kResourceShoppingList, "SHOPPINGLIST", bytes, 1, "ShoppingList", none));
    t.push_back(tableRow(kResourceOrder, "ORDER", bytes, 1, "Order", none));
    t.push_back(tableRow(kResourceAddress, "ADDRESS", bytes, 1, "RAddress", none));
    // Encrypted per request with the access string (the resource keeps no key, so that records of earlier
    // versions, written without one, can still be read once and then rewritten encrypted).
    t.push_back(tableRow(kResourcePaymentMethod, "PAYMENTMETHOD", bytes, 1, "RPaymentMethod", none));
    t.push_back(tableRow(kResourceString, "STRING", text, 1, "NSString", none));
    t.push_back(tableRow(kResourceData, "DATA", text, 1, "NSData", none));

    // Resources that later screens load.
    t.push_back(tableRow(kResourceDepartmentDetail, "DEPARTMENTDETAIL", i32, 1, "RDepartmentDetail", departmentDetails, S::Full, S::Diff));
    t.push_back(tableRow(kResourcePhysicalStore, "PHYSICALSTORE", i32, 1, "RPhysicalStore", physicalStores, S::Full, S::Full));
    // Tiled images come from an image server as it serves them: JPEG (or PNG) tiles and an XML document.
    e = tableRow(kResourceTiledImage, "TILE", external, 0, "RTiledImage", none);
    e.maxElements = 1000;
    e.external = true;
    // For an external row the URL itself does not come from this flag, since
    // configureResourceManager() tests `external` first. The flag still counts: the loop at the
    // end gives a fetch limit only to rows that have it.
    e.resourceURL = true;
    e.contentTypes = {"image/jpeg", "image/png", "application/octet-stream"};
    t.push_back(e);
    e = tableRow(kResourceTiledImageProperties, "TILEDIMAGEPROPERTIES", external, 1, "RTiledImageProperties", tiledImageProperties());
    e.maxElements = 1000;
    e.external = true;
    e.resourceURL = true;
    e.contentTypes = {"text/xml", "application/xml", "application/octet-stream"};
    t.push_back(e);
    e = tableRow(kResourceArticleLongtail, "LONGTAIL", i32, 1, "RIdList", longtails);
    e.resourceURL = e.bulkURL = true;
    t.push_back(e);
    e = tableRow(kResourceRemoteArticleSearch, "REMOTESEARCH", text, 1, "RRemoteArticleSearchResult", remoteArticleSearch());
    // No storage descriptor is made for this row, so its store type has no effect and an answer
    // lives only as long as someone holds it.
    e.stored = false;
    e.resourceURL = true;
    t.push_back(e);
    // The configurator's profiles and article groups are not registered (nothing syncs, stores or shows them):
    // only their deliverers stand, so that a load of one reaches its receiver's error method.
    unregistered.push_back(tableRow(kResourceConfigurationProfile, "CONFIGURATIONPROFILE", i32, 1, "RConfigurationProfile",
                                    profiles));
    unregistered.push_back(tableRow(kResourceConfigurationArticleGroup, "CONFIGURATIONARTICLEGROUP", i32, 1,
                                    "RConfigurationArticleGroup", articleGroups));
    t.push_back(tableRow(kResourceFavoriteArticle, "FAVORITEARTICLE", bytes, 1, "RFavoriteArticle", none));

    // What one fetched object may weigh, by what the app makes of it: a picture is shown at most at twice the
    // screen (16 MB is far more than any sensible JPEG or PNG of that), a document is refused above 64 MB when
    // it is opened, and a record or XML document is a few kilobytes. A larger answer stores nothing.
    for (auto& row : t) {
        // Rows without a resource URL keep the entry's default limit. The unregistered kinds are
        // not in `t` and so get none here either.
        if (!row.resourceURL) continue;
        const std::string_view clazz = row.recordClass;
        // ICON and IMAGE both have the class RImage, so each gets 16 << 20 = 16777216 bytes;
        // DOCUMENT gets 67108864, and STOCK, which matches neither test, 8388608. A new picture
        // class has to be named here, or it falls under the smallest limit.
        if (clazz == "RImage" || clazz == "RTiledImage") row.maxFetchBytes = 16ull << 20;
        else if (clazz == "RDocument") row.maxFetchBytes = 64ull << 20;
        else row.maxFetchBytes = 8ull << 20;
    }
    // Pictures weigh tens of kilobytes and more; every other key-value record a few hundred bytes.
    for (auto& row : t) row.largeRecords = std::string_view(row.recordClass) == "RImage";
    return t;
}

// Turns a row's strategy into the engine's object. Null stands for EngineDefault; the rows above
// name both strategies or neither, so a null does not reach a resource from this table.
ZDRResourceSyncStrategy::Ptr strategyFor(S s, int32_t maxDeletes) {
    switch (s) {
        case S::Full: return ZDRResourceSyncStrategy::full();
        case S::Diff: return ZDRResourceSyncStrategy::diff();
        case S::Clear: return ZDRResourceSyncStrategy::clear();
        case S::NoSync: return ZDRResourceSyncStrategy::noSync();
        // The cap comes from the row: 5000 for ARTICLEDETAIL, ICON, IMAGE and DOCUMENT. A new
        // IncrDel row that sets no maxDeletes passes the entry's default.
        case S::IncrDel: return ZDRResourceSyncStrategyIncrDel::strategyWithMaxDeletes(maxDeletes);
        // The key is read while the resources are being configured, not at each sync: once it is
        // set, the change to Diff takes effect with the next configureResourceManager().
        case S::InformationUpdate:
            // Diff once the first sync of this version has completed (the sync screen sets the key), Full before.
            return platform::UserDefaults::standard()->objectForKey("migrationFromOrvo2.0IsCompleted").isNone()
                       ? ZDRResourceSyncStrategy::full()
                       : ZDRResourceSyncStrategy::diff();
        case S::EngineDefault: break;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<ResourceAccessConfigDelegate> makeResourceAccessConfig() {
    // The name in the string is the only link to the class here, so a renamed class still compiles
    // and is missed only at run time. Callers have to check the result for null.
    return platform::ClassRegistry::shared().createAs<ResourceAccessConfigDelegate>("ResourceAccessConfigImpl");
}

std::optional<std::vector<uint32_t>> ResourceAccessConfigImpl::sharedSyncResourceIds() const {
    // Written as plain numbers, as are the two lists below: a constant changed in ResourceIds.h
    // does not change them, so both places must be kept in step by hand.
    return std::vector<uint32_t>{27, 18, 7, 34};
}

std::optional<std::vector<uint32_t>> ResourceAccessConfigImpl::privateSyncResourceIds() const {
    // The standard list, then the catalogue resources that later screens load: department details (the
    // department pages' detail page) and physical stores (the store locator, the store pages, the user's stores).
    return std::vector<uint32_t>{0, 1, 2, 3, 29, 4, 13, 5, 30, 28, 8, 14};
}

std::optional<std::vector<uint32_t>> ResourceAccessConfigImpl::localResourceIds() const {
    // The standard list, then the favourite articles: unregistered, the favourites would be lost at every end of
    // the application.
    return std::vector<uint32_t>{26, 20, 33, 21, 22, 23, 24, 10, 11, 35};
}

// Fills the fields that each kind must have and leaves the rest at the entry's defaults, for the
// caller to set on the returned copy. `key` must outlive the entry, which keeps only its address.
ResourceTableEntry ResourceAccessConfigImpl::row(uint32_t id, const char* name, const ZDRIdentClass& key, int32_t storeType,
                                                  const char* recordClass, ResourceDeliverer deliverer,
                                                  ResourceTableEntry::Strategy init, ResourceTableEntry::Strategy update) {
    E e;
    e.id = id;
    e.name = name;
    e.keyClass = &key;
    e.storeType = storeType;
    // The store takes the resource's own id, so kinds with different ids never share a store id,
    // and changing an id also points the kind at another store.
    e.storeId = id;
    e.recordClass = recordClass;
    e.deliverer = deliverer;
    e.initStrategy = init;
    e.updateStrategy = update;
    return e;
}

// Finds the deliverer for an id, or null for an id that neither table has. The pointers lead into
// the rows that tables() keeps, which stay valid because those vectors are never changed after
// they are built.
const ResourceDeliverer* ResourceAccessConfigImpl::delivererFor(uint32_t resourceId) {
    // Built once, at the first call; the language makes other threads wait until it is complete,
    // and later calls only read it.
    static const std::map<uint32_t, const ResourceDeliverer*> byId = [] {
        std::map<uint32_t, const ResourceDeliverer*> m;
        for (const auto& row : table()) m[row.id] = &row.deliverer;
        // Entered second, so if an id ever stood in both tables, the unregistered kind's deliverer
        // would win.
        for (const auto& row : unregisteredKinds()) m[row.id] = &row.deliverer;
        // The second numbering of articles, prices and stock is delivered as they are.
        m[kResourceArticleAlt] = m[kResourceArticle];
        m[kResourcePriceAlt] = m[kResourcePrice];
        m[kResourceStockAlt] = m[kResourceStock];
        return m;
    }();
    auto it = byId.find(resourceId);
    return it == byId.end() ? nullptr : it->second;
}

namespace {
// Keeps both lists together because a single run of buildTable() produces them.
struct Tables {
    std::vector<ResourceTableEntry> rows, unregistered;
    // The work is done in the body and not in an initializer: `unregistered` is declared after
    // `rows`, so it would not be constructed yet while `rows` was being initialized from a call
    // that appends to it.
    Tables() { rows = buildTable(unregistered); }
};
const Tables& tables() {
    // Made at the first call, so the key classes and deliverers are not asked for while the
    // program's globals are still being set up. References handed out by table() and
    // unregisteredKinds() last until the program ends.
    static const Tables t;
    return t;
}
}  // namespace

const std::vector<ResourceTableEntry>& ResourceAccessConfigImpl::table() { return tables().rows; }

// Known to delivererFor() but not to configureResourceManager(), which walks table() alone.
const std::vector<ResourceTableEntry>& ResourceAccessConfigImpl::unregisteredKinds() { return tables().unregistered; }

void ResourceAccessConfigImpl::configureResourceManager(ZDRResourceManager& manager, const std::string& resourceURL,
                                                        const std::string& bulkResourceURL) const {
    // What has been registered so far, by id; it serves the fallback lookup below and goes away
    // when the method returns.
    std::map<uint32_t, std::shared_ptr<ZDRResource>> registered;
    for (const auto& e : table()) {
        // Stays null for a row that is not stored, and the resource is then created without
        // storage.
        ZDRStorageDescriptorPtr descriptor;
        if (e.stored) {
            std::optional<std::vector<ZDRStorageSizeLimit>> limits;
            // A maxElements of zero means no limit: the optional stays empty instead of holding a
            // limit of zero elements.
            if (e.maxElements) limits = std::vector{ZDRStorageSizeLimit::withMaxElements(e.maxElements)};
            descriptor = std::make_shared<ZDRStorageDescriptor>(
                e.storeType, e.storeId, std::move(limits),
                e.largeRecords ? ZDRStorageDescriptor::RecordSize::Large : ZDRStorageDescriptor::RecordSize::Small);
        }
        auto resource = std::make_shared<ZDRResource>(e.id, e.name, *e.keyClass, descriptor,
                                                      RecordClasses::valueClass(e.recordClass));
        // The setter takes both strategies at once. When both are EngineDefault, as for
        // DOCUMENT_INFO, it is not called at all, so that no nulls replace what the engine would
        // choose.
        if (e.initStrategy != S::EngineDefault || e.updateStrategy != S::EngineDefault)
            resource->setInitSyncStrategy(strategyFor(e.initStrategy, e.maxDeletes),
                                          strategyFor(e.updateStrategy, e.maxDeletes));
        // Tested before resourceURL because both tile rows set the two flags: their template must
        // be the bare placeholder, and the shop's template would be wrong for keys that are
        // addresses.
        if (e.external) {
            resource->setIsExternalResource();
            resource->setURL("%@");
        } else if (e.resourceURL) {
            resource->setURL(resourceURL);
        }
        // Independent of the branch above: STOCK and LONGTAIL have both a URL for single objects
        // and one for bulk fetches.
        if (e.bulkURL) resource->setBulkURL(bulkResourceURL);
        // Zero means "not set" for this limit and for the refresh age below; the setter is then
        // skipped and the engine's own value stays.
        if (e.maxFetchBytes) resource->setMaxFetchBytes(e.maxFetchBytes);
        if (e.refreshAge) resource->setRefreshAge(e.refreshAge);
        if (e.searchIndexerClass) resource->setSearchIndexerClazz(RecordClasses::searchIndexer(e.searchIndexerClass));
        // The id is optional, so an id of 0 would still count as a fallback. One that is not
        // registered yet is passed over without an error, which is why the order of the rows
        // matters.
        if (e.fallbackResourceId) {
            auto it = registered.find(*e.fallbackResourceId);
            if (it != registered.end()) resource->setFallbackResource(it->second, e.fallbackMode);
        }
        if (e.defaultVariantArgs) resource->setDefaultVariant(ZDRIdent32WithArgs::variantForArgs(*e.defaultVariantArgs));
        if (!e.contentTypes.empty()) resource->setAcceptedContentTypes(e.contentTypes);
        if (e.progressReport) resource->setIsProgressReportEnabled();
        // The key is worked out now and stays with the resource: a later change of the settings
        // does not reach a resource that is already registered.
        if (e.crypt == ResourceTableEntry::Crypt::AccessString)
            resource->setCryptKey(accessStringForResourceId(int32_t(e.id)));
        // Comes last, so that the manager receives the resource with all its options set. The map
        // shares the same object, and a later row's fallback therefore points at the registered
        // resource itself.
        manager.registerResource(resource);
        registered[e.id] = resource;
    }
}

// Gives the same string for users and payment methods and none for other kinds. The user's key is
// set on the resource at registration, whereas for payment methods it has to be asked for with
// each request.
std::optional<std::string> ResourceAccessConfigImpl::accessStringForResourceId(int32_t resourceId) const {
    if (resourceId == int32_t(kResourceUser) || resourceId == int32_t(kResourcePaymentMethod)) return accessString();
    return std::nullopt;
}

// Only the user kind has an earlier key. Payment methods get none, since their earlier records
// were written without a key.
std::optional<std::string> ResourceAccessConfigImpl::migrationAccessStringForResourceId(int32_t resourceId) const {
    if (resourceId == int32_t(kResourceUser)) return userCryptKey();
    return std::nullopt;
}

// Serves two purposes, the local profile file and the earlier key of the user records, so a new
// value in the settings affects the reading of both.
std::string ResourceAccessConfigImpl::userCryptKey() const { return ResourceAccessSettings::current().userFileKey; }

// Derives the key in two steps: SHA-1 of the seed, then hashData() over those 20 bytes. The same
// seed must always lead to the same string; a change to the seed or to either step gives another
// key, which no longer fits records already encrypted.
std::string ResourceAccessConfigImpl::accessString() const {
    // A copy of its own, so that the bytes passed to SHA1() stay in place whatever current()
    // returns.
    std::string seed = ResourceAccessSettings::current().accessStringSeed;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), digest);
    // borrow() is given the address of the local array, so the ZDRData made from it must not be
    // kept beyond this method; it is used up within this statement.
    ZDRData hmac = ZDRUserIdUtil::hashData(ZDRData::borrow(digest, sizeof digest), std::nullopt);
    return hmac.nonPrintableStringCopy();
}
