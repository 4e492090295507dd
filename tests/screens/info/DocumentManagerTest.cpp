// The document manager: article references, kept bytes, hand-outs to subscribers, deletion and cancellation.
#include <thread>
#include "platform/ui/UIAlertView.h"
#include "screens/info/DocumentsTestSupport.h"
#include "screens/info/InfoTestSupport.h"

using namespace documentstest;

namespace {

// Runs a DocumentManager against a fake storage that notes loads, cancels and info writes, and a
// receiver that writes each callback down as a line. A load both records the article in the
// document's info and either answers from kept bytes or asks the storage for them; progress and
// results then go to the subscribers. The tests play the storage's side by hand, in places from a
// second thread that is joined before anything is checked. Counters in the storage make it refuse
// a given number of writes or deletions.
class DocumentManagerTest : public infotest::InfoTest {
protected:
    // The storage stays within the tests' reach, so that they can fill it and look into it without
    // going through the manager.
    void SetUp() override {
        InfoTest::SetUp();
        storage = std::make_shared<FakeDocumentStorage>();
        manager = DocumentManager::make(storage);
        receiver = std::make_shared<RecordingReceiver>();
    }
    // Gives an empty list both for a document without an info and for an info without articles.
    // Where the difference matters, the tests also ask for the info itself.
    std::vector<uint32_t> storedArticles(uint32_t id) {
        auto info = storage->loadDocumentInfoSynchronously(id);
        return info ? info->articleIds() : std::vector<uint32_t>{};
    }
    std::shared_ptr<FakeDocumentStorage> storage;
    std::shared_ptr<DocumentManager> manager;
    std::shared_ptr<RecordingReceiver> receiver;
};

TEST_F(DocumentManagerTest, ALoadRecordsTheArticleOnceAndADocumentOfNoArticleOnce) {
    // Without a document id there is nothing to load, even though an article is given.
    manager->loadDocument(std::nullopt, "Nothing", 7, receiver);
    EXPECT_TRUE(storage->loads.empty());

    // Opened from an information page (no article): recorded, so that the account lists it.
    manager->loadDocument(1, "Data sheet", std::nullopt, receiver);
    EXPECT_EQ(storage->infoStores, 1);
    ASSERT_TRUE(storage->loadDocumentInfoSynchronously(1));
    EXPECT_TRUE(storedArticles(1).empty());
    ASSERT_TRUE(manager->infoInMemory(1));
    EXPECT_EQ(manager->infoInMemory(1)->name(), "Data sheet");
    EXPECT_EQ(storage->loads, (std::vector<uint32_t>{1}));
    manager->loadDocument(1, "Data sheet", std::nullopt, receiver);
    EXPECT_EQ(storage->infoStores, 1) << "known already: not stored again";
    // A content page opened without an article hands its actions article 0: no article either.
    manager->loadDocument(1, "Data sheet", 0, receiver);
    EXPECT_EQ(storage->infoStores, 1);
    EXPECT_TRUE(storedArticles(1).empty());
    // For a document not yet known, article 0 still writes an info, with an empty list of
    // articles.
    manager->loadDocument(2, "Terms", 0, receiver);
    EXPECT_TRUE(storage->loadDocumentInfoSynchronously(2));
    EXPECT_TRUE(storedArticles(2).empty());

    manager->loadDocument(1, "Data sheet", 7, receiver);
    manager->loadDocument(1, "Data sheet", 7, receiver);
    // One write for document 1, one for document 2 and one for article 7; the second load with
    // article 7 adds nothing.
    EXPECT_EQ(storage->infoStores, 3);
    EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{7}));
    // The receiver of a started load is not subscribed: nothing reached it.
    EXPECT_TRUE(receiver->lines.empty());
}

