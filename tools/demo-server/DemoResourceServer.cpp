/*
 * Answers record fetches over HTTP from the demo catalogue, one record by GET or many by POST.
 * Both routes run their answer function inside the owner's readCatalogue, so the lookup happens
 * under its lock and the finished ResourceAnswer is a copy that is sent after the lock is
 * released. Both functions find the resource through resourceOf and the record through findRecord;
 * the bulk one also walks its binary body with a Cursor.
 */
#include "DemoResourceServer.h"

#include <httplib.h>

#include "DemoBytes.h"
#include "DemoServer.h"

namespace demo {

namespace {

// Query names with a fixed meaning; any other parameter of a GET counts as a variant argument, so
// a new fixed parameter has to be listed here.
const char* const kReserved[] = {"resourceName", "tenantId", "domainId", "instanceId"};

std::optional<std::string> param(const QueryParams& params, const std::string& name) {
    auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    return it->second;
}

// The catalogue resource a request names, or none.
const CatalogueResource* resourceOf(const DemoCatalogue& catalogue, const QueryParams& params, int& status) {
    // The status is set ahead of each stage, so a null return carries the right one: 400 until the
    // domain id has parsed, 404 from then on. It means nothing when a resource is returned.
    status = 400;
    auto name = param(params, "resourceName");
    auto domainText = param(params, "domainId");
    if (!name || !domainText) return nullptr;
    uint32_t domainId = 0;
    try {
        domainId = uint32_t(std::stoul(*domainText));
    } catch (const std::exception&) {
        return nullptr;
    }
    status = 404;
    const CatalogueDomain* domain = catalogue.findDomain(domainId);
    return domain ? domain->resource(*name) : nullptr;
}

// Looks the identifier up in the resource's position index; a record marked deleted counts as
// absent.
const CatalogueRecord* findRecord(const CatalogueResource& resource, const std::string& identifier) {
    auto it = resource.positions.find(identifier);
    if (it == resource.positions.end()) return nullptr;
    const CatalogueRecord& record = resource.records[it->second];
    return record.deleted ? nullptr : &record;
}

// Reads the body front to back and holds only a reference to it, so the body must outlive the
// cursor. `at` never passes the end, which keeps the subtraction in take from wrapping.
struct Cursor {
    const std::string& bytes;
    size_t at = 0;
    bool take(size_t n, std::string& out) {
        if (bytes.size() - at < n) return false;
        out = bytes.substr(at, n);
        at += n;
        return true;
    }
    // Little-endian: the bytes 01 02 00 00 give 513.
    bool u32(uint32_t& v) {
        std::string b;
        if (!take(4, b)) return false;
        v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[size_t(i)]);
        return true;
    }
    bool string1B(std::string& out) {
        std::string n;
        return take(1, n) && take(uint8_t(n[0]), out);
    }
};

using bytes::putU32;

}  // namespace

ResourceAnswer answerResource(const DemoCatalogue& catalogue, const QueryParams& params) {
    int status = 400;
    auto instance = param(params, "instanceId");
    if (!instance) return {400, "no instanceId"};
    const CatalogueResource* resource = resourceOf(catalogue, params, status);
    if (!resource) return {status, "no such resource"};
    // Arguments of a variant follow the instance id as parameters of their own.
    ZDRIdentArgs args;
    for (const auto& [name, value] : params)
        if (std::find(std::begin(kReserved), std::end(kReserved), name) == std::end(kReserved)) args[name] = value;
    auto key = makeKey(resource->keyKind, *instance);
    if (!key) return {400, "bad instanceId"};
    const CatalogueRecord* record = findRecord(*resource, key->identifier());
    if (!record) return {404, "not found"};
    return {200, record->dataFor(ZDRIdent32WithArgs::variantForArgs(args))};
}

ResourceAnswer answerBulkResource(const DemoCatalogue& catalogue, const QueryParams& params, const std::string& body) {
    int status = 400;
    const CatalogueResource* resource = resourceOf(catalogue, params, status);
    if (!resource) return {status, "no such resource"};
    Cursor in{body};
    uint32_t count = 0;
    // The shortest key is two bytes, an empty string key and an empty variant, so a 10-byte body
    // can't hold more than 5. This refuses an absurd count before the loop starts.
    if (!in.u32(count) || count > body.size() / 2) return {400, "bad key count"};
    std::string out;
    putU32(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        std::string keyBytes, identifier, variant;
        size_t start = in.at;
        bool numeric = resource->keyKind == KeyKind::Ident32 || resource->keyKind == KeyKind::Ident32WithArgs;
        if (numeric) {
            uint32_t id = 0;
            if (!in.u32(id)) return {400, "cut key"};
            identifier = std::to_string(id);
        } else if (!in.string1B(identifier)) {
            return {400, "cut key"};
        }
        if (!in.string1B(variant)) return {400, "cut variant"};
        // The key goes back byte for byte as sent, variant included: numeric key 7 without a
        // variant is 07 00 00 00 00.
        keyBytes = body.substr(start, in.at - start);
        out += keyBytes;
        // A key that makeKey refuses is answered as not found here, so one bad key doesn't spoil
        // the batch.
        auto key = makeKey(resource->keyKind, identifier);
        const CatalogueRecord* record = key ? findRecord(*resource, key->identifier()) : nullptr;
        if (!record) {
            out += char(2);
            continue;
        }
        const std::string& data = record->dataFor(variant);
        out += char(0);
        putU32(out, uint32_t(data.size()));
        out += data;
    }
    // Leftover bytes mean the count and the keys disagree; the answer built so far is dropped.
    if (in.at != body.size()) return {400, "trailing bytes"};
    return {200, out};
}

void addResourceRoutes(httplib::Server& server, DemoServer& owner) {
    const char* pattern = R"((/[A-Za-z0-9_-]+)*/resource)";
    // The handlers keep a reference to the owner, which must live as long as the server's routes
    // do.
    server.Get(pattern, [&owner](const httplib::Request& req, httplib::Response& res) {
        ResourceAnswer answer;
        owner.readCatalogue([&](const DemoCatalogue& c) { answer = answerResource(c, req.params); });
        res.status = answer.status;
        res.set_content(answer.body, answer.status == 200 ? "application/octet-stream" : "text/plain");
    });
    server.Post(pattern, [&owner](const httplib::Request& req, httplib::Response& res) {
        ResourceAnswer answer;
        owner.readCatalogue([&](const DemoCatalogue& c) { answer = answerBulkResource(c, req.params, req.body); });
        res.status = answer.status;
        res.set_content(answer.body, answer.status == 200 ? "application/octet-stream" : "text/plain");
    });
}

}  // namespace demo
