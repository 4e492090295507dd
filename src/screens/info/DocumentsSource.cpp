/*
 * Supplies a table with document rows, either those of one article or all that are on the device,
 * and turns taps, swipes and load reports into changes of these rows. Rows are read through the
 * storage's run() and put in place on the main thread, where the manager's reports are moved as
 * well. Tapping a stored row remembers it and asks the manager for the bytes; their arrival writes
 * a temporary file and opens the PDF screen. The manager holds its subscribers shared, so
 * removeDelegate has to be called to let the source go.
 */
#include "screens/info/DocumentsSource.h"
#include <algorithm>
#include <filesystem>
#include <fstream>
#include "config/ThemeHelper.h"
#include "config/ZDRShopConfig.h"
#include "platform/Directories.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/Value.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/URLNavigator.h"
#include "screens/common/AnimationHandler.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "shell/ZDRURL.h"

using namespace platform;

namespace {
constexpr const char* kDocCellIdentifier = "DocCell";
// Counts bytes without the ".pdf" added in openDocument, so a file name reaches at most 204 bytes.
constexpr size_t kMaxFileNameBytes = 200;

}  // namespace

std::shared_ptr<DocumentsSource> DocumentsSource::makeForArticle(std::vector<RDocumentsActionItemPtr> items,
                                                                 std::optional<uint32_t> articleId,
                                                                 std::shared_ptr<DocumentManager> manager) {
    // The rows are loaded after construction because loading uses shared_from_this, which does not
    // work inside a constructor.
    auto source = std::make_shared<DocumentsSource>(false, std::move(manager));
    source->reloadData(items, articleId);
    return source;
}

std::shared_ptr<DocumentsSource> DocumentsSource::makeForAccount(std::shared_ptr<DocumentManager> manager) {
    auto source = std::make_shared<DocumentsSource>(true, std::move(manager));
    source->reloadData();
    return source;
}

DocumentsSource::DocumentsSource(bool accountMode, std::shared_ptr<DocumentManager> manager)
    : accountMode_(accountMode), manager_(std::move(manager)) {}

// ---- Rows

void DocumentsSource::reloadData(const std::vector<RDocumentsActionItemPtr>& items, std::optional<uint32_t> articleId) {
    SC_ASSERT_MAIN_THREAD();
    // Each of the two reloads serves one mode and does nothing in the other.
    if (accountMode_ || !manager_) return;
    // Taken once per reload and used both for filling cells and for computing heights, so that the
    // two agree.
    look_ = DocumentCell::Look::current();
    std::vector<Row> rows;
    for (const auto& item : items) {
        if (!item) continue;
        auto info = std::make_shared<RDocumentInfo>(item->documentId(), item->name());
        // The identifier is set as well because rows are matched to reports through it.
        info->setIdentifier(item->documentId());
        rows.push_back(Row{articleId, info, std::string(), ZDRResourceState{1, 0}});
    }
    if (!manager_->storage()) {
        rows_ = std::move(rows);  // no stores: none of them is on the device
        subscribeRows();
        return;
    }
    // The state calls may block, so they run inside the lambda, on its own copy of the rows. Until
    // it answers, the table keeps the rows it had.
    readRows([rows](DocumentStorage& stores) mutable {
        for (auto& row : rows) row.state = stores.loadDocumentStateSynchronously(row.info->identifier());
        return rows;
    });
}

