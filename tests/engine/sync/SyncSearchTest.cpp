#include <gtest/gtest.h>

#include <cstring>

#include "SyncTestSupport.h"
#include "engine/ZDRResourceManager.h"
#include "engine/search/ZDRQuery.h"
#include "engine/search/ZDRSearch.h"
#include "engine/search/ZDRSearchIndexer.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "support/LogCapture.h"

using namespace synctest;

namespace {

// Indexes a record's bytes as they are (the demo records are lower-case words).
class BytesIndexer : public ZDRSearchIndexer {
public:
    uint16_t searchStringLengthEstimateFromData(const ZDRData& data) const override { return uint16_t(data.size()); }
    uint16_t addSearchStringFromData(const ZDRData& data, uint8_t* buffer, uint32_t) const override {
        std::memcpy(buffer, data.data(), data.size());
        return uint16_t(data.size());
    }
};

class Hits : public ZDRSearchDelegate {
public:
    void searchResult(const ZDRSearchResultPtr& result, const std::shared_ptr<void>&) override {
        std::lock_guard lock(mutex_);
        for (uint32_t id : result->objectIds()) ids_.push_back(id);
    }
    void searchFinishedWithOmittedResults(uint32_t, const std::shared_ptr<void>&) override {
        std::lock_guard lock(mutex_);
        done_ = true;
        cv_.notify_all();
    }
    std::vector<uint32_t> wait() {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 10s, [&] { return done_; });
        std::sort(ids_.begin(), ids_.end());
        return ids_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::vector<uint32_t> ids_;
};

// Answers how the sync ended: its error, none when it finished.
class Ends : public SyncEndDelegate {
public:
    platform::ErrorPtr wait() {
        SyncEndDelegate::wait();
        return error;
    }
};

// Domain 1 with two articles: 1 "red hammer" and 2 "blue saw".
demo::DemoCatalogue hammerAndSaw() {
    demo::DemoCatalogue catalogue;
    catalogue.addResource(1, "article", demo::KeyKind::Ident32);
    catalogue.putRecord(1, "article", ZDRIdent32::make(1), {{"", "red hammer"}}, 10);
    catalogue.putRecord(1, "article", ZDRIdent32::make(2), {{"", "blue saw"}}, 11);
    return catalogue;
}

// A manager of domain 1's articles, indexed by their bytes, syncing from the server into the home of the paths.
std::unique_ptr<ZDRResourceManager> articlesManager(const demo::DemoServer& server, std::shared_ptr<ZDRCorePathConfig> paths,
                                                    std::shared_ptr<Ends> ends) {
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::move(paths);
    parts.syncSettings.pruneDelaySeconds = 0;
    auto manager = std::make_unique<ZDRResourceManager>(0, 20, server.syncURL(), std::move(ends), parts);
    auto article = makeResource(1, "article");
    article->setSearchIndexerClazz(std::make_shared<BytesIndexer>());
    manager->registerResource(article);
    manager->registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1}));
    return manager;
}

std::shared_ptr<ZDRSearch> searchOf(ZDRResourceManager& manager) {
    return std::dynamic_pointer_cast<ZDRSearch>(manager.search());
}

// The ids of domain 1's articles holding the text, in order.
std::vector<uint32_t> find(ZDRResourceManager& manager, const std::string& text) {
    auto hits = std::make_shared<Hits>();
    searchOf(manager)->searchWithQuery(ZDRQuery::make(text), 1, {1}, 100, hits, nullptr);
    return hits->wait();
}

TEST(SyncSearchTest, IndexesFollowCommittedSyncsOnly) {
    TempHome tmp;
    demo::DemoServer server(hammerAndSaw());
    ASSERT_GT(server.start(0), 0);
    auto ends = std::make_shared<Ends>();
    auto manager = articlesManager(server, std::make_shared<ZDRCorePathConfig>(tmp.path()), ends);

    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_FALSE(ends->wait());
    searchOf(*manager)->loadDomainIndexes(1);
    EXPECT_EQ(find(*manager, "hammer"), std::vector<uint32_t>{1});

    // A full sync that is cut off: the old index keeps answering.
    server.withCatalogue([](demo::DemoCatalogue& c) {
        c.domain(1).forceFull = true;
        c.putRecord(1, "article", ZDRIdent32::make(1), {{"", "green hammer"}}, 20);
        c.putRecord(1, "article", ZDRIdent32::make(3), {{"", "yellow drill"}}, 21);
    });
    auto options = server.options();
    options.transport = demo::Transport::CutChunked;
    options.cutAfter = 120;
    server.setOptions(options);
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    EXPECT_TRUE(ends->wait());
    platform::log::setSink(quiet);
    EXPECT_EQ(find(*manager, "red"), std::vector<uint32_t>{1});
    EXPECT_EQ(find(*manager, "drill"), std::vector<uint32_t>{});

    server.setOptions({});
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_FALSE(ends->wait());
    EXPECT_EQ(find(*manager, "red"), std::vector<uint32_t>{});
    EXPECT_EQ(find(*manager, "hammer"), std::vector<uint32_t>{1});
    EXPECT_EQ(find(*manager, "drill"), std::vector<uint32_t>{3});
    searchOf(*manager)->unloadDomainIndexes(1);
}

