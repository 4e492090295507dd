#include "screens/info/DocumentManager.h"
#include <algorithm>
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIAlertView.h"
#include "toolkit/ScreenLook.h"

using platform::MutexLock;
using platform::RecursiveMutex;

std::shared_ptr<DocumentManager> DocumentManager::make(std::shared_ptr<DocumentStorage> storage) {
    return std::make_shared<DocumentManager>(std::move(storage));
}

DocumentManager::DocumentManager(std::shared_ptr<DocumentStorage> storage) : storage_(std::move(storage)) {}

std::shared_ptr<RDocumentInfo> DocumentManager::knownInfo(uint32_t documentId) {
    auto found = documentInfos_.find(documentId);
    if (found != documentInfos_.end()) return found->second;
    auto stored = storage_ ? storage_->loadDocumentInfoSynchronously(documentId) : nullptr;
    if (stored) {
        stored->setIdentifier(documentId);
        documentInfos_[documentId] = stored;
    }
    return stored;
}

void DocumentManager::loadDocument(std::optional<uint32_t> documentId, const std::string& name,
                                   std::optional<uint32_t> articleId, const std::shared_ptr<DocumentReceiver>& receiver) {
    if (!documentId) return;
    uint32_t id = *documentId;
    // Article id 0 is no article (screens hold 0 for none, and a caller may pass it on). Recorded as an article,
    // the document would wait in the account's list for an article that never comes.
    uint32_t article = articleId.value_or(0);
    RecordPtr<RDocument> kept;
    {
        MutexLock<RecursiveMutex> table(tableMutex_);
        auto found = documents_.find(id);
        if (found != documents_.end()) kept = found->second;
    }
    auto self = std::static_pointer_cast<DocumentManager>(shared_from_this());
    // The reference is recorded, and a load started, where the storage may wait (off the main thread), in the
    // order asked: a deletion asked before is done first.
    auto work = [self, id, name, article, startLoad = !kept](DocumentStorage* stores) {
        self->recordReference(id, name, article);
        if (startLoad && stores) stores->loadDocument(id, self);
    };
    if (storage_) storage_->run([work](DocumentStorage& stores) { work(&stores); });
    else work(nullptr);
    if (kept && receiver) receiver->setDocument(kept, id, false);
}

void DocumentManager::recordReference(uint32_t id, const std::string& name, uint32_t article) {
    MutexLock<RecursiveMutex> lock(mutex_);
    auto info = knownInfo(id);
    bool isNew = !info;
    if (isNew) {
        info = std::make_shared<RDocumentInfo>(id, name);
        documentInfos_[id] = info;
    }
    // A full list (255 articles) refuses the id: the document still opens, unrecorded for this article. A
    // document of no article (opened from an information page) is recorded too, so that the account's list of
    // downloaded documents shows it.
    bool changed = article != 0 ? info->addArticleId(article) : isNew;
    if (!changed || !storage_ || storage_->storeDocumentInfoSynchronously(*info, id)) return;
    // Not stored: memory goes back to what the stores hold, so that the next opening writes the reference again
    // (held in memory, it would count as recorded and never be written). The document itself still opens.
    SC_LOG_WNG("The reference to document " + std::to_string(id) + " could not be stored; it is written again at its next opening");
    if (isNew) documentInfos_.erase(id);
    else if (article != 0) info->removeArticleId(article);
}

void DocumentManager::subscribe(uint32_t documentId, const std::shared_ptr<DocumentReceiver>& receiver) {
    if (!receiver) return;
    MutexLock<RecursiveMutex> table(tableMutex_);
    auto& list = subscribers_[documentId];
    if (std::find(list.begin(), list.end(), receiver) == list.end()) list.push_back(receiver);
}

void DocumentManager::unsubscribe(uint32_t documentId, const DocumentReceiver& receiver) {
    MutexLock<RecursiveMutex> lock(mutex_);
    MutexLock<RecursiveMutex> table(tableMutex_);
    auto found = subscribers_.find(documentId);
    if (found == subscribers_.end()) return;
    std::erase_if(found->second, [&](const auto& member) { return member.get() == &receiver; });
    if (!found->second.empty()) return;
    subscribers_.erase(found);
    documents_.erase(documentId);
}

