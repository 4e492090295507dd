#include "model/ResourceAccessConfigImpl.h"
#include <openssl/sha.h>
#include <map>
#include <string_view>
#include "engine/ZDRResourceManager.h"
#include "foundation/ZDRUserIdUtil.h"
#include "model/RecordClasses.h"
#include "model/ResourceAccessSettings.h"
#include "model/ResourceIds.h"
#include "platform/ClassRegistry.h"
#include "platform/UserDefaults.h"

namespace {

using E = ResourceTableEntry;
using S = ResourceTableEntry::Strategy;

E tableRow(uint32_t id, const char* name, const ZDRIdentClass& key, int32_t storeType, const char* clazz, S init = S::EngineDefault,
      S update = S::EngineDefault) {
    E e;
    e.id = id;
    e.name = name;
    e.keyClass = &key;
    e.storeType = storeType;
    e.storeId = id;
    e.recordClass = clazz;
    e.initStrategy = init;
    e.updateStrategy = update;
    return e;
}

std::vector<E> buildTable() {
    const auto& i32 = ZDRIdent32::keyClass();
    const auto& args = ZDRIdent32WithArgs::keyClass();
    const auto& bytes = ZDRIdentByteArray::keyClass();
    const auto& text = ZDRIdent::keyClass();
    const auto& external = ZDRIdentExternal::keyClass();
    std::vector<E> t;
    E e = tableRow(kResourceShopConfigurations, "SHOPCONFIGURATIONS", i32, 1, "RShopConfigurations", S::Full, S::Full);
    e.resourceURL = true;
    t.push_back(e);
    t.push_back(tableRow(kResourceShop, "SHOP", i32, 1, "RShop", S::Full, S::Full));
    e = tableRow(kResourceArticle, "ARTICLE", i32, 1, "RArticle", S::Full, S::Diff);
    e.searchIndexerClass = "RArticle";
    t.push_back(e);
    t.push_back(tableRow(kResourcePrice, "PRICE", i32, 1, "RPrice", S::Full, S::Diff));
    e = tableRow(kResourceStock, "STOCK", i32, 1, "RStockFull", S::Full, S::NoSync);
    e.resourceURL = e.bulkURL = true;
    e.refreshAge = 25200;
    t.push_back(e);
    e = tableRow(kResourceSupplierDepartment, "SUPPLIERDEPARTMENT", i32, 1, "RDepartment", S::Full, S::Diff);
    e.searchIndexerClass = "RDepartment";
    t.push_back(e);
    e = tableRow(kResourceDepartment, "DEPARTMENT", i32, 1, "RDepartment", S::Full, S::Diff);
    e.searchIndexerClass = "RDepartment";
    e.fallbackResourceId = kResourceSupplierDepartment;
    e.fallbackMode = 0;
    t.push_back(e);
    t.push_back(tableRow(kResourcePackaging, "PACKAGING", i32, 1, "RPackaging", S::Full, S::Diff));
    e = tableRow(kResourceArticleDetail, "ARTICLEDETAIL", i32, 0, "RArticleDetail", S::Clear, S::IncrDel);
    e.maxDeletes = 5000;
    e.resourceURL = true;
    t.push_back(e);
    e = tableRow(kResourceIcon, "ICON", args, 1, "RImage", S::Clear, S::IncrDel);
    e.maxElements = 10000;
    e.maxDeletes = 5000;
    e.resourceURL = true;
    e.defaultVariantArgs = ZDRIdentArgs{{"x", "50"}, {"y", "50"}};
    t.push_back(e);
    e = tableRow(kResourceImage, "IMAGE", args, 1, "RImage", S::Clear, S::IncrDel);
    e.maxElements = 1000;
    e.maxDeletes = 5000;
    e.resourceURL = true;
    t.push_back(e);
    e = tableRow(kResourceDocument, "DOCUMENT", args, 0, "RDocument", S::Clear, S::IncrDel);
    e.maxElements = 10000;
    e.maxDeletes = 5000;
    e.resourceURL = true;
    e.progressReport = true;
    t.push_back(e);
    t.push_back(tableRow(kResourceInformation, "INFORMATION", i32, 1, "RInformation", S::Full, S::InformationUpdate));
    t.push_back(tableRow(kResourceDocumentInfo, "DOCUMENT_INFO", i32, 1, "RDocumentInfo"));
    t.push_back(tableRow(kResourceSupplier, "SUPPLIER", i32, 1, "RSupplier", S::Full, S::Diff));
    e = tableRow(kResourceUser, "USER", i32, 1, "RUser");
    e.crypt = E::Crypt::AccessString;
    t.push_back(e);
    t.push_back(tableRow(kResourceBasketPosition, "BASKETPOSITION", bytes, 1, "Position"));
    t.push_back(tableRow(kResourceShoppingList, "SHOPPINGLIST", bytes, 1, "ShoppingList"));
    t.push_back(tableRow(kResourceOrder, "ORDER", bytes, 1, "Order"));
    t.push_back(tableRow(kResourceAddress, "ADDRESS", bytes, 1, "RAddress"));
    // Encrypted per request with the access string (the resource keeps no key, so that records of earlier
    // versions, written without one, can still be read once and then rewritten encrypted).
    t.push_back(tableRow(kResourcePaymentMethod, "PAYMENTMETHOD", bytes, 1, "RPaymentMethod"));
    t.push_back(tableRow(kResourceString, "STRING", text, 1, "NSString"));
    t.push_back(tableRow(kResourceData, "DATA", text, 1, "NSData"));

    // Resources that later screens load.
    t.push_back(tableRow(kResourceDepartmentDetail, "DEPARTMENTDETAIL", i32, 1, "RDepartmentDetail", S::Full, S::Diff));
    t.push_back(tableRow(kResourcePhysicalStore, "PHYSICALSTORE", i32, 1, "RPhysicalStore", S::Full, S::Full));
    // Tiled images come from an image server as it serves them: JPEG (or PNG) tiles and an XML document.
    e = tableRow(kResourceTiledImage, "TILE", external, 0, "RTiledImage");
    e.maxElements = 1000;
    e.external = true;
    e.resourceURL = true;
    e.contentTypes = {"image/jpeg", "image/png", "application/octet-stream"};
    t.push_back(e);
    e = tableRow(kResourceTiledImageProperties, "TILEDIMAGEPROPERTIES", external, 1, "RTiledImageProperties");
    e.maxElements = 1000;
    e.external = true;
    e.resourceURL = true;
    e.contentTypes = {"text/xml", "application/xml", "application/octet-stream"};
    t.push_back(e);
    e = tableRow(kResourceArticleLongtail, "LONGTAIL", i32, 1, "RIdList");
    e.resourceURL = e.bulkURL = true;
    t.push_back(e);
    e = tableRow(kResourceRemoteArticleSearch, "REMOTESEARCH", text, 1, "RRemoteArticleSearchResult");
    e.stored = false;
    e.resourceURL = true;
    t.push_back(e);
    t.push_back(tableRow(kResourceConfigurationProfile, "CONFIGURATIONPROFILE", i32, 1, "RConfigurationProfile", S::Full, S::Diff));
    t.push_back(tableRow(kResourceConfigurationArticleGroup, "CONFIGURATIONARTICLEGROUP", i32, 1, "RConfigurationArticleGroup",
                    S::Full, S::Diff));
    t.push_back(tableRow(kResourceFavoriteArticle, "FAVORITEARTICLE", bytes, 1, "RFavoriteArticle"));

    // What one fetched object may weigh, by what the app makes of it: a picture is shown at most at twice the
    // screen (16 MB is far more than any sensible JPEG or PNG of that), a document is refused above 64 MB when
    // it is opened, and a record or XML document is a few kilobytes. A larger answer stores nothing.
    for (auto& row : t) {
        if (!row.resourceURL) continue;
        const std::string_view clazz = row.recordClass;
        if (clazz == "RImage" || clazz == "RTiledImage") row.maxFetchBytes = 16ull << 20;
        else if (clazz == "RDocument") row.maxFetchBytes = 64ull << 20;
        else row.maxFetchBytes = 8ull << 20;
    }
    // Pictures weigh tens of kilobytes and more; every other key-value record a few hundred bytes.
    for (auto& row : t) row.largeRecords = std::string_view(row.recordClass) == "RImage";
    return t;
}

ZDRResourceSyncStrategy::Ptr strategyFor(S s, int32_t maxDeletes) {
    switch (s) {
        case S::Full: return ZDRResourceSyncStrategy::full();
        case S::Diff: return ZDRResourceSyncStrategy::diff();
        case S::Clear: return ZDRResourceSyncStrategy::clear();
        case S::NoSync: return ZDRResourceSyncStrategy::noSync();
        case S::IncrDel: return ZDRResourceSyncStrategyIncrDel::strategyWithMaxDeletes(maxDeletes);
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
    return platform::ClassRegistry::shared().createAs<ResourceAccessConfigDelegate>("ResourceAccessConfigImpl");
}

std::optional<std::vector<uint32_t>> ResourceAccessConfigImpl::sharedSyncResourceIds() const {
    return std::vector<uint32_t>{27, 18, 7, 34};
}

std::optional<std::vector<uint32_t>> ResourceAccessConfigImpl::privateSyncResourceIds() const {
    // The standard list, then the catalogue resources that later screens load: department details (the
    // department pages' detail page) and physical stores (the store locator, the store pages, the user's stores);
    // then the configurator's profiles and article groups, which no screen reads yet.
    return std::vector<uint32_t>{0, 1, 2, 3, 29, 4, 13, 5, 30, 28, 8, 14, 31, 32};
}

std::optional<std::vector<uint32_t>> ResourceAccessConfigImpl::localResourceIds() const {
    // The standard list, then the favourite articles: unregistered, the favourites would be lost at every end of
    // the application.
    return std::vector<uint32_t>{26, 20, 33, 21, 22, 23, 24, 10, 11, 35};
}

const std::vector<ResourceTableEntry>& ResourceAccessConfigImpl::table() {
    static const std::vector<ResourceTableEntry> t = buildTable();
    return t;
}

void ResourceAccessConfigImpl::configureResourceManager(ZDRResourceManager& manager, const std::string& resourceURL,
                                                        const std::string& bulkResourceURL) const {
    std::map<uint32_t, std::shared_ptr<ZDRResource>> registered;
    for (const auto& e : table()) {
        ZDRStorageDescriptorPtr descriptor;
        if (e.stored) {
            std::optional<std::vector<ZDRStorageSizeLimit>> limits;
            if (e.maxElements) limits = std::vector{ZDRStorageSizeLimit::withMaxElements(e.maxElements)};
            descriptor = std::make_shared<ZDRStorageDescriptor>(
                e.storeType, e.storeId, std::move(limits),
                e.largeRecords ? ZDRStorageDescriptor::RecordSize::Large : ZDRStorageDescriptor::RecordSize::Small);
        }
        auto resource = std::make_shared<ZDRResource>(e.id, e.name, *e.keyClass, descriptor,
                                                      RecordClasses::valueClass(e.recordClass));
        if (e.initStrategy != S::EngineDefault || e.updateStrategy != S::EngineDefault)
            resource->setInitSyncStrategy(strategyFor(e.initStrategy, e.maxDeletes),
                                          strategyFor(e.updateStrategy, e.maxDeletes));
        if (e.external) {
            resource->setIsExternalResource();
            resource->setURL("%@");
        } else if (e.resourceURL) {
            resource->setURL(resourceURL);
        }
        if (e.bulkURL) resource->setBulkURL(bulkResourceURL);
        if (e.maxFetchBytes) resource->setMaxFetchBytes(e.maxFetchBytes);
        if (e.refreshAge) resource->setRefreshAge(e.refreshAge);
        if (e.searchIndexerClass) resource->setSearchIndexerClazz(RecordClasses::searchIndexer(e.searchIndexerClass));
        if (e.fallbackResourceId) {
            auto it = registered.find(*e.fallbackResourceId);
            if (it != registered.end()) resource->setFallbackResource(it->second, e.fallbackMode);
        }
        if (e.defaultVariantArgs) resource->setDefaultVariant(ZDRIdent32WithArgs::variantForArgs(*e.defaultVariantArgs));
        if (!e.contentTypes.empty()) resource->setAcceptedContentTypes(e.contentTypes);
        if (e.progressReport) resource->setIsProgressReportEnabled();
        if (e.crypt == ResourceTableEntry::Crypt::AccessString)
            resource->setCryptKey(accessStringForResourceId(int32_t(e.id)));
        manager.registerResource(resource);
        registered[e.id] = resource;
    }
}

std::optional<std::string> ResourceAccessConfigImpl::accessStringForResourceId(int32_t resourceId) const {
    if (resourceId == int32_t(kResourceUser) || resourceId == int32_t(kResourcePaymentMethod)) return accessString();
    return std::nullopt;
}

std::optional<std::string> ResourceAccessConfigImpl::migrationAccessStringForResourceId(int32_t resourceId) const {
    if (resourceId == int32_t(kResourceUser)) return userCryptKey();
    return std::nullopt;
}

std::string ResourceAccessConfigImpl::userCryptKey() const { return ResourceAccessSettings::current().userFileKey; }

std::string ResourceAccessConfigImpl::accessString() const {
    std::string seed = ResourceAccessSettings::current().accessStringSeed;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(seed.data()), seed.size(), digest);
    ZDRData hmac = ZDRUserIdUtil::hashData(ZDRData::borrow(digest, sizeof digest), std::nullopt);
    return hmac.nonPrintableStringCopy();
}
