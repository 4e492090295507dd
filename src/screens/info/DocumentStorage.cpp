/*
 * Forwards each storage request to the resource access that a supplied function returns at that
 * moment. The access is never kept between calls, so one that has been replaced is picked up by
 * the next request. When there is none, a call comes back with an empty or negative answer instead
 * of failing.
 */
#include "screens/info/DocumentStorage.h"
#include "model/ResourceAccess.h"
#include "model/ResourceAccessCalls.h"

namespace {

// The resource access of the moment, as the documents see it.
class ResourceAccessDocumentStorage final : public DocumentStorage,
                                            public std::enable_shared_from_this<ResourceAccessDocumentStorage> {
public:
    explicit ResourceAccessDocumentStorage(std::function<std::shared_ptr<ResourceAccess>()> access)
        : access_(std::move(access)) {}

    // The queued work holds this adapter shared, so it lives until the work has run. The work is
    // given the adapter rather than the access it was queued on, so each call inside it asks for
    // the current access again.
    void run(std::function<void(DocumentStorage&)> work) override {
        auto a = access_();
        if (!a) {
            work(*this);  // no access: every call answers nothing, at once
            return;
        }
        a->calls().run([self = shared_from_this(), work = std::move(work)](ResourceAccess&) { work(*self); });
    }

    std::shared_ptr<RDocumentInfo> loadDocumentInfoSynchronously(uint32_t id) override {
        auto a = access_();
        return a ? a->loadDocumentInfoSynchronously(id) : nullptr;
    }
    // No access gives nullopt, which a caller can tell from an empty list.
    std::optional<std::vector<std::shared_ptr<RDocumentInfo>>> loadAllDocumentInfosSynchronously() override {
        auto a = access_();
        return a ? a->loadAllDocumentInfosSynchronously() : std::nullopt;
    }
    // False covers both a missing access and a refusal by the stores.
    bool storeDocumentInfoSynchronously(const RDocumentInfo& info, uint32_t id) override {
        auto a = access_();
        return a && a->storeDocumentInfoSynchronously(info, id);
    }
    bool deleteDocumentInfoSynchronously(uint32_t id) override {
        auto a = access_();
        return a && a->deleteDocumentInfoSynchronously(id);
    }
    void loadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) override {
        if (auto a = access_()) a->loadDocument(id, std::move(receiver));
    }
    void cancelLoadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) override {
        if (auto a = access_()) a->cancelLoadDocument(id, std::move(receiver));
    }
    bool deleteDocumentSynchronously(uint32_t id) override {
        auto a = access_();
        return a && a->deleteDocumentSynchronously(id);
    }
    bool deleteAllDocumentsAndInfosSynchronously() override {
        auto a = access_();
        if (!a) return false;  // no stores (a reset under way): nothing was deleted
        // The && keeps the order: the infos are not touched unless deleting the documents
        // succeeded.
        return a->deleteAllDocumentsSynchronously() && a->deleteAllDocumentInfosSynchronously();
    }
    ZDRResourceState loadDocumentStateSynchronously(uint32_t id) override {
        auto a = access_();
        // Availability 1 is what the documents list takes as not on the device.
        return a ? a->loadDocumentStateSynchronously(id) : ZDRResourceState{1, 0};
    }
    std::map<uint32_t, std::shared_ptr<RArticle>> loadArticlesSynchronous(const std::vector<uint32_t>& ids) override {
        auto a = access_();
        return a ? a->loadArticlesSynchronous(ids) : std::map<uint32_t, std::shared_ptr<RArticle>>{};
    }

private:
    std::function<std::shared_ptr<ResourceAccess>()> access_;
};

}  // namespace

std::shared_ptr<DocumentStorage> DocumentStorage::overResourceAccess(
    std::function<std::shared_ptr<ResourceAccess>()> access) {
    return std::make_shared<ResourceAccessDocumentStorage>(std::move(access));
}
