/*
 * Turns the answers of asynchronous loads and searches into lines of text, so that a test can
 * compare a sequence of callbacks as strings. Callbacks format their record or error and hand the
 * line to one function, which appends it under the mutex and wakes a waiting test. Document
 * progress is the exception: only the latest values are kept, and no line is added. A test starts
 * a load, waits for the number of lines it expects, reads a copy of them, and clears the list
 * before counting from zero again.
 */
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <atomic>

#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearch.h"
#include "model/Receivers.h"
#include "model/RecordTypes.h"
#include "platform/Error.h"
#include "platform/RunLoop.h"

namespace modeltest {

// A receiver of every kind the tests load; each call is noted as one line of text, under a lock, since the
// engine calls it on its own threads while the test reads on the main thread.
class Collector : public ArticleReceiver,
                  public BulkArticleReceiver,
                  public PriceReceiver,
                  public StockReceiver,
                  public BulkStockReceiver,
                  public DepartmentReceiver,
                  public IconReceiver,
                  public SupplierReceiver,
                  public DocumentReceiver,
                  public ShopConfigurationsReceiver,
                  public AllPhysicalStoresReceiver,
                  public RemoteArticleSearchDelegate,
                  public SearchDelegate {
public:
    // One line per record: raw records their bytes as text, decoded ones the fields a test checks.
    static std::string text(const std::shared_ptr<const RRawRecord>& r) { return r ? std::string(r->bytes().view()) : "-"; }
    // A null record becomes "-" in this and the other overloads, which keeps it apart from a
    // record with empty fields: an article with three empty fields gives "||".
    static std::string text(const std::shared_ptr<const RArticle>& r) {
        return r ? r->name() + "|" + r->number() + "|" + r->supplier() : "-";
    }
    static std::string text(const std::shared_ptr<const RPrice>& r) {
        return r ? "type " + std::to_string(r->priceType()) + " " + std::to_string(r->price()) : "-";
    }
    static std::string text(const std::shared_ptr<const RStock>& r) {
        return r ? "delivery state " + std::to_string(r->deliveryStateId()) : "-";
    }
    // Gives the number of articles and not their ids, so the line stays short for large
    // departments.
    static std::string text(const std::shared_ptr<const RDepartment>& r) {
        return r ? r->name() + "|" + std::to_string(r->articleIds().size()) + " articles" : "-";
    }
    // An image that gives no type is shown with "?", so the line keeps its form and the byte count
    // still follows.
    static std::string text(const std::shared_ptr<const RImage>& r) {
        return r ? r->mimeTypeWithIdentifier("").value_or("?") + " " + std::to_string(r->bytes().size()) + " bytes" : "-";
    }
    static std::string text(const std::shared_ptr<const RShop>& r) {
        return r ? r->currency(0) + "|" + std::to_string(r->warehouses().size()) + " warehouses" : "-";
    }
    static std::string text(const std::shared_ptr<const RSupplier>& r) {
        return r ? r->name() + "|" + std::to_string(r->departmenIds().size()) + " departments" : "-";
    }
    static std::string text(const std::shared_ptr<const RDocument>& r) {
        return r ? std::to_string(r->length()) + " bytes" : "-";
    }
    // Keeps only the code, so expected lines do not depend on the wording of a message. A null
    // error gives "none" and is not dereferenced.
    static std::string code(const platform::ErrorPtr& e) { return e ? std::to_string(e->code()) : "none"; }

    // The last argument tells whether the record came as a follow-up. This and the similar setters
    // only name their kind and leave the form of the line to single, and the error callbacks leave
    // it to error.
    void setArticle(const RecordPtr<RArticle>& r, uint32_t id, bool f) override { single("article", r, id, f); }
    void loadArticleError(const platform::ErrorPtr& e, uint32_t id) override { error("article", e, id); }
    void setPrice(const RecordPtr<RPrice>& r, uint32_t id, bool f) override { single("price", r, id, f); }
    void loadPriceError(const platform::ErrorPtr& e, uint32_t id) override { error("price", e, id); }
    void setStock(const RecordPtr<RStock>& r, uint32_t id, bool f) override { single("stock", r, id, f); }
    void loadStockError(const platform::ErrorPtr& e, uint32_t id) override { error("stock", e, id); }
    void setDepartment(const RecordPtr<RDepartment>& r, uint32_t id, bool f) override { single("department", r, id, f); }
    void loadDepartmentError(const platform::ErrorPtr& e, uint32_t id) override { error("department", e, id); }
    void setIcon(const RecordPtr<RImage>& r, uint32_t id, bool f) override { single("icon", r, id, f); }
    void loadIconError(const platform::ErrorPtr& e, uint32_t id) override { error("icon", e, id); }
    void setSupplier(const RecordPtr<RSupplier>& r, uint32_t id, bool f) override { single("supplier", r, id, f); }
    void loadSupplierError(const platform::ErrorPtr& e, uint32_t id) override { error("supplier", e, id); }
    void setDocument(const RecordPtr<RDocument>& r, uint32_t id, bool f) override {
        single("document", r, id, f);
    }
    void loadDocumentError(const platform::ErrorPtr& e, uint32_t id) override { error("document", e, id); }
    // Overwrites the previous values and wakes nobody, so waitFor cannot wait for progress and the
    // number of lines does not depend on how often progress is reported. Wait for the document's
    // own line first, then read progress().
    void setDocumentProgress(float progress, uint32_t loaded, uint32_t total, uint32_t id) override {
        std::lock_guard lock(mutex_);
        lastProgress = {progress, loaded, total, id};
    }
    void loadDocumentCancelled(uint32_t id) override { note("document " + std::to_string(id) + " cancelled"); }
    // Shows the first byte as the number of entries. An empty record has no first byte, so it is
    // tested before indexing and gives "0 bytes, 0 entries". The record itself must not be null,
    // as it is read directly.
    void setShopConfigurations(const RecordPtr<RShopConfigurations>& r) override {
        note("shopConfigurations " + std::to_string(r->bytes().size()) + " bytes, " +
             std::to_string(r->bytes().empty() ? 0 : r->bytes()[0]) + " entries");
    }
    void loadShopConfigurationsError(const platform::ErrorPtr& e) override { note("shopConfigurations error " + code(e)); }
    void setAllPhysicalStores(const RecordsById<RPhysicalStore>& stores) override {
        note("stores " + std::to_string(stores.size()));
    }
    void loadAllPhysicalStoresError(const platform::ErrorPtr& e) override { note("stores error " + code(e)); }
    void setBulkArticles(const RecordsById<RArticle>& r, const ErrorsById& e, const FollowUpIds& f) override {
        bulk("articles", r, e, f);
    }
    void setBulkStocks(const RecordsById<RStock>& r, const ErrorsById& e, const FollowUpIds& f) override {
        bulk("stocks", r, e, f);
    }
    // The query's text is part of the line, so answers to different searches can be told apart in
    // whatever order they come. The query must not be null; a null result is written as "-".
    void remoteArticleSearchFinished(const RecordPtr<RRemoteArticleSearchResult>& r, const ZDRQueryPtr& q,
                                     bool) override {
        note("remote '" + q->originalString() + "' " + text(r));
    }
    void remoteArticleSearchFinishedWithError(const platform::ErrorPtr& e, const ZDRQueryPtr& q) override {
        note("remote '" + q->originalString() + "' error " + code(e));
    }
    void searchFinished(const ZDRSearchResultPtr& result) override {
        note("search " + std::to_string(result->resourceId()) + " " + std::to_string(result->objectIds().size()));
    }
    // The flag is set before the line is noted, so a test that waitFor has woken for this line
    // already reads the right value.
    void omittedResults(uint32_t count) override {
        onMain = platform::RunLoop::isMainThread();
        note("omitted " + std::to_string(count));
    }

    // Returns a copy made under the lock, so the test can go through it while engine threads go on
    // appending.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Waits (bounded) until n calls have come.
    bool waitFor(size_t n, std::chrono::seconds limit = std::chrono::seconds(20)) {
        // A unique_lock is needed because the wait releases the mutex while it sleeps; otherwise
        // no callback could add a line.
        std::unique_lock lock(mutex_);
        // The condition looks at the count and not at the wake-up, so lines that came before the
        // wait count too. More than n may be there on return, and false means that the limit ran
        // out first.
        return cv_.wait_for(lock, limit, [&] { return calls_.size() >= n; });
    }
    // Drops the lines only: onMain and the last progress keep their values from before, so a later
    // read can still show an earlier document.
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }
    // Tells whether the latest omittedResults call came on the main thread. It is atomic because
    // it is written and read without the mutex.
    std::atomic<bool> onMain{false};
    // All zeros until the first report comes in.
    struct Progress {
        float progress = 0;
        uint32_t loaded = 0, total = 0, id = 0;
    };
    Progress progress() const {
        std::lock_guard lock(mutex_);
        return lastProgress;
    }

private:
    // The one place where lines are added. It locks the mutex itself, and std::mutex is not
    // recursive, so a caller must not hold the lock already.
    void note(std::string line) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(line));
        cv_.notify_all();
    }
    // Writes kind, id and record, for example "article 5 Bolt|B1|S (follow-up)"; without a
    // follow-up the line ends after the record.
    template <class T>
    void single(const char* what, const std::shared_ptr<const T>& r, uint32_t id, bool followUp) {
        note(std::string(what) + " " + std::to_string(id) + " " + text(r) + (followUp ? " (follow-up)" : ""));
    }
    // Gives for example "article 5 error 404", so a failed load differs from a loaded record right
    // after the id.
    void error(const char* what, const platform::ErrorPtr& e, uint32_t id) {
        note(std::string(what) + " " + std::to_string(id) + " error " + code(e));
    }
    // Puts a whole bulk answer on one line, so it counts once for waitFor. Records come first with
    // "=", then errors with "!", for example "bulk articles: 3=Bolt|B1|S 4!404 no follow-up".
    // Within each group the ids stand in the order of their container. A follow-up list that is
    // present but empty gives "follow-up 0", which differs from "no follow-up".
    template <class T>
    void bulk(const char* what, const RecordsById<T>& records, const ErrorsById& errors, const FollowUpIds& followUp) {
        std::string line = std::string("bulk ") + what + ":";
        for (const auto& [id, r] : records) line += " " + std::to_string(id) + "=" + text(r);
        for (const auto& [id, e] : errors) line += " " + std::to_string(id) + "!" + code(e);
        line += followUp ? " follow-up " + std::to_string(followUp->size()) : " no follow-up";
        note(line);
    }
    // Mutable because the const readers calls and progress lock it as well.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> calls_;
    Progress lastProgress;
};

}  // namespace modeltest