void DocumentsSource::reloadData() {
    SC_ASSERT_MAIN_THREAD();
    if (!accountMode_ || !manager_) return;
    look_ = DocumentCell::Look::current();
    // Gives one row per article reference found in the catalogue: a document referred to by
    // articles 5 and 9 gives two rows sharing one info, or a single row when 9 is not found.
    readRows([](DocumentStorage& stores) {
        std::vector<Row> rows;
        auto infos = stores.loadAllDocumentInfosSynchronously();
        for (const auto& info : infos.value_or(std::vector<std::shared_ptr<RDocumentInfo>>{})) {
            if (!info) continue;
            auto articles = stores.loadArticlesSynchronous(info->articleIds());
            auto state = stores.loadDocumentStateSynchronously(info->identifier());
            // An info alone is not enough: it is recorded when a load is asked for, so the bytes
            // may not be here.
            if (state.availability == 1) continue;
            // The stores' modification time becomes the sort key below.
            info->setTimestamp(state.modificationTime);
            bool listed = false;
            for (uint32_t articleId : info->articleIds()) {
                auto found = articles.find(articleId);
                if (found == articles.end() || !found->second) continue;
                rows.push_back(Row{articleId, info, found->second->asText(), state});
                listed = true;
            }
            // A document on the device that no article of the catalogue refers to (opened from an information
            // page, or its articles have left the catalogue) is listed once, under its name alone, so that it can
            // still be opened and deleted.
            if (!listed) rows.push_back(Row{std::nullopt, info, std::string(), state});
        }
        // Newest first. The sort is stable, so the rows of one document stay together in the order
        // of its article ids.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& a, const Row& b) { return a.info->timestamp() > b.info->timestamp(); });
        return rows;
    });
}

// Each read takes a number and its result counts only while that number is the latest. If reads 4
// and 5 are both under way, the rows of 4 are dropped when they arrive, even if they come last,
// and those of 5 are shown.
void DocumentsSource::readRows(std::function<std::vector<Row>(DocumentStorage&)> read) {
    auto storage = manager_->storage();
    const uint64_t asked = ++rowReads_;
    if (!storage) {
        rowsShown_ = asked;
        rows_.clear();
        subscribeRows();
        return;
    }
    // Held weakly, so that a read still waiting in the queue does not keep a closed list alive.
    std::weak_ptr<DocumentsSource> weak = std::static_pointer_cast<DocumentsSource>(shared_from_this());
    storage->run([read = std::move(read), weak, asked](DocumentStorage& stores) {
        auto rows = read(stores);
        // On the main thread (a storage that answers at once) the rows are there when the reload returns, as
        // the screen that asked expects; from elsewhere they come on a later turn and the screen hears of them.
        const bool later = !RunLoop::isMainThread();
        onMainOf(weak, [rows = std::move(rows), asked, later](DocumentsSource& self) mutable {
            if (asked != self.rowReads_) return;  // a later reload is on its way
            self.rowsShown_ = asked;
            self.rows_ = std::move(rows);
            self.subscribeRows();
            if (later) self.notify();
        });
    });
}

// True from the moment a read is asked until the latest one has put its rows in place.
bool DocumentsSource::isReadingRows() const { return rowReads_ != rowsShown_; }

// Adding the source again, for a row repeated or already known, is harmless: the manager delivers
// each message once per receiver.
void DocumentsSource::subscribeRows() {
    if (!manager_) return;
    auto self = std::dynamic_pointer_cast<DocumentReceiver>(shared_from_this());
    for (const auto& row : rows_) manager_->subscribe(row.info->identifier(), self);
}

// Subscribes again because removeDelegate ended the subscriptions; a source can thus be given a
// delegate anew with the rows it has.
void DocumentsSource::setDelegate(const std::shared_ptr<DocumentsViewControllerProtocol>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    delegate_ = delegate;
    subscribeRows();
}

void DocumentsSource::removeDelegate() {
    SC_ASSERT_MAIN_THREAD();
    delegate_.reset();
    if (manager_) manager_->unsubscribe(static_cast<const DocumentReceiver&>(*this));
}

// The one test behind editing, selecting and deleting; a row outside the list counts as not
// stored.
bool DocumentsSource::rowIsStored(long row) const {
    return row >= 0 && size_t(row) < rows_.size() && DocumentCell::isStored(rows_[size_t(row)].state.availability);
}

