#pragma once
#include <cstdint>

// What the checkout's fulfilment list tells each of its rows: whether the list is sorted by article (else by
// delivery date) and the stripe index of the row's group, which a drawn row uses for its background and its
// separator in place of the row index. In common/ because the plain cells that the list may make live here
// and the customer's drawn row in checkout/. Main thread only.
class FullfillmentPositionCell {
public:
    virtual ~FullfillmentPositionCell() = default;
    virtual bool isSortedByArticleId() const = 0;
    virtual void setIsSortedByArticleId(bool sorted) = 0;
    virtual uint32_t zebraIndex() const = 0;
    virtual void setZebraIndex(uint32_t index) = 0;
};
