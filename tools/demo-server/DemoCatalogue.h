#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>
#include "foundation/ZDRIdent.h"

namespace demo {

// How the records of a resource are keyed on the wire (the key class of the client's resource).
enum class KeyKind { Ident, Ident32, Ident32WithArgs, ByteArray };
std::optional<KeyKind> keyKindFromName(const std::string& name);

// One record of the catalogue: its key, its bytes per variant ("" is the default variant) and the stamp of
// its last change. A deleted record stays as a tombstone so that diff syncs can tell clients about it.
struct CatalogueRecord {
    ZDRIdentPtr key;
    std::map<std::string, std::string> dataByVariant;
    uint64_t stamp = 0;
    bool deleted = false;
    // The bytes for a variant, the default variant's when it has none of its own.
    const std::string& dataFor(const std::string& variant) const;
};

struct CatalogueResource {
    std::string name;
    KeyKind keyKind = KeyKind::Ident32;
    // The server tells clients to drop their objects of this resource and sends every record again.
    bool clear = false;
    // The sync sends none of its records: clients fetch each one when they need it (the resource fetch serves
    // them), as data sheets are.
    bool fetched = false;
    std::vector<CatalogueRecord> records;
    // Record positions by key identifier.
    std::unordered_map<std::string, size_t> positions;
    CatalogueRecord* find(const ZDRIdent& key);
};

struct CatalogueDomain {
    uint32_t syncDomainId = 0;
    std::vector<CatalogueResource> resources;
    // The newest stamp of the domain (at least that of every record).
    uint64_t stamp = 1;
    // Every answer is a full sync (type 1, every record), whatever stamp the client sends.
    bool forceFull = false;
    const CatalogueResource* resource(const std::string& name) const;
    CatalogueResource* resource(const std::string& name);
};

// What the demo sync server serves: data domains by sync domain id. Records are opaque bytes.
class DemoCatalogue {
public:
    CatalogueDomain& domain(uint32_t syncDomainId);
    const CatalogueDomain* findDomain(uint32_t syncDomainId) const;
    const std::map<uint32_t, CatalogueDomain>& domains() const { return domains_; }

    CatalogueResource& addResource(uint32_t syncDomainId, const std::string& name, KeyKind kind);
    // Adds or replaces the record under the key (stamp 0: one past the domain's stamp); the domain's stamp
    // follows.
    void putRecord(uint32_t syncDomainId, const std::string& resource, ZDRIdentPtr key,
                   std::map<std::string, std::string> dataByVariant, uint64_t stamp = 0);
    // Marks the record deleted at a new stamp; false when there is no such record.
    bool deleteRecord(uint32_t syncDomainId, const std::string& resource, const ZDRIdent& key, uint64_t stamp = 0);

    // A directory with "manifest.txt" and record files. Lines of the manifest ("#" starts a comment):
    //   domain <sync domain id>
    //   resource <name> <ident|ident32|ident32args|bytes> [clear] [fetched]
    //   record <key text> <stamp> <file relative to the directory> [<variant>=<file> ...] (split at the last "=")
    //   deleted <key text> <stamp>
    // resource lines belong to the domain above them, record lines to the resource above them. Record
    // files must stay inside the directory. Answers the error text on failure.
    static std::optional<DemoCatalogue> loadDirectory(const std::string& directory, std::string* error);
    // The same, adding the directory's domains, resources and records to this catalogue (a resource that
    // exists already keeps its kind and gains the records). On failure the catalogue may hold part of it.
    bool addDirectory(const std::string& directory, std::string* error);
    // The demo shop (DemoShopCatalogue.h) beside the engine tests' small catalogue of domain 1 (resources
    // "article", "price" and "department" with short texts).
    static DemoCatalogue builtIn();

    // Stamps on the wire are times, in milliseconds since 1970: the client shows its last sync as the time of
    // the stamp it was given. The catalogue counts its changes from this instant: its stamp n goes out as
    // epoch + n, and a stamp from the client at or after the epoch stands for the change it names. The
    // default, 0, sends the catalogue's own counts (the engine tests' small catalogues).
    uint64_t stampEpoch() const { return stampEpoch_; }
    void setStampEpoch(uint64_t millisecondsSince1970) { stampEpoch_ = millisecondsSince1970; }
    // The catalogue's change count that a stamp of the wire stands for; a stamp before the epoch is taken as
    // a count.
    uint64_t changeOfStamp(uint64_t stamp) const { return stamp >= stampEpoch_ ? stamp - stampEpoch_ : stamp; }

private:
    std::map<uint32_t, CatalogueDomain> domains_;
    uint64_t stampEpoch_ = 0;
};

// The key object of a key text for a kind (null when the text does not make one).
ZDRIdentPtr makeKey(KeyKind kind, const std::string& text);

}  // namespace demo
