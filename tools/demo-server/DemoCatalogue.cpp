/*
 * Holds the demo server's records in memory, grouped by domain and resource, and fills them from a
 * manifest directory or from built-in samples. The manifest loader and the samples both store
 * through addResource and putRecord, which keep each resource's key index and the domain's newest
 * stamp in step with the records. Deleting goes through deleteRecord, which leaves the record in
 * its place as a tombstone. Manifest lines are applied as they are read, so their order matters: a
 * domain, then its resources, then their records.
 */
#include "DemoCatalogue.h"
#include "DemoShopCatalogue.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace demo {

std::optional<KeyKind> keyKindFromName(const std::string& name) {
    if (name == "ident") return KeyKind::Ident;
    if (name == "ident32") return KeyKind::Ident32;
    if (name == "ident32args") return KeyKind::Ident32WithArgs;
    if (name == "bytes") return KeyKind::ByteArray;
    return std::nullopt;
}

ZDRIdentPtr makeKey(KeyKind kind, const std::string& text) {
    switch (kind) {
        case KeyKind::Ident: return ZDRIdent::make(text);
        case KeyKind::Ident32: return ZDRIdent32::withIdentifier(text);
        case KeyKind::Ident32WithArgs: return ZDRIdent32WithArgs::withIdentifier(text);
        case KeyKind::ByteArray:
            if (text.size() > 255) return nullptr;
            return ZDRIdentByteArray::make(text.data(), uint32_t(text.size()));
    }
    return nullptr;
}

// Tries the variant asked for, then the default one. A record with neither, such as a tombstone,
// answers the static empty string, so the reference stays valid after the call.
const std::string& CatalogueRecord::dataFor(const std::string& variant) const {
    static const std::string empty;
    auto it = dataByVariant.find(variant);
    if (it != dataByVariant.end()) return it->second;
    it = dataByVariant.find("");
    return it != dataByVariant.end() ? it->second : empty;
}

// The pointer leads into the records vector, so adding a record to this resource can invalidate
// it.
CatalogueRecord* CatalogueResource::find(const ZDRIdent& key) {
    auto it = positions.find(key.identifier());
    return it == positions.end() ? nullptr : &records[it->second];
}

const CatalogueResource* CatalogueDomain::resource(const std::string& name) const {
    for (auto& r : resources)
        if (r.name == name) return &r;
    return nullptr;
}

CatalogueResource* CatalogueDomain::resource(const std::string& name) {
    for (auto& r : resources)
        if (r.name == name) return &r;
    return nullptr;
}

CatalogueDomain& DemoCatalogue::domain(uint32_t syncDomainId) {
    auto& d = domains_[syncDomainId];
    d.syncDomainId = syncDomainId;
    return d;
}

const CatalogueDomain* DemoCatalogue::findDomain(uint32_t syncDomainId) const {
    auto it = domains_.find(syncDomainId);
    return it == domains_.end() ? nullptr : &it->second;
}

CatalogueResource& DemoCatalogue::addResource(uint32_t syncDomainId, const std::string& name, KeyKind kind) {
    auto& d = domain(syncDomainId);
    if (auto* existing = d.resource(name)) return *existing;
    // Growing the vector can move its resources, so pointers and references got earlier for this
    // domain must be fetched again.
    d.resources.push_back(CatalogueResource{name, kind, false, false, {}, {}});
    return d.resources.back();
}

void DemoCatalogue::putRecord(uint32_t syncDomainId, const std::string& resource, ZDRIdentPtr key,
                              std::map<std::string, std::string> dataByVariant, uint64_t stamp) {
    auto& d = domain(syncDomainId);
    auto* r = d.resource(resource);
    if (!r) r = &addResource(syncDomainId, resource, KeyKind::Ident32);
    // With the domain's stamp at 10, a record stored with stamp 0 gets 11 and the domain moves to
    // 11; one stored with stamp 5 keeps 5 and the domain stays at 10.
    if (stamp == 0) stamp = d.stamp + 1;
    d.stamp = std::max(d.stamp, stamp);
    // Replacing in place keeps the position in the index right, and it brings a tombstone back,
    // since the new record is not marked deleted.
    if (auto* record = r->find(*key)) {
        *record = CatalogueRecord{std::move(key), std::move(dataByVariant), stamp, false};
        return;
    }
    // The index entry comes first: the vector's size is still the new record's position, and the
    // next line moves the key away.
    r->positions[key->identifier()] = r->records.size();
    r->records.push_back(CatalogueRecord{std::move(key), std::move(dataByVariant), stamp, false});
}

bool DemoCatalogue::deleteRecord(uint32_t syncDomainId, const std::string& resource, const ZDRIdent& key,
                                 uint64_t stamp) {
    auto& d = domain(syncDomainId);
    auto* r = d.resource(resource);
    if (!r) return false;
    auto* record = r->find(key);
    // Deleting a tombstone again changes nothing, so neither its stamp nor the domain's moves.
    if (!record || record->deleted) return false;
    if (stamp == 0) stamp = d.stamp + 1;
    d.stamp = std::max(d.stamp, stamp);
    record->deleted = true;
    record->stamp = stamp;
    record->dataByVariant.clear();
    return true;
}

