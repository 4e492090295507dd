// The record format's readers (strings, blobs, dates), the key readers of every key class, the sync
// headers and the stored key forms (record keys of the key-value store, file names of the file store).
// The first input byte chooses the reader; the rest is the record.
//
// Oracles beyond "no crash": a key that reads writes back and reads again to an equal key, and a file name
// made from any identifier decodes back to it.
#include <cstdlib>
#include "FuzzSupport.h"
#include "engine/storage/ZDRFileNameCodec.h"
#include "engine/storage/ZDRRLargeObjectRef.h"
#include "engine/storage/ZDRRecordKeyCodec.h"
#include "engine/storage/ZDRStoreKeys.h"
#include "engine/sync/ZDRSyncResponseHeader.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRWriter.h"
#include "platform/Exception.h"

namespace {

const ZDRIdentClass* const kKeyClasses[] = {&ZDRIdent::keyClass(), &ZDRIdent32::keyClass(),
                                            &ZDRIdent32WithArgs::keyClass(), &ZDRIdentExternal::keyClass(),
                                            &ZDRIdentByteArray::keyClass()};

// Writes the key and reads it back with the same reader: it must come back equal.
void checkKeyRoundTrip(const ZDRIdentPtr& key, const ZDRIdentClass& keyClass, bool includeVariant) {
    // A byte key of zero bytes is, by design, equal to no other key (not even one read the same way).
    if (!key || !key->hasIdentifier()) return;
    ZDRNSMutableDataWriter writer;
    try {
        if (includeVariant) key->writeToWriterIncludeVariant(writer);
        else key->writeToWriter(writer);
    } catch (const ZDRWriterException&) {
        return;  // a key the writer refuses (too long for its length field) is not written at all
    }
    ZDRInMemoryBuffer again(std::span<const uint8_t>(writer.data().data(), writer.data().size()));
    ZDRIdentPtr back = includeVariant ? keyClass.withReaderIncludeVariant(again) : keyClass.withReader(again);
    if (!back || !(*back == *key)) std::abort();
}

void readRecord(uint8_t choice, ZDRInMemoryBuffer& reader, std::string_view rest) {
    const ZDRIdentClass& keyClass = *kKeyClasses[(choice >> 4) % std::size(kKeyClasses)];
    switch (choice & 15) {
        case 0: checkKeyRoundTrip(keyClass.withReader(reader), keyClass, false); break;
        case 1: checkKeyRoundTrip(keyClass.withReaderIncludeVariant(reader), keyClass, true); break;
        case 2: (void)keyClass.withReaderVariant(reader, "w=1"); break;
        case 3:
            if (auto key = keyClass.withIdentifier(rest)) {
                (void)key->baseIdent();
                try {
                    (void)key->urlStringWithFormat("http://h/%d/%@", 7);
                } catch (const platform::Exception&) {
                    // a key class without that form says so (external keys)
                }
                (void)storekeys::recordKey(keyClass, *key);
                (void)storekeys::fileKey(*key);
            }
            break;
        case 4: (void)ZDRSyncResponseHeader(reader); break;
        case 5: (void)ZDRDomainResponseHeader(reader); break;
        case 6: (void)ZDRRLargeObjectRef(reader); break;
        case 7: (void)storekeys::keyFromRecordKey(keyClass, rest); break;
        case 8: (void)engine::recordkey::identifierFrom(rest); break;
        case 9: {
            (void)engine::filename::decode(rest);
            // Long names are cut into directory components, which the store joins before decoding.
            std::string name = engine::filename::encode(rest);
            auto back = engine::filename::decode(engine::filename::join(name));
            if (!back || *back != rest) std::abort();
            (void)engine::filename::bucketPath(rest);
            break;
        }
        default:
            // A sequence of the record format's reads, as record classes make them.
            while (true) {
                switch (reader.readByte() % 8) {
                    case 0: (void)reader.readBlob(); break;
                    case 1: (void)reader.copy1BString(); break;
                    case 2: (void)reader.copy2BString(); break;
                    case 3: (void)reader.copyString(); break;
                    case 4: (void)reader.readCString(); break;
                    case 5: (void)reader.readDate(); break;
                    case 6: (void)reader.copyData(); break;
                    default: (void)reader.copy4BData(); break;
                }
            }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    if (size < 1) return 0;
    ZDRInMemoryBuffer reader(std::span<const uint8_t>(data + 1, size - 1));
    try {
        readRecord(data[0], reader, fuzzsupport::text(data + 1, size - 1));
    } catch (const ZDRReaderException&) {
        // a broken or short record: the reader's own error
    }
    return 0;
}
