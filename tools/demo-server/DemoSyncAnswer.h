#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "DemoCatalogue.h"

namespace demo {

inline constexpr uint32_t kSyncMagic = 0x75ECFF1E;

// A sync request as the server reads it.
struct RequestedResource {
    std::string name;
    uint8_t initStrategy = 0;
    uint8_t updateStrategy = 0;
    std::vector<std::string> variants;
};
struct RequestedDomain {
    uint32_t syncDomainId = 0;
    uint64_t stamp = 0;
    std::vector<RequestedResource> resources;
    uint32_t uploadedObjects = 0;  // objects and deleted keys of the two-way block
};
struct SyncRequest {
    int32_t version = 0;
    int32_t tenant = 0;
    std::string installationId;  // 16 bytes
    std::string client;
    std::vector<RequestedDomain> domains;
};

// Reads a request; the keys of uploaded objects are read by the key kind of the catalogue's resource of
// that name. Answers nothing, with the reason, for a malformed request.
std::optional<SyncRequest> parseSyncRequest(const std::vector<uint8_t>& body, const DemoCatalogue& catalogue,
                                            std::string* error);

// Deliberately broken answers for tests of the client.
enum class AnswerFault {
    None,
    WrongMagic,
    WrongMessageType,
    WrongDomain,         // the first domain names another sync domain
    FewerDomains,        // the last requested domain is left out
    MoreDomains,         // one domain more than requested
    WrongResourceCount,  // the first domain announces one resource more
    WrongResourceName,   // the first resource has another name
    WrongVariantCount,   // the first resource announces one variant more
    WrongVariantName,    // the first resource's first variant has another name
    ShortHeaderBlock,    // header block length 2
    TruncatedHeader,     // a header block too short for the fields it must hold
    HugeHeaderBlock,     // header block length near 4 GiB
    HugeRecord,          // the first record's length near 4 GiB
};
std::optional<AnswerFault> answerFaultFromName(const std::string& name);

struct AnswerOptions {
    uint32_t version = 20;
    uint32_t tenant = 0;
    uint8_t serverState = 0;  // 1 maintenance, 3 end of life, 4 client no longer supported
    AnswerFault fault = AnswerFault::None;
};

// The answer to a request: for every requested domain, in request order, every requested resource in
// request order; a first sync (stamp 0) gets every live record (sync type 1), a later one what changed
// after its stamp, deletions included (type 0). A resource marked clear is sent whole with the clear flag
// when it is new to the client or something of it changed after the stamp; otherwise nothing of it.
std::vector<uint8_t> buildSyncAnswer(const SyncRequest& request, const DemoCatalogue& catalogue,
                                     const AnswerOptions& options);

// The same answer in pieces, for sending it while it is written: each piece (about `piece` bytes, more by
// at most one record) goes to the emitter, which answers false to stop (the peer went away); then nothing
// more is written and writeSyncAnswer answers false. The catalogue must not change while it runs.
using AnswerEmitter = std::function<bool(const uint8_t* bytes, size_t length)>;
inline constexpr size_t kAnswerPiece = 64 * 1024;
bool writeSyncAnswer(const SyncRequest& request, const DemoCatalogue& catalogue, const AnswerOptions& options,
                     size_t piece, const AnswerEmitter& emit);
// The answer's length in bytes, without keeping it.
size_t syncAnswerSize(const SyncRequest& request, const DemoCatalogue& catalogue, const AnswerOptions& options);

// Counts of an answer, for the server's log.
struct AnswerSummary {
    uint32_t domains = 0, updates = 0, deletes = 0;
};
AnswerSummary summarize(const SyncRequest& request, const DemoCatalogue& catalogue);

}  // namespace demo
