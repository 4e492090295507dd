#include "DemoShopCatalogue.h"
#include "DemoBytes.h"
#include "DemoInfoContent.h"
#include "DemoShops.h"

#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>

namespace demo {

namespace {

using bytes::putU32;

// A physical store in its record layout (DemoInfoContent.h): along the Bahnhofstraße in Berlin for the German
// shop, which sells in Germany, else along the Bahnhofstrasse in Zürich; supplied by warehouse "W1" or "W2", its
// page (opening hours and contact) in the shop's language.
std::string physicalStoreRecord(uint32_t n, uint32_t shop) {
    struct Street {
        const char *name, *town, *street, *postcode, *telephone;
        double latitude, longitude;
    };
    static const Street kBerlin{"Demo Bahnhofstraße ", "Berlin", "Bahnhofstraße", "10115", "+49 30 555 20 0",
                                52.515, 13.405};
    static const Street kZurich{"Demo Zürich Bahnhofstrasse ", "Zürich", "Bahnhofstrasse", "8001", "+41 44 555 20 0",
                                47.37, 8.54};
    const Street& at = languageOfShop(shop) == "de" ? kBerlin : kZurich;
    const std::string id = std::to_string(n);
    const std::string name = at.name + id;
    const std::string address = std::string(at.street) + " " + id + ", " + at.postcode + " " + at.town;
    const std::string telephone = at.telephone + id;
    const StoreWords& words = storeWordsOfShop(shop);
    const double lat = at.latitude + n * 0.01;
    const StorePlace place{lat, at.longitude, at.latitude - 0.01, at.longitude - 0.01, lat + 0.01, at.longitude + 0.01};
    return physicalStoreRecordWithPage(name, address, place, n % 2 ? "W1" : "W2", storeCellPage(name, address, words.hours, telephone, words));
}

// The text of a department's detail page in the shop's language (English for a shop the demo does not know).
std::string departmentDetailText(uint32_t shop, const std::string& id) {
    const std::string language = languageOfShop(shop);
    if (language == "de") return "Informationen zur Abteilung " + id;
    if (language == "fr") return "Informations sur le rayon " + id;
    return "Department detail " + id;
}

// The resources whose records the generator does not make, in their layouts: stores with their pages of hours
// and contact, department details with text pages in the shop's language, longtails of three articles (the hand
// tools' among them); remote search answers as short texts.
void addPlaceholderResources(DemoCatalogue& c, uint32_t shop) {
    for (const char* name : {"DEPARTMENTDETAIL", "PHYSICALSTORE", "LONGTAIL"}) c.addResource(shop, name, KeyKind::Ident32);
    c.addResource(shop, "REMOTESEARCH", KeyKind::Ident);
    const uint64_t stamp = 10;
    for (uint32_t s = 1; s <= 3; ++s) {
        std::string id = std::to_string(s);
        c.putRecord(shop, "PHYSICALSTORE", ZDRIdent32::make(s), {{"", physicalStoreRecord(s, shop)}}, stamp);
        // A department detail is a content page (a text page here); a longtail a u32 count of article ids.
        std::string detail = departmentDetailText(shop, id), page;
        page += char(2);
        page += char(0);
        page += char(0);
        putU32(page, uint32_t(detail.size()));
        c.putRecord(shop, "DEPARTMENTDETAIL", ZDRIdent32::make(100 + s), {{"", page + detail}}, stamp);
        std::string longtail;
        putU32(longtail, 3);
        for (uint32_t article : {s, s + 1, s + 2}) putU32(longtail, article);
        c.putRecord(shop, "LONGTAIL", ZDRIdent32::make(s), {{"", longtail}}, stamp);
    }
    // The hand tools' long tail, what its list's "load more" footer adds after its rows: the drill bits, the
    // masking tape and the extension cord of other departments.
    std::string handToolsTail;
    putU32(handToolsTail, 3);
    for (uint32_t article : {34u, 31u, 28u}) putU32(handToolsTail, article);
    c.putRecord(shop, "LONGTAIL", ZDRIdent32::make(111), {{"", handToolsTail}}, stamp);  // hand tools
    // The shop server's article search: a few query words with the ids it proposes beyond the local hits.
    const std::pair<const char*, const char*> remoteAnswers[] = {
        {"drill", "1;2;3"}, {"garden", "11;12;13;16"}, {"lamp", "24;25;26;28"}, {"paint", "29;30;31;32"}};
    for (const auto& [query, ids] : remoteAnswers) c.putRecord(shop, "REMOTESEARCH", ZDRIdent::make(query), {{"", ids}}, stamp);
    // A query with the characters of a URL's query: found only when the client escapes it.
    c.putRecord(shop, "REMOTESEARCH", ZDRIdent::make("a&b=c d"), {{"", "4;5"}}, stamp);
}

// Reads the little-endian layouts of the records: none once a read runs past the end.
class RecordReader {
public:
    explicit RecordReader(const std::string& bytes) : bytes_(bytes) {}
    std::optional<uint64_t> number(size_t width) {
        if (bytes_.size() - at_ < width) return std::nullopt;
        uint64_t v = 0;
        for (size_t i = 0; i < width; ++i) v |= uint64_t(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += width;
        return v;
    }
    std::optional<std::string> text1() {
        auto length = number(1);
        if (!length || bytes_.size() - at_ < *length) return std::nullopt;
        std::string text = bytes_.substr(at_, *length);
        at_ += *length;
        return text;
    }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// A price record: kind (0 plain, 1 promotion, 2 rebate, 3 scale, 4 warehouse) and VAT, then by kind; a
// warehouse price holds its default record, an optional per-unit price, and per warehouse an optional record.
// The shop bills a customer the price of the customer's warehouse. The demo's customers are given none at login,
// so a client shows them the first warehouse's price (a rake's rebate in the north): that one, or the default
// where the first warehouse has no price of its own, is what the checkout bills.
bool readPrice(RecordReader& in, DemoPricedArticle& article, int depth = 0) {
    auto kind = in.number(1), vat = in.number(1);
    if (!kind || !vat || depth > 4) return false;
    article.vatPerMille = int32_t(*vat);
    if (*kind == 4) {
        if (!readPrice(in, article, depth + 1)) return false;
        auto hasPerUnit = in.number(1);
        if (!hasPerUnit || (*hasPerUnit && !in.number(4))) return false;
        auto count = in.number(1);
        if (!count) return false;
        for (uint64_t i = 0; i < *count; ++i) {
            auto own = in.number(1);
            if (!own) return false;
            if (!*own) continue;
            DemoPricedArticle warehouse;
            if (!readPrice(in, warehouse, depth + 1)) return false;
            if (i == 0) article = std::move(warehouse);
        }
        return true;  // the per-unit prices that follow are not billed
    }
    auto price = in.number(4);
    if (!price || *kind > 3) return false;
    article.price = int64_t(*price);
    article.steps.clear();
    // A rebate's old price and comment are shown, not billed; read past them so that a record around it goes on.
    if (*kind == 2) {
        auto oldPrice = in.number(4), hasComment = in.number(1);
        if (!oldPrice || !hasComment || (*hasComment && !in.text1())) return false;
    }
    if (*kind == 3) {
        auto count = in.number(1);
        if (!count) return false;
        for (uint64_t i = 0; i < *count; ++i) {
            auto limit = in.number(2), stepPrice = in.number(4);
            if (!limit || !stepPrice) return false;
            article.steps.emplace_back(int64_t(*limit), int64_t(*stepPrice));
        }
    }
    return true;
}

uint32_t recordId(const CatalogueRecord& record) {
    auto id = std::dynamic_pointer_cast<const ZDRIdent32>(record.key);
    return id ? id->id32() : 0;
}

}  // namespace

int64_t DemoPricedArticle::unitPrice(int64_t quantity) const {
    int64_t unit = price;
    for (const auto& [from, stepPrice] : steps) {
        if (quantity < from) break;
        unit = stepPrice;
    }
    return unit;
}

std::map<uint32_t, DemoPricedArticle> pricedArticles(const DemoCatalogue& catalogue, uint32_t shopDomainId) {
    std::map<uint32_t, DemoPricedArticle> articles;
    const CatalogueDomain* domain = catalogue.findDomain(shopDomainId);
    const CatalogueResource* prices = domain ? domain->resource("PRICE") : nullptr;
    if (!prices) return articles;
    for (const auto& record : prices->records) {
        if (record.deleted || recordId(record) == 0) continue;
        RecordReader in(record.dataFor(""));
        DemoPricedArticle article;
        if (readPrice(in, article)) articles[recordId(record)] = std::move(article);
    }
    if (const CatalogueResource* names = domain->resource("ARTICLE")) {
        for (const auto& record : names->records) {
            auto it = articles.find(recordId(record));
            if (it == articles.end() || record.deleted) continue;
            RecordReader in(record.dataFor(""));
            it->second.name = in.text1().value_or("");
        }
    }
    return articles;
}

const std::string& demoCatalogueDirectory() {
    static const std::string directory = DEMO_SERVER_CATALOGUE_DIR;
    return directory;
}

void addDemoShop(DemoCatalogue& c) {
    c.setStampEpoch(kDemoCatalogueEpoch);
    std::vector<DemoShop> entries = builtInShops();
    entries.push_back({int32_t(kDemoSharedDomainId), 1, "", "", "Shared", std::nullopt});
    std::string configurations = shopConfigurationsRecord(entries);
    c.addResource(kDemoConfigurationDomainId, "SHOPCONFIGURATIONS", KeyKind::Ident32);
    c.putRecord(kDemoConfigurationDomainId, "SHOPCONFIGURATIONS", ZDRIdent32::make(0), {{"", configurations}}, 5);

    c.addResource(kDemoSharedDomainId, "SHOPCONFIGURATIONS", KeyKind::Ident32);
    c.putRecord(kDemoSharedDomainId, "SHOPCONFIGURATIONS", ZDRIdent32::make(0), {{"", configurations}}, 5);
    std::string error;
    if (!c.addDirectory(demoCatalogueDirectory(), &error)) throw std::runtime_error("demo catalogue: " + error);
    addPlaceholderResources(c, kDemoShopId);
    addPlaceholderResources(c, kDemoSecondShopId);
}

namespace {

// A department record (a supplier's too) taken apart where an edition changes it: the name, the parent, the own
// articles and the article counts (per warehouse, in the order of the stock records' warehouses); the rest is
// kept as it came.
struct EditionDepartment {
    std::string name;
    std::optional<uint32_t> parent;
    std::vector<uint32_t> articles;
    std::string children;  // count and ids, as read
    std::string iconAndStyle;
    uint32_t countAll = 0;
    std::vector<std::pair<std::string, uint32_t>> countsByWarehouse;  // empty: one count for every warehouse
    bool perWarehouse = false;
    std::string rest;
};

std::optional<EditionDepartment> readEditionDepartment(const std::string& bytes) {
    RecordReader in(bytes);
    EditionDepartment d;
    size_t at = 0;
    auto take = [&](size_t n) -> std::optional<std::string> {
        if (bytes.size() - at < n) return std::nullopt;
        std::string part = bytes.substr(at, n);
        at += n;
        return part;
    };
    auto number = [&](size_t width) -> std::optional<uint64_t> {
        auto part = take(width);
        if (!part) return std::nullopt;
        RecordReader reader(*part);
        return reader.number(width);
    };
    auto nameLength = number(1);
    auto name = nameLength ? take(size_t(*nameLength)) : std::nullopt;
    auto hasParent = name ? number(1) : std::nullopt;
    if (!hasParent) return std::nullopt;
    d.name = *name;
    if (*hasParent) {
        auto parent = number(4);
        if (!parent) return std::nullopt;
        d.parent = uint32_t(*parent);
    }
    auto articleCount = number(4);
    if (!articleCount || *articleCount > bytes.size()) return std::nullopt;
    for (uint64_t i = 0; i < *articleCount; ++i) {
        auto id = number(4);
        if (!id) return std::nullopt;
        d.articles.push_back(uint32_t(*id));
    }
    size_t childrenAt = at;
    auto childCount = number(4);
    if (!childCount || !take(size_t(*childCount) * 4)) return std::nullopt;
    d.children = bytes.substr(childrenAt, at - childrenAt);
    size_t iconAt = at;
    auto hasIcon = number(1);
    if (!hasIcon || (*hasIcon && !take(4)) || !take(1)) return std::nullopt;
    d.iconAndStyle = bytes.substr(iconAt, at - iconAt);
    auto countKind = number(1), all = number(4);
    if (!countKind || !all || *countKind > 1) return std::nullopt;
    d.countAll = uint32_t(*all);
    d.perWarehouse = *countKind == 1;
    if (d.perWarehouse) {
        auto entries = number(1);
        if (!entries) return std::nullopt;
        for (uint64_t i = 0; i < *entries; ++i) {
            auto idLength = number(1);
            auto id = idLength ? take(size_t(*idLength)) : std::nullopt;
            auto count = id ? number(4) : std::nullopt;
            if (!count) return std::nullopt;
            d.countsByWarehouse.emplace_back(*id, uint32_t(*count));
        }
    }
    d.rest = bytes.substr(at);
    return d;
}

std::string writeEditionDepartment(const EditionDepartment& d) {
    std::string out;
    bytes::putText1(out, d.name);
    out += char(d.parent ? 1 : 0);
    if (d.parent) putU32(out, *d.parent);
    putU32(out, uint32_t(d.articles.size()));
    for (uint32_t id : d.articles) putU32(out, id);
    out += d.children + d.iconAndStyle;
    out += char(d.perWarehouse ? 1 : 0);
    putU32(out, d.countAll);
    if (d.perWarehouse) {
        out += char(uint8_t(d.countsByWarehouse.size()));
        for (const auto& [id, count] : d.countsByWarehouse) {
            bytes::putText1(out, id);
            putU32(out, count);
        }
    }
    return out + d.rest;
}

// Whether a stock record holds the article in each warehouse (on hand unlimited or above zero).
std::vector<bool> editionAvailability(const std::string& stock) {
    RecordReader in(stock);
    std::vector<bool> available;
    auto state = in.number(4), locked = in.number(1), count = in.number(1);
    if (!state || !locked || !count) return available;
    for (uint64_t i = 0; i < *count; ++i) {
        auto onHand = in.number(2), ordered = in.number(2);
        if (!onHand || !ordered) break;
        available.push_back(*onHand == 0xFFFF || (*onHand > 0 && *onHand < 0x8000));
    }
    return available;
}

// The stock record with nothing on hand and nothing ordered in any warehouse; its delivery state kept.
std::string soldOutStock(const std::string& stock) {
    std::string out = stock;
    for (size_t at = 6; at + 4 <= out.size(); at += 4) out.replace(at, 4, std::string(4, '\0'));
    return out;
}

// A price record raised by `cents` (a warehouse price: its default price); unchanged when it does not decode.
std::string raisedPrice(const std::string& price, int64_t cents) {
    size_t at = 0;
    while (at + 2 <= price.size() && static_cast<unsigned char>(price[at]) == 4) at += 2;  // warehouse: its default
    RecordReader in(price.substr(std::min(at + 2, price.size())));
    auto amount = in.number(4);
    if (!amount || at + 2 > price.size() || static_cast<unsigned char>(price[at]) > 3) return price;
    std::string raised;
    putU32(raised, uint32_t(int64_t(*amount) + cents));
    return price.substr(0, at + 2) + raised + price.substr(at + 6);
}

using EditionKey = std::pair<std::string, uint32_t>;  // resource, record id

// A department's child list (a u32 count, then the ids) without the child; unchanged when it does not list it.
std::string editionChildrenWithout(const std::string& children, uint32_t child) {
    RecordReader in(children);
    auto count = in.number(4);
    if (!count) return children;
    std::string kept;
    uint32_t left = 0;
    for (uint64_t i = 0; i < *count; ++i) {
        auto id = in.number(4);
        if (!id) return children;
        if (*id == child) continue;
        putU32(kept, uint32_t(*id));
        ++left;
    }
    std::string out;
    putU32(out, left);
    return out + kept;
}

}  // namespace

std::string demoEditionDepartmentName(uint32_t shopDomainId) {
    const std::string language = languageOfShop(shopDomainId);
    if (language == "de") return "Hand- und Messwerkzeuge";
    if (language == "fr") return "Outils \xC3\xA0 main et mesure";
    return kDemoEditionDepartmentName;
}

bool setDemoEdition(DemoCatalogue& catalogue, const DemoCatalogue& base, int edition, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (edition < 1 || edition > kDemoLatestEdition)
        return fail("no edition " + std::to_string(edition) + " (1 to " + std::to_string(kDemoLatestEdition) + ")");
    // What each shop's records become, worked out whole before anything changes: nullopt deletes the record.
    std::vector<std::pair<uint32_t, std::map<EditionKey, std::optional<std::map<std::string, std::string>>>>> writes;
    for (uint32_t shop : {kDemoShopId, kDemoSecondShopId}) {
        const CatalogueDomain* from = base.findDomain(shop);
        const CatalogueDomain* into = catalogue.findDomain(shop);
        auto record = [&](const char* resource, uint32_t id) -> const CatalogueRecord* {
            const CatalogueResource* r = from ? from->resource(resource) : nullptr;
            const CatalogueResource* served = into ? into->resource(resource) : nullptr;
            if (!r || !served) return nullptr;
            auto it = r->positions.find(ZDRIdent32::make(id)->identifier());
            return it == r->positions.end() ? nullptr : &r->records[it->second];
        };
        std::map<EditionKey, std::optional<std::map<std::string, std::string>>> changes;
        auto original = [&](const char* resource, uint32_t id) -> std::map<std::string, std::string>& {
            const CatalogueRecord* r = record(resource, id);
            if (!r) throw std::runtime_error(std::string("the catalogue lacks the demo shop's ") + resource + " " +
                                             std::to_string(id));
            auto& entry = changes[{resource, id}];
            if (!entry) entry = r->dataByVariant;
            return *entry;
        };
        try {
            const uint32_t removed = kDemoEditionRemovedArticle, soldOut = kDemoEditionSoldOutArticle;
            for (const char* resource : {"ARTICLE", "PRICE", "STOCK", "ARTICLEDETAIL"}) original(resource, removed);
            auto& repriced = original("PRICE", kDemoEditionRepricedArticle);
            auto& soldOutStockRecord = original("STOCK", soldOut);
            const std::vector<bool> removedIn = editionAvailability(record("STOCK", removed)->dataFor(""));
            const std::vector<bool> soldOutIn = editionAvailability(record("STOCK", soldOut)->dataFor(""));

            // The departments: those listing the two articles and their parents up to the root.
            std::map<std::pair<std::string, uint32_t>, EditionDepartment> departments;
            for (const char* resource : {"DEPARTMENT", "SUPPLIERDEPARTMENT"}) {
                const CatalogueResource* r = from->resource(resource);
                if (!r) continue;
                for (const auto& each : r->records) {
                    auto d = each.deleted ? std::nullopt : readEditionDepartment(each.dataFor(""));
                    if (d) departments[{resource, recordId(each)}] = std::move(*d);
                }
            }
            // A department counts each article of its subtree once, however many of its departments list it.
            std::map<std::pair<std::string, uint32_t>, std::set<uint32_t>> touched;
            for (const auto& [key, d] : departments) {
                for (uint32_t article : d.articles) {
                    if (article != removed && article != soldOut) continue;
                    std::set<uint32_t> seen;
                    for (uint32_t id = key.second; seen.insert(id).second;) {
                        auto at = departments.find({key.first, id});
                        if (at == departments.end()) break;
                        touched[{key.first, id}].insert(article);
                        if (!at->second.parent) break;
                        id = *at->second.parent;
                    }
                }
            }
            std::map<std::pair<std::string, uint32_t>, std::pair<uint32_t, std::vector<uint32_t>>> lost;  // all, per warehouse
            for (const auto& [key, articles] : touched) {
                auto& [allLost, perWarehouse] = lost[key];
                perWarehouse.assign(std::max(removedIn.size(), soldOutIn.size()), 0);
                for (size_t w = 0; w < perWarehouse.size(); ++w) {
                    if (articles.count(removed) && w < removedIn.size() && removedIn[w]) ++perWarehouse[w];
                    if (articles.count(soldOut) && w < soldOutIn.size() && soldOutIn[w]) ++perWarehouse[w];
                }
                allLost = articles.count(removed) ? 1 : 0;
            }
            for (const auto& [key, amounts] : lost) original(key.first.c_str(), key.second);
            original("DEPARTMENT", kDemoEditionRenamedDepartment);

            // Edition 3 takes a department out whole: it and its sub-departments, and its parents list it no more
            // and count its articles no more.
            std::set<uint32_t> takenOut{kDemoEditionRemovedDepartment};
            for (bool grew = true; grew;) {
                grew = false;
                for (const auto& [key, d] : departments)
                    if (key.first == "DEPARTMENT" && d.parent && takenOut.count(*d.parent) && takenOut.insert(key.second).second)
                        grew = true;
            }
            std::vector<uint32_t> holders;  // its parent and theirs up to the root
            std::set<uint32_t> seenHolders{kDemoEditionRemovedDepartment};
            for (auto at = departments.find({"DEPARTMENT", kDemoEditionRemovedDepartment});
                 at != departments.end() && at->second.parent && seenHolders.insert(*at->second.parent).second;
                 at = departments.find({"DEPARTMENT", holders.back()}))
                holders.push_back(*at->second.parent);
            for (uint32_t id : takenOut) original("DEPARTMENT", id);
            for (uint32_t id : holders) original("DEPARTMENT", id);

            if (edition == 3) {
                const auto gone = departments.find({"DEPARTMENT", kDemoEditionRemovedDepartment});
                if (gone == departments.end()) throw std::runtime_error("the catalogue lacks the department to take out");
                for (uint32_t id : takenOut) changes[{"DEPARTMENT", id}] = std::nullopt;
                for (uint32_t id : holders) {
                    auto at = departments.find({"DEPARTMENT", id});
                    if (at == departments.end()) continue;
                    EditionDepartment edited = at->second;
                    edited.children = editionChildrenWithout(edited.children, kDemoEditionRemovedDepartment);
                    edited.countAll -= std::min(edited.countAll, gone->second.countAll);
                    for (auto& [warehouse, held] : edited.countsByWarehouse)
                        for (const auto& [goneWarehouse, goneHeld] : gone->second.countsByWarehouse)
                            if (goneWarehouse == warehouse) held -= std::min(held, goneHeld);
                    for (auto& [variant, bytes] : original("DEPARTMENT", id)) bytes = writeEditionDepartment(edited);
                }
            }

            if (edition == 2) {
                changes[{"ARTICLE", removed}] = std::nullopt;
                changes[{"PRICE", removed}] = std::nullopt;
                changes[{"STOCK", removed}] = std::nullopt;
                changes[{"ARTICLEDETAIL", removed}] = std::nullopt;
                for (auto& [variant, bytes] : repriced) bytes = raisedPrice(bytes, kDemoEditionPriceRise);
                for (auto& [variant, bytes] : soldOutStockRecord) bytes = soldOutStock(bytes);
                for (auto& [key, d] : departments) {
                    auto changed = lost.find(key);
                    bool renamed = key == std::pair<std::string, uint32_t>{"DEPARTMENT", kDemoEditionRenamedDepartment};
                    if (changed == lost.end() && !renamed) continue;
                    EditionDepartment edited = d;
                    if (renamed) edited.name = demoEditionDepartmentName(shop);
                    std::erase(edited.articles, removed);
                    if (changed != lost.end()) {
                        const auto& [allLost, perWarehouse] = changed->second;
                        edited.countAll -= std::min(edited.countAll, allLost);
                        for (size_t w = 0; w < edited.countsByWarehouse.size() && w < perWarehouse.size(); ++w) {
                            auto& held = edited.countsByWarehouse[w].second;
                            held -= std::min(held, perWarehouse[w]);
                        }
                    }
                    for (auto& [variant, bytes] : original(key.first.c_str(), key.second))
                        bytes = writeEditionDepartment(edited);
                }
            }
        } catch (const std::runtime_error& e) {
            return fail(e.what());
        }
        writes.emplace_back(shop, std::move(changes));
    }
    for (auto& [shop, changes] : writes) {
        for (auto& [key, data] : changes) {
            auto id = ZDRIdent32::make(key.second);
            if (data) catalogue.putRecord(shop, key.first, id, std::move(*data));
            else catalogue.deleteRecord(shop, key.first, *id);
        }
    }
    return true;
}

}  // namespace demo
