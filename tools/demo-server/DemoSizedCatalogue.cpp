/*
 * Builds article, price and stock records byte by byte from an id alone, so the same id gives the
 * same bytes on each run, and hangs them into a shop's catalogue under one added department.
 * addGeneratedArticles drives the work: it first extends a copy of the parent department's data
 * and touches the catalogue only when that has succeeded. The records carry no field names, so the
 * order of the put calls is the layout itself.
 */
#include "DemoSizedCatalogue.h"
#include "DemoBytes.h"

#include <array>

namespace demo {

namespace {

using bytes::putText1;
using bytes::putU32;

void putU8(std::string& out, uint8_t v) { out += char(v); }
void putU16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}

constexpr std::array kMaterials{"Steel", "Brass", "Oak", "Pine", "Copper", "Rubber", "Nylon", "Glass", "Chrome",
                                "Zinc", "Cotton", "Granite", "Bamboo", "Ceramic", "Walnut", "Felt", "Linen"};
constexpr std::array kKinds{"Hinge", "Hook", "Shelf", "Bucket", "Brush", "Clamp", "Lamp", "Drill", "Hammer",
                            "Saw", "Pot", "Mat", "Rope", "Tile", "Valve", "Spade", "Rake", "Ladder", "Basket"};
constexpr std::array kForms{"Bracket", "Set", "Kit", "Pack", "Holder", "Cover", "Frame", "Rail", "Box", "Pro",
                            "Mini", "Plus", "Classic", "Compact", "Duo"};

// Fields are told apart by position only, so an absent optional one still writes its 0 byte;
// dropping it would shift all that follows. The number is derived from the id: 12 gives "4000012".
std::string articleRecord(uint32_t id, uint32_t sortOrder) {
    std::string out;
    putText1(out, generatedArticleName(id));
    putText1(out, std::to_string(4000000 + id));  // number
    putText1(out, "Generated article");           // description
    putText1(out, "Demo Supplies");               // supplier
    putU8(out, 0);                                 // no GTIN
    putU8(out, 0);                                 // no supplier number
    putText1(out, "piece");
    putU8(out, 0);  // no icon
    putU8(out, 0);  // maximum per order: one value for every warehouse
    putU8(out, 255);
    putU8(out, 0);  // no packaging
    putU8(out, 0);  // quantity step: one value
    putU16(out, 1);
    putU32(out, sortOrder);
    putU8(out, 0);  // no parent article
    return out;
}

std::string priceRecord(uint32_t id) {
    std::string out;
    putU8(out, 0);    // plain
    putU8(out, 190);  // VAT in tenths of a percent
    // Runs from 99 to 49999 and repeats after 500 ids: id 1234 gives 234 * 100 + 99 = 23499.
    putU32(out, 99 + (id % 500) * 100);
    return out;
}

std::string stockRecord(uint32_t id) {
    std::string out;
    putU32(out, 1);  // delivery state
    putU8(out, 0);   // not locked
    putU8(out, 2);   // two warehouses: on hand, ordered
    // Varies the stock by id: 45 has 5 and 6 on hand, while 91, a multiple of both 7 and 13, has
    // none in either warehouse.
    for (uint16_t onHand : {uint16_t(id % 7 == 0 ? 0 : id % 40), uint16_t(id % 13)}) {
        putU16(out, onHand);
        putU16(out, 0);
    }
    return out;
}

// Reads a little-endian u32 at `at`; false past the end.
bool readU32(const std::string& s, size_t at, uint32_t& v) {
    if (at + 4 > s.size()) return false;
    v = 0;
    // The uint8_t cast keeps bytes from 0x80 up from being sign-extended where char is signed.
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
    return true;
}

// Adds a child id to the end of a department record's children list (name, optional parent, article ids,
// children ids, ...): false when the record is too short to hold those.
bool appendChild(std::string& record, uint32_t child) {
    if (record.empty()) return false;
    size_t at = 1 + uint8_t(record[0]);  // past the name
    if (at >= record.size()) return false;
    at += record[at] ? 5 : 1;  // past the optional parent
    uint32_t articles = 0, children = 0;
    // The size is computed in 64 bits because a count such as 0x40000000 times 4 would wrap to 0
    // in 32 bits and pass the check.
    if (!readU32(record, at, articles) || uint64_t(at) + 4 + uint64_t(articles) * 4 > record.size()) return false;
    at += 4 + size_t(articles) * 4;
    if (!readU32(record, at, children) || uint64_t(at) + 4 + uint64_t(children) * 4 > record.size()) return false;
    std::string count, id;
    putU32(count, children + 1);
    putU32(id, child);
    // The new count has the same four bytes as the old, so the offsets behind it stay valid for
    // the insert. With the name "Tools", a parent, two articles and one child, the count is at 23
    // and the new id goes in at 31.
    record.replace(at, 4, count);
    record.insert(at + 4 + size_t(children) * 4, id);
    return true;
}

}  // namespace

