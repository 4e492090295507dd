// A data sheet of the demo shop downloaded with its progress over the demo server, opened as a PDF, listed in
// the account's documents and deleted ("documents-*.png" and "document-pdf-*.png" in the build's
// pictures/screens folder).
#include <gtest/gtest.h>
#include "model/RAction.h"
#include "model/RPage.h"
#include "model/RSupplier.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/PDFView.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/URLNavigator.h"
#include "screens/DemoCatalogueFixture.h"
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
        TextMeasurer::setCurrent(TextMeasurer::pango());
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
    std::shared_ptr<UIViewController> open(const std::string& path, NavigatorQuery query = {}) {
        delegate->navigator().openURLAction(URLAction(ZDRURL::URL(path), false).applyQuery(std::move(query)));
        RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(300));
        return delegate->navigator().topViewController();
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
    ASSERT_EQ(source->rowCount(), 3u);
    for (const auto& row : source->rows()) EXPECT_EQ(row.state.availability, 1);
    savePicture("documents-article-phone.png");

    auto& table = *documents->tableView();
    auto cell = std::dynamic_pointer_cast<DocumentCell>(table.cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), "Cordless Drill 18 V: Datenblatt");
    cell->buttonPressed();
    ASSERT_TRUE(waitFor([&] {
        auto shown = std::dynamic_pointer_cast<DocumentCell>(table.cellForRowAtIndexPath({0, 0}));
        return shown && shown->progressLabel()->text().find("KB/") != std::string::npos;
    }));
    cell = std::dynamic_pointer_cast<DocumentCell>(table.cellForRowAtIndexPath({0, 0}));
    EXPECT_EQ(cell->availability(), 3);
    EXPECT_FALSE(cell->progressView()->isHidden());
    savePicture("documents-downloading-phone.png");
    ASSERT_TRUE(waitFor([&] { return source->rows()[0].state.availability == 0; }));
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(600));  // the flight lands
    savePicture("documents-stored-phone.png");

    source->didSelectRowAtIndexPath(table, {0, 0});
    ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<DocumentPdfViewController>(delegate->navigator().topViewController()) != nullptr; }));
    auto pdf = std::dynamic_pointer_cast<DocumentPdfViewController>(delegate->navigator().topViewController());
    ASSERT_TRUE(waitFor([&] { return pdf->webView()->pdfView() && !pdf->webView()->isLoading(); }));
    EXPECT_EQ(pdf->title(), "Cordless Drill 18 V: Datenblatt");
    EXPECT_EQ(pdf->webView()->pdfView()->pageCount(), 30u);
    EXPECT_FALSE(pdf->articleId());  // it came with the article
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(300));
    savePicture("document-pdf-phone.png");

    // The account's list: the stored data sheet under the drill.
    auto account = std::dynamic_pointer_cast<DocumentsViewController>(open("documents"));
    ASSERT_TRUE(account);
    ASSERT_EQ(account->docSource()->rowCount(), 1u);
    EXPECT_EQ(account->docSource()->rows()[0].articleId, 1u);
    EXPECT_TRUE(account->trashButton()->isEnabled());
    savePicture("documents-account-phone.png");
    account->docSource()->commitEditingStyle(*account->tableView(), UITableViewCellEditingStyle::Delete, {0, 0});
    RunLoop::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(account->docSource()->rowCount(), 0u);
    EXPECT_FALSE(account->emptyLabel()->isHidden());
    {
        platform::threadcheck::MainThreadWaitAllowance stateRead("DocumentsDemoTest stored state");
        EXPECT_EQ(delegate->ra()->loadDocumentStateSynchronously(items[0]->documentId()).availability, 1);
    }
    savePicture("documents-deleted-phone.png");
}

}  // namespace