// Makes a document's name usable as one path component: "a/b" becomes "a_b" and "..x" becomes
// "_.x". Separators and control characters are replaced so that the name cannot lead to another
// folder.
std::string DocumentsSource::safeFileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        out += (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    // No hidden files, and neither "." nor "..": a leading dot becomes an underscore.
    if (!out.empty() && out.front() == '.') out.front() = '_';
    if (out.size() > kMaxFileNameBytes) {
        // Steps back over UTF-8 continuation bytes so that no character is split. With a two-byte
        // character at offsets 199 and 200, offset 200 holds its second byte, so the name is cut
        // to 199 bytes.
        size_t cut = kMaxFileNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out.empty() ? std::string("document") : out;
}

// openDocument removes this whole folder before each writing, so nothing that must last may be put
// here.
std::string DocumentsSource::temporaryFolder() { return Directories::temporaryDirectory() + "/documents"; }

// ---- The cells' requests

void DocumentsSource::loadDocument(int32_t row) {
    SC_ASSERT_MAIN_THREAD();
    if (row < 0 || size_t(row) >= rows_.size() || !manager_) return;
    Row& r = rows_[size_t(row)];
    // Set before the manager is asked: kept bytes come back during the call and set the
    // availability to 0, which a later assignment would overwrite, leaving the row loading for
    // good.
    r.state.availability = 3;
    uint32_t id = r.info->identifier();
    auto name = r.info->name().value_or("");
    auto articleId = r.articleId;
    manager_->loadDocument(id, name, articleId, std::dynamic_pointer_cast<DocumentReceiver>(shared_from_this()));
    notify();
}

void DocumentsSource::cancelLoad(int32_t row) {
    SC_ASSERT_MAIN_THREAD();
    if (row < 0 || size_t(row) >= rows_.size() || !manager_) return;
    // The row is left alone here; it changes when the cancellation is reported to
    // downloadCancelled.
    manager_->cancelLoad(rows_[size_t(row)].info->identifier());
}

// ---- Table

long DocumentsSource::numberOfRowsInSection(UITableView&, long) { return long(rows_.size()); }

std::shared_ptr<UITableViewCell> DocumentsSource::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<DocumentCell>(table.dequeueReusableCellWithIdentifier(kDocCellIdentifier));
    if (!cell) cell = std::make_shared<DocumentCell>(UITableViewCellStyle::Default, kDocCellIdentifier);
    if (path.row < 0 || size_t(path.row) >= rows_.size()) return cell;
    const Row& row = rows_[size_t(path.row)];
    cell->setContent(*row.info, row.articleText, row.state.availability, int32_t(path.row),
                     std::dynamic_pointer_cast<DocumentsSourceProtocol>(shared_from_this()), look_);
    cell->setAccessibilityLabel(row.info->name().value_or(""));
    cell->setSelectionStyle(UITableViewCellSelectionStyle::Blue);
    config::ThemeHelper::setCellBackgroundForCell(*cell, path, table, config::kScopeCatalog);
    // Remembers which cell shows the row, so that flyFromRow can find its place on the screen.
    // Only article lists play that animation.
    if (!accountMode_) startPoints_[std::to_string(path.row)] = cell;
    return cell;
}

bool DocumentsSource::canEditRowAtIndexPath(UITableView&, const NSIndexPath& path) { return rowIsStored(path.row); }

std::optional<UITableViewCellEditingStyle> DocumentsSource::editingStyleForRowAtIndexPath(UITableView&,
                                                                                        const NSIndexPath& path) {
    return rowIsStored(path.row) ? UITableViewCellEditingStyle::Delete : UITableViewCellEditingStyle::None;
}

std::optional<double> DocumentsSource::heightForRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    if (path.row < 0 || size_t(path.row) >= rows_.size()) return std::nullopt;
    const Row& row = rows_[size_t(path.row)];
    // Has to use the same look, texts and availability as the cell's content, or the text would
    // not fit its row.
    return DocumentCell::cellHeight(*look_, row.info->name(), row.articleText, row.state.availability);
}

