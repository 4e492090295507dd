// The string index file (the search's index of a resource, read when a domain's indexes load). A file
// either loads, or is refused with ZDRStringIndexDamaged or ZDRReaderException and leaves the index
// unloaded. A file that loads must answer searches, take updates, and write a file that loads again to the
// same size.
#include <cstdlib>
#include <cstring>
#include "FuzzSupport.h"
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearchFilter.h"
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/search/ZDRSearchText.h"
#include "engine/search/ZDRStringIndex.h"
#include "foundation/ZDRGenericStreamWriter.h"
#include "foundation/ZDRInMemoryBuffer.h"

namespace {
class TextIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override {
        return uint16_t(std::min<uint32_t>(data.size() * 4 + 1, 0xFFFF));
    }
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const override {
        std::string folded = normalizeSearchText(data.view());
        size_t n = std::min<size_t>(folded.size(), searchStringLengthEstimateFromData(data));
        std::memcpy(buffer, folded.data(), n);
        return uint16_t(n);
    }
};

std::vector<uint8_t> written(ZDRStringIndex& index) {
    ZDRNSMutableDataWriter writer;
    index.writeToWriter(&writer);
    return writer.data();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quietLog();
    ZDRStringIndex index(9);
    try {
        ZDRInMemoryBuffer reader(std::span<const uint8_t>(data, size));
        index.finishInitWithReader(reader);
    } catch (const ZDRStringIndexDamaged&) {
        return 0;
    } catch (const ZDRReaderException&) {
        return 0;
    }
    uint32_t excess = 0;
    for (const char* query : {"a", "ab c", "zz;|", "1"})
        (void)index.searchWithQuery(ZDRQuery(query), *ZDRSearchFilterUtil::filterAcceptAll(), 20, &excess);

    // What loaded writes out again and loads to the same size.
    std::vector<uint8_t> first = written(index);
    if (first.size() != index.calcWriteSize()) std::abort();
    ZDRStringIndex reopened(9);
    ZDRInMemoryBuffer again(std::span<const uint8_t>(first.data(), first.size()));
    reopened.finishInitWithReader(again);
    if (reopened.entryCount() != index.entryCount()) std::abort();

    // Updates and deletions on what loaded.
    static const TextIndexer indexer;
    reopened.searchableUpdated(1, ZDRData::copyOf(std::string_view("Hammer Stahl")), indexer);
    reopened.searchableDeleted(2);
    reopened.compact();
    (void)reopened.searchWithQuery(ZDRQuery("hammer"), *ZDRSearchFilterUtil::filterAcceptAll(), 5, &excess);
    return 0;
}
