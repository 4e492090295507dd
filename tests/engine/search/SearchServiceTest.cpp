#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "SearchTestSupport.h"
#include "engine/core/ZDRCoreConfig.h"
#include "engine/search/ZDRSearch.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "foundation/ZDRIdent.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using searchtest::text;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kDomain = 5;
constexpr uint32_t kArticles = 1;
constexpr uint32_t kDocuments = 2;
constexpr uint32_t kPrices = 3;  // not searchable

// Records what the search reports; optionally holds the search thread in its first report until released.
class Recorder : public ZDRSearchDelegate {
public:
    struct Report {
        std::shared_ptr<void> recipient;
        ZDRSearchResultPtr result;  // none for the finished call
        uint32_t omitted = 0;
    };
    void searchResult(const ZDRSearchResultPtr& result, const std::shared_ptr<void>& recipient) override {
        std::unique_lock lock(mutex_);
        reports_.push_back({recipient, result, 0});
        changed_.notify_all();
        if (holdFirst_) {
            holdFirst_ = false;
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !held_; });
        }
    }
    void searchFinishedWithOmittedResults(uint32_t omitted, const std::shared_ptr<void>& recipient) override {
        std::lock_guard lock(mutex_);
        reports_.push_back({recipient, nullptr, omitted});
        ++finished_;
        changed_.notify_all();
    }
    void holdFirstReport() { holdFirst_ = true; }
    bool waitHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [this] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    bool waitFinished(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return finished_ >= count; });
    }
    std::vector<Report> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
    int finished_ = 0;
    bool holdFirst_ = false;
    bool held_ = false;
};

class SearchServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto paths = std::make_shared<ZDRCorePathConfig>(dir_.path());
        config_ = std::make_shared<ZDRCoreConfig>(1, 1, "http://127.0.0.1:1/sync", nullptr, paths);
        auto indexer = std::make_shared<searchtest::TextIndexer>();
        for (uint32_t id : {kArticles, kDocuments, kPrices}) {
            auto resource = std::make_shared<ZDRResource>(id, "r" + std::to_string(id), ZDRIdent32::keyClass(), nullptr,
                                                          ZDRValueClass::data());
            if (id != kPrices) resource->setSearchIndexerClazz(indexer);
            config_->registerResource(resource);
        }
        config_->registerDomain(std::make_shared<ZDRDomain>(kDomain, std::vector<uint32_t>{kArticles, kDocuments, kPrices}));
        search_ = ZDRSearch::make(config_);
        log_.emplace();
    }
    void TearDown() override {
        log_.reset();
        search_.reset();
    }

    // One domain's sync as the coordinator runs it.
    void sync(const std::vector<std::pair<uint32_t, std::string>>& articles, const std::vector<uint32_t>& deleted = {},
              bool full = false) {
        begin(full);
        feed(articles, deleted);
        endDomain();
    }
    void begin(bool full = false) { search_->beginDomainSync(kDomain, {kArticles, kDocuments, kPrices}, full); }
    void feed(const std::vector<std::pair<uint32_t, std::string>>& articles, const std::vector<uint32_t>& deleted = {},
              uint32_t resource = kArticles) {
        for (const auto& [id, t] : articles)
            search_->searchableUpdated(*ZDRIdent32::make(id), text(t), indexer_, resource, kDomain);
        for (uint32_t id : deleted) search_->searchableDeleted(*ZDRIdent32::make(id), resource, kDomain);
    }
    void endDomain() {
        search_->compactDomainIndexes(kDomain);
        ASSERT_TRUE(search_->writeTempDomainIndexes(kDomain));
        ASSERT_TRUE(search_->moveTempDomainIndexes(kDomain));
        search_->endDomainSync(kDomain);
    }

    std::vector<Recorder::Report> run(const std::string& query, std::vector<uint32_t> resources, uint32_t maxResults = 100) {
        auto recorder = std::make_shared<Recorder>();
        search_->searchWithQuery(ZDRQuery::make(query), kDomain, std::move(resources), maxResults, recorder, nullptr);
        EXPECT_TRUE(recorder->waitFinished(1));
        return recorder->reports();
    }
    std::vector<uint32_t> ids(const std::string& query, uint32_t resource = kArticles) {
        auto reports = run(query, {resource});
        return reports.empty() || !reports[0].result ? std::vector<uint32_t>{} : reports[0].result->objectIds();
    }
    bool logged(const std::string& part) { return log_->contains(part); }

    testsupport::TempDir dir_{"search-test"};
    std::shared_ptr<ZDRCoreConfig> config_;
    std::shared_ptr<ZDRSearch> search_;
    searchtest::TextIndexer indexer_;
    std::optional<testsupport::LogCapture> log_;
};