std::optional<NSIndexPath> DocumentsSource::willSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) {
    // Returning nothing refuses the selection, so a document that is not on the device cannot be
    // opened by a tap.
    if (!rowIsStored(path.row)) return std::nullopt;
    return path;
}

void DocumentsSource::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (!rowIsStored(path.row) || !manager_) return;
    const Row row = rows_[size_t(path.row)];
    // The selection marks the coming bytes as meant for opening rather than as a finished
    // download. It is set before the call because kept bytes arrive within it, and documentArrived
    // looks at it then.
    selectedRow_ = int32_t(path.row);
    selectedIdentifier_ = row.info->identifier();
    manager_->loadDocument(selectedIdentifier_, row.info->name().value_or(""), row.articleId,
                           std::dynamic_pointer_cast<DocumentReceiver>(shared_from_this()));
    table.deselectRowAtIndexPath(path, true);
}

void DocumentsSource::commitEditingStyle(UITableView& table, UITableViewCellEditingStyle style, const NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    if (style != UITableViewCellEditingStyle::Delete || !rowIsStored(path.row) || !manager_) return;
    // A copy, since the account list erases the element below and still needs its article id for
    // the deletion.
    const Row row = rows_[size_t(path.row)];
    uint32_t id = row.info->identifier();
    if (accountMode_) {
        // The row goes at once; a deletion the stores refused brings it back (the rows are read again, which
        // may happen before the call returns).
        rows_.erase(rows_.begin() + path.row);
        // The row has already left rows_, so the table finds the reduced count when it asks during
        // the animation.
        table.deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::Fade);
        if (rows_.empty())
            if (auto delegate = delegate_.lock()) delegate->sourceBecameEmpty();
        table.reloadData();
        std::weak_ptr<DocumentsSource> weak = std::static_pointer_cast<DocumentsSource>(shared_from_this());
        manager_->deleteDocument(id, row.articleId, [weak](bool deleted) {
            if (deleted) return;
            auto self = weak.lock();
            if (!self) return;
            self->reloadData();
            if (!self->isReadingRows()) self->notify();  // read at once: the table hears of it here
        });
        return;
    }
    // An article's list keeps the row, so the document can be downloaded again from it.
    manager_->deleteDocument(id, row.articleId);
    // Another article may still keep the bytes: each row of the document shows what the device now holds, read
    // behind the deletion.
    readStateAgain(id);
}

// Replaces the whole state of each row with this id. Because run() keeps the order asked, a
// deletion requested before this call is already done, or refused, when the state is read.
void DocumentsSource::readStateAgain(uint32_t id) {
    auto storage = manager_ ? manager_->storage() : nullptr;
    if (!storage) {
        for (auto& r : rows_)
            if (r.info->identifier() == id) r.state = ZDRResourceState{1, 0};
        notify();
        return;
    }
    std::weak_ptr<DocumentsSource> weak = std::static_pointer_cast<DocumentsSource>(shared_from_this());
    storage->run([id, weak](DocumentStorage& stores) {
        auto state = stores.loadDocumentStateSynchronously(id);
        onMainOf(weak, [id, state](DocumentsSource& self) {
            for (auto& r : self.rows_)
                if (r.info->identifier() == id) r.state = state;
            self.notify();
        });
    });
}

// ---- The manager's reports

void DocumentsSource::onMainOf(const std::weak_ptr<DocumentsSource>& weak, std::function<void(DocumentsSource&)> task) {
    // On the main thread the task runs before this returns; from elsewhere it waits for a later
    // turn and is dropped if the source has gone by then.
    if (RunLoop::isMainThread()) {
        if (auto self = weak.lock()) task(*self);
        return;
    }
    // Not locked here: the source is let go on the main thread only.
    MainLoop::post(weak, [task = std::move(task)](auto& self) { task(self); });
}

