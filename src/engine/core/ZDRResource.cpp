/*
 * Implements how a resource reads its objects, picks its sync strategies, carries keys over to
 * fallbacks and completes its URL templates. Setup calls come first, then fixURLsWithTenantId
 * turns the templates into usable URLs. The strategies alone are read and replaced under a mutex;
 * the other fields rely on being settled before threads share the resource.
 */
#include "engine/core/ZDRResource.h"
#include "platform/Exception.h"
#include "platform/Mutex.h"

std::shared_ptr<const ZDRValueClass> ZDRValueClass::data() {
    // Built on first use and shared afterwards. The null reader makes hasReader false, so
    // readObject throws for this class.
    static const auto instance = std::make_shared<const ZDRValueClass>("ZDRData", nullptr);
    return instance;
}

std::shared_ptr<ZDRSerializable> ZDRValueClass::readObject(ZDRReader& reader) const {
    if (!reader_)
        throw platform::Exception(platform::kInvalidArgumentException, "Value class " + name_ + " reads no objects");
    return reader_(reader);
}

// The key class is kept by address and must outlive the resource. The large-object test reads the
// member clazz_, since the parameter has been moved from by then; its null check lets construction
// get as far as the exception in the body.
ZDRResource::ZDRResource(uint32_t id, std::string name, const ZDRIdentClass& keyClazz,
                         ZDRStorageDescriptorPtr storageDescriptor, ZDRValueClassPtr clazz)
    : id_(id),
      name_(std::move(name)),
      keyClazz_(&keyClazz),
      clazz_(std::move(clazz)),
      storageDescriptor_(std::move(storageDescriptor)),
      hasLargeObjects_(clazz_ && clazz_->name() == "ZDRRLargeObjectRef") {
    if (!clazz_)
        throw platform::Exception(platform::kInvalidArgumentException, "Resource " + name_ + " has no value class");
    setInitSyncStrategy(ZDRResourceSyncStrategy::noSync(), ZDRResourceSyncStrategy::noSync());
}

void ZDRResource::setInitSyncStrategy(ZDRResourceSyncStrategy::Ptr initStrategy,
                                      ZDRResourceSyncStrategy::Ptr updateStrategy) {
    if (!initStrategy || !updateStrategy) throw platform::Exception("ZDRResource", "Sync strategies MUST NOT be nil");
    platform::MutexLock lock(strategyMutex_);
    initSyncStrategy_ = std::move(initStrategy);
    updateSyncStrategy_ = std::move(updateStrategy);
}

ZDRResourceSyncStrategy::Ptr ZDRResource::initSyncStrategy() const {
    // The pointer is copied under the lock, so a caller's strategy stays alive when
    // setInitSyncStrategy replaces it.
    platform::MutexLock lock(strategyMutex_);
    return initSyncStrategy_;
}

ZDRResourceSyncStrategy::Ptr ZDRResource::updateSyncStrategy() const {
    platform::MutexLock lock(strategyMutex_);
    return updateSyncStrategy_;
}

void ZDRResource::setFallbackResource(std::shared_ptr<const ZDRResource> resource, int32_t mode) {
    // The mode is not checked here; an unknown one throws only when resourceFallbackKeyForKey is
    // called.
    fallbackResource_ = std::move(resource);
    resourceFallbackMode_ = mode;
}

void ZDRResource::setURL(std::string url) {
    url_ = std::move(url);
    // Replaces any types set before, so setAcceptedContentTypes has to be called after setURL to
    // have an effect.
    acceptedContentTypes_ = {"application/octet-stream"};
}

bool ZDRResource::hasVariantFallbackForKey(const ZDRIdent& key) const {
    // A key already in the default variant answers false, as its fallback would be the same
    // variant again.
    return variantFallback_ && !key.isVariant(defaultVariant_);
}

ZDRIdentPtr ZDRResource::variantFallbackForKey(const ZDRIdent& key) const { return key.identWithVariant(defaultVariant_); }

ZDRIdentPtr ZDRResource::resourceFallbackKeyForKey(const ZDRIdentPtr& key) const {
    switch (resourceFallbackMode_) {
    case kFallbackSameKey: return key;
    case kFallbackDefaultVariant:
        if (!key) return key;
        // The variant comes from the fallback resource, not from this one, because the key is
        // meant for a lookup there.
        return key->identWithVariant(fallbackResource_ ? fallbackResource_->defaultVariant() : std::string());
    default:
        throw platform::Exception("ERROR", "Unknown resource fallback mode: " + std::to_string(resourceFallbackMode_));
    }
}

namespace {
// The first "%@" becomes the name, then the first "%u" of the result the tenant id.
std::string fillTemplate(const std::string& templ, const std::string& name, uint32_t tenantId) {
    std::string result = templ;
    // Both searches start at the beginning, so the placeholders may come in either order: with
    // name "news" and tenant 7, "/%u/%@" becomes "/7/news". Later repeats of a placeholder stay as
    // they are.
    size_t at = result.find("%@");
    if (at == std::string::npos) throw platform::Exception("ZDRResource", "No %@ placeholder in load URL.");
    result.replace(at, 2, name);
    size_t u = result.find("%u");
    if (u == std::string::npos) throw platform::Exception("ZDRResource", "No %u placeholder in load URL.");
    result.replace(u, 2, std::to_string(tenantId));
    return result;
}
}  // namespace

void ZDRResource::fixURLsWithTenantId(uint32_t tenantId) {
    // Both are checked before either is changed, so a failed registration leaves the resource as it was.
    std::optional<std::string> url, bulk;
    // Being external exempts only the load URL; a bulk URL is still filled in and must hold both
    // placeholders.
    if (url_ && !external_) url = fillTemplate(*url_, name_, tenantId);
    if (bulkURL_) bulk = fillTemplate(*bulkURL_, name_, tenantId);
    if (url) url_ = std::move(*url);  // the accepted content types declared with the URL stay
    if (bulk) bulkURL_ = std::move(bulk);
}