TEST_F(SearchServiceTest, SyncedRecordsAreSearchedAndKeptInTheIndexFile) {
    sync({{1, "Hammer|Stahl"}, {2, "Zange"}, {3, "Vorschlaghammer"}});
    std::string path = config_->pathConfig()->indexPathForDomain(kDomain, kArticles);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(search_->referenceCount(kDomain, kArticles), 0);  // nobody holds it after the sync
    EXPECT_EQ(ids("hammer"), (std::vector<uint32_t>{1, 3}));   // read from the file by the search itself
    // A diff sync on top of the file.
    sync({{2, "Rohrzange"}, {4, "Hammerstiel"}}, {1});
    EXPECT_EQ(ids("hammer"), (std::vector<uint32_t>{4, 3}));
    EXPECT_EQ(ids("zange"), std::vector<uint32_t>{2});
    // A full sync starts from nothing.
    search_->loadDomainIndexes(kDomain);
    sync({{9, "Hammer"}}, {}, true);
    EXPECT_EQ(ids("hammer"), std::vector<uint32_t>{9});
}

TEST_F(SearchServiceTest, SearchesAnswerFromTheOldIndexUntilTheNewOneIsInPlace) {
    sync({{1, "alt"}});
    search_->loadDomainIndexes(kDomain);
    begin();
    feed({{2, "neu"}}, {1});
    EXPECT_EQ(ids("alt"), std::vector<uint32_t>{1});
    search_->compactDomainIndexes(kDomain);
    ASSERT_TRUE(search_->writeTempDomainIndexes(kDomain));
    EXPECT_EQ(ids("alt"), std::vector<uint32_t>{1});
    ASSERT_TRUE(search_->moveTempDomainIndexes(kDomain));
    search_->endDomainSync(kDomain);
    EXPECT_TRUE(ids("alt").empty());
    EXPECT_EQ(ids("neu"), std::vector<uint32_t>{2});
    // A failed exchange: the indexes are read afresh from their files.
    begin();
    feed({{3, "neu"}});
    search_->resetIndexes({kDomain});
    EXPECT_EQ(search_->referenceCount(kDomain, kArticles), 1);  // the outside user's again
    EXPECT_EQ(ids("neu"), std::vector<uint32_t>{2});
    // A full sync rebuilds from nothing, and still answers from the old index until it is done.
    begin(true);
    feed({{4, "voll"}});
    EXPECT_EQ(ids("neu"), std::vector<uint32_t>{2});
    endDomain();
    EXPECT_TRUE(ids("neu").empty());
    EXPECT_EQ(ids("voll"), std::vector<uint32_t>{4});
    // A cleared resource is emptied with the domain's end.
    begin();
    search_->clearResourceIndexes({kArticles}, kDomain);
    feed({{5, "rest"}});
    endDomain();
    EXPECT_TRUE(ids("voll").empty());
    EXPECT_EQ(ids("rest"), std::vector<uint32_t>{5});
}

TEST_F(SearchServiceTest, MaximumIsSharedByTheResourcesInOrder) {
    std::vector<std::pair<uint32_t, std::string>> articles, documents;
    for (uint32_t i = 1; i <= 80; ++i) articles.push_back({i, "teil " + std::to_string(i)});
    for (uint32_t i = 1; i <= 50; ++i) documents.push_back({i, "teil doku " + std::to_string(i)});
    begin();
    feed(articles);
    feed(documents, {}, kDocuments);
    endDomain();

    auto reports = run("teil", {kArticles, kDocuments}, 100);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].result->resourceId(), kArticles);
    EXPECT_EQ(reports[0].result->objectIds().size(), 80u);
    EXPECT_EQ(reports[1].result->objectIds().size(), 20u);
    EXPECT_EQ(reports[2].omitted, 30u);

    reports = run("teil", {kArticles, kDocuments}, 50);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].result->objectIds().size(), 50u);
    EXPECT_TRUE(reports[1].result->objectIds().empty());
    EXPECT_EQ(reports[2].omitted, 30u + 50u);
}