void DocumentManager::unsubscribe(const DocumentReceiver& receiver) {
    MutexLock<RecursiveMutex> table(tableMutex_);
    for (auto& [id, list] : subscribers_)
        std::erase_if(list, [&](const auto& member) { return member.get() == &receiver; });
}

void DocumentManager::deleteDocument(uint32_t documentId, std::optional<uint32_t> articleId,
                                     std::function<void(bool deleted)> done) {
    auto self = std::static_pointer_cast<DocumentManager>(shared_from_this());
    auto work = [self, documentId, articleId, done = std::move(done)] {
        bool deleted = self->deleteStored(documentId, articleId);
        if (deleted) self->tellDeletedOnMain(documentId);
        else SC_LOG_WNG("Document " + std::to_string(documentId) + " could not be deleted: the stores refused the change");
        self->answerDeletion(deleted, "document_not_deleted", done);
    };
    if (storage_) storage_->run([work](DocumentStorage&) { work(); });
    else work();
}

bool DocumentManager::deleteStored(uint32_t documentId, std::optional<uint32_t> articleId) {
    MutexLock<RecursiveMutex> lock(mutex_);
    if (articleId) {
        if (auto info = knownInfo(documentId)) {
            // Changed in memory only once the stores took it: refused, the reference stays as stored.
            RDocumentInfo changed(*info);
            changed.removeArticleId(*articleId);
            if (!changed.articleIds().empty()) {
                if (storage_ && !storage_->storeDocumentInfoSynchronously(changed, documentId)) return false;
                info->removeArticleId(*articleId);
                return true;
            }
        }
    }
    // The bytes go first, then the info: a refusal in between leaves the document listed without bytes (it is
    // downloaded again when opened, or deleted again), never bytes on the device that nothing lists.
    if (storage_) {
        if (!storage_->deleteDocumentSynchronously(documentId)) return false;
        {
            MutexLock<RecursiveMutex> table(tableMutex_);
            documents_.erase(documentId);
        }
        if (!storage_->deleteDocumentInfoSynchronously(documentId)) return false;
    }
    documentInfos_.erase(documentId);
    MutexLock<RecursiveMutex> table(tableMutex_);
    documents_.erase(documentId);
    return true;
}

void DocumentManager::deleteAllDocuments(std::function<void(bool deleted)> done) {
    auto self = std::static_pointer_cast<DocumentManager>(shared_from_this());
    auto work = [self, done = std::move(done)] {
        std::vector<uint32_t> ids;
        bool deleted = true;
        {
            MutexLock<RecursiveMutex> lock(self->mutex_);
            if (self->storage_) deleted = self->storage_->deleteAllDocumentsAndInfosSynchronously();
            // Refused part way, memory cannot tell what went: the infos are read again from the stores when next
            // asked for, and bytes are loaded again rather than served from memory for a document that is gone.
            self->documentInfos_.clear();
            MutexLock<RecursiveMutex> table(self->tableMutex_);
            self->documents_.clear();
            if (deleted)
                for (const auto& [id, list] : self->subscribers_) ids.push_back(id);
        }
        for (uint32_t id : ids) self->tellDeletedOnMain(id);
        if (!deleted) SC_LOG_WNG("The documents could not all be deleted: the stores refused the change");
        // Several documents were asked for and some may have gone: the text says so rather than speak of one.
        self->answerDeletion(deleted, "documents_not_all_deleted", done);
    };
    if (storage_) storage_->run([work](DocumentStorage&) { work(); });
    else work();
}

void DocumentManager::answerDeletion(bool deleted, const char* refusalKey,
                                     const std::function<void(bool deleted)>& done) {
    if (deleted && !done) return;
    auto self = std::static_pointer_cast<DocumentManager>(shared_from_this());
    auto answer = [self, deleted, refusalKey, done] {
        if (!deleted) self->documentNotDeletedAlert(refusalKey);
        if (done) done(deleted);
    };
    if (platform::RunLoop::isMainThread()) answer();
    else platform::MainLoop::post(std::weak_ptr<DocumentManager>(self), [answer](auto&) { answer(); });
}

