#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/RAction.h"
#include "model/RDocumentInfo.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "screens/info/DocumentCell.h"
#include "screens/info/DocumentManager.h"
#include "toolkit/services/ScreenServices.h"

// What the documents list tells its screen.
class DocumentsViewControllerProtocol {
public:
    virtual ~DocumentsViewControllerProtocol() = default;
    virtual void sourceBecameEmpty() = 0;
    virtual void reloadData() = 0;
    // Opens the screen of a chosen document where the list is shown; false leaves it to the navigator.
    virtual bool openDocumentScreen(const std::string&, const platform::NavigatorQuery&) { return false; }
};

// The rows of the documents list, its table's data source and delegate, and the subscriber that hears the
// document manager about them.
//
// Two modes. Article mode: one row per document of an article's documents action, each with the state the
// stores report (0 stored, 1 not on the device, 2 stored but old, 3 downloading). Account mode: one row per
// stored (or downloading) document and referring article found in the catalogue (a document that no article of the
// catalogue refers to, such as one opened from an information page, once under its name), newest first; documents
// that are not on the device are left out.
//
// A stored row opens as a PDF: the bytes are written to "documents/<safe name>.pdf" in the temporary folder
// (made anew at each opening) and the PDF screen opens on it. Rows not on the device download through their
// cell's button, with the cell showing the progress, and may be cancelled; deleting a row removes that article's
// reference (the document goes when no article refers to it), after which each row shows what the device now
// holds.
//
// Threads. Table messages and the cells' requests come on the main thread. The manager's reports come on an
// engine thread (kept bytes and deletions on the main thread); rows and the pending opening change on the main
// thread only: a report from elsewhere is queued to the main loop, in order, without waiting. The source holds
// its screen and its cells weakly. Owned by the screen.
class DocumentsSource : public platform::Object,
                        public platform::UITableViewDataSource,
                        public platform::UITableViewDelegate,
                        public DocumentReceiver,
                        public DocumentManagerProtocol,
                        public DocumentsSourceProtocol {
public:
    struct Row {
        std::optional<uint32_t> articleId;
        std::shared_ptr<RDocumentInfo> info;
        std::string articleText;
        ZDRResourceState state;
    };

    // Article mode over the action's items.
    static std::shared_ptr<DocumentsSource> makeForArticle(std::vector<RDocumentsActionItemPtr> items,
                                                           std::optional<uint32_t> articleId,
                                                           std::shared_ptr<DocumentManager> manager);
    // Account mode.
    static std::shared_ptr<DocumentsSource> makeForAccount(std::shared_ptr<DocumentManager> manager);
    DocumentsSource(bool accountMode, std::shared_ptr<DocumentManager> manager);  // use the makers

    bool isAccountController() const { return accountMode_; }
    // Rebuild the rows from the stores (the second in account mode only), and read the rows' look again. The
    // stores are read off the main thread (the storage's run()); the rows shown until the new ones come stay,
    // and the screen hears of the new ones (reloadData, sourceBecameEmpty). Only the latest reload's rows count.
    void reloadData(const std::vector<RDocumentsActionItemPtr>& items, std::optional<uint32_t> articleId);
    void reloadData();
    // The screen; subscribes the source for every row's document. removeDelegate lets go of the screen and of
    // every subscription.
    void setDelegate(const std::shared_ptr<DocumentsViewControllerProtocol>& delegate);
    void removeDelegate();
    void finish() { removeDelegate(); }

    size_t rowCount() const { return rows_.size(); }
    // True while the rows of a reload are on their way.
    bool isReadingRows() const;
    const std::vector<Row>& rows() const { return rows_; }
    int32_t selectedRow() const { return selectedRow_; }
    uint32_t selectedIdentifier() const { return selectedIdentifier_; }

    // A file name for a document's name that stays inside its folder: no separators, no "." or "..", no
    // control characters, at most 200 bytes (cut on a character boundary); "document" when nothing is left.
    static std::string safeFileName(const std::string& name);
    // The folder of the opened documents ("documents" in the temporary folder).
    static std::string temporaryFolder();

    // DocumentsSourceProtocol (the cells)
    void loadDocument(int32_t row) override;
    void cancelLoad(int32_t row) override;
    std::shared_ptr<DocumentManager> documentManager() override { return manager_; }

    // Table
    long numberOfRowsInSection(platform::UITableView& table, long section) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(platform::UITableView& table, platform::UITableViewCellEditingStyle style,
                            const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    std::optional<platform::NSIndexPath> willSelectRowAtIndexPath(platform::UITableView& table,
                                                                  const platform::NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;
    std::optional<platform::UITableViewCellEditingStyle> editingStyleForRowAtIndexPath(
        platform::UITableView& table, const platform::NSIndexPath& path) override;

    // The manager's reports
    void setDocument(const RecordPtr<RDocument>& document, uint32_t id, bool hasFollowUp) override;
    void loadDocumentError(const platform::ErrorPtr& error, uint32_t id) override;
    void setDocumentProgress(float progress, uint32_t loadedBytes, uint32_t totalBytes, uint32_t id) override;
    void loadDocumentCancelled(uint32_t id) override;
    void documentDeleted(uint32_t documentId, uint32_t articleId) override;

    std::string className() const override { return "DocumentsSource"; }

    // The services of the screen that shows the list (the navigator, the animation handler).
    void setServices(ScreenServices services) { services_ = std::move(services); }

private:
    ScreenServices services_;
    // Runs now on the main thread, else queued to the main loop while the source exists.
    void onMain(std::function<void(DocumentsSource&)> task);
    static void onMainOf(const std::weak_ptr<DocumentsSource>& weak, std::function<void(DocumentsSource&)> task);
    void readRows(std::function<std::vector<Row>(DocumentStorage&)> read);
    void documentArrived(const RecordPtr<RDocument>& document, uint32_t id);
    void downloadCancelled(uint32_t id);
    void clearPendingOpening(uint32_t id);
    // The document's rows take the state the stores now hold (read behind what was asked before), and the
    // screen hears of it.
    void readStateAgain(uint32_t id);
    // Writes the document for the pending row and opens it; false when the folder or the file failed.
    bool openDocument(const RDocument& document);
    void notify();
    void flyFromRow(size_t row);
    void subscribeRows();
    bool rowIsStored(long row) const;

    const bool accountMode_;
    std::shared_ptr<DocumentManager> manager_;
    std::vector<Row> rows_;
    // What the rows share, read with them (rows exist only after a reload, so it is set whenever one is shown).
    std::shared_ptr<const DocumentCell::Look> look_;
    std::weak_ptr<DocumentsViewControllerProtocol> delegate_;
    std::map<std::string, std::weak_ptr<platform::UITableViewCell>> startPoints_;
    uint64_t rowReads_ = 0, rowsShown_ = 0;
    int32_t selectedRow_ = -1;
    uint32_t selectedIdentifier_ = 0;
};