TEST_F(DocumentManagerTest, ResultsGoToSubscribersAndKeptBytesAnswerAtOnce) {
    manager->subscribe(1, receiver);
    manager->subscribe(1, receiver);  // once is enough
    // The receiver may be null, since results travel through the subscriptions.
    manager->loadDocument(1, "Data sheet", 7, nullptr);
    // Delivers from a thread of its own. The main loop is not pumped between the join and the
    // check, so the subscribers have been told by the time these calls return.
    std::thread engine([&] {
        manager->setDocumentProgress(0.5f, 500, 1000, 1);
        storage->finishDownload(*manager, 1, std::string(1000, 'x'));
    });
    engine.join();
    // One line for each event, although the receiver subscribed twice.
    EXPECT_EQ(receiver->lines, (std::vector<std::string>{"progress 1 500/1000", "document 1 1000"}));
    EXPECT_TRUE(manager->keepsBytes(1));

    auto other = std::make_shared<RecordingReceiver>();
    // This receiver is not subscribed, yet it gets the document: kept bytes answer the caller
    // directly. The storage sees no second load, but article 8 is recorded all the same.
    manager->loadDocument(1, "Data sheet", 8, other);
    EXPECT_EQ(other->lines, (std::vector<std::string>{"document 1 1000"}));
    EXPECT_EQ(storage->loads.size(), 1u);
    EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{7, 8}));
}

TEST_F(DocumentManagerTest, AFailedLoadShowsOneAlertAndTellsTheSubscribers) {
    manager->subscribe(1, receiver);
    manager->loadDocument(1, "Data sheet", 7, nullptr);
    std::thread engine([&] { manager->loadDocumentError(platform::makeError("test", 1, "down"), 1); });
    engine.join();
    // The subscribers' lines do not need this; it gives the alert time to be shown and so to enter
    // the history.
    advance(0.1);
    EXPECT_EQ(receiver->lines, (std::vector<std::string>{"error 1"}));
    ASSERT_EQ(platform::UIAlertBase::history().size(), 1u);
    EXPECT_EQ(platform::UIAlertBase::history()[0].title, "Error");
    // A failed download does not take the article's reference back.
    EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{7}));
}

TEST_F(DocumentManagerTest, CancellingEndsTheDownloadAndKeepsEveryArticlesReference) {
    storage->storeInfo(1, "Data sheet", {7, 8});
    manager->subscribe(1, receiver);
    manager->loadDocument(1, "Data sheet", 9, nullptr);
    // Passes the request on to the storage, with the manager itself as the receiver of the answer.
    // The test then gives that answer by calling loadDocumentCancelled.
    manager->cancelLoad(1);
    EXPECT_EQ(storage->cancels, (std::vector<uint32_t>{1}));
    EXPECT_EQ(storage->lastReceiver, manager);
    manager->loadDocumentCancelled(1);
    EXPECT_EQ(receiver->lines, (std::vector<std::string>{"cancelled 1"}));
    // Article 9 was added by the load and stays after the cancel, next to the two stored before.
    EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{7, 8, 9}));
}

TEST_F(DocumentManagerTest, DeletingOneReferenceKeepsTheBytesWhileAnotherArticleRefersToThem) {
    storage->storeInfo(1, "Data sheet", {7, 8});
    storage->bytes[1] = "pdf";
    manager->subscribe(1, receiver);
    // The info is not in memory yet: the stored one decides.
    manager->deleteDocument(1, 7);
    // Article 8 still refers to the document, so only the 7 leaves the list and the bytes stay.
    EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{8}));
    EXPECT_TRUE(storage->bytes.count(1));
    EXPECT_EQ(receiver->lines, (std::vector<std::string>{"deleted 1 0"}));

    // This was the last reference, so the info, the bytes and the copy in memory all go. The
    // subscriber hears of it as a second line.
    manager->deleteDocument(1, 8);
    EXPECT_FALSE(storage->infos.count(1));
    EXPECT_FALSE(storage->bytes.count(1));
    EXPECT_FALSE(manager->infoInMemory(1));
    EXPECT_EQ(receiver->lines.size(), 2u);
}

