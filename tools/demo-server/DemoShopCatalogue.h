#pragma once
#include <cstdint>
#include "DemoCatalogue.h"

namespace demo {

// The demo shop as the client's resource table sees it: the configuration domain (0) with the shop
// configurations record, a shared domain with icons, images and documents, and two shops (domains 1 and 2)
// with their catalogue resources, plus the resources that are only fetched over HTTP (longtail, remote
// search, tiles). Resource names are those the client registers ("ARTICLE", "STOCK", ...).
//
// The catalogue records (shop, articles, prices, stocks, departments, supplier departments, packagings,
// article details, icons, images, documents, information pages, suppliers, configuration profiles and
// article groups) are those of the manifest directory that tools/demo-server/catalogue/make_catalogue.py
// generates from demo-catalogue.json, in the layouts the client decodes. The shop configurations record, the
// physical stores, the department details (text pages) and the longtails (three article ids) are written here
// in their real layouts; remote search answers carry short texts ("1;2;3").
inline constexpr uint32_t kDemoConfigurationDomainId = 0;
inline constexpr uint32_t kDemoSharedDomainId = 900;
inline constexpr uint32_t kDemoShopId = 1;
inline constexpr uint32_t kDemoSecondShopId = 2;
inline constexpr uint32_t kDemoArticleCount = 36;
// The instant the demo catalogue's changes count from (1 December 2026, 08:00 UTC, in milliseconds since 1970):
// the time a synced client shows as its last sync.
inline constexpr uint64_t kDemoCatalogueEpoch = 1796112000000ull;

// The generated catalogue directory (tools/demo-server/catalogue/generated of the source tree).
const std::string& demoCatalogueDirectory();
// Adds the demo shop; raises std::runtime_error when the generated directory cannot be read.
void addDemoShop(DemoCatalogue& catalogue);

}  // namespace demo