// The divisors 3 and 7 make the three words change at different paces; they still recur, so the id
// at the end keeps names distinct. Id 100 gives "Felt Valve Duo 100".
std::string generatedArticleName(uint32_t id) {
    return std::string(kMaterials[id % kMaterials.size()]) + " " + kKinds[(id / 3) % kKinds.size()] + " " +
           kForms[(id / 7) % kForms.size()] + " " + std::to_string(id);
}

GeneratedArticle generatedArticle(uint32_t index) {
    const uint32_t id = kGeneratedFirstArticleId + index;
    return {id, articleRecord(id, index + 1), priceRecord(id), stockRecord(id)};
}

std::vector<GeneratedArticle> generatedArticles(uint32_t count) {
    std::vector<GeneratedArticle> out;
    out.reserve(count);
    for (uint32_t n = 0; n < count; ++n) out.push_back(generatedArticle(n));
    return out;
}

// Writes the leading fields in the order appendChild walks them. The number of articles appears
// twice, as the length of the id list and as the article count, and the two must agree.
std::string generatedDepartmentRecord(const std::string& name, uint32_t parentId, const std::vector<uint32_t>& articleIds) {
    std::string out;
    putText1(out, name);
    putU8(out, 1);
    putU32(out, parentId);
    putU32(out, uint32_t(articleIds.size()));
    for (uint32_t id : articleIds) putU32(out, id);
    putU32(out, 0);  // no sub-departments
    putU8(out, 0);   // no icon
    putU8(out, 0);   // style
    putU8(out, 0);   // article count: one value for every warehouse
    putU32(out, uint32_t(articleIds.size()));
    putU8(out, 0);  // visible everywhere
    putU8(out, 1);
    putU8(out, 0);  // no teasers
    return out;
}

bool addGeneratedArticles(DemoCatalogue& c, uint32_t shop, uint32_t count, std::string* error) {
    CatalogueResource* departments = c.domain(shop).resource("DEPARTMENT");
    CatalogueRecord* parent = departments ? departments->find(*ZDRIdent32::make(kGeneratedParentDepartmentId)) : nullptr;
    // A deleted record can still be found, so it is treated like a missing one.
    if (!parent || parent->deleted) {
        if (error) *error = "shop " + std::to_string(shop) + " has no department " + std::to_string(kGeneratedParentDepartmentId);
        return false;
    }
    // Works on a copy: if one variant cannot be read, the function returns with the catalogue
    // unchanged, even when earlier variants were already extended.
    auto parentData = parent->dataByVariant;
    for (auto& [variant, data] : parentData)
        if (!appendChild(data, kGeneratedDepartmentId)) {
            if (error) *error = "department " + std::to_string(kGeneratedParentDepartmentId) + " cannot be read";
            return false;
        }
    for (const char* name : {"ARTICLE", "PRICE", "STOCK"})
        if (!c.domain(shop).resource(name)) c.addResource(shop, name, KeyKind::Ident32);
    std::vector<uint32_t> ids;
    ids.reserve(count);
    for (auto& a : generatedArticles(count)) {
        ids.push_back(a.id);
        auto key = ZDRIdent32::make(a.id);
        c.putRecord(shop, "ARTICLE", key, {{"", std::move(a.article)}});
        c.putRecord(shop, "PRICE", key, {{"", std::move(a.price)}});
        c.putRecord(shop, "STOCK", key, {{"", std::move(a.stock)}});
    }
    c.putRecord(shop, "DEPARTMENT", ZDRIdent32::make(kGeneratedParentDepartmentId), std::move(parentData));
    // Takes the ids gathered in the loop, so the list follows the articles' sort order. A count of
    // 0 still adds the department, named "0 articles", with an empty list.
    c.putRecord(shop, "DEPARTMENT", ZDRIdent32::make(kGeneratedDepartmentId),
                {{"", generatedDepartmentRecord(std::to_string(count) + " articles", kGeneratedParentDepartmentId, ids)}});
    return true;
}

}  // namespace demo
