#include "model/RawTextSearchIndexer.h"
#include <algorithm>
#include "engine/search/ZDRSearchText.h"
#include "foundation/ZDRData.h"

namespace {
// Search texts are counted in 16 bits; longer records are indexed by their beginning.
constexpr uint32_t kMaxIndexedBytes = 4096;
}  // namespace

uint16_t RawTextSearchIndexer::searchStringLengthEstimateFromData(const ZDRData& data) const {
    return uint16_t(std::min(data.size(), kMaxIndexedBytes));
}

uint16_t RawTextSearchIndexer::addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const {
    int length = int(std::min(data.size(), kMaxIndexedBytes));
    if (length == 0) return 0;
    // Fields are kept apart by "|" in the record text; folding drops bytes below "0", so each is folded alone.
    std::string_view text = data.view().substr(0, size_t(length));
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) bar = text.size();
        if (!out.empty()) out += '|';
        out += normalizeSearchText(text.substr(start, bar - start));
        start = bar + 1;
    }
    size_t n = std::min(out.size(), size_t(length));
    std::copy_n(out.data(), n, buffer);
    return uint16_t(n);
}
