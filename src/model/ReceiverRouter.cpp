#include "model/ReceiverRouter.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/search/ZDRQuery.h"
#include "model/RecordTypes.h"
#include "model/ResourceIds.h"
#include "platform/Log.h"

namespace {

template <class T>
RecordPtr<T> recordAs(const ZDRObjectPtr& object) {
    return std::dynamic_pointer_cast<const T>(std::const_pointer_cast<const ZDRSerializable>(object));
}

platform::ErrorPtr wrongClass(uint32_t resourceId) {
    return storageFailure("Unexpected record class for resource " + std::to_string(resourceId));
}

void wrongReceiver(uint32_t resourceId) {
    SC_LOG_WNG("Receiver of another kind for resource " + std::to_string(resourceId) + "; result dropped");
}

// Calls the receiver's record method with the record, or its error method when the record is of another
// class. R is the receiver interface, T the record class.
template <class R, class T, class Set, class Fail>
void deliver(Receiver* base, uint32_t resourceId, const ZDRObjectPtr& object, uint32_t id, bool hasFollowUp, Set set,
             Fail fail) {
    auto* receiver = dynamic_cast<R*>(base);
    if (!receiver) return wrongReceiver(resourceId);
    if (auto record = recordAs<T>(object)) (receiver->*set)(record, id, hasFollowUp);
    else (receiver->*fail)(wrongClass(resourceId), id);
}

template <class R, class Fail>
void deliverError(Receiver* base, uint32_t resourceId, const platform::ErrorPtr& error, uint32_t id, Fail fail) {
    auto* receiver = dynamic_cast<R*>(base);
    if (!receiver) return wrongReceiver(resourceId);
    (receiver->*fail)(error, id);
}

template <class T>
RecordsById<T> multiDictionary(const ZDRObjectsByKey& objects) {
    RecordsById<T> out;
    for (const auto& [key, object] : objects)
        if (auto record = recordAs<T>(object)) out[ReceiverRouter::id32Of(*key)] = record;
    return out;
}

ErrorsById errorDictionary(const ZDRErrorByKey& errors) {
    ErrorsById out;
    for (const auto& [key, error] : errors) out[ReceiverRouter::id32Of(*key)] = error;
    return out;
}

FollowUpIds idsFromKeys(const std::vector<ZDRIdentPtr>& keys) {
    if (keys.empty()) return std::nullopt;
    std::vector<uint32_t> ids;
    ids.reserve(keys.size());
    for (const auto& key : keys) ids.push_back(ReceiverRouter::id32Of(*key));
    return ids;
}

}  // namespace

std::shared_ptr<ReceiverRouter> ReceiverRouter::shared() {
    static auto router = std::make_shared<ReceiverRouter>();
    return router;
}

uint32_t ReceiverRouter::id32Of(const ZDRIdent& key) {
    if (auto* k = dynamic_cast<const ZDRIdent32*>(&key)) return k->id32();
    if (auto* k = dynamic_cast<const ZDRIdent32WithArgs*>(&key)) return k->id32();
    return 0;
}