void DocumentManager::cancelLoad(uint32_t documentId) {
    // Behind the load it cancels, which may still be queued.
    auto self = std::static_pointer_cast<DocumentManager>(shared_from_this());
    if (storage_) storage_->run([self, documentId](DocumentStorage& stores) { stores.cancelLoadDocument(documentId, self); });
}

void DocumentManager::tellDeletedOnMain(uint32_t documentId) {
    if (platform::RunLoop::isMainThread()) {
        tellDeleted(documentId);
        return;
    }
    std::weak_ptr<DocumentManager> weak = std::static_pointer_cast<DocumentManager>(shared_from_this());
    platform::MainLoop::post(weak, [documentId](auto& self) { self.tellDeleted(documentId); });
}

template <class F>
void DocumentManager::fanOut(uint32_t documentId, F send) {
    MutexLock<RecursiveMutex> table(tableMutex_);
    auto found = subscribers_.find(documentId);
    if (found == subscribers_.end()) return;
    Subscribers list = found->second;  // as it stands when the hand-out begins
    for (const auto& receiver : list) send(*receiver);
}

void DocumentManager::tellDeleted(uint32_t documentId) {
    fanOut(documentId, [&](DocumentReceiver& receiver) {
        if (auto* deleted = dynamic_cast<DocumentManagerProtocol*>(&receiver)) deleted->documentDeleted(documentId, 0);
    });
}

void DocumentManager::setDocument(const RecordPtr<RDocument>& document, uint32_t id, bool hasFollowUp) {
    {
        MutexLock<RecursiveMutex> table(tableMutex_);
        if (document) documents_[id] = document;
    }
    fanOut(id, [&](DocumentReceiver& receiver) { receiver.setDocument(document, id, hasFollowUp); });
}

void DocumentManager::loadDocumentError(const platform::ErrorPtr& error, uint32_t id) {
    // The alert names no reason; the log does, so that a refused document can be traced to its cause.
    SC_LOG_WNG("Document " + std::to_string(id) + " could not be loaded: " +
               (error ? error->description() : std::string("no error given")));
    std::weak_ptr<DocumentManager> weak = std::static_pointer_cast<DocumentManager>(shared_from_this());
    platform::MainLoop::post(weak, [](auto& self) { self.documentLoadErrorAlert(); });
    fanOut(id, [&](DocumentReceiver& receiver) { receiver.loadDocumentError(error, id); });
}

void DocumentManager::setDocumentProgress(float progress, uint32_t loadedBytes, uint32_t totalBytes, uint32_t id) {
    fanOut(id, [&](DocumentReceiver& receiver) { receiver.setDocumentProgress(progress, loadedBytes, totalBytes, id); });
}

void DocumentManager::loadDocumentCancelled(uint32_t id) {
    fanOut(id, [&](DocumentReceiver& receiver) { receiver.loadDocumentCancelled(id); });
}

void DocumentManager::documentLoadErrorAlert() {
    SC_ASSERT_MAIN_THREAD();
    auto alert = std::make_shared<platform::UIAlertView>(ScreenLook::localized("error"),
                                                         ScreenLook::localized("document_load_error"), nullptr,
                                                         ScreenLook::localized("ok"));
    alert->show();
}

void DocumentManager::documentNotDeletedAlert(const char* messageKey) {
    SC_ASSERT_MAIN_THREAD();
    auto alert = std::make_shared<platform::UIAlertView>(ScreenLook::localized("error"),
                                                         ScreenLook::localized(messageKey), nullptr,
                                                         ScreenLook::localized("ok"));
    alert->show();
}

bool DocumentManager::keepsBytes(uint32_t documentId) {
    MutexLock<RecursiveMutex> table(tableMutex_);
    return documents_.count(documentId) > 0;
}

std::shared_ptr<RDocumentInfo> DocumentManager::infoInMemory(uint32_t documentId) {
    MutexLock<RecursiveMutex> lock(mutex_);
    auto found = documentInfos_.find(documentId);
    return found == documentInfos_.end() ? nullptr : found->second;
}

size_t DocumentManager::subscriberCount(uint32_t documentId) {
    MutexLock<RecursiveMutex> table(tableMutex_);
    auto found = subscribers_.find(documentId);
    return found == subscribers_.end() ? 0 : found->second.size();
}
