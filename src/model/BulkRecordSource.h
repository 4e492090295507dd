#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "model/Receivers.h"

class ResourceAccess;

// The three bulk loads of the resource access, all that the longtail loader and the basket value calculator
// ask of it. Answers come as the receivers' bulk calls on the engine's store thread, possibly in several
// partial answers per load (records found at once first, the rest as they come from the server).
class BulkRecordSource {
public:
    virtual ~BulkRecordSource() = default;
    virtual void loadBulkArticles(const std::vector<uint32_t>& ids, std::shared_ptr<BulkArticleReceiver> receiver) = 0;
    virtual void loadBulkPrices(const std::vector<uint32_t>& ids, std::shared_ptr<BulkPriceReceiver> receiver) = 0;
    virtual void loadBulkStocks(const std::vector<uint32_t>& ids, std::shared_ptr<BulkStockReceiver> receiver) = 0;

    // The loads of a resource access (kept).
    static std::shared_ptr<BulkRecordSource> over(std::shared_ptr<ResourceAccess> access);
};