TEST_F(SearchServiceTest, NewestRequestReplacesAWaitingOne) {
    begin();
    feed({{1, "abc"}});
    feed({{1, "abc"}}, {}, kDocuments);
    endDomain();
    auto first = std::make_shared<Recorder>(), second = std::make_shared<Recorder>(), third = std::make_shared<Recorder>();
    first->holdFirstReport();
    search_->searchWithQuery(ZDRQuery::make("abc"), kDomain, {kArticles, kDocuments}, 100, first, nullptr);
    ASSERT_TRUE(first->waitHeld());
    search_->searchWithQuery(ZDRQuery::make("abc"), kDomain, {kArticles}, 100, second, nullptr);
    search_->searchWithQuery(ZDRQuery::make("ab"), kDomain, {kArticles}, 100, third, nullptr);
    first->release();
    ASSERT_TRUE(third->waitFinished(1));
    EXPECT_EQ(first->reports().size(), 1u);  // reported up to the resource it was on, never finished
    EXPECT_TRUE(second->reports().empty());
    ASSERT_EQ(third->reports().size(), 2u);
    EXPECT_EQ(third->reports()[0].result->objectIds(), std::vector<uint32_t>{1});
}

TEST_F(SearchServiceTest, QueriesWithoutTokensAreIgnored) {
    auto recorder = std::make_shared<Recorder>();
    search_->searchWithQuery(ZDRQuery::make("..."), kDomain, {kArticles}, 100, recorder, nullptr);
    // Nothing is queued: a later request runs on its own and the first recorder hears nothing.
    EXPECT_EQ(run("x", {kArticles}).size(), 2u);
    EXPECT_TRUE(recorder->reports().empty());
}

TEST_F(SearchServiceTest, ReferenceCounting) {
    search_->loadDomainIndexes(kDomain);
    search_->loadDomainIndexes(kDomain);
    EXPECT_EQ(search_->referenceCount(kDomain, kArticles), 1);
    EXPECT_EQ(search_->referenceCount(kDomain, kPrices), 0);  // not searchable: never indexed
    begin();
    EXPECT_EQ(search_->referenceCount(kDomain, kArticles), 2);
    search_->endDomainSync(kDomain);
    search_->unloadDomainIndexes(kDomain);
    EXPECT_EQ(search_->referenceCount(kDomain, kArticles), 0);
    EXPECT_EQ(search_->indexFor(kDomain, kArticles), nullptr);
}

TEST_F(SearchServiceTest, UnregisteredResourceAnswersWithAnErrorNotACrash) {
    sync({{1, "abc"}});
    auto reports = run("abc", {77, kArticles});
    ASSERT_EQ(reports.size(), 3u);
    ASSERT_TRUE(reports[0].result->error());
    EXPECT_EQ(reports[0].result->error()->domain(), kZDRSearchErrorDomain);
    EXPECT_TRUE(reports[0].result->objectIds().empty());
    EXPECT_EQ(reports[1].result->objectIds(), std::vector<uint32_t>{1});
    EXPECT_EQ(reports[2].result, nullptr);
    EXPECT_TRUE(logged("Illegal search resource: 77"));
}

TEST_F(SearchServiceTest, RecordsForIndexesThatAreNotLoadedAreReportedToTheSync) {
    // Mended fault: only logged, so the sync committed an index that silently missed records.
    auto error = search_->searchableUpdated(*ZDRIdent32::make(1), text("abc"), indexer_, kArticles, kDomain);
    ASSERT_TRUE(error);  // no exchange holds the domain's indexes
    EXPECT_EQ(error->domain(), kZDRSearchErrorDomain);
    EXPECT_EQ(error->code(), 4);
    EXPECT_EQ(error->message(), "Invalid search index present. Expected:5, got:0");
    ASSERT_TRUE(search_->searchableDeleted(*ZDRIdent32::make(1), kArticles, kDomain));
    begin();
    EXPECT_FALSE(search_->searchableUpdated(*ZDRIdent32::make(1), text("abc"), indexer_, kArticles, kDomain));
    search_->endDomainSync(kDomain);
    EXPECT_FALSE(search_->searchableUpdated(*ZDRIdent::make("text-key"), text("abc"), indexer_, kArticles, kDomain));
    EXPECT_TRUE(logged("Search key without 32-bit id skipped"));
    EXPECT_TRUE(ids("abc").empty());
}

