#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include "engine/storage/ZDRStorageCommand.h"
#include "model/RArticle.h"
#include "model/RDocumentInfo.h"
#include "model/Receivers.h"

class ResourceAccess;

// What the document manager and the documents list ask of the stores: the stored document infos, the documents'
// bytes and their state, and the articles that refer to them. In the application it is the resource access
// of the moment (overResourceAccess, asked at each call, so that a reset engine is followed); tests give one of their own, so that loads, progress and cancellations happen when a
// test says so.
//
// Threads as the resource access's: the synchronous calls block the calling thread (never an engine thread, and
// not the main thread: callers go through run()), and an asynchronous load reports to its receiver on an engine
// thread.
class DocumentStorage {
public:
    virtual ~DocumentStorage() = default;
    // Calls on no access do nothing and answer nothing.
    static std::shared_ptr<DocumentStorage> overResourceAccess(std::function<std::shared_ptr<ResourceAccess>()> access);

    // Runs `work` where the synchronous calls may wait, in the order asked: over a resource access on its store
    // calls (off the main thread; see ResourceAccessCalls), so the screens and the manager never wait for the
    // stores. By default at once on the calling thread, for a storage that never waits (the tests' own).
    virtual void run(std::function<void(DocumentStorage&)> work) { work(*this); }

    virtual std::shared_ptr<RDocumentInfo> loadDocumentInfoSynchronously(uint32_t id) = 0;
    virtual std::optional<std::vector<std::shared_ptr<RDocumentInfo>>> loadAllDocumentInfosSynchronously() = 0;
    virtual bool storeDocumentInfoSynchronously(const RDocumentInfo& info, uint32_t id) = 0;
    virtual bool deleteDocumentInfoSynchronously(uint32_t id) = 0;
    // Reads the stored bytes, or downloads them (with progress) when they are not on the device.
    virtual void loadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) = 0;
    virtual void cancelLoadDocument(uint32_t id, std::shared_ptr<DocumentReceiver> receiver) = 0;
    // False when the stores refused: the bytes may still be there.
    virtual bool deleteDocumentSynchronously(uint32_t id) = 0;
    virtual ZDRResourceState loadDocumentStateSynchronously(uint32_t id) = 0;
    // Every stored document, then, once they are all gone, every info; false when the stores refused either. In
    // this order a refusal leaves no bytes on the device without the info that lists them: what could not be
    // deleted stays listed and can be deleted again.
    virtual bool deleteAllDocumentsAndInfosSynchronously() = 0;
    // By id; ids not found are absent.
    virtual std::map<uint32_t, std::shared_ptr<RArticle>> loadArticlesSynchronous(const std::vector<uint32_t>& ids) = 0;
};
