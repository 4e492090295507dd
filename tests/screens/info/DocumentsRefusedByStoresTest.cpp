// The documents when the stores fail them: deleting every data sheet when the stores refuse part of it (the
// failure is named, what is still on the device stays listed), and a load that fails (the row shows what the
// device holds instead of waiting).
#include <set>
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIAlertView.h"
#include "screens/info/DocumentsTestSupport.h"
#include "screens/info/DocumentsViewController.h"
#include "screens/info/InfoTestSupport.h"
#include "support/TempDir.h"

using namespace platform;
using namespace documentstest;

namespace {

// The stores of a nearly full disk: a deletion of everything removes the documents it can and refuses the
// rest (those in `undeletable`), and then keeps every info, as the documents go first.
class PartlyRefusingDocumentStorage : public FakeDocumentStorage {
public:
    std::set<uint32_t> undeletable;
    bool deleteAllDocumentsAndInfosSynchronously() override {
        std::erase_if(bytes, [&](const auto& entry) { return !undeletable.count(entry.first); });
        if (!undeletable.empty()) return false;
        infos.clear();
        return true;
    }
};

class DocumentsRefusedByStoresTest : public infotest::InfoTest {
protected:
    void SetUp() override {
        InfoTest::SetUp();
        useDemoConfig();
        storage = std::make_shared<PartlyRefusingDocumentStorage>();
        manager = DocumentManager::make(storage);
    }
    void store(uint32_t id, const std::string& name, uint32_t articleId) {
        storage->storeInfo(id, name, {articleId});
        storage->bytes[id] = "pdf";
        RArticle::Fields fields;
        fields.name = "Article " + std::to_string(articleId);
        fields.number = std::to_string(400000 + articleId);
        storage->articles[articleId] = std::make_shared<RArticle>(fields);
    }
    std::shared_ptr<DocumentsViewController> showAccountScreen() {
        auto documents = std::make_shared<DocumentsViewController>(manager);
        makeWindow()->setRootViewController(documents);  // the trash button is its own, with or without a bar
        advance(1);
        return documents;
    }
    void confirmDeleteAll(DocumentsViewController& documents) {
        UIAlertBase::clearHistory();
        documents.deleteAllDocuments();
        auto alerts = UIAlertBase::shownAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        alerts[0]->pressButton(1);  // yes
        advance(1);
    }
    static std::vector<uint32_t> listedIds(const DocumentsSource& source) {
        std::vector<uint32_t> ids;
        for (const auto& row : source.rows()) ids.push_back(row.info->identifier());
        return ids;
    }
    testsupport::TempDataDirectory home;
    std::shared_ptr<PartlyRefusingDocumentStorage> storage;
    std::shared_ptr<DocumentManager> manager;
};

TEST_F(DocumentsRefusedByStoresTest, WhatTheStoresRefuseToDeleteStaysListedAndTheUserIsTold) {
    TextMeasurer::setCurrent(TextMeasurer::pango());
    struct Restore {
        ~Restore() { TextMeasurer::setCurrent(TextMeasurer::fixed()); }
    } restore;
    store(1, "Drill sheet", 7);
    store(2, "Saw sheet", 8);
    auto documents = showAccountScreen();
    ASSERT_EQ(documents->docSource()->rows().size(), 2u);

    storage->undeletable = {2};
    confirmDeleteAll(*documents);
    ASSERT_EQ(UIAlertBase::history().size(), 2u);  // the question, then the failure
    // Some went and one stayed: the text speaks of the documents, not of one.
    EXPECT_EQ(UIAlertBase::history()[1].message,
              "Not all documents could be deleted on this device; those still listed remain. Please free some storage "
              "space and try again.");
    EXPECT_EQ(listedIds(*documents->docSource()), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(documents->trashButton()->isEnabled());
    EXPECT_TRUE(documents->emptyLabel()->isHidden());

    window->layoutIfNeeded();
    ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/documents-delete-all-refused.png"));
    ASSERT_EQ(UIAlertBase::shownAlerts().size(), 1u);
    UIAlertBase::shownAlerts()[0]->pressButton(0);  // "ok"

    // Once the stores take it, asking again deletes the rest, with no failure named.
    storage->undeletable.clear();
    confirmDeleteAll(*documents);
    EXPECT_EQ(UIAlertBase::history().size(), 1u);
    EXPECT_TRUE(storage->bytes.empty());
    EXPECT_TRUE(storage->infos.empty());
    EXPECT_TRUE(documents->docSource()->rows().empty());
    EXPECT_FALSE(documents->trashButton()->isEnabled());
    EXPECT_FALSE(documents->emptyLabel()->isHidden());
    window->setRootViewController(nullptr);
}

// The manager's answer: refused, subscribers hear of no deletion and nothing is served from memory any more that
// the stores may no longer hold.
TEST_F(DocumentsRefusedByStoresTest, ARefusedDeletionOfEverythingTellsNoSubscriber) {
    store(1, "Drill sheet", 7);
    auto receiver = std::make_shared<RecordingReceiver>();
    manager->subscribe(1, receiver);
    manager->loadDocument(1, "Drill sheet", 7, nullptr);
    storage->finishDownload(*manager, 1, "pdf");
    receiver->lines.clear();
    ASSERT_TRUE(manager->keepsBytes(1));

    storage->undeletable = {1};
    std::vector<bool> answers;
    manager->deleteAllDocuments([&](bool deleted) { answers.push_back(deleted); });
    advance(0.1);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_TRUE(receiver->lines.empty());
    EXPECT_FALSE(manager->keepsBytes(1));
    EXPECT_TRUE(storage->infos.count(1));
}

// A load that fails leaves no row waiting: the rows of the document show again what the device holds. Both a
// download of a document not on the device and the opening of a stored copy that the stores found empty (and set
// aside on the way, so that it is fetched again).
TEST_F(DocumentsRefusedByStoresTest, AFailedLoadLeavesNoRowWaiting) {
    struct Case {
        const char* what;
        bool stored;  // an empty copy is on the device, and the row is tapped to open it
    };
    for (const Case& c : {Case{"a download", false}, Case{"an empty stored copy", true}}) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<PartlyRefusingDocumentStorage>();
        manager = DocumentManager::make(storage);
        store(1, "Drill sheet", 7);
        storage->bytes.erase(1);
        if (c.stored) storage->bytes[1] = "";
        auto source = DocumentsSource::makeForArticle(
            {std::make_shared<const RDocumentsActionItem>(1, "Drill sheet", 1000)}, 7, manager);
        ASSERT_EQ(source->rows().size(), 1u);
        if (c.stored) {
            UITableView table{CGRectMake(0, 0, 320, 400), UITableViewStyle::Grouped};
            source->didSelectRowAtIndexPath(table, {0, 0});
            EXPECT_EQ(source->selectedIdentifier(), 1u);
            storage->bytes.erase(1);  // set aside as damaged, and fetched again
            storage->downloading.insert(1);
        } else {
            source->loadDocument(0);
            EXPECT_EQ(source->rows()[0].state.availability, 3);
        }
        // The fetch fails (no connection).
        storage->downloading.erase(1);
        manager->loadDocumentError(makeError("test", 1), 1);
        advance(0.1);
        EXPECT_EQ(source->rows()[0].state.availability, 1) << "not on the device: offered for download again";
        EXPECT_EQ(source->selectedIdentifier(), 0u);
    }
}

}  // namespace
