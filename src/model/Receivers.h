#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include "model/RecordTypesFwd.h"

// Named here by pointer only: their headers (engine/search/ZDRQuery.h, engine/search/ZDRSearch.h,
// foundation/ZDRIdent.h, platform/Error.h) are for the sources that use them.
class ZDRIdent;
class ZDRQuery;
class ZDRSearchResult;
using ZDRIdentPtr = std::shared_ptr<const ZDRIdent>;
using ZDRQueryPtr = std::shared_ptr<const ZDRQuery>;
using ZDRSearchResultPtr = std::shared_ptr<const ZDRSearchResult>;
namespace platform {
class Error;
using ErrorPtr = std::shared_ptr<const Error>;
}  // namespace platform

// The receivers of the resource access's asynchronous loads. Each load takes the receiver interface of its
// kind, whose methods are all pure: a receiver that lacks one cannot be built, so a missing method is a
// compile error, never a failure on an engine thread.
//
// Threads: every method is called on the engine's main store thread ("StoreMain"), search results on the
// search thread, at once, inside the engine's callback. The record objects are shared and constant. A
// receiver whose data the main thread reads hands it over (platform::MainLoop::post, or a lock); it never
// blocks and never calls a synchronous operation of the resource access (that thread would wait for
// itself). The engine keeps the receiver alive until its last delivery.
//
// Ids are the keys' 32-bit ids (without variant arguments). hasFollowUp: the same key is delivered once
// more (a stored record older than its refresh age, then the fresh copy or a failure).

template <class T>
using RecordPtr = std::shared_ptr<const T>;
template <class T>
using RecordsById = std::map<uint32_t, RecordPtr<T>>;
using ErrorsById = std::map<uint32_t, platform::ErrorPtr>;
// The ids whose fresher copy follows; none when there are none.
using FollowUpIds = std::optional<std::vector<uint32_t>>;

class Receiver {
public:
    virtual ~Receiver() = default;
};

