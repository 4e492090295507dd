#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/RDocument.h"
#include "model/RDocumentInfo.h"
#include "model/Receivers.h"
#include "platform/Mutex.h"
#include "platform/Object.h"
#include "screens/info/DocumentStorage.h"

// What a subscriber of the document manager may also answer: a document (or one article's reference to it) was
// deleted. Sent on the main thread, once the stores have deleted it.
class DocumentManagerProtocol {
public:
    virtual ~DocumentManagerProtocol() = default;
    virtual void documentDeleted(uint32_t documentId, uint32_t articleId) = 0;
};

// The one place through which the screens download, keep and delete data-sheet documents (PDF files of
// articles). It records which articles refer to each document (the stored RDocumentInfo), starts loads, keeps
// the bytes of every document loaded in this run in memory (so a second opening is immediate), and hands every
// result, progress report, failure and cancellation of a document to the objects subscribed to it. A failed
// download shows one alert.
//
// Subscriptions: a subscriber list holds its members (shared) until they unsubscribe; receivers are told apart by
// identity, and one subscribed twice hears each message once. Whoever subscribes unsubscribes when it goes.
//
// Threads. Screens call load, subscribe, unsubscribe, delete, delete-all and cancel on the main thread; what they
// ask of the stores (reading and storing the infos, deleting, starting and cancelling a load) runs through the
// storage's run(), off the main thread and in the order asked, so the main thread never waits for the stores.
// The storage reports loads on an engine thread, and the manager passes them on there; subscribers move to the
// main thread themselves. Two recursive locks: the manager lock (load, delete, delete-all, cancel,
// unsubscribe(id, receiver); it may be held across the storage's synchronous calls) and the table lock (the
// subscribers and the kept bytes; held through each hand-out, so that once unsubscribe returns the receiver hears
// nothing more). The manager lock is always taken first; engine reports take the table lock only, so an engine
// thread never waits on the storage.
//
// Made once by the application delegate (`dm`) and kept for the process's life.
class DocumentManager : public platform::Object, public DocumentReceiver {
public:
    static std::shared_ptr<DocumentManager> make(std::shared_ptr<DocumentStorage> storage);
    explicit DocumentManager(std::shared_ptr<DocumentStorage> storage);  // use make()

    const std::shared_ptr<DocumentStorage>& storage() const { return storage_; }

    // Records the article's reference (stored when it is new), then makes the bytes available: kept bytes go to
    // `receiver` at once, on the calling thread, with hasFollowUp false; otherwise a load starts,
    // whose results reach the document's subscribers (not `receiver`): callers subscribe first. No document id
    // does nothing; without an article id (0 counts as none) the document's info is stored when it is new (no
    // article named).
    void loadDocument(std::optional<uint32_t> documentId, const std::string& name, std::optional<uint32_t> articleId,
                      const std::shared_ptr<DocumentReceiver>& receiver);

    void subscribe(uint32_t documentId, const std::shared_ptr<DocumentReceiver>& receiver);
    // From one document; when its list is then empty, its kept bytes are dropped too.
    void unsubscribe(uint32_t documentId, const DocumentReceiver& receiver);
    // From every document; kept bytes stay.
    void unsubscribe(const DocumentReceiver& receiver);

    // With an article id: removes that reference; the document itself goes only when no article refers to it
    // any more (or it has no info). Without one: the info and the bytes go. Subscribers answering
    // DocumentManagerProtocol hear documentDeleted(id, 0) either way. When the stores refuse the change (a full
    // disk), the user is told ("document_not_deleted"), subscribers hear nothing and the info stays, stored and in
    // memory; the bytes go before the info, so a refusal of the info's deletion leaves the document listed without
    // its bytes (downloaded again when opened), never bytes that nothing lists. `done` (optional) hears on the main thread whether the deletion was carried out.
    void deleteDocument(uint32_t documentId, std::optional<uint32_t> articleId,
                        std::function<void(bool deleted)> done = {});
    // Every stored document and info; every subscriber of every document hears documentDeleted(id, 0). When the
    // stores refuse (a full disk), the user is told ("documents_not_all_deleted"), subscribers hear nothing, and what
    // is still stored stays listed (DocumentStorage::deleteAllDocumentsAndInfosSynchronously). `done` (optional)
    // hears on the main thread whether everything was deleted.
    void deleteAllDocuments(std::function<void(bool deleted)> done = {});
    // Stops the document's download. The articles' references to it stay, as does everything else: only the
    // download ends (the storage then reports the cancellation, which is passed on).
    void cancelLoad(uint32_t documentId);

    // From the storage (engine thread), passed on to the document's subscribers in subscription order.
    void setDocument(const RecordPtr<RDocument>& document, uint32_t id, bool hasFollowUp) override;
    void loadDocumentError(const platform::ErrorPtr& error, uint32_t id) override;
    void setDocumentProgress(float progress, uint32_t loadedBytes, uint32_t totalBytes, uint32_t id) override;
    void loadDocumentCancelled(uint32_t id) override;

    // The load-failure alert ("error", "document_load_error", one "ok" button). Main thread.
    void documentLoadErrorAlert();
    // The alert for a deletion the stores refused ("error", the message's key, "ok"): "document_not_deleted" for
    // one document, "documents_not_all_deleted" when deleting every document was refused part way. Main thread.
    void documentNotDeletedAlert(const char* messageKey);

    // For tests: what is kept.
    bool keepsBytes(uint32_t documentId);
    std::shared_ptr<RDocumentInfo> infoInMemory(uint32_t documentId);
    size_t subscriberCount(uint32_t documentId);

    std::string className() const override { return "DocumentManager"; }

private:
    using Subscribers = std::vector<std::shared_ptr<DocumentReceiver>>;
    // Where the storage may wait (run): records the article's reference (stored when new), and deletes.
    void recordReference(uint32_t id, const std::string& name, uint32_t article);
    // False when the stores refused it; memory then still agrees with what is stored.
    bool deleteStored(uint32_t documentId, std::optional<uint32_t> articleId);
    // On the main thread: the alert of a refused deletion (the text of `refusalKey`), and `done` (when given) with the outcome.
    void answerDeletion(bool deleted, const char* refusalKey, const std::function<void(bool deleted)>& done);
    // The subscribers hear of a deletion on the main thread.
    void tellDeletedOnMain(uint32_t documentId);
    // The info of the document: in memory, else stored, else none. A stored one is kept in memory.
    std::shared_ptr<RDocumentInfo> knownInfo(uint32_t documentId) SC_REQUIRES(mutex_);
    // Calls `send` for every subscriber of the document, under the table lock.
    template <class F>
    void fanOut(uint32_t documentId, F send);
    void tellDeleted(uint32_t documentId);

    std::shared_ptr<DocumentStorage> storage_;
    platform::RecursiveMutex mutex_;
    std::map<uint32_t, std::shared_ptr<RDocumentInfo>> documentInfos_ SC_GUARDED_BY(mutex_);
    platform::RecursiveMutex tableMutex_;
    std::map<uint32_t, RecordPtr<RDocument>> documents_ SC_GUARDED_BY(tableMutex_);
    std::map<uint32_t, Subscribers> subscribers_ SC_GUARDED_BY(tableMutex_);
};
