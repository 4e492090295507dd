#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "engine/core/ZDRStorageDescriptor.h"
#include "engine/core/ZDRResourceSyncStrategy.h"
#include "foundation/ZDRIdent.h"
#include "platform/Mutex.h"

class ZDRReader;
class ZDRSearchIndexer;

// The class of a resource's objects: its name and how an object is read from its record bytes (the record
// format's initWithReader:). A class without reader (the engine's raw "ZDRData") is handed on as bytes.
class ZDRValueClass {
public:
    using Reader = std::function<std::shared_ptr<ZDRSerializable>(ZDRReader&)>;
    ZDRValueClass(std::string name, Reader reader) : name_(std::move(name)), reader_(std::move(reader)) {}

    // A class whose objects are made by T's constructor from a ZDRReader.
    template <class T>
    static std::shared_ptr<const ZDRValueClass> of(std::string name) {
        return std::make_shared<const ZDRValueClass>(
            std::move(name), [](ZDRReader& reader) -> std::shared_ptr<ZDRSerializable> { return std::make_shared<T>(reader); });
    }
    // The raw bytes class "ZDRData".
    static std::shared_ptr<const ZDRValueClass> data();

    const std::string& name() const { return name_; }
    bool hasReader() const { return bool(reader_); }
    // Reads one object; ZDRReaderException on a broken record, an Exception when the class has no reader.
    std::shared_ptr<ZDRSerializable> readObject(ZDRReader& reader) const;

private:
    const std::string name_;
    const Reader reader_;
};

using ZDRValueClassPtr = std::shared_ptr<const ZDRValueClass>;

// One kind of record: its id, key class, value class and where and how its objects are kept and loaded.
//
// A resource is set up completely before it is registered with the core configuration (registration fills
// in its URL templates once); from then on every engine thread reads it. Only the sync strategies may still
// be replaced later, which is why they are guarded.
class ZDRResource {
public:
    // The engine's internal resource.
    static constexpr uint32_t kInternalResourceId = UINT32_MAX;
    // How a key is carried to the fallback resource.
    static constexpr int32_t kFallbackSameKey = 0;
    static constexpr int32_t kFallbackDefaultVariant = 1;

    // initWithId:name:keyClazz:storageDescriptor:clazz: the descriptor may be none (loaded over HTTP only);
    // a missing value class is an Exception (NSInvalidArgumentException). Both sync strategies are NoSync.
    ZDRResource(uint32_t id, std::string name, const ZDRIdentClass& keyClazz, ZDRStorageDescriptorPtr storageDescriptor,
                ZDRValueClassPtr clazz);

    uint32_t id() const { return id_; }
    const std::string& name() const { return name_; }
    const ZDRIdentClass& keyClazz() const { return *keyClazz_; }
    const ZDRValueClassPtr& clazz() const { return clazz_; }
    const ZDRStorageDescriptorPtr& storageDescriptor() const { return storageDescriptor_; }

    // Neither may be none: Exception "ZDRResource" ("Sync strategies MUST NOT be nil"), nothing changes.
    void setInitSyncStrategy(ZDRResourceSyncStrategy::Ptr initStrategy, ZDRResourceSyncStrategy::Ptr updateStrategy);
    ZDRResourceSyncStrategy::Ptr initSyncStrategy() const;
    ZDRResourceSyncStrategy::Ptr updateSyncStrategy() const;

    void setSearchIndexerClazz(std::shared_ptr<const ZDRSearchIndexer> indexer) { searchIndexerClazz_ = std::move(indexer); }
    const std::shared_ptr<const ZDRSearchIndexer>& searchIndexerClazz() const { return searchIndexerClazz_; }

    void setFallbackResource(std::shared_ptr<const ZDRResource> resource, int32_t mode);
    const std::shared_ptr<const ZDRResource>& fallbackResource() const { return fallbackResource_; }
    int32_t resourceFallbackMode() const { return resourceFallbackMode_; }