bool ReceiverRouter::resourceLoaded(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key, const ZDRObjectPtr& object,
                                    bool hasFollowUp, const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    Receiver* r = holder.get();
    if (!r || !key) return true;
    uint32_t id = id32Of(*key);
    switch (resourceId) {
        case kResourceArticle:
        case kResourceArticleAlt:
            deliver<ArticleReceiver, RArticle>(r, resourceId, object, id, hasFollowUp, &ArticleReceiver::setArticle,
                                               &ArticleReceiver::loadArticleError);
            break;
        case kResourcePrice:
        case kResourcePriceAlt:
            deliver<PriceReceiver, RPrice>(r, resourceId, object, id, hasFollowUp, &PriceReceiver::setPrice,
                                           &PriceReceiver::loadPriceError);
            break;
        case kResourceStock:
        case kResourceStockAlt:
            deliver<StockReceiver, RStock>(r, resourceId, object, id, hasFollowUp, &StockReceiver::setStock,
                                           &StockReceiver::loadStockError);
            break;
        case kResourceDepartment:
        case kResourceSupplierDepartment:
            deliver<DepartmentReceiver, RDepartment>(r, resourceId, object, id, hasFollowUp,
                                                     &DepartmentReceiver::setDepartment,
                                                     &DepartmentReceiver::loadDepartmentError);
            break;
        case kResourceArticleDetail:
            deliver<ArticleDetailReceiver, RArticleDetail>(r, resourceId, object, id, hasFollowUp,
                                                           &ArticleDetailReceiver::setArticleDetail,
                                                           &ArticleDetailReceiver::loadArticleDetailError);
            break;
        case kResourceImage:
            deliver<ImageReceiver, RImage>(r, resourceId, object, id, hasFollowUp, &ImageReceiver::setImage,
                                           &ImageReceiver::loadImageError);
            break;
        case kResourceDepartmentDetail:
            deliver<DepartmentDetailReceiver, RDepartmentDetail>(r, resourceId, object, id, hasFollowUp,
                                                                 &DepartmentDetailReceiver::setDepartmentDetail,
                                                                 &DepartmentDetailReceiver::loadDepartmentDetailError);
            break;
        case kResourcePackaging:
            deliver<PackagingReceiver, RPackaging>(r, resourceId, object, id, hasFollowUp,
                                                   &PackagingReceiver::setPackaging,
                                                   &PackagingReceiver::loadPackagingError);
            break;
        case kResourceTiledImageProperties: {
            auto* receiver = dynamic_cast<TiledImagePropertiesReceiver*>(r);
            if (!receiver) return wrongReceiver(resourceId), true;
            if (auto record = recordAs<RTiledImageProperties>(object)) receiver->setTiledImageProperties(record, key);
            else receiver->loadTiledImagePropertiesError(wrongClass(resourceId), key);
            break;
        }
        case kResourceArticleLongtail:
            deliver<ArticleLongtailReceiver, RIdList>(r, resourceId, object, id, hasFollowUp,
                                                      &ArticleLongtailReceiver::setLongtail,
                                                      &ArticleLongtailReceiver::loadLongtailError);
            break;
        case kResourceIcon:
            deliver<IconReceiver, RImage>(r, resourceId, object, id, hasFollowUp, &IconReceiver::setIcon,
                                          &IconReceiver::loadIconError);
            break;
        case kResourceRemoteArticleSearch: {
            auto* receiver = dynamic_cast<RemoteArticleSearchDelegate*>(r);
            if (!receiver) return wrongReceiver(resourceId), true;
            auto query = ZDRQuery::make(key->identifier());
            if (auto record = recordAs<RRemoteArticleSearchResult>(object))
                receiver->remoteArticleSearchFinished(record, query, hasFollowUp);
            else receiver->remoteArticleSearchFinishedWithError(wrongClass(resourceId), query);
            break;
        }
        case kResourceDocumentInfo:
            deliver<DocumentInfoReceiver, RDocumentInfo>(r, resourceId, object, id, hasFollowUp,
                                                         &DocumentInfoReceiver::setDocumentInfo,
                                                         &DocumentInfoReceiver::loadDocumentInfoError);
            break;
        case kResourceDocument:
            deliver<DocumentReceiver, RDocument>(r, resourceId, object, id, hasFollowUp, &DocumentReceiver::setDocument,
                                                 &DocumentReceiver::loadDocumentError);
            break;
        case kResourceSupplier:
            deliver<SupplierReceiver, RSupplier>(r, resourceId, object, id, hasFollowUp, &SupplierReceiver::setSupplier,
                                                 &SupplierReceiver::loadSupplierError);
            break;
        case kResourceConfigurationProfile:
            deliver<ConfigurationProfileReceiver, RConfigurationProfile>(
                r, resourceId, object, id, hasFollowUp, &ConfigurationProfileReceiver::setConfigurationProfile,
                &ConfigurationProfileReceiver::loadConfigurationProfileError);
            break;
        case kResourceConfigurationArticleGroup:
            deliver<ConfigurationArticleGroupReceiver, RConfigurationArticleGroup>(
                r, resourceId, object, id, hasFollowUp,
                &ConfigurationArticleGroupReceiver::setConfigurationArticleGroup,
                &ConfigurationArticleGroupReceiver::loadConfigurationArticleGroupError);
            break;
        case kResourceShopConfigurations: {
            auto* receiver = dynamic_cast<ShopConfigurationsReceiver*>(r);
            if (!receiver) return wrongReceiver(resourceId), true;
            if (auto record = recordAs<RShopConfigurations>(object)) receiver->setShopConfigurations(record);
            else receiver->loadShopConfigurationsError(wrongClass(resourceId));
            break;
        }
        default: break;
    }
    return true;
}

