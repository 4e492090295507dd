#pragma once
#include <cstdint>

// The numbering of record kinds that the engine, the resource access, the aggregates and the screens share.
// The resource table (ResourceAccessConfigImpl) registers those that are stored or synchronised.
enum ResourceId : uint32_t {
    kResourceShop = 0,
    kResourceArticle = 1,
    kResourcePrice = 2,
    kResourceStock = 3,
    kResourceDepartment = 4,
    kResourceArticleDetail = 5,
    kResourceImage = 7,
    kResourceDepartmentDetail = 8,
    kResourceString = 10,
    kResourceData = 11,
    kResourcePackaging = 13,
    kResourcePhysicalStore = 14,
    kResourceTiledImage = 15,
    kResourceTiledImageProperties = 16,
    kResourceArticleLongtail = 17,
    kResourceIcon = 18,
    kResourceUser = 20,
    kResourceShoppingList = 21,
    kResourceOrder = 22,
    kResourceAddress = 23,
    kResourcePaymentMethod = 24,
    kResourceRemoteArticleSearch = 25,
    kResourceDocumentInfo = 26,
    kResourceDocument = 27,
    kResourceSupplier = 28,
    kResourceSupplierDepartment = 29,
    kResourceInformation = 30,
    kResourceConfigurationProfile = 31,
    kResourceConfigurationArticleGroup = 32,
    kResourceBasketPosition = 33,
    kResourceShopConfigurations = 34,
    kResourceFavoriteArticle = 35,
    // Routed like articles, prices and stock; nothing loads them.
    kResourceArticleAlt = 1001,
    kResourcePriceAlt = 1002,
    kResourceStockAlt = 1003,
};

// "No such domain" (and "no shop chosen yet"), 0xFFFFFFFF.
inline constexpr uint32_t kNoDomainId = UINT32_MAX;