namespace {

bool readInside(const std::filesystem::path& root, const std::string& relative, std::string& out, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(root, ec);
    // Both paths are resolved through symbolic links and ".." before they are compared.
    // weakly_canonical also accepts a file that does not exist, which the open below then reports.
    fs::path file = fs::weakly_canonical(root / relative, ec);
    auto rel = file.lexically_relative(base);
    // With the root at data/cat, the name "../x" resolves to data/x, whose path relative to the
    // root begins with "..", so it is refused.
    if (ec || relative.empty() || rel.empty() || *rel.begin() == "..") {
        if (error) *error = "record file outside the catalogue: " + relative;
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read record file: " + relative;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return true;
}

}  // namespace

// A failed load drops the partly filled catalogue, unlike addDirectory, which leaves the entries
// read so far in place.
std::optional<DemoCatalogue> DemoCatalogue::loadDirectory(const std::string& directory, std::string* error) {
    DemoCatalogue catalogue;
    if (!catalogue.addDirectory(directory, error)) return std::nullopt;
    return catalogue;
}

bool DemoCatalogue::addDirectory(const std::string& directory, std::string* error) {
    std::filesystem::path root(directory);
    std::ifstream manifest(root / "manifest.txt");
    if (!manifest) {
        if (error) *error = "cannot read " + (root / "manifest.txt").string();
        return false;
    }
    DemoCatalogue& catalogue = *this;
    std::optional<uint32_t> domainId;
    std::string resourceName;
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = "manifest line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(manifest, line)) {
        ++lineNumber;
        // The comment is cut wherever "#" stands, so neither a key nor a file name in the manifest
        // can contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        try {
            if (word == "domain") {
                std::string id;
                if (!(words >> id)) return fail("domain without id");
                domainId = uint32_t(std::stoul(id));
                catalogue.domain(*domainId);
                // A new domain closes the resource before it; a record line now fails until a
                // resource line follows.
                resourceName.clear();
            } else if (word == "resource") {
                std::string name, kindName, flag;
                if (!domainId || !(words >> name >> kindName)) return fail("resource outside a domain or incomplete");
                auto kind = keyKindFromName(kindName);
                if (!kind) return fail("unknown key kind " + kindName);
                auto& r = catalogue.addResource(*domainId, name, *kind);
                while (words >> flag) {
                    if (flag == "clear") r.clear = true;
                    if (flag == "fetched") r.fetched = true;
                }
                resourceName = name;
            } else if (word == "record" || word == "deleted") {
                std::string keyText, stampText;
                if (resourceName.empty() || !(words >> keyText >> stampText)) return fail("record outside a resource or incomplete");
                // A non-empty resourceName means addResource has made it in this domain, so r is
                // not null. The key follows the kind the resource holds, which for an older
                // resource may differ from the one on its line.
                auto* r = catalogue.domain(*domainId).resource(resourceName);
                auto key = makeKey(r->keyKind, keyText);
                if (!key) return fail("bad key " + keyText);
                uint64_t stamp = std::stoull(stampText);
                if (word == "deleted") {
                    // The record is stored first because deleteRecord needs one to mark; a key
                    // seen for the first time thus still leaves a tombstone.
                    catalogue.putRecord(*domainId, resourceName, key, {}, stamp);
                    catalogue.deleteRecord(*domainId, resourceName, *key, stamp);
                    continue;
                }
                std::map<std::string, std::string> data;
                std::string file;
                if (!(words >> file)) return fail("record without file");
                // readInside writes its own error text, so this returns without fail, which would
                // overwrite it.
                if (!readInside(root, file, data[""], error)) return false;
                while (words >> file) {
                    auto eq = file.rfind('=');  // variants hold "=" themselves ("w=2")
                    if (eq == std::string::npos) return fail("variant file without '='");
                    // "w=2=a.bin" splits into the variant "w=2" and the file "a.bin".
                    if (!readInside(root, file.substr(eq + 1), data[file.substr(0, eq)], error)) return false;
                }
                catalogue.putRecord(*domainId, resourceName, key, std::move(data), stamp);
            } else {
                return fail("unknown entry " + word);
            }
        } catch (const std::exception&) {
            return fail("bad number");
        }
    }
    return true;
}

DemoCatalogue DemoCatalogue::builtIn() {
    DemoCatalogue c;
    c.addResource(1, "article", KeyKind::Ident32);
    c.addResource(1, "price", KeyKind::Ident32);
    c.addResource(1, "department", KeyKind::Ident32);
    const char* departments[] = {"Tools", "Garden", "Kitchen", "Lighting"};
    for (uint32_t d = 0; d < 4; ++d)
        c.putRecord(1, "department", ZDRIdent32::make(100 + d), {{"", departments[d]}}, 10);
    for (uint32_t a = 1; a <= 40; ++a) {
        // Article 5 becomes "Article 5|dept 101", as 5 % 4 is 1; the remainders 0 to 3 match the
        // four department keys 100 to 103.
        c.putRecord(1, "article", ZDRIdent32::make(a),
                    {{"", "Article " + std::to_string(a) + "|dept " + std::to_string(100 + a % 4)}}, 10);
        c.putRecord(1, "price", ZDRIdent32::make(a), {{"", std::to_string(a * 3) + ".99 EUR"}}, 10);
    }
    addDemoShop(c);
    return c;
}

}  // namespace demo