TEST_F(DocumentManagerTest, DeletingWithoutAnArticleOrInfoRemovesEverything) {
    manager->subscribe(1, receiver);
    manager->loadDocument(1, "Data sheet", 7, nullptr);
    storage->finishDownload(*manager, 1, "pdf");
    // No article stands for the whole document, whichever articles refer to it.
    manager->deleteDocument(1, std::nullopt);
    EXPECT_FALSE(manager->keepsBytes(1));
    EXPECT_FALSE(storage->bytes.count(1));
    EXPECT_FALSE(storage->infos.count(1));

    storage->bytes[2] = "pdf";  // bytes without an info
    // With no info there is no list of other articles that could need the bytes, so they go
    // although only article 7 was named.
    manager->deleteDocument(2, 7);
    EXPECT_FALSE(storage->bytes.count(2));
}

TEST_F(DocumentManagerTest, DeleteAllTellsEverySubscriberAndKeepsTheSubscriptions) {
    auto second = std::make_shared<RecordingReceiver>();
    storage->storeInfo(1, "One", {7});
    storage->storeInfo(2, "Two", {8});
    storage->bytes = {{1, "a"}, {2, "b"}};
    manager->subscribe(1, receiver);
    manager->subscribe(2, second);
    manager->deleteAllDocuments();
    EXPECT_TRUE(storage->infos.empty());
    EXPECT_TRUE(storage->bytes.empty());
    // Each subscriber hears of its own document only, and the subscriptions stay in place for
    // later loads.
    EXPECT_EQ(receiver->lines, (std::vector<std::string>{"deleted 1 0"}));
    EXPECT_EQ(second->lines, (std::vector<std::string>{"deleted 2 0"}));
    EXPECT_EQ(manager->subscriberCount(1), 1u);
    EXPECT_EQ(manager->subscriberCount(2), 1u);
}

TEST_F(DocumentManagerTest, UnsubscribingFromOneDocumentDropsItsBytesWhenNobodyIsLeft) {
    auto second = std::make_shared<RecordingReceiver>();
    manager->subscribe(1, receiver);
    manager->subscribe(1, second);
    manager->loadDocument(1, "One", std::nullopt, nullptr);
    storage->finishDownload(*manager, 1, "pdf");

    // Even if it had been the last subscriber, this form is not the one that drops bytes; the form
    // below, which names a document, does so once nobody is left.
    manager->unsubscribe(*receiver);  // from everything: the bytes stay
    EXPECT_EQ(manager->subscriberCount(1), 1u);
    EXPECT_TRUE(manager->keepsBytes(1));
    manager->setDocumentProgress(1, 3, 3, 1);
    // The one line is the document delivered before; the progress just sent did not reach the
    // receiver.
    EXPECT_EQ(receiver->lines.size(), 1u);

    manager->unsubscribe(1, *second);
    EXPECT_EQ(manager->subscriberCount(1), 0u);
    EXPECT_FALSE(manager->keepsBytes(1));
}

