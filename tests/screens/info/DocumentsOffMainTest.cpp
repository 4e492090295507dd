// The documents' stores read and written off the main thread: with a storage whose work runs on another thread
// when the test says so, the account screen shows its rows (and its trash button and empty label) when they
// come, and the manager does what was asked in the order asked, telling its subscribers of a deletion on the
// main thread.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "screens/info/DocumentsTestSupport.h"
#include "screens/info/DocumentsViewController.h"
#include "screens/info/InfoTestSupport.h"
#include "support/TempDir.h"

namespace {

// Work asked of the stores waits until the test runs it, on a thread of its own (as the store calls do).
class DocumentsOffMainStorage : public documentstest::FakeDocumentStorage {
public:
    std::vector<std::function<void(DocumentStorage&)>> queued;
    void run(std::function<void(DocumentStorage&)> work) override { queued.push_back(std::move(work)); }
    void runQueuedElsewhere() {
        auto works = std::move(queued);
        queued.clear();
        std::thread elsewhere([&] {
            for (auto& work : works) work(*this);
        });
        elsewhere.join();
    }
};

std::shared_ptr<RArticle> documentsOffMainArticle(const std::string& name) {
    RArticle::Fields fields;
    fields.name = name;
    fields.number = "400000";
    return std::make_shared<RArticle>(fields);
}

class DocumentsOffMainTest : public infotest::InfoTest {
protected:
    void SetUp() override {
        InfoTest::SetUp();
        useDemoConfig();
        storage = std::make_shared<DocumentsOffMainStorage>();
        manager = DocumentManager::make(storage);
    }
    std::shared_ptr<DocumentsViewController> showAccountScreen() {
        auto documents = std::make_shared<DocumentsViewController>(manager);
        makeWindow();
        auto navigation = std::make_shared<platform::UINavigationController>();
        navigation->pushViewController(documents, false);
        window->setRootViewController(navigation);
        advance(1);
        return documents;
    }
    testsupport::TempDataDirectory home;
    std::shared_ptr<DocumentsOffMainStorage> storage;
    std::shared_ptr<DocumentManager> manager;
};

TEST_F(DocumentsOffMainTest, TheAccountScreenShowsItsRowsWhenTheyComeAlsoAfterASecondReload) {
    storage->storeInfo(1, "One", {7});
    storage->bytes[1] = "pdf";
    storage->articles[7] = documentsOffMainArticle("Drill");
    auto documents = showAccountScreen();
    auto source = documents->docSource();
    EXPECT_EQ(source->rowCount(), 0u);
    EXPECT_TRUE(source->isReadingRows());
    EXPECT_TRUE(documents->emptyLabel()->isHidden());  // not "empty" while the rows are on their way
    EXPECT_FALSE(documents->trashButton()->isEnabled());
    EXPECT_EQ(storage->infoListReads, 0);  // nothing read on the main thread

    // A second document arrives, and the list is read again before the first read has run.
    storage->storeInfo(2, "Two", {7});
    storage->bytes[2] = "pdf";
    source->reloadData();
    storage->runQueuedElsewhere();
    EXPECT_EQ(source->rowCount(), 0u);  // the answers come on a later turn
    advance(1);
    EXPECT_EQ(storage->infoListReads, 2);
    ASSERT_EQ(source->rowCount(), 2u);
    EXPECT_FALSE(source->isReadingRows());
    EXPECT_TRUE(documents->emptyLabel()->isHidden());
    EXPECT_TRUE(documents->trashButton()->isEnabled());
    window->setRootViewController(nullptr);
}

TEST_F(DocumentsOffMainTest, TheManagerDoesWhatWasAskedInOrderAndTellsDeletionsOnTheMainThread) {
    storage->storeInfo(3, "Three", {7});
    storage->bytes[3] = "pdf";
    auto receiver = std::make_shared<documentstest::RecordingReceiver>();
    manager->subscribe(3, receiver);
    manager->deleteDocument(3, std::nullopt);
    manager->loadDocument(3, "Three", 8, receiver);  // opened again right after: after the deletion
    manager->cancelLoad(3);
    EXPECT_EQ(storage->infos.count(3), 1u);  // nothing done on the main thread
    EXPECT_TRUE(storage->loads.empty());
    storage->runQueuedElsewhere();
    EXPECT_TRUE(storage->bytes.empty());
    ASSERT_EQ(storage->infos.count(3), 1u);  // recorded anew, for the article it was opened from
    EXPECT_EQ(storage->infos.at(3).articleIds(), std::vector<uint32_t>{8});
    EXPECT_EQ(storage->loads, std::vector<uint32_t>{3});
    EXPECT_EQ(storage->cancels, std::vector<uint32_t>{3});
    EXPECT_TRUE(receiver->lines.empty());  // the deletion is told on the main thread, on a later turn
    advance(1);
    EXPECT_EQ(receiver->lines, std::vector<std::string>{"deleted 3 0"});
    manager->unsubscribe(*receiver);
}

}  // namespace
