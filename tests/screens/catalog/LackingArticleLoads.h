#pragma once
// Loads that answer every bulk article load at once with a record named "A<id>", except for the ids the
// catalogue lacks, which answer "no such record"; stocks, prices and single loads are not offered. Installed for
// the life of the object.
#include <set>
#include "model/AggregateObject.h"
#include "model/RArticle.h"
#include "model/Receivers.h"
#include "model/ResourceIds.h"
#include "platform/Error.h"

class LackingArticleLoads : public AggregateLoads {
public:
    explicit LackingArticleLoads(std::set<uint32_t> lacking) : lacking_(std::move(lacking)) {}

    bool load(uint32_t, const ZDRIdentPtr&, const std::shared_ptr<Receiver>&) override { return false; }
    bool loadBulk(uint32_t resourceId, const std::vector<uint32_t>& ids, const std::shared_ptr<Receiver>& receiver) override {
        auto articles = std::dynamic_pointer_cast<BulkArticleReceiver>(receiver);
        if (resourceId != kResourceArticle || !articles) return false;
        RecordsById<RArticle> records;
        ErrorsById errors;
        for (uint32_t id : ids) {
            if (lacking_.count(id)) {
                errors[id] = platform::makeError("ZDRStorageError", 100000);
                continue;
            }
            RArticle::Fields fields;
            fields.name = "A" + std::to_string(id);
            records[id] = std::make_shared<const RArticle>(fields);
        }
        articles->setBulkArticles(records, errors, std::nullopt);
        return true;
    }

private:
    std::set<uint32_t> lacking_;
};

// Installs the loads while it lives.
class ScopedLackingArticleLoads {
public:
    explicit ScopedLackingArticleLoads(std::set<uint32_t> lacking)
        : loads_(std::make_shared<LackingArticleLoads>(std::move(lacking))) {
        AggregateLoads::setShared(loads_);
    }
    ~ScopedLackingArticleLoads() { AggregateLoads::setShared(nullptr); }

private:
    std::shared_ptr<LackingArticleLoads> loads_;
};