TEST_F(SearchServiceTest, ADamagedIndexFileIsMovedAsideAndItsDomainMarkedForAFullSync) {
    // Mended fault: the damaged file loaded as empty and the next diff sync wrote an index holding only its
    // own records; a folder in the file's place was not even noticed. Each damage moves what stands there aside
    // and marks the domain; a full sync replaces the index.
    const std::string path = config_->pathConfig()->indexPathForDomain(kDomain, kArticles);
    const std::string dir = std::filesystem::path(path).parent_path().string();
    auto damagedFiles = [&] {
        int n = 0;
        for (auto& entry : std::filesystem::directory_iterator(dir))
            n += entry.path().filename().string().find(".damaged-") != std::string::npos;
        return n;
    };
    struct Damage {
        const char* name;
        std::function<void()> apply;
        std::string said = "Damaged file ";  // the log line's start, before the path
    };
    const Damage damages[] = {
        {"cut by a byte", [&] { std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1); }},
        {"garbage", [&] { std::ofstream(path, std::ios::trunc) << "garbage that is not an index at all"; }},
        {"zeroed counts", [&] {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4);
             f.write("\0\0\0\0\0\0\0\0", 8);
         }},
        {"a folder in its place", [&] {
             std::filesystem::remove(path);
             std::filesystem::create_directories(path);
             std::ofstream(path + "/left") << "something";
         },
         "Something other than a file of the search indexes at "},
    };
    for (const auto& damage : damages) {
        sync({{1, "abc"}}, {}, true);
        ASSERT_EQ(ids("abc"), std::vector<uint32_t>{1}) << damage.name;
        EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*config_->pathConfig(), kDomain)) << damage.name;
        damage.apply();
        EXPECT_TRUE(ids("abc").empty()) << damage.name;  // nothing from the damaged file
        EXPECT_TRUE(logged(damage.said + path + " moved to")) << damage.name;
        EXPECT_EQ(damagedFiles(), 1) << damage.name;  // the newest copy only: older ones are removed
        EXPECT_FALSE(std::filesystem::exists(path)) << damage.name;
        auto mark = ZDRDomainRepair::fullSyncMark(*config_->pathConfig(), kDomain);
        ASSERT_TRUE(mark) << damage.name;
        // The coordinator removes the mark when the full sync that it forces has committed.
        ZDRDomainRepair::clearFullSyncMark(*config_->pathConfig(), kDomain, *mark);
    }
    sync({{2, "abc"}}, {}, true);
    EXPECT_EQ(ids("abc"), std::vector<uint32_t>{2});
}

TEST_F(SearchServiceTest, NoIndexLoadOutlivesTheEndOfTheLoads) {
    // Mended fault: the loads ran on threads nobody waited for. One that found a damaged file moved it aside, named
    // it in the log and marked the domain after the engine had shut down: racing the next start on the same folder,
    // and missing from the log of the start that found it.
    sync({{1, "abc"}}, {}, true);
    const std::string path = config_->pathConfig()->indexPathForDomain(kDomain, kArticles);
    std::ofstream(path, std::ios::trunc) << "garbage that is not an index at all";
    search_->loadDomainIndexes(kDomain);
    search_->endLoads();
    EXPECT_TRUE(logged("Damaged file " + path + " moved to"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(*config_->pathConfig(), kDomain));
    auto index = search_->indexFor(kDomain, kArticles);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->isInitialized());

    // A load asked for after the end runs on the thread that asks: done when the call returns.
    search_->unloadDomainIndexes(kDomain);
    std::ofstream(path, std::ios::trunc) << "garbage again";
    search_->loadDomainIndexes(kDomain);
    index = search_->indexFor(kDomain, kArticles);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->isInitialized());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SearchServiceTest, DeletingIndexesInUseEmptiesThemInPlace) {
    sync({{1, "abc"}});
    search_->loadDomainIndexes(kDomain);
    begin();  // held by the outside user and an exchange
    search_->deleteResourceIndexes(std::nullopt, kDomain);
    EXPECT_FALSE(std::filesystem::exists(config_->pathConfig()->indexPathForDomain(kDomain, kArticles)));
    EXPECT_TRUE(ids("abc").empty());
    EXPECT_EQ(search_->referenceCount(kDomain, kArticles), 2);
    feed({{2, "abc"}});
    endDomain();
    EXPECT_EQ(ids("abc"), std::vector<uint32_t>{2});
}

TEST_F(SearchServiceTest, UnwritableTemporaryFileIsReportedAsFailure) {
    std::string temp = config_->pathConfig()->tempIndexPathForDomain(kDomain, kArticles);
    std::filesystem::create_directories(temp);  // a directory where the file should go
    begin();
    feed({{1, "abc"}});
    search_->compactDomainIndexes(kDomain);
    EXPECT_FALSE(search_->writeTempDomainIndexes(kDomain));
    search_->endDomainSync(kDomain);
    search_->resetIndexes({kDomain});
    EXPECT_TRUE(ids("abc").empty());
}

