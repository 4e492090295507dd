#pragma once
// What the documents' tests share: a document storage whose loads, progress and cancellations happen when the
// test says so, and a receiver that writes down what it hears.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "model/RDocument.h"
#include "screens/info/DocumentManager.h"
#include "screens/info/DocumentStorage.h"

namespace documentstest {

class FakeDocumentStorage : public DocumentStorage {
public:
    // Stored infos (copies are handed out, as a store would) and stored bytes.
    std::map<uint32_t, RDocumentInfo> infos;
    std::map<uint32_t, std::string> bytes;
    std::set<uint32_t> downloading;
    std::set<uint32_t> old;  // stored, but older than the catalogue's copy
    std::map<uint32_t, uint64_t> modified;
    std::map<uint32_t, std::shared_ptr<RArticle>> articles;
    std::vector<uint32_t> loads, cancels;
    int infoStores = 0;
    // The next `refusedInfoWrites` stores and deletions of an info are refused (a full disk), as the stores
    // answer then: nothing changes.
    int refusedInfoWrites = 0;
    // The next `refusedDocumentDeletes` deletions of a document's bytes are refused: the bytes stay.
    int refusedDocumentDeletes = 0;
    int infoListReads = 0, stateReads = 0;
    std::shared_ptr<DocumentReceiver> lastReceiver;

    std::shared_ptr<RDocumentInfo> loadDocumentInfoSynchronously(uint32_t id) override {
        auto found = infos.find(id);
        if (found == infos.end()) return nullptr;
        auto copy = std::make_shared<RDocumentInfo>(found->second);
        copy->setIdentifier(id);
        return copy;
    }
    std::optional<std::vector<std::shared_ptr<RDocumentInfo>>> loadAllDocumentInfosSynchronously() override {
        ++infoListReads;
        std::vector<std::shared_ptr<RDocumentInfo>> out;
        for (const auto& [id, info] : infos) out.push_back(loadDocumentInfoSynchronously(id));
        return out;
    }
    bool storeDocumentInfoSynchronously(const RDocumentInfo& info, uint32_t id) override {
        ++infoStores;
        if (refuseInfoWrite()) return false;
        infos.erase(id);
        infos.emplace(id, info);
        return true;
    }
    bool deleteDocumentInfoSynchronously(uint32_t id) override {
        if (refuseInfoWrite()) return false;
        infos.erase(id);
        return true;  // deleting what was never stored is no error, as in the stores
    }
    bool refuseInfoWrite() {
        if (refusedInfoWrites == 0) return false;
        --refusedInfoWrites;
        return true;
    }
    void loadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) override {
        loads.push_back(id);
        lastReceiver = std::move(receiver);
        if (!bytes.count(id)) downloading.insert(id);
    }
    void cancelLoadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) override {
        cancels.push_back(id);
        lastReceiver = std::move(receiver);
        downloading.erase(id);
    }
    bool deleteDocumentSynchronously(uint32_t id) override {
        if (refusedDocumentDeletes > 0) {
            --refusedDocumentDeletes;
            return false;
        }
        bytes.erase(id);
        return true;
    }
    bool deleteAllDocumentsAndInfosSynchronously() override {
        bytes.clear();
        infos.clear();
        return true;
    }
    ZDRResourceState loadDocumentStateSynchronously(uint32_t id) override {
        ++stateReads;
        if (bytes.count(id)) return {old.count(id) ? 2 : 0, modified.count(id) ? modified[id] : 1000};
        return {downloading.count(id) ? 3 : 1, 0};
    }
    std::map<uint32_t, std::shared_ptr<RArticle>> loadArticlesSynchronous(const std::vector<uint32_t>& ids) override {
        std::map<uint32_t, std::shared_ptr<RArticle>> out;
        for (uint32_t id : ids)
            if (articles.count(id)) out[id] = articles[id];
        return out;
    }

    // The engine's side: a download finishes (the bytes are stored and reported to the manager).
    void finishDownload(DocumentManager& manager, uint32_t id, const std::string& content) {
        bytes[id] = content;
        downloading.erase(id);
        manager.setDocument(std::make_shared<const RDocument>(ZDRData::copyOf(content)), id, false);
    }
    void storeInfo(uint32_t id, const std::string& name, std::vector<uint32_t> articleIds) {
        RDocumentInfo info(id, name);
        for (uint32_t a : articleIds) info.addArticleId(a);
        infos.erase(id);
        infos.emplace(id, info);
    }
};

// Writes down every message as a line.
class RecordingReceiver : public DocumentReceiver, public DocumentManagerProtocol {
public:
    std::vector<std::string> lines;
    void setDocument(const RecordPtr<RDocument>& document, uint32_t id, bool hasFollowUp) override {
        lines.push_back("document " + std::to_string(id) + " " + std::to_string(document ? document->length() : 0) +
                        (hasFollowUp ? " more" : ""));
    }
    void loadDocumentError(const platform::ErrorPtr&, uint32_t id) override {
        lines.push_back("error " + std::to_string(id));
    }
    void setDocumentProgress(float, uint32_t loaded, uint32_t total, uint32_t id) override {
        lines.push_back("progress " + std::to_string(id) + " " + std::to_string(loaded) + "/" + std::to_string(total));
    }
    void loadDocumentCancelled(uint32_t id) override { lines.push_back("cancelled " + std::to_string(id)); }
    void documentDeleted(uint32_t documentId, uint32_t articleId) override {
        lines.push_back("deleted " + std::to_string(documentId) + " " + std::to_string(articleId));
    }
};

}  // namespace documentstest