    // An external resource's load URL is used as given.
    void setIsExternalResource() { external_ = true; }
    bool isExternal() const { return external_; }
    // Keeps the URL template and makes the accepted content types {"application/octet-stream"}.
    void setURL(std::string url);
    const std::optional<std::string>& url() const { return url_; }
    void setAcceptedContentTypes(std::vector<std::string> types) { acceptedContentTypes_ = std::move(types); }
    const std::vector<std::string>& acceptedContentTypes() const { return acceptedContentTypes_; }
    // The largest answer a single fetch of one object takes; 0: the fetch store's general limit. A larger
    // answer fails the fetch and stores nothing.
    void setMaxFetchBytes(uint64_t bytes) { maxFetchBytes_ = bytes; }
    uint64_t maxFetchBytes() const { return maxFetchBytes_; }
    void setBulkURL(std::string url) { bulkURL_ = std::move(url); }
    const std::optional<std::string>& bulkURL() const { return bulkURL_; }

    // Seconds after which a stored object is reloaded; 0 never.
    void setRefreshAge(uint32_t seconds) { refreshAge_ = seconds; }
    uint32_t refreshAge() const { return refreshAge_; }
    void setDefaultVariant(std::string variant) { defaultVariant_ = std::move(variant); }
    const std::string& defaultVariant() const { return defaultVariant_; }
    void setHasVariantFallback() { variantFallback_ = true; }
    bool variantFallback() const { return variantFallback_; }
    void setBidiSyncMode(int32_t mode) { bidiSyncMode_ = mode; }
    int32_t bidiSyncMode() const { return bidiSyncMode_; }
    void setIsProgressReportEnabled() { progressReportEnabled_ = true; }
    bool isProgressReportEnabled() const { return progressReportEnabled_; }
    void setMaintainInsertionOrderEnabled() { maintainInsertionOrder_ = true; }
    bool maintainInsertionOrder() const { return maintainInsertionOrder_; }
    void setCryptKey(std::optional<std::string> key) { cryptKey_ = std::move(key); }
    const std::optional<std::string>& cryptKey() const { return cryptKey_; }
    // Objects kept in files of their own (the value class is ZDRRLargeObjectRef).
    bool hasLargeObjects() const { return hasLargeObjects_; }

    bool hasVariants() const { return keyClazz_->hasVariants; }
    // YES when variant fallback is on and the key is not already of the default variant.
    bool hasVariantFallbackForKey(const ZDRIdent& key) const;
    // The key with the default variant (none when the key cannot carry it).
    ZDRIdentPtr variantFallbackForKey(const ZDRIdent& key) const;
    bool hasResourceFallback() const { return fallbackResource_ != nullptr; }
    // Mode 0: the very key; mode 1: the key with the fallback resource's default variant; another mode is an
    // Exception named "ERROR" ("Unknown resource fallback mode: <mode>").
    ZDRIdentPtr resourceFallbackKeyForKey(const ZDRIdentPtr& key) const;

    // Fills in the URL templates (called once, at registration): in the load URL of a resource that is not
    // external, and in the bulk URL, the first "%@" becomes the name and then the first "%u" the tenant id.
    // A template without one of them raises an Exception named "ZDRResource".
    void fixURLsWithTenantId(uint32_t tenantId);

private:
    const uint32_t id_;
    const std::string name_;
    const ZDRIdentClass* const keyClazz_;
    const ZDRValueClassPtr clazz_;
    mutable platform::Mutex strategyMutex_;
    ZDRResourceSyncStrategy::Ptr initSyncStrategy_, updateSyncStrategy_ SC_GUARDED_BY(strategyMutex_);
    std::shared_ptr<const ZDRSearchIndexer> searchIndexerClazz_;
    const ZDRStorageDescriptorPtr storageDescriptor_;
    std::shared_ptr<const ZDRResource> fallbackResource_;
    int32_t resourceFallbackMode_ = kFallbackSameKey;
    bool external_ = false;
    std::optional<std::string> url_;
    std::vector<std::string> acceptedContentTypes_;
    std::optional<std::string> bulkURL_;
    uint64_t maxFetchBytes_ = 0;
    uint32_t refreshAge_ = 0;
    std::string defaultVariant_;
    bool variantFallback_ = false;
    int32_t bidiSyncMode_ = 0;
    bool progressReportEnabled_ = false;
    bool maintainInsertionOrder_ = false;
    std::optional<std::string> cryptKey_;
    const bool hasLargeObjects_;
};

using ZDRResourcePtr = std::shared_ptr<const ZDRResource>;
