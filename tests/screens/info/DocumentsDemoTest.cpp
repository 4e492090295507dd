// A data sheet of the demo shop downloaded with its progress over the demo server, opened as a PDF, listed in
// the account's documents and deleted ("documents-*.png" and "document-pdf-*.png" in the build's
// pictures/screens folder).
#include <gtest/gtest.h>
#include "model/RAction.h"
#include "model/RPage.h"
#include "model/RSupplier.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/PDFView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/URLNavigator.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/info/DocumentCell.h"
#include "screens/info/DocumentPdfViewController.h"
#include "screens/info/DocumentsViewController.h"
#include "shell/ZDRURL.h"

namespace {

using namespace platform;

class DocumentsDemoTest : public screenstest::DemoCatalogueFixture {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        screenstest::useFontMetrics();
        // Paced, so that the download is seen on its way.
        auto options = server.options();
        options.documentPauseMs = 25;
        server.setOptions(options);
    }
    // The items of the documents action on the demo shop's service page.
    std::vector<RDocumentsActionItemPtr> serviceDocuments() {
        // The test's own read of the page it takes the documents from.
        platform::threadcheck::MainThreadWaitAllowance pageRead("DocumentsDemoTest service page");
        auto informations = delegate->ra()->loadAllInformationsSynchronous();
        if (!informations) return {};
        for (const auto& [key, object] : *informations) {
            auto information = std::dynamic_pointer_cast<RInformation>(object);
            auto page = information ? std::dynamic_pointer_cast<const RCellPage>(information->page()) : nullptr;
            if (!page) continue;
            for (const auto& group : page->cellGroups())
                for (const auto& cell : group->cells())
                    if (auto action = std::dynamic_pointer_cast<const RDocumentsAction>(cell->action())) return action->items();
        }
        return {};
    }
    // Opens the URL and waits until its screen is on top, has appeared and nothing moves.
    std::shared_ptr<UIViewController> open(const std::string& path, NavigatorQuery query = {}) {
        auto before = delegate->navigator().topViewController();
        delegate->navigator().openURLAction(URLAction(ZDRURL::URL(path), false).applyQuery(std::move(query)));
        EXPECT_TRUE(waitFor([&] {
            auto top = delegate->navigator().topViewController();
            return top && top != before && top->appearanceState() == UIAppearanceState::Appeared && still();
        })) << path;
        return delegate->navigator().topViewController();
    }
    bool still() { return screenstest::isStill(*delegate->window()); }
    // The window's picture, checked for cut and illegible texts.
    void picture(const std::string& name) {
        savePicture(name);
        screenstest::expectReadable(*delegate->window(), name);
    }
    bool waitFor(const std::function<bool()>& condition) {
        return RunLoop::runUntil(condition, std::chrono::seconds(20));
    }
};

TEST_F(DocumentsDemoTest, ADataSheetIsDownloadedWithProgressOpenedAsPdfAndDeleted) {
    launchSynced();
    auto items = serviceDocuments();
    ASSERT_EQ(items.size(), 3u);
    Value::Array values;
    for (const auto& item : items) values.push_back(Value(std::const_pointer_cast<Object>(std::static_pointer_cast<const Object>(item))));
    // As the drill's documents action opens them.
    auto documents = std::dynamic_pointer_cast<DocumentsViewController>(
        open("documents", {{"documentsActionItems", Value(values)}, {"articleId", Value(1)}}));
    ASSERT_TRUE(documents);
    auto source = documents->docSource();
    // The documents' states are read on the stores' threads; the rows come with them.
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*documents->tableView(), 3));
    ASSERT_EQ(source->rowCount(), 3u);
    for (const auto& row : source->rows()) EXPECT_EQ(row.state.availability, 1);
    picture("documents-article-phone.png");

    auto& table = *documents->tableView();
    auto cell = std::dynamic_pointer_cast<DocumentCell>(table.cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "Akkubohrer 18 V: Datenblatt");
    cell->buttonPressed();
    ASSERT_TRUE(waitFor([&] {
        auto shown = std::dynamic_pointer_cast<DocumentCell>(table.cellForRowAtIndexPath({0, 0}));
        return shown && shown->progressLabel()->text().find("KB/") != std::string::npos;
    }));
    cell = std::dynamic_pointer_cast<DocumentCell>(table.cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(cell->availability(), 3);
    EXPECT_FALSE(cell->progressView()->isHidden());
    picture("documents-downloading-phone.png");
    // Stored: the document's picture flies from the row, and lands.
    ASSERT_TRUE(waitFor([&] { return source->rows()[0].state.availability == 0; }));
    EXPECT_TRUE(waitFor([&] { return still(); }));
    picture("documents-stored-phone.png");

    source->didSelectRowAtIndexPath(table, {0, 0});
    ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<DocumentPdfViewController>(delegate->navigator().topViewController()) != nullptr; }));
    auto pdf = std::dynamic_pointer_cast<DocumentPdfViewController>(delegate->navigator().topViewController());
    ASSERT_TRUE(waitFor([&] { return pdf->webView()->pdfView() && !pdf->webView()->isLoading(); }));
    EXPECT_EQ(pdf->title(), "Akkubohrer 18 V: Datenblatt");
    EXPECT_EQ(pdf->webView()->pdfView()->pageCount(), 30u);
    EXPECT_FALSE(pdf->articleId());  // it came with the article
    EXPECT_TRUE(waitFor([&] {
        UIView::runUpdatePass();
        return !pdf->webView()->pdfView()->pagesWithViews().empty() && pdf->appearanceState() == UIAppearanceState::Appeared && still();
    }));
    picture("document-pdf-phone.png");

    // The account's list: the stored data sheet under the drill.
    auto account = std::dynamic_pointer_cast<DocumentsViewController>(open("documents"));
    ASSERT_TRUE(account);
    ASSERT_TRUE(screenstest::rowsInSightDrawn(*account->tableView(), 1));
    ASSERT_EQ(account->docSource()->rowCount(), 1u);
    EXPECT_EQ(account->docSource()->rows()[0].articleId, 1u);
    EXPECT_TRUE(account->trashButton()->isEnabled());
    picture("documents-account-phone.png");
    account->docSource()->commitEditingStyle(*account->tableView(), UITableViewCellEditingStyle::Delete, {0, 0});
    EXPECT_TRUE(waitFor([&] { return account->docSource()->rowCount() == 0u && !account->emptyLabel()->isHidden() && still(); }));
    EXPECT_EQ(account->docSource()->rowCount(), 0u);
    EXPECT_FALSE(account->emptyLabel()->isHidden());
    {
        // The deletion is stored on the stores' threads after the row goes: read until it is there.
        platform::threadcheck::MainThreadWaitAllowance stateRead("DocumentsDemoTest stored state");
        EXPECT_TRUE(waitFor([&] { return delegate->ra()->loadDocumentStateSynchronously(items[0]->documentId()).availability == 1; }));
    }
    picture("documents-deleted-phone.png");
}

}  // namespace
