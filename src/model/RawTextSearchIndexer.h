#pragma once
#include "engine/search/ZDRSearchIndexer.h"

// The search text of a record whose layout is not decoded (RRawRecord): its bytes read as UTF-8 text and
// folded; "|" separates fields as in every search text. Stands in for the article and department indexers
// until their record classes bring their own.
class RawTextSearchIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override;
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t id32) const override;
};