// A sync that failed (or was killed) after writing its indexes to their temporary files left them behind; the next
// sync, which writes only the indexes it changed, put the failed sync's index of an unchanged resource in place.
TEST_F(SearchServiceTest, TemporaryIndexesOfAFailedSyncAreNotPutInPlaceByTheNext) {
    begin();
    feed({{1, "alt"}});
    feed({{1, "handbuch"}}, {}, kDocuments);
    endDomain();
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed after writing" : "failed after writing");
        begin();
        feed({{2, "verworfen"}});
        feed({{2, "verworfen"}}, {}, kDocuments);
        search_->compactDomainIndexes(kDomain);
        ASSERT_TRUE(search_->writeTempDomainIndexes(kDomain));
        search_->endDomainSync(kDomain);
        if (killed) search_ = ZDRSearch::make(config_);
        else search_->resetIndexes({kDomain});
        // The next sync changes the articles only.
        begin();
        feed({{3, "neu"}});
        endDomain();
        EXPECT_EQ(ids("neu"), std::vector<uint32_t>{3});
        EXPECT_TRUE(ids("verworfen", kArticles).empty());
        EXPECT_TRUE(ids("verworfen", kDocuments).empty());
        EXPECT_EQ(ids("handbuch", kDocuments), std::vector<uint32_t>{1});
        EXPECT_FALSE(std::filesystem::exists(config_->pathConfig()->tempIndexPathForDomain(kDomain, kDocuments)));
        sync({}, {3});
    }
}

// Mended fault: the temporary index was renamed into place and the folder holding the new name never flushed, so a
// power cut after the commit could bring the old index back beside stores holding the new sync. The folder is
// flushed once the index is under its name; a flush that fails fails like a write, with the system's error.
TEST_F(SearchServiceTest, TheIndexFolderIsFlushedAfterTheRenameAndAFailureNamesTheSystemsError) {
    namespace fs = std::filesystem;
    const fs::path index = config_->pathConfig()->indexPathForDomain(kDomain, kArticles);
    const fs::path folder = index.parent_path();
    int flushedWithTheIndexInPlace = 0;
    *platform::AtomicFile::folderSyncHook() = [&](const std::string& f) {
        flushedWithTheIndexInPlace += fs::path(f) == folder && fs::exists(index) && !fs::exists(index.string() + ".tmp");
    };
    sync({{1, "alt"}});
    EXPECT_EQ(flushedWithTheIndexInPlace, 1);

    // The folder is gone when it is flushed (any error of the flush's open or fsync is named the same way).
    const fs::path away = folder.string() + ".away";
    *platform::AtomicFile::folderSyncHook() = [&](const std::string& f) {
        if (fs::path(f) == folder) fs::rename(folder, away);
    };
    begin();
    feed({{2, "neu"}});
    search_->compactDomainIndexes(kDomain);
    ASSERT_TRUE(search_->writeTempDomainIndexes(kDomain));
    int failure = 0;
    EXPECT_FALSE(search_->moveTempDomainIndexes(kDomain, &failure));
    *platform::AtomicFile::folderSyncHook() = nullptr;
    EXPECT_EQ(failure, ENOENT);
    EXPECT_TRUE(logged("Search index folder " + folder.string() + " not flushed to the disk"));
    search_->endDomainSync(kDomain);
    fs::rename(away, folder);
    EXPECT_EQ(ids("alt"), std::vector<uint32_t>{1});  // not published

    // A rename refused names the system's error too (a full disk can refuse a folder entry for the new name).
    const fs::path documents = config_->pathConfig()->indexPathForDomain(kDomain, kDocuments);
    begin();
    feed({{3, "handbuch"}}, {}, kDocuments);
    search_->compactDomainIndexes(kDomain);
    ASSERT_TRUE(search_->writeTempDomainIndexes(kDomain));
    fs::create_directories(documents / "in the way");
    failure = 0;
    EXPECT_FALSE(search_->moveTempDomainIndexes(kDomain, &failure));
    EXPECT_EQ(failure, EISDIR);
    EXPECT_TRUE(logged("Search index " + documents.string() + ".tmp not put in place"));
    search_->endDomainSync(kDomain);
}

}  // namespace