// For the manager's reports, during which the subscriber list keeps this source alive; so it may
// use itself directly, where onMainOf has just a weak pointer.
void DocumentsSource::onMain(std::function<void(DocumentsSource&)> task) {
    if (RunLoop::isMainThread()) {
        task(*this);
        return;
    }
    std::weak_ptr<DocumentsSource> weak = std::static_pointer_cast<DocumentsSource>(shared_from_this());
    MainLoop::post(weak, [task = std::move(task)](auto& self) { task(self); });
}

// The follow-up flag is not used: kept bytes and a finished download are handled alike.
void DocumentsSource::setDocument(const RecordPtr<RDocument>& document, uint32_t id, bool) {
    onMain([document, id](DocumentsSource& self) { self.documentArrived(document, id); });
}

void DocumentsSource::loadDocumentError(const ErrorPtr&, uint32_t id) {
    onMain([id](DocumentsSource& self) {
        self.clearPendingOpening(id);
        // A row left downloading would wait for bytes that never come, and a stored copy the stores found
        // damaged (empty, cut short) is set aside on the way: the rows show again what the device holds, so
        // that the document can be asked for again.
        if (std::any_of(self.rows_.begin(), self.rows_.end(), [id](const Row& row) { return row.info->identifier() == id; }))
            self.readStateAgain(id);
    });
}

void DocumentsSource::setDocumentProgress(float, uint32_t, uint32_t, uint32_t) {}

void DocumentsSource::loadDocumentCancelled(uint32_t id) {
    onMain([id](DocumentsSource& self) { self.downloadCancelled(id); });
}

void DocumentsSource::documentDeleted(uint32_t documentId, uint32_t) {
    // Bytes still awaited for an opening must not open a document that has just been deleted.
    onMain([documentId](DocumentsSource& self) { self.clearPendingOpening(documentId); });
}

// A report about another document leaves the waiting selection alone. Row -1 means that nothing
// waits to be opened.
void DocumentsSource::clearPendingOpening(uint32_t id) {
    if (selectedRow_ < 0 || selectedIdentifier_ != id) return;
    selectedRow_ = -1;
    selectedIdentifier_ = 0;
}

void DocumentsSource::documentArrived(const RecordPtr<RDocument>& document, uint32_t id) {
    // An arrival for the selected document is an opening: openDocument uses up the selection and
    // the rows keep their state. Any other arrival is a download that ended.
    if (selectedRow_ >= 0 && selectedIdentifier_ == id) {
        if (document) openDocument(*document);
        return;
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].info->identifier() != id) continue;
        // All rows are gone through, as several can stand for the same document.
        rows_[i].state.availability = 0;
        if (!accountMode_) flyFromRow(i);
    }
    notify();
}

void DocumentsSource::downloadCancelled(uint32_t id) {
    // Cancelling an opening gives up the selection and nothing more; the row was already stored
    // and stays listed.
    if (selectedRow_ >= 0 && selectedIdentifier_ == id) {
        clearPendingOpening(id);
        return;
    }
    for (auto& row : rows_)
        if (row.info->identifier() == id) row.state.availability = 1;
    // The account's list shows what is on the device, so the rows go; an article's list keeps them
    // at availability 1 to be asked for again.
    if (accountMode_)
        std::erase_if(rows_, [id](const Row& row) { return row.info->identifier() == id; });
    notify();
}

