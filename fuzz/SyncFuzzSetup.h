#pragma once
#include <memory>
#include <string>
#include <vector>
#include "engine/core/ZDRDomain.h"
#include "engine/core/ZDRResource.h"
#include "engine/core/ZDRStorageDescriptor.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "engine/core/ZDRResourceSyncStrategy.h"
#include "foundation/ZDRIdent.h"

// The client's side of the sync answers that the sync answer target reads and the seed writer answers:
// domain 1 (sync domain 1) with an article resource (numeric keys), a price resource (keys with variants,
// two of them synced) and a document resource (text keys, large objects kept in files).
namespace syncfuzz {

inline constexpr uint32_t kArticle = 1, kPrice = 2, kDocument = 3;
inline const std::vector<std::string> kPriceVariants = {"w=1", "w=2"};

inline std::shared_ptr<ZDRResource> resource(uint32_t id, const std::string& name, const ZDRIdentClass& keyClass,
                                             bool largeObjects) {
    auto descriptor = std::make_shared<ZDRStorageDescriptor>(
        largeObjects ? ZDRStorageDescriptor::kStorageTypeFile : ZDRStorageDescriptor::kStorageTypeKeyValue, id);
    auto r = std::make_shared<ZDRResource>(id, name, keyClass, descriptor,
                                           largeObjects ? ZDRRLargeObjectRef::valueClass() : ZDRValueClass::data());
    r->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::diff());
    return r;
}

inline std::vector<std::shared_ptr<ZDRResource>> resources() {
    return {resource(kArticle, "article", ZDRIdent32::keyClass(), false),
            resource(kPrice, "price", ZDRIdent32WithArgs::keyClass(), false),
            resource(kDocument, "document", ZDRIdent::keyClass(), true)};
}

inline std::shared_ptr<ZDRDomain> domain() {
    auto d = std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{kArticle, kPrice, kDocument});
    d->setSyncedVariants(kPriceVariants, kPrice);
    return d;
}

}  // namespace syncfuzz