bool ReceiverRouter::resourceLoadFailed(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key,
                                        const platform::ErrorPtr& error, const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    Receiver* r = holder.get();
    if (!r || !key) return true;
    uint32_t id = id32Of(*key);
    switch (resourceId) {
        case kResourceArticle:
        case kResourceArticleAlt:
            deliverError<ArticleReceiver>(r, resourceId, error, id, &ArticleReceiver::loadArticleError);
            break;
        case kResourcePrice:
        case kResourcePriceAlt:
            deliverError<PriceReceiver>(r, resourceId, error, id, &PriceReceiver::loadPriceError);
            break;
        case kResourceStock:
        case kResourceStockAlt:
            deliverError<StockReceiver>(r, resourceId, error, id, &StockReceiver::loadStockError);
            break;
        case kResourceDepartment:
        case kResourceSupplierDepartment:
            deliverError<DepartmentReceiver>(r, resourceId, error, id, &DepartmentReceiver::loadDepartmentError);
            break;
        case kResourceArticleDetail:
            deliverError<ArticleDetailReceiver>(r, resourceId, error, id, &ArticleDetailReceiver::loadArticleDetailError);
            break;
        case kResourceImage:
            deliverError<ImageReceiver>(r, resourceId, error, id, &ImageReceiver::loadImageError);
            break;
        case kResourceDepartmentDetail:
            deliverError<DepartmentDetailReceiver>(r, resourceId, error, id,
                                                   &DepartmentDetailReceiver::loadDepartmentDetailError);
            break;
        case kResourcePackaging:
            deliverError<PackagingReceiver>(r, resourceId, error, id, &PackagingReceiver::loadPackagingError);
            break;
        case kResourceTiledImageProperties:
            if (auto* receiver = dynamic_cast<TiledImagePropertiesReceiver*>(r))
                receiver->loadTiledImagePropertiesError(error, key);
            else wrongReceiver(resourceId);
            break;
        case kResourceArticleLongtail:
            deliverError<ArticleLongtailReceiver>(r, resourceId, error, id, &ArticleLongtailReceiver::loadLongtailError);
            break;
        case kResourceIcon: deliverError<IconReceiver>(r, resourceId, error, id, &IconReceiver::loadIconError); break;
        case kResourceRemoteArticleSearch:
            if (auto* receiver = dynamic_cast<RemoteArticleSearchDelegate*>(r))
                receiver->remoteArticleSearchFinishedWithError(error, ZDRQuery::make(key->identifier()));
            else wrongReceiver(resourceId);
            break;
        case kResourceDocumentInfo:
            deliverError<DocumentInfoReceiver>(r, resourceId, error, id, &DocumentInfoReceiver::loadDocumentInfoError);
            break;
        case kResourceDocument:
            deliverError<DocumentReceiver>(r, resourceId, error, id, &DocumentReceiver::loadDocumentError);
            break;
        case kResourceSupplier:
            deliverError<SupplierReceiver>(r, resourceId, error, id, &SupplierReceiver::loadSupplierError);
            break;
        case kResourceConfigurationProfile:
            deliverError<ConfigurationProfileReceiver>(r, resourceId, error, id,
                                                       &ConfigurationProfileReceiver::loadConfigurationProfileError);
            break;
        case kResourceConfigurationArticleGroup:
            deliverError<ConfigurationArticleGroupReceiver>(
                r, resourceId, error, id, &ConfigurationArticleGroupReceiver::loadConfigurationArticleGroupError);
            break;
        case kResourceShopConfigurations:
            if (auto* receiver = dynamic_cast<ShopConfigurationsReceiver*>(r)) receiver->loadShopConfigurationsError(error);
            else wrongReceiver(resourceId);
            break;
        default: break;
    }
    return true;
}