// Needs a selection that still lies within the rows. Once past that check, success and failure
// both clear it, so a later arrival of the same document counts as a download. True means that the
// file was written and the opening queued, not that the screen is already up.
bool DocumentsSource::openDocument(const RDocument& document) {
    if (selectedRow_ < 0 || size_t(selectedRow_) >= rows_.size()) return false;
    const Row& row = rows_[size_t(selectedRow_)];
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = temporaryFolder();
    std::string name = row.info->name().value_or("");
    fs::path file = folder / (safeFileName(name) + ".pdf");
    // Written whole or not shown: a file cut short (a full disk) would show a broken or empty document. Closed
    // here, so that what the buffer still held is known to be written too.
    fs::remove_all(folder, error);
    // create_directories returns false for a folder that already exists, hence the second
    // question. The error codes keep file system failures from throwing.
    bool written = fs::create_directories(folder, error) || fs::is_directory(folder, error);
    if (written) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const auto& blob = document.blob();
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(document.length()));
        out.close();
        // One test is enough for all three steps: the stream keeps its failed state whether the
        // opening, the writing or the closing went wrong.
        written = !out.fail();
    }
    if (!written) {
        SC_LOG_WNG("Document " + std::to_string(row.info->identifier()) + " could not be written to " + file.string() +
                   " to be opened");
        // Takes away what was written of an incomplete file.
        fs::remove_all(folder, error);
        selectedRow_ = -1;
        selectedIdentifier_ = 0;
        auto alert = std::make_shared<UIAlertView>(ScreenLook::localized("error"), ScreenLook::localized("document_not_opened"),
                                                   nullptr, ScreenLook::localized("ok"));
        alert->show();
        return false;
    }
    Value::Dictionary query{{"pdfPath", Value(file.string())}, {"pdfTitle", Value(name)}};
    // With an article id the PDF screen also offers to show the article, which makes sense from
    // the account's list; coming from an article's own list, it offers the mail alone.
    if (accountMode_ && row.articleId) query["articleId"] = Value(*row.articleId);
    selectedRow_ = -1;
    selectedIdentifier_ = 0;
    std::weak_ptr<DocumentsSource> weak = std::static_pointer_cast<DocumentsSource>(shared_from_this());
    // Put off to a later turn because the bytes may arrive inside the manager's hand-out, under
    // its table lock. The navigation is captured separately, so the document still opens through
    // the navigator when the source or its delegate has gone meanwhile.
    MainLoop::post([weak, query = std::move(query), navigation = services_.navigation()]() mutable {
        const std::string url = ZDRURL::URL("documents/pdf");
        // The list's screen opens it beside the list (inside a tablet's popover, where the navigator would put it
        // behind the popover, out of sight).
        auto self = weak.lock();
        auto delegate = self ? self->delegate_.lock() : nullptr;
        // The query is passed on unmoved, since the navigator needs it below when the delegate
        // declines.
        if (delegate && delegate->openDocumentScreen(url, query)) return;
        if (!navigation) return;
        navigation->navigator().openURLAction(URLAction(url, true).applyQuery(std::move(query)));
    });
    return true;
}

// The delegate hears of changes on a later turn, after the change in progress is complete, and is
// looked up then. The rows are examined at that time too, so several notices in a row all show the
// latest state.
void DocumentsSource::notify() {
    std::weak_ptr<DocumentsSource> weak = std::static_pointer_cast<DocumentsSource>(shared_from_this());
    MainLoop::post([weak] {
        auto self = weak.lock();
        auto delegate = self ? self->delegate_.lock() : nullptr;
        if (!delegate) return;
        if (self->rows_.empty()) delegate->sourceBecameEmpty();
        delegate->reloadData();
    });
}

void DocumentsSource::flyFromRow(size_t row) {
    auto found = startPoints_.find(std::to_string(row));
    if (found == startPoints_.end()) return;
    auto cell = found->second.lock();
    // A cell that was released or is not in a window has no place on the screen to start from, so
    // nothing is animated.
    if (!cell || !cell->window()) return;
    auto parts = services_.parts();
    auto handler = parts ? parts->animationHandler() : nullptr;
    if (!handler) return;
    const auto& image = cell->imageView();
    // Converting to no view gives window coordinates, so the animation's start does not depend on
    // how far the table is scrolled.
    CGPoint centre = image->convertPointToView(CGPoint{image->bounds().size.width / 2, image->bounds().size.height / 2},
                                               nullptr);
    handler->animateDocumentLoadedFromStart(centre);
}
