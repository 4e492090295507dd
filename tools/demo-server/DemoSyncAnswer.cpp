/*
 * Parses the bytes of a sync request and writes the matching binary answer from a catalogue. The
 * parsed SyncRequest drives the writing, and select decides per requested resource which records
 * go out, alike for the log counts, the change total in the answer's header and the record lists.
 * Output collects in one buffer that is handed to an emitter and emptied; handed-on bytes cannot
 * be corrected, so counts are worked out before they are written. A refusing emitter ends the
 * writing through an exception that becomes a false result. Selections point into the catalogue,
 * which must therefore stay unchanged during a call.
 */
#include "DemoSyncAnswer.h"

#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRInMemoryBuffer.h"

namespace demo {

namespace {

// Upper limit for the header bytes after the length field, checked before a buffer of that size is
// allocated.
constexpr uint32_t kMaxHeaderBlock = 64 * 1024;

// Reads a string with a one-byte length in front, so it holds 0 to 255 bytes: the bytes 3, 'a',
// 'b', 'c' give "abc" and move the reader on by four.
std::string read1B(ZDRReader& reader) {
    uint8_t n = reader.readByte();
    std::string s(n, '\0');
    reader.readBytes(s.data(), n);
    return s;
}

// Moves past the parameters whose size depends on the strategy id. An id not listed here counts as
// having none, so a new strategy with parameters must be added or the following fields are read
// from the wrong place.
void skipStrategy(ZDRReader& reader, uint8_t id) {
    if (id == 4) {
        reader.readInt();
        reader.readFloat();
    } else if (id == 21 || id == 22 || id == 51) {
        reader.readByte();
        reader.readByte();
    }
}

// A key on the wire does not tell its own kind, so the caller must pass the kind of the resource
// it belongs to; a wrong one would shift all later reads.
void skipKey(ZDRReader& reader, KeyKind kind) {
    switch (kind) {
        case KeyKind::Ident: read1B(reader); break;
        case KeyKind::Ident32:
        case KeyKind::Ident32WithArgs: reader.readUInt(); break;
        case KeyKind::ByteArray: read1B(reader); break;
    }
}

// What one requested resource receives. The pointers refer to records owned by the catalogue; an
// unknown domain or resource leaves the lists empty and clear false.
struct Selection {
    const CatalogueResource* resource = nullptr;
    bool clear = false;
    std::vector<const CatalogueRecord*> updates;
    std::vector<const CatalogueRecord*> deletes;
};

// Takes a catalogue change number, not the stamp from the wire, which callers convert with
// changeOfStamp. Example with stamp 5, live records changed at 3 and 7 and one deleted at 8:
// normally 7 is an update and 8 a delete; with the clear flag, 3 and 7 are updates and no delete
// is listed, because the whole set is sent.
Selection select(const CatalogueDomain* domain, const RequestedResource& requested, uint64_t stamp) {
    Selection s;
    if (!domain) return s;
    // From here on a forced domain is handled like a first sync, whatever stamp the client sent.
    if (domain->forceFull) stamp = 0;
    s.resource = domain->resource(requested.name);
    if (!s.resource) return s;
    // A resource that is sent whole (with the clear flag) is sent again only when something of it changed after
    // the stamp: an update sync with nothing changed receives nothing.
    bool changed = stamp == 0;
    for (auto& record : s.resource->records) changed = changed || record.stamp > stamp;
    s.clear = s.resource->clear && changed;
    bool everything = stamp == 0 || s.clear;
    // A fetched resource lists no records, but its clear flag is already set above and still
    // reaches the answer.
    if (s.resource->fetched) return s;
    for (auto& record : s.resource->records) {
        if (record.deleted) {
            if (!everything && record.stamp > stamp) s.deletes.push_back(&record);
        } else if (everything || record.stamp > stamp) {
            s.updates.push_back(&record);
        }
    }
    return s;
}

}  // namespace

// Compares the whole name, case included. An unknown name gives nullopt, which differs from
// "none", so a caller can tell a typing error from no fault.
std::optional<AnswerFault> answerFaultFromName(const std::string& name) {
    static const std::pair<const char*, AnswerFault> names[] = {
        {"none", AnswerFault::None},
        {"magic", AnswerFault::WrongMagic},
        {"message-type", AnswerFault::WrongMessageType},
        {"domain", AnswerFault::WrongDomain},
        {"fewer-domains", AnswerFault::FewerDomains},
        {"more-domains", AnswerFault::MoreDomains},
        {"resource-count", AnswerFault::WrongResourceCount},
        {"resource-name", AnswerFault::WrongResourceName},
        {"variant-count", AnswerFault::WrongVariantCount},
        {"variant-name", AnswerFault::WrongVariantName},
        {"short-header", AnswerFault::ShortHeaderBlock},
        {"truncated-header", AnswerFault::TruncatedHeader},
        {"huge-header", AnswerFault::HugeHeaderBlock},
        {"huge-record", AnswerFault::HugeRecord},
    };
    for (auto& [n, f] : names)
        if (name == n) return f;
    return std::nullopt;
}

std::optional<SyncRequest> parseSyncRequest(const std::vector<uint8_t>& body, const DemoCatalogue& catalogue,
                                            std::string* error) {
    // Lets each check leave with one return; the reason is dropped when the caller passed no error
    // string.
    auto fail = [&](std::string why) -> std::optional<SyncRequest> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    try {
        ZDRInMemoryBuffer reader(std::span<const uint8_t>(body.data(), body.size()));
        if (reader.readUInt() != kSyncMagic) return fail("bad magic");
        if (reader.readUInt() != 0) return fail("not a request");
        uint32_t headerLength = reader.readUInt();
        // The length counts its own four bytes. The test for less than 4 must come first: the
        // subtraction is unsigned, so a length of 2 would become 4294967294.
        if (headerLength < 4 || headerLength - 4 > kMaxHeaderBlock || headerLength - 4 > reader.length())
            return fail("bad header block length");
        std::vector<uint8_t> header(headerLength - 4);
        reader.readBytes(header.data(), uint32_t(header.size()));
        SyncRequest request;
        // The header gets its own reader, so fields after the client name are ignored and cannot
        // disturb the position of the domains that follow.
        ZDRInMemoryBuffer h(std::span<const uint8_t>(header.data(), header.size()));
        request.version = h.readInt();
        h.readInt();  // minor version
        request.tenant = h.readInt();
        request.installationId.resize(16);
        h.readBytes(request.installationId.data(), 16);
        request.client = read1B(h);

        uint32_t domainCount = reader.readUInt();
        if (domainCount > 1024) return fail("too many domains");
        for (uint32_t d = 0; d < domainCount; ++d) {
            RequestedDomain domain;
            // The 16 bytes are this length field (4), the domain id (4) and the stamp (8).
            if (reader.readInt() != 16) return fail("bad domain header length");
            domain.syncDomainId = reader.readUInt();
            domain.stamp = reader.readULongLong();
            uint32_t resourceCount = reader.readUInt();
            // A resource takes at least one byte, so a count above the remaining bytes cannot be
            // true and is refused before the loop.
            if (resourceCount > reader.length()) return fail("bad resource count");
            for (uint32_t r = 0; r < resourceCount; ++r) {
                RequestedResource resource;
                resource.name = read1B(reader);
                resource.initStrategy = reader.readByte();
                skipStrategy(reader, resource.initStrategy);
                resource.updateStrategy = reader.readByte();
                skipStrategy(reader, resource.updateStrategy);
                uint8_t variants = reader.readByte();
                for (uint8_t v = 0; v < variants; ++v) resource.variants.push_back(read1B(reader));
                domain.resources.push_back(std::move(resource));
            }
            uint32_t uploaded = reader.readUInt();
            if (uploaded > reader.length()) return fail("bad two-way count");
            const CatalogueDomain* known = catalogue.findDomain(domain.syncDomainId);
            for (uint32_t u = 0; u < uploaded; ++u) {
                std::string name = read1B(reader);
                const CatalogueResource* resource = known ? known->resource(name) : nullptr;
                // Without the resource its key kind is unknown, so the rest of the block could not
                // be skipped correctly.
                if (!resource) return fail("upload for unknown resource " + name);
                reader.readBOOL();
                if (reader.readByte() != 1) return fail("upload with variants");
                read1B(reader);
                uint32_t updates = reader.readUInt();
                for (uint32_t i = 0; i < updates; ++i) {
                    skipKey(reader, resource->keyKind);
                    uint32_t length = reader.readUInt();
                    // Checked before the allocation below, so a false length cannot ask for more
                    // memory than the request has bytes left.
                    if (length > reader.length()) return fail("upload beyond the request");
                    std::vector<uint8_t> skip(length);
                    reader.readBytes(skip.data(), length);
                }
                uint32_t deletes = reader.readUInt();
                for (uint32_t i = 0; i < deletes; ++i) skipKey(reader, resource->keyKind);
                // Uploaded contents are read past and dropped; only their number is kept.
                domain.uploadedObjects += updates + deletes;
            }
            request.domains.push_back(std::move(domain));
        }
        if (reader.length() != 0) return fail("bytes after the request");
        return request;
    } catch (const platform::Exception& e) {
        // A reader's exception becomes an ordinary failure, and the partly filled request is
        // discarded.
        return fail("request cut short: " + e.reason());
    }
}

// Counts records, not their variants, and knows nothing of AnswerFault: the numbers describe the
// regular answer even when a broken one is sent.
AnswerSummary summarize(const SyncRequest& request, const DemoCatalogue& catalogue) {
    AnswerSummary summary;
    for (auto& domain : request.domains) {
        ++summary.domains;
        for (auto& resource : domain.resources) {
            auto s = select(catalogue.findDomain(domain.syncDomainId), resource, catalogue.changeOfStamp(domain.stamp));
            summary.updates += uint32_t(s.updates.size());
            summary.deletes += uint32_t(s.deletes.size());
        }
    }
    return summary;
}

namespace {

// The answer's bytes leave in pieces: what has been written goes to the emitter once a piece is full, and at
// the end. An emitter that answers false stops the writing.
class PieceWriter {
public:
    // The extra room takes the record that carries the buffer past the limit. The emitter is held
    // by reference and must outlive this object.
    PieceWriter(size_t piece, const AnswerEmitter& emit) : piece_(piece), emit_(emit) { out_.data().reserve(piece + 4096); }
    ZDRNSMutableDataWriter& out() { return out_; }
    // After each record: hands a full piece on.
    void maybeFlush() {
        // With a piece of 65536, a buffer at 65000 and a record of 1000 bytes, one piece of 66000
        // goes out; records are not split.
        if (out_.data().size() >= piece_) flush();
    }
    void flush() {
        auto& data = out_.data();
        // The emitter is not called for an empty buffer. The bytes it gets are valid only during
        // the call, since the buffer is cleared right after.
        if (!data.empty() && !emit_(data.data(), data.size())) throw Stopped{};
        data.clear();
    }
    // Thrown to leave the nested loops of writeAnswer at once; writeSyncAnswer catches it.
    struct Stopped {};

private:
    size_t piece_;
    const AnswerEmitter& emit_;
    ZDRNSMutableDataWriter out_;
};

void writeAnswer(const SyncRequest& request, const DemoCatalogue& catalogue, const AnswerOptions& options,
                 PieceWriter& pieces) {
    const AnswerFault fault = options.fault;
    ZDRNSMutableDataWriter& out = pieces.out();
    out.writeUInt(fault == AnswerFault::WrongMagic ? 0x1EFFEC75 : kSyncMagic);
    out.writeUInt(fault == AnswerFault::WrongMessageType ? 0 : 1);

    // The total stands in the header, ahead of the records, so a first pass over the selections is
    // needed. It covers all requested domains, even when FewerDomains later leaves one out.
    uint32_t changes = 0;
    for (auto& domain : request.domains)
        for (auto& resource : domain.resources) {
            auto s = select(catalogue.findDomain(domain.syncDomainId), resource, catalogue.changeOfStamp(domain.stamp));
            changes += uint32_t(s.updates.size() + s.deletes.size());
        }

    ZDRNSMutableDataWriter header;
    header.writeUInt(options.version);
    header.writeUInt(0);
    header.writeByte(options.serverState);
    header.writeUInt(options.tenant);
    auto isFull = [&](const RequestedDomain& domain) {
        auto* known = catalogue.findDomain(domain.syncDomainId);
        return domain.stamp == 0 || (known && known->forceFull);
    };
    bool anyFull = false;
    for (auto& domain : request.domains) anyFull = anyFull || isFull(domain);
    header.writeByte(anyFull ? 1 : 0);
    header.writeUInt(changes);
    header.writeULongLong(0);
    header.write1BString(std::string_view("Demo catalogue"));
    if (fault == AnswerFault::ShortHeaderBlock) {
        out.writeUInt(2);
        return;
    }
    // Ten bytes hold the two integers, the state byte and only the first byte of the tenant. The
    // length written next matches the cut block, so only the fields are short.
    if (fault == AnswerFault::TruncatedHeader) header.data().resize(10);
    out.writeUInt(fault == AnswerFault::HugeHeaderBlock ? 0xFFFFFFF0u : uint32_t(header.data().size() + 4));
    out.writeBytes(header.data().data(), uint32_t(header.data().size()));
    // In these states the answer ends after the header, without even a domain count.
    if (options.serverState == 1 || options.serverState == 3 || options.serverState == 4) return;

    size_t domainCount = request.domains.size();
    if (fault == AnswerFault::FewerDomains && domainCount > 0) --domainCount;
    out.writeUInt(uint32_t(fault == AnswerFault::MoreDomains ? domainCount + 1 : domainCount));
    // Lives across domains and resources, so HugeRecord strikes the first record of the whole
    // answer.
    bool firstRecord = true;
    for (size_t d = 0; d < domainCount; ++d) {
        const auto& domain = request.domains[d];
        const CatalogueDomain* known = catalogue.findDomain(domain.syncDomainId);
        bool first = d == 0;
        out.writeUInt(4 + 4 + 8 + 1);
        out.writeUInt(first && fault == AnswerFault::WrongDomain ? domain.syncDomainId + 1000 : domain.syncDomainId);
        // The new stamp never falls behind the client's: a domain at change 7 and a client at 9
        // give epoch + 9. An unknown domain echoes the client's stamp but at least 1, since 0
        // would make the next request a first sync again.
        out.writeULongLong(known ? catalogue.stampEpoch() + std::max(known->stamp, catalogue.changeOfStamp(domain.stamp))
                                 : std::max<uint64_t>(domain.stamp, 1));
        out.writeByte(isFull(domain) ? 1 : 0);
        uint32_t resourceCount = uint32_t(domain.resources.size());
        out.writeUInt(first && fault == AnswerFault::WrongResourceCount ? resourceCount + 1 : resourceCount);
        for (size_t r = 0; r < domain.resources.size(); ++r) {
            const auto& requested = domain.resources[r];
            bool firstResource = first && r == 0;
            auto s = select(known, requested, catalogue.changeOfStamp(domain.stamp));
            out.write1BString(firstResource && fault == AnswerFault::WrongResourceName ? requested.name + "X"
                                                                                       : requested.name);
            out.writeBOOL(s.clear);
            uint32_t variantCount = uint32_t(requested.variants.size());
            out.writeByte(uint8_t(firstResource && fault == AnswerFault::WrongVariantCount ? variantCount + 1
                                                                                           : variantCount));
            for (size_t v = 0; v < requested.variants.size(); ++v)
                out.write1BString(firstResource && v == 0 && fault == AnswerFault::WrongVariantName
                                      ? requested.variants[v] + "X"
                                      : requested.variants[v]);
            // Counts records, while key and data are repeated per variant: 3 updates with 2
            // variants announce 3 and write 6 pairs.
            out.writeUInt(uint32_t(s.updates.size()));
            for (auto* record : s.updates) {
                for (auto& variant : requested.variants) {
                    record->key->writeToWriter(out);
                    const std::string& bytes = record->dataFor(variant);
                    if (firstRecord && fault == AnswerFault::HugeRecord) {
                        out.writeUInt(0xFFFFFFF0u);
                        return;
                    }
                    firstRecord = false;
                    out.writeBlob(bytes.data(), uint32_t(bytes.size()));
                }
                pieces.maybeFlush();
            }
            out.writeUInt(uint32_t(s.deletes.size()));
            // A deletion is the key alone, once per record and without variants or data.
            for (auto* record : s.deletes) record->key->writeToWriter(out);
        }
    }
    if (fault == AnswerFault::MoreDomains) {
        // The added domain is complete, with a header of 17 bytes and no resources, so only its
        // presence is wrong.
        out.writeUInt(17);
        out.writeUInt(0xFFFF);
        out.writeULongLong(1);
        out.writeByte(0);
        out.writeUInt(0);
    }
}

}  // namespace

bool writeSyncAnswer(const SyncRequest& request, const DemoCatalogue& catalogue, const AnswerOptions& options,
                     size_t piece, const AnswerEmitter& emit) {
    PieceWriter pieces(piece, emit);
    try {
        writeAnswer(request, catalogue, options, pieces);
        // Sends what is left below a full piece; for a short answer this is the only call of the
        // emitter. It stays inside the try because it can be refused too.
        pieces.flush();
    } catch (const PieceWriter::Stopped&) {
        return false;
    }
    return true;
}

size_t syncAnswerSize(const SyncRequest& request, const DemoCatalogue& catalogue, const AnswerOptions& options) {
    size_t size = 0;
    // Runs the full writing, faults included, so the sum equals the bytes really sent, not a false
    // length announced inside them.
    writeSyncAnswer(request, catalogue, options, kAnswerPiece, [&](const uint8_t*, size_t n) {
        size += n;
        return true;
    });
    return size;
}

std::vector<uint8_t> buildSyncAnswer(const SyncRequest& request, const DemoCatalogue& catalogue,
                                     const AnswerOptions& options) {
    std::vector<uint8_t> answer;
    writeSyncAnswer(request, catalogue, options, kAnswerPiece, [&](const uint8_t* bytes, size_t n) {
        // The copy is needed because the writer reuses its buffer after each piece.
        answer.insert(answer.end(), bytes, bytes + n);
        return true;
    });
    return answer;
}

}  // namespace demo