class ArticleReceiver : public virtual Receiver {
public:
    virtual void setArticle(const RecordPtr<RArticle>& article, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadArticleError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class PriceReceiver : public virtual Receiver {
public:
    virtual void setPrice(const RecordPtr<RPrice>& price, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadPriceError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class StockReceiver : public virtual Receiver {
public:
    virtual void setStock(const RecordPtr<RStock>& stock, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadStockError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class DepartmentReceiver : public virtual Receiver {
public:
    virtual void setDepartment(const RecordPtr<RDepartment>& department, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadDepartmentError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class ArticleDetailReceiver : public virtual Receiver {
public:
    virtual void setArticleDetail(const RecordPtr<RArticleDetail>& detail, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadArticleDetailError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class DepartmentDetailReceiver : public virtual Receiver {
public:
    virtual void setDepartmentDetail(const RecordPtr<RDepartmentDetail>& detail, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadDepartmentDetailError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class PackagingReceiver : public virtual Receiver {
public:
    virtual void setPackaging(const RecordPtr<RPackaging>& packaging, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadPackagingError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class ArticleLongtailReceiver : public virtual Receiver {
public:
    virtual void setLongtail(const RecordPtr<RIdList>& longtail, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadLongtailError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class IconReceiver : public virtual Receiver {
public:
    virtual void setIcon(const RecordPtr<RImage>& icon, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadIconError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class ImageReceiver : public virtual Receiver {
public:
    virtual void setImage(const RecordPtr<RImage>& image, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadImageError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class DocumentInfoReceiver : public virtual Receiver {
public:
    virtual void setDocumentInfo(const RecordPtr<RDocumentInfo>& info, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadDocumentInfoError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class DocumentReceiver : public virtual Receiver {
public:
    virtual void setDocument(const RecordPtr<RDocument>& document, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadDocumentError(const platform::ErrorPtr& error, uint32_t id) = 0;
    virtual void setDocumentProgress(float progress, uint32_t loadedBytes, uint32_t totalBytes, uint32_t id) = 0;
    virtual void loadDocumentCancelled(uint32_t id) = 0;
};
class SupplierReceiver : public virtual Receiver {
public:
    virtual void setSupplier(const RecordPtr<RSupplier>& supplier, uint32_t id, bool hasFollowUp) = 0;
    virtual void loadSupplierError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class TiledImagePropertiesReceiver : public virtual Receiver {
public:
    virtual void setTiledImageProperties(const RecordPtr<RTiledImageProperties>& properties, const ZDRIdentPtr& key) = 0;
    virtual void loadTiledImagePropertiesError(const platform::ErrorPtr& error, const ZDRIdentPtr& key) = 0;
};
class AllPhysicalStoresReceiver : public virtual Receiver {
public:
    virtual void setAllPhysicalStores(const RecordsById<RPhysicalStore>& stores) = 0;
    virtual void loadAllPhysicalStoresError(const platform::ErrorPtr& error) = 0;
};
class ShopConfigurationsReceiver : public virtual Receiver {
public:
    virtual void setShopConfigurations(const RecordPtr<RShopConfigurations>& configurations) = 0;
    virtual void loadShopConfigurationsError(const platform::ErrorPtr& error) = 0;
};
class ConfigurationProfileReceiver : public virtual Receiver {
public:
    virtual void setConfigurationProfile(const RecordPtr<RConfigurationProfile>& profile, uint32_t id,
                                         bool hasFollowUp) = 0;
    virtual void loadConfigurationProfileError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class AllConfigurationProfilesReceiver : public virtual Receiver {
public:
    virtual void setAllConfigurationProfiles(const RecordsById<RConfigurationProfile>& profiles) = 0;
    virtual void loadAllConfigurationProfilesError(const platform::ErrorPtr& error) = 0;
};
class ConfigurationArticleGroupReceiver : public virtual Receiver {
public:
    virtual void setConfigurationArticleGroup(const RecordPtr<RConfigurationArticleGroup>& group, uint32_t id,
                                              bool hasFollowUp) = 0;
    virtual void loadConfigurationArticleGroupError(const platform::ErrorPtr& error, uint32_t id) = 0;
};
class BulkConfigurationArticleGroupReceiver : public virtual Receiver {
public:
    virtual void setBulkConfigurationArticleGroups(const RecordsById<RConfigurationArticleGroup>& groups,
                                                   const ErrorsById& errors, const FollowUpIds& withFollowUp) = 0;
};
class BulkArticleReceiver : public virtual Receiver {
public:
    virtual void setBulkArticles(const RecordsById<RArticle>& articles, const ErrorsById& errors,
                                 const FollowUpIds& articlesWithFollowUp) = 0;
};
class BulkPriceReceiver : public virtual Receiver {
public:
    virtual void setBulkPrices(const RecordsById<RPrice>& prices, const ErrorsById& errors,
                               const FollowUpIds& pricesWithFollowUp) = 0;
};
class BulkStockReceiver : public virtual Receiver {
public:
    virtual void setBulkStocks(const RecordsById<RStock>& stocks, const ErrorsById& errors,
                               const FollowUpIds& stocksWithFollowUp) = 0;
};
class RemoteArticleSearchDelegate : public virtual Receiver {
public:
    virtual void remoteArticleSearchFinished(const RecordPtr<RRemoteArticleSearchResult>& result,
                                             const ZDRQueryPtr& query, bool hasFollowUp) = 0;
    virtual void remoteArticleSearchFinishedWithError(const platform::ErrorPtr& error, const ZDRQueryPtr& query) = 0;
};
// Local search: one result per searched resource on the search thread, then, on the main thread, how many
// matches the limit of 100 left out.
class SearchDelegate : public virtual Receiver {
public:
    virtual void searchFinished(const ZDRSearchResultPtr& result) = 0;
    virtual void omittedResults(uint32_t count) = 0;
};
