#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>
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
// physical stores, the department details (text pages in the shop's language) and the longtails (three article
// ids) are written here in their real layouts; remote search answers carry short texts ("1;2;3").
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

// An article as a shop's checkout prices it, read from the records the sync serves for that shop (its "PRICE"
// and "ARTICLE" records): the name, the unit price in the stored unit (cents) with its scale steps (from a
// quantity on, a lower price) and the VAT rate in per mille. A warehouse price counts with its default record.
struct DemoPricedArticle {
    std::string name;
    int64_t price = 0;
    std::vector<std::pair<int64_t, int64_t>> steps;  // (from quantity, unit price), in record order
    int32_t vatPerMille = 0;
    int64_t unitPrice(int64_t quantity) const;
};
// The priced articles of one shop (sync domain) of a catalogue, by article id; a record that does not decode
// is left out (the checkout then does not know the article).
std::map<uint32_t, DemoPricedArticle> pricedArticles(const DemoCatalogue& catalogue, uint32_t shopDomainId);

// The demo shop's editions. The built-in catalogue is edition 1. Edition 2, a later one, changes in each shop:
// the claw hammer's price (article kDemoEditionRepricedArticle) three units up, the spirit level
// (kDemoEditionRemovedArticle) gone from the catalogue (its article, price, stock and detail deleted, and out of
// its department's and supplier's lists), the screwdriver set (kDemoEditionSoldOutArticle) without stock in any
// warehouse, and the hand tools department (kDemoEditionRenamedDepartment) renamed (demoEditionDepartmentName);
// the departments' article counts follow. Edition 3 is the first edition without the hand tools department
// (kDemoEditionRemovedDepartment): it and its sub-departments deleted, its parent listing it no more, and its parents'
// article counts less its own (its articles stay in the catalogue). Either way every record an edition touches is
// written again at a new stamp, so a client's next update sync carries the edition whichever it held before.
inline constexpr int kDemoLatestEdition = 3;
inline constexpr uint32_t kDemoEditionRepricedArticle = 6;
inline constexpr int64_t kDemoEditionPriceRise = 300;  // cents
inline constexpr uint32_t kDemoEditionRemovedArticle = 8;
inline constexpr uint32_t kDemoEditionSoldOutArticle = 7;
inline constexpr uint32_t kDemoEditionRenamedDepartment = 111;
inline constexpr const char* kDemoEditionDepartmentName = "Hand tools and measuring";
// The renamed department's name in a shop: the German and the French shop name their departments in their
// language, a shop the demo does not know as kDemoEditionDepartmentName.
std::string demoEditionDepartmentName(uint32_t shopDomainId);
inline constexpr uint32_t kDemoEditionRemovedDepartment = 111;
// Serves the edition (1 to kDemoLatestEdition) from the next sync on, made from `first`, the catalogue as it was
// served before any edition (the records of the generated catalogue and whatever the server added to them);
// false, with the reason, for another number or a catalogue without the demo shop's records (the catalogue is
// then unchanged).
bool setDemoEdition(DemoCatalogue& catalogue, const DemoCatalogue& first, int edition, std::string* error);

}  // namespace demo
