#pragma once
#include <cstdint>

class ZDRData;

// Builds the search text of a stored object of a searchable resource: its fields folded with
// normalizeSearchText and joined with "|". Implemented by the record classes of searchable resources and
// named by the resource (searchIndexerClazz). Called on the sync's reader thread.
class ZDRSearchIndexer {
public:
    virtual ~ZDRSearchIndexer() = default;
    // An upper bound of the bytes that addSearchStringFromData will write for this object.
    virtual uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const = 0;
    // Writes the object's search text to `buffer` (room for the estimate) and returns its length; 0 when
    // there is nothing to index.
    virtual uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t id32) const = 0;
};