// A deletion the stores refuse (a full disk) keeps the document listed and says so; asked again once the stores
// take it, it is carried out. One article's reference, and the whole document with either of its deletions
// refused: the bytes go before the info, so no refusal leaves bytes on the device that nothing lists.
TEST_F(DocumentManagerTest, ADeletionTheStoresRefuseKeepsTheDocumentAndTellsTheUser) {
    struct Case {
        const char* what;
        std::optional<uint32_t> article;
        // How many of the next info writes and document deletions the storage turns down.
        int refusedInfoWrites, refusedDocumentDeletes;
        bool bytesKept;                       // after the refusal
        std::vector<uint32_t> articlesAfter;  // once the stores take it
    };
    // In the first row only article 7 goes, so article 8 remains and the bytes stay to the end.
    // The other two name no article and aim at the whole document, once refused at its bytes and
    // once at its info.
    for (const Case& c : {Case{"one article's reference", 7, 1, 0, true, {8}},
                          Case{"the whole document, its bytes refused", std::nullopt, 0, 1, true, {}},
                          Case{"the whole document, its info refused", std::nullopt, 1, 0, false, {}}}) {
        SCOPED_TRACE(c.what);
        storage = std::make_shared<FakeDocumentStorage>();
        manager = DocumentManager::make(storage);
        receiver = std::make_shared<RecordingReceiver>();
        // The history is shared by the whole process, and each case expects exactly one alert.
        platform::UIAlertBase::clearHistory();
        storage->storeInfo(1, "Data sheet", {7, 8});
        manager->subscribe(1, receiver);
        // Brings the info and the bytes into the manager's memory too, so that the checks below
        // can compare memory with storage after the refusal. The lines of this load are cleared
        // before the deletion.
        manager->loadDocument(1, "Data sheet", 8, nullptr);
        storage->finishDownload(*manager, 1, "pdf");
        receiver->lines.clear();

        // Set only now, so that the refusal meets the deletion and not the preparation.
        storage->refusedInfoWrites = c.refusedInfoWrites;
        storage->refusedDocumentDeletes = c.refusedDocumentDeletes;
        std::vector<bool> answers;
        manager->deleteDocument(1, c.article, [&](bool deleted) { answers.push_back(deleted); });
        advance(0.1);
        EXPECT_EQ(answers, (std::vector<bool>{false}));
        EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{7, 8}));
        ASSERT_TRUE(manager->infoInMemory(1));
        // Memory must agree with the storage: a reference dropped here but still stored would come
        // back with the next start.
        EXPECT_EQ(manager->infoInMemory(1)->articleIds(), (std::vector<uint32_t>{7, 8}));
        // In the third case the bytes are already gone when the info is refused. The document is
        // still listed, so the user can ask again and finish the deletion.
        EXPECT_EQ(storage->bytes.count(1), c.bytesKept ? 1u : 0u);
        EXPECT_EQ(manager->keepsBytes(1), c.bytesKept);
        EXPECT_TRUE(receiver->lines.empty()) << "nobody hears of a deletion that did not happen";
        ASSERT_EQ(platform::UIAlertBase::history().size(), 1u);
        EXPECT_EQ(platform::UIAlertBase::history()[0].message,
                  "The document could not be deleted on this device. Please free some storage space and try again.");

        // The one refusal is used up, so the same request now succeeds: the answers read false,
        // then true.
        manager->deleteDocument(1, c.article, [&](bool deleted) { answers.push_back(deleted); });
        advance(0.1);
        EXPECT_EQ(answers, (std::vector<bool>{false, true}));
        EXPECT_EQ(storedArticles(1), c.articlesAfter);
        // Only the case that names an article keeps the bytes, because article 8 still refers to
        // them.
        EXPECT_EQ(storage->bytes.count(1), c.article ? 1u : 0u);
        EXPECT_EQ(receiver->lines, (std::vector<std::string>{"deleted 1 0"}));
        // Still the alert of the refusal; a deletion that succeeds shows none.
        EXPECT_EQ(platform::UIAlertBase::history().size(), 1u);
    }
}

// An article's reference the stores refused to write is written at the document's next opening, not taken for
// written because memory holds it; the document opens either way.
TEST_F(DocumentManagerTest, AReferenceTheStoresRefusedIsWrittenAtTheNextOpening) {
    storage->storeInfo(1, "Data sheet", {7});
    // One refusal for each of the two loads that follow.
    storage->refusedInfoWrites = 2;
    manager->loadDocument(1, "Data sheet", 8, nullptr);  // an added article
    manager->loadDocument(2, "Manual", 8, nullptr);      // a new document
    EXPECT_EQ(storage->loads, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{7}));
    EXPECT_FALSE(storage->infos.count(2));

    // The same article again: the write is made up for, which gives {7, 8} for document 1 and a
    // first info with {8} for document 2.
    manager->loadDocument(1, "Data sheet", 8, nullptr);
    manager->loadDocument(2, "Manual", 8, nullptr);
    EXPECT_EQ(storedArticles(1), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(storedArticles(2), (std::vector<uint32_t>{8}));
}

}  // namespace
