#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/search/ZDRSearchText.h"
#include "foundation/ZDRData.h"
#include "support/VectorWriter.h"

namespace searchtest {

// Stand-in of the article record's indexer: the record bytes are the text, folded as a whole ("|" survives
// folding, so "name|maker" makes two fields). An empty text indexes nothing.
class TextIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override {
        return uint16_t(std::min<uint32_t>(data.size() + 1, 0xFFFF));
    }
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const override {
        std::string folded = normalizeSearchText(data.view());
        std::memcpy(buffer, folded.data(), folded.size());
        return uint16_t(folded.size());
    }
};

inline ZDRData text(const std::string& s) { return ZDRData::copyOf(s); }

using testsupport::VectorWriter;

}  // namespace searchtest