// Mended fault: an index file deleted from a synced domain loaded as an empty index, and the difference syncs that
// followed added only what they changed, so the catalogue's search found nothing for good. The file missing where
// the domain holds a committed sync is named, and the domain's next sync is a full one, which brings it back.
TEST(SyncSearchTest, AnIndexFileDeletedFromASyncedDomainIsBroughtBackByAFullSync) {
    TempHome tmp;
    demo::DemoServer server(hammerAndSaw());
    ASSERT_GT(server.start(0), 0);
    auto paths = std::make_shared<ZDRCorePathConfig>(tmp.path());
    auto ends = std::make_shared<Ends>();
    auto start = [&] { return articlesManager(server, paths, ends); };

    auto manager = start();
    // Before the first sync no index file is there, and none is missing.
    searchOf(*manager)->loadDomainIndexes(1);
    EXPECT_TRUE(find(*manager, "hammer").empty());
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_FALSE(ends->wait());
    EXPECT_EQ(find(*manager, "hammer"), std::vector<uint32_t>{1});
    EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*paths, 1));
    manager->search()->unloadDomainIndexes(1);
    manager.reset();

    const std::string file = paths->indexPathForDomain(1, 1);
    ASSERT_TRUE(std::filesystem::remove(file));
    manager = start();
    {
        testsupport::LogCapture log;
        searchOf(*manager)->loadDomainIndexes(1);
        EXPECT_TRUE(find(*manager, "hammer").empty());
        EXPECT_TRUE(log.contains("Missing file " + file + ": the search index of domain 1 is gone")) << testing::PrintToString(log.lines());
    }
    EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(*paths, 1));
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_FALSE(ends->wait());
    EXPECT_EQ(server.lastRequest()->domains[0].stamp, 0u);
    EXPECT_EQ(find(*manager, "hammer"), std::vector<uint32_t>{1});
    EXPECT_EQ(find(*manager, "saw"), std::vector<uint32_t>{2});
    EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*paths, 1));
    manager->search()->unloadDomainIndexes(1);
}

// Mended fault: with nothing searching before the start's sync, the deleted index file was found only once that
// sync's answer came in, too late: it went as a difference sync, the index held only what it changed, and the
// search found the rest of the catalogue only after the sync after it. The file is looked for before the request.
TEST(SyncSearchTest, AnIndexFileDeletedBeforeASyncMakesThatSyncTheFullOne) {
    TempHome tmp;
    demo::DemoServer server(hammerAndSaw());
    ASSERT_GT(server.start(0), 0);
    auto paths = std::make_shared<ZDRCorePathConfig>(tmp.path());
    auto ends = std::make_shared<Ends>();
    auto manager = articlesManager(server, paths, ends);
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_FALSE(ends->wait());
    manager.reset();

    ASSERT_TRUE(std::filesystem::remove(paths->indexPathForDomain(1, 1)));
    manager = articlesManager(server, paths, ends);
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_FALSE(ends->wait());
    EXPECT_EQ(server.lastRequest()->domains[0].stamp, 0u);
    EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*paths, 1));
    searchOf(*manager)->loadDomainIndexes(1);
    EXPECT_EQ(find(*manager, "hammer"), std::vector<uint32_t>{1});
    EXPECT_EQ(find(*manager, "saw"), std::vector<uint32_t>{2});
    manager->search()->unloadDomainIndexes(1);
}

// The indexes' folder is flushed once the new index files are in it: a flush that fails fails the domain's sync,
// named, before any store commits, and the next sync puts the indexes in place.
TEST(SyncSearchTest, AnIndexFolderThatCannotBeFlushedFailsTheSyncBeforeTheCommit) {
    namespace fs = std::filesystem;
    TempHome tmp;
    demo::DemoServer server(hammerAndSaw());
    ASSERT_GT(server.start(0), 0);
    auto ends = std::make_shared<Ends>();
    auto paths = std::make_shared<ZDRCorePathConfig>(tmp.path());
    auto manager = articlesManager(server, paths, ends);

    const fs::path folder = fs::path(paths->indexPathForDomain(1, 1)).parent_path();
    const fs::path away = folder.string() + ".away";
    *platform::AtomicFile::folderSyncHook() = [&](const std::string& f) {
        if (fs::path(f) == folder) fs::rename(folder, away);  // its flush cannot open it
    };
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(manager->sync()->syncDomains({1}));
        auto error = ends->wait();
        *platform::AtomicFile::folderSyncHook() = nullptr;
        ASSERT_TRUE(error);
        EXPECT_NE(error->description().find("Error while moving index file."), std::string::npos) << error->description();
        EXPECT_TRUE(log.contains("Search index folder " + folder.string() + " not flushed to the disk"));
    }
    EXPECT_FALSE(manager->sync()->isDomainComplete(1));
    fs::remove_all(away);

    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_FALSE(ends->wait());
    EXPECT_TRUE(manager->sync()->isDomainComplete(1));
    searchOf(*manager)->loadDomainIndexes(1);
    EXPECT_EQ(find(*manager, "saw"), std::vector<uint32_t>{2});
    searchOf(*manager)->unloadDomainIndexes(1);
}

}  // namespace