bool ReceiverRouter::resourceLoadProgress(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key, float progress,
                                          uint32_t loadedBytes, uint32_t totalBytes, const ZDRRecipient& recipient) {
    if (resourceId != kResourceDocument || !key) return true;
    auto holder = unwrap(recipient);
    if (auto* receiver = dynamic_cast<DocumentReceiver*>(holder.get()))
        receiver->setDocumentProgress(progress, loadedBytes, totalBytes, id32Of(*key));
    return true;
}

bool ReceiverRouter::resourceLoadCancelled(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key,
                                           const ZDRRecipient& recipient) {
    if (resourceId != kResourceDocument || !key) return true;
    auto holder = unwrap(recipient);
    if (auto* receiver = dynamic_cast<DocumentReceiver*>(holder.get())) receiver->loadDocumentCancelled(id32Of(*key));
    return true;
}

bool ReceiverRouter::resourceLoadedAll(uint32_t resourceId, uint32_t, const ZDRObjectsByKey& objects,
                                       const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    if (resourceId == kResourcePhysicalStore) {
        if (auto* receiver = dynamic_cast<AllPhysicalStoresReceiver*>(holder.get()))
            receiver->setAllPhysicalStores(multiDictionary<RPhysicalStore>(objects));
    } else if (resourceId == kResourceConfigurationProfile) {
        if (auto* receiver = dynamic_cast<AllConfigurationProfilesReceiver*>(holder.get()))
            receiver->setAllConfigurationProfiles(multiDictionary<RConfigurationProfile>(objects));
    }
    return true;
}

bool ReceiverRouter::resourceLoadAllFailed(uint32_t resourceId, uint32_t, const platform::ErrorPtr& error,
                                           const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    if (resourceId == kResourcePhysicalStore) {
        if (auto* receiver = dynamic_cast<AllPhysicalStoresReceiver*>(holder.get())) receiver->loadAllPhysicalStoresError(error);
    } else if (resourceId == kResourceConfigurationProfile) {
        if (auto* receiver = dynamic_cast<AllConfigurationProfilesReceiver*>(holder.get()))
            receiver->loadAllConfigurationProfilesError(error);
    }
    return true;
}

bool ReceiverRouter::resourceLoadedBulk(uint32_t resourceId, uint32_t, const ZDRObjectsByKey& objects,
                                        const std::vector<ZDRIdentPtr>& keysWithFollowUp,
                                        const ZDRErrorByKey& keyErrors, const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    Receiver* r = holder.get();
    switch (resourceId) {
        case kResourceArticle:
        case kResourceArticleAlt:
            if (auto* receiver = dynamic_cast<BulkArticleReceiver*>(r))
                receiver->setBulkArticles(multiDictionary<RArticle>(objects), errorDictionary(keyErrors),
                                          idsFromKeys(keysWithFollowUp));
            break;
        case kResourcePrice:
        case kResourcePriceAlt:
            if (auto* receiver = dynamic_cast<BulkPriceReceiver*>(r))
                receiver->setBulkPrices(multiDictionary<RPrice>(objects), errorDictionary(keyErrors),
                                        idsFromKeys(keysWithFollowUp));
            break;
        case kResourceStock:
        case kResourceStockAlt:
            if (auto* receiver = dynamic_cast<BulkStockReceiver*>(r))
                receiver->setBulkStocks(multiDictionary<RStock>(objects), errorDictionary(keyErrors),
                                        idsFromKeys(keysWithFollowUp));
            break;
        case kResourceConfigurationArticleGroup:
            if (auto* receiver = dynamic_cast<BulkConfigurationArticleGroupReceiver*>(r))
                receiver->setBulkConfigurationArticleGroups(multiDictionary<RConfigurationArticleGroup>(objects),
                                                            errorDictionary(keyErrors), idsFromKeys(keysWithFollowUp));
            break;
        default: break;
    }
    return true;
}
