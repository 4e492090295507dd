#include <gtest/gtest.h>

#include "SyncTestSupport.h"
#include "../search/SearchTestSupport.h"
#include "engine/ZDRResourceManager.h"
#include "engine/http/ZDRHTTP.h"
#include "engine/search/ZDRSearch.h"
#include "engine/core/ZDRStorageError.h"
#include "engine/sync/ZDRKVSyncStorage.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRHashDatabase.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRFileUtil.h"
#include "platform/Log.h"
#include "support/LogCapture.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

using namespace synctest;

namespace {

TEST(ResourceManagerTest, SyncDeleteDomainAndShutdown) {
    TempHome tmp;
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    ASSERT_GT(server.start(0), 0);
    auto delegate = std::make_shared<SyncEndDelegate>();
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
    parts.syncSettings.pruneDelaySeconds = 0;
    auto manager = std::make_unique<ZDRResourceManager>(0, 20, server.syncURL(), delegate, parts);
    manager->registerResource(makeResource(1, "article"));
    manager->registerResource(makeResource(2, "price"));
    manager->registerResource(makeResource(3, "department"));
    EXPECT_THROW(manager->registerResource(makeResource(3, "again")), platform::Exception);
    manager->registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1, 2, 3}));

    ASSERT_TRUE(manager->http());
    EXPECT_FALSE(manager->http()->server());  // the local server is not started
    ASSERT_TRUE(manager->sync()->syncDomains({1}));
    ASSERT_TRUE(delegate->wait());
    EXPECT_FALSE(delegate->error);  // finished
    auto all = manager->storage()->loadAllDataSynchronously(1, 1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 40u);
    EXPECT_EQ(manager->sync()->readSyncInfo(1).state, ZDRSyncInfo::kCommitted);

    EXPECT_TRUE(manager->deleteDomainSynchronously(1));
    auto left = manager->storage()->loadAllDataSynchronously(1, 1);
    EXPECT_TRUE(!left || left->empty());
    EXPECT_EQ(manager->sync()->readSyncInfo(1), ZDRSyncInfo{});

    manager->unregisterDomain(1);
    EXPECT_FALSE(manager->config()->domainForId(1));

    manager->shutdown();
    EXPECT_FALSE(manager->storage());
    EXPECT_FALSE(manager->http());
    EXPECT_FALSE(manager->sync());
    manager->shutdown();  // a second shutdown does nothing
    manager.reset();
}

TEST(ResourceManagerTest, ADomainDeletedDuringItsSyncIsNotLeftMarkedAsSynced) {
    // Mended fault: the sync went on storing into the deleted domain and then committed it as synced.
    TempHome tmp;
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    ASSERT_GT(server.start(0), 0);
    auto options = server.options();
    options.transport = demo::Transport::Drip;
    options.dripPauseMs = 20;
    server.setOptions(options);
    auto delegate = std::make_shared<SyncEndDelegate>();
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
    parts.syncSettings.pruneDelaySeconds = 0;
    ZDRResourceManager manager(0, 20, server.syncURL(), delegate, parts);
    manager.registerResource(makeResource(1, "article"));
    manager.registerResource(makeResource(2, "price"));
    manager.registerResource(makeResource(3, "department"));
    manager.registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1, 2, 3}));

    ASSERT_TRUE(manager.sync()->syncDomains({1}));
    EXPECT_TRUE(manager.deleteDomainSynchronously(1));
    EXPECT_FALSE(manager.sync()->synchronizerForDomain(1));  // cancelled and ended before the deletion
    ASSERT_TRUE(delegate->wait());
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->code(), 2);
    EXPECT_EQ(manager.sync()->readSyncInfo(1), ZDRSyncInfo{});
    auto left = manager.storage()->loadAllDataSynchronously(1, 1);
    EXPECT_TRUE(!left || left->empty());

    // The next sync starts over and fills the domain.
    options.transport = demo::Transport::Normal;
    server.setOptions(options);
    ASSERT_TRUE(manager.sync()->syncDomains({1}));
    ASSERT_TRUE(delegate->wait());
    EXPECT_FALSE(delegate->error);
    auto all = manager.storage()->loadAllDataSynchronously(1, 1);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 40u);
}

// An engine over one data directory, started and shut down as the application would across runs.
class RestartedEngine {
public:
    RestartedEngine() : server(demo::DemoCatalogue::builtIn()) { server.start(0); }
    // `articleIndexer`: the articles are searchable, their index kept by the engine's search.
    void start(std::shared_ptr<const ZDRSearchIndexer> articleIndexer = nullptr) {
        ZDRResourceManager::Parts parts;
        parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
        parts.syncSettings.pruneDelaySeconds = 3600;
        manager = std::make_unique<ZDRResourceManager>(0, 20, server.syncURL(), delegate, parts);
        auto articles = makeResource(1, "article");
        articles->setSearchIndexerClazz(std::move(articleIndexer));
        manager->registerResource(articles);
        manager->registerResource(makeResource(2, "price"));
        manager->registerResource(makeResource(3, "department"));
        std::vector<uint32_t> ids{1, 2, 3};
        if (withStock) {
            // Kept in a store, filled by a full sync and otherwise fetched from an address when asked for.
            auto stock = makeResource(4, "stock");
            stock->setInitSyncStrategy(ZDRResourceSyncStrategy::full(), ZDRResourceSyncStrategy::noSync());
            stock->setURL("http://127.0.0.1:" + std::to_string(server.port()) + "/resources/%u/%@");
            stock->setBulkURL("http://127.0.0.1:" + std::to_string(server.port()) + "/bulk/%u/%@");
            manager->registerResource(stock);
            ids.push_back(4);
        }
        manager->registerDomain(std::make_shared<ZDRDomain>(1, ids));
    }
    // The domain also holds a "stock" resource (4) fetched by address, whose records the server's full sync sends.
    void addStock() {
        withStock = true;
        server.withCatalogue([](demo::DemoCatalogue& c) {
            c.addResource(1, "stock", demo::KeyKind::Ident32);
            for (uint32_t a = 1; a <= 40; ++a)
                c.putRecord(1, "stock", ZDRIdent32::make(a), {{"", std::to_string(a % 7) + " in stock"}}, 10);
        });
    }
    // Whether the server's last sync request asked for everything of the domain.
    bool lastRequestWasFull() const {
        auto request = server.lastRequest();
        return request && !request->domains.empty() && request->domains[0].stamp == 0;
    }
    void stop() { manager.reset(); }
    bool sync() { return manager->sync()->syncDomains({1}) && delegate->wait() && !delegate->error; }
    // What the stores answer for a resource, by key (nothing when the load fails).
    std::map<std::string, std::string> stored(uint32_t resourceId) {
        std::map<std::string, std::string> out;
        if (auto all = manager->storage()->loadAllDataSynchronously(resourceId, 1))
            for (auto& [key, data] : *all) out[key->identifier()] = text(data);
        return out;
    }
    std::string storeFile(uint32_t resourceId) const {
        return manager->config()->pathConfig()->storeFilePathForDomain(1, resourceId, std::to_string(resourceId) + ".dat");
    }

    TempHome tmp;
    demo::DemoServer server;
    std::shared_ptr<SyncEndDelegate> delegate = std::make_shared<SyncEndDelegate>();
    std::unique_ptr<ZDRResourceManager> manager;
    bool withStock = false;
};

// Mended fault: a file where the search indexes' folder (or the domain's folder in it) belongs, or a folder where an
// index file belongs, failed every later commit of the domain, a restart's too, and the user was asked to restart.
// What stands in the way is set aside and named, and the sync commits with its index.
TEST(ResourceManagerTest, WhatStandsWhereTheIndexesGoIsSetAsideAndTheSyncCommits) {
    namespace fs = std::filesystem;
    RestartedEngine engine;
    engine.start(std::make_shared<searchtest::TextIndexer>());
    ASSERT_TRUE(engine.sync());
    const fs::path index = engine.manager->config()->pathConfig()->indexPathForDomain(1, 1);
    ASSERT_TRUE(fs::is_regular_file(index));
    struct Blocked {
        fs::path place;
        const char* instead;
    };
    uint64_t stamp = 1000;
    for (const auto& [place, instead] : {Blocked{index.parent_path().parent_path(), "a folder"},
                                         Blocked{index.parent_path(), "a folder"}, Blocked{index, "a file"}}) {
        engine.server.withCatalogue([&](demo::DemoCatalogue& c) {
            c.putRecord(1, "article", ZDRIdent32::make(1), {{"", "Renamed " + std::to_string(stamp)}}, stamp);
        });
        fs::remove_all(place);
        if (std::string_view(instead) == "a file") fs::create_directories(place / "inside");
        else std::ofstream(place) << "not a folder";
        const uint64_t before = engine.manager->sync()->readSyncInfo(1).syncStamp;
        testsupport::LogCapture log;
        EXPECT_TRUE(engine.sync()) << place;
        EXPECT_GT(engine.manager->sync()->readSyncInfo(1).syncStamp, before) << place;
        EXPECT_TRUE(fs::is_regular_file(index)) << place;
        EXPECT_TRUE(log.contains("Something other than " + std::string(instead) + " of the search indexes at " +
                                 place.string() + " moved to"))
            << place;
        ++stamp;
    }
}

// Mended fault: the engine's end did not wait for the index loads it had started. On a busy machine a load that
// found a damaged index moved it aside and named it after the end: not in the log of the run that found it, its
// mark for a full sync after the held marks were written, racing the next start on the same folder.
TEST(ResourceManagerTest, TheEndWaitsForADamagedIndexToBeSetAsideAndNamed) {
    namespace fs = std::filesystem;
    RestartedEngine engine;
    engine.start(std::make_shared<searchtest::TextIndexer>());
    ASSERT_TRUE(engine.sync());
    const fs::path index = engine.manager->config()->pathConfig()->indexPathForDomain(1, 1);
    engine.stop();
    ASSERT_TRUE(fs::is_regular_file(index));
    std::ofstream(index, std::ios::trunc) << "garbage that is not an index at all";

    testsupport::LogCapture log;
    engine.start(std::make_shared<searchtest::TextIndexer>());
    auto search = std::dynamic_pointer_cast<ZDRSearch>(engine.manager->search());
    ASSERT_TRUE(search);
    search->loadDomainIndexes(1);  // as the application does once the shop's domains are registered
    auto paths = engine.manager->config()->pathConfig();
    engine.stop();
    EXPECT_TRUE(log.contains("Damaged file " + index.string() + " moved to"));
    EXPECT_FALSE(fs::exists(index));
    EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(*paths, 1));
}

// Mended fault: a link to a folder where the search indexes' folder (or the domain's folder in it) belongs was taken
// for something in the way and moved aside at every sync, and with it the indexes of the other domains in it. A
// linked folder is a folder: left as it is, the index written through it, nothing else in it lost.
TEST(ResourceManagerTest, ALinkToAFolderWhereTheIndexesGoStaysAndTheSyncCommitsThroughIt) {
    namespace fs = std::filesystem;
    RestartedEngine engine;
    engine.start(std::make_shared<searchtest::TextIndexer>());
    ASSERT_TRUE(engine.sync());
    const fs::path index = engine.manager->config()->pathConfig()->indexPathForDomain(1, 1);
    uint64_t stamp = 1000;
    for (const fs::path& linked : {index.parent_path().parent_path(), index.parent_path()}) {
        SCOPED_TRACE(linked);
        // The folder moved elsewhere, a link in its place, another domain's index beside ours in it.
        const fs::path elsewhere = fs::path(engine.tmp.path()) / ("elsewhere-" + std::to_string(stamp));
        fs::rename(linked, elsewhere);
        fs::create_directory_symlink(elsewhere, linked);
        std::ofstream(linked / "other") << "another domain's index";
        engine.server.withCatalogue([&](demo::DemoCatalogue& c) {
            c.putRecord(1, "article", ZDRIdent32::make(1), {{"", "Renamed " + std::to_string(stamp)}}, stamp);
        });
        const uint64_t before = engine.manager->sync()->readSyncInfo(1).syncStamp;
        testsupport::LogCapture log;
        EXPECT_TRUE(engine.sync());
        EXPECT_GT(engine.manager->sync()->readSyncInfo(1).syncStamp, before);
        EXPECT_FALSE(log.contains("Something other than")) << testing::PrintToString(log.lines());
        EXPECT_TRUE(fs::is_symlink(linked));
        EXPECT_TRUE(fs::is_regular_file(linked / "other"));  // still where the engine looks for it
        EXPECT_TRUE(fs::is_regular_file(index));
        EXPECT_TRUE(fs::equivalent(index, elsewhere / fs::relative(index, linked)));  // written through the link
        ++stamp;
    }
}

TEST(ResourceManagerTest, DamagedStoresAreRepairedByAFullSyncAndServeNoGarbage) {
    namespace fs = std::filesystem;
    RestartedEngine engine;
    engine.start();
    ASSERT_TRUE(engine.sync());
    const auto articles = engine.stored(1);
    ASSERT_EQ(articles.size(), 40u);
    EXPECT_TRUE(engine.manager->sync()->isDomainComplete(1));
    const std::string file = engine.storeFile(1);
    engine.stop();

    std::mt19937 random(3);
    auto overwrite = [&](uint64_t at, uint64_t length, bool zeros) {
        std::string bytes(length, '\0');
        if (!zeros)
            for (char& c : bytes) c = char(random());
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(at));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    };
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"zeroed header", [&] { overwrite(0, 256, true); }},
        {"cut off", [&] { fs::resize_file(file, fs::file_size(file) * 2 / 3); }},
        {"random bytes", [&] { overwrite(256, fs::file_size(file) - 256, false); }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply();
        engine.start();
        for (const auto& [key, value] : engine.stored(1)) EXPECT_EQ(value, articles.at(key)) << key;  // never garbage
        EXPECT_FALSE(engine.manager->sync()->isDomainComplete(1));
        ASSERT_TRUE(engine.sync());
        EXPECT_EQ(engine.stored(1), articles);  // the full sync brought everything back
        EXPECT_TRUE(engine.manager->sync()->isDomainComplete(1));
        EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*engine.manager->config()->pathConfig(), 1));
        engine.stop();
    }
}

// Mended fault: a store damaged while the engine has it open (the shop chosen again later in the same run) was
// found by the sync's opening of its stores only after that opening had answered, so the sync read no mark, went
// on as a difference sync that brought nothing, and the store stayed empty until the shop's next sync.
TEST(ResourceManagerTest, AStoreDamagedWhileOpenIsFilledByTheSyncThatFindsIt) {
    namespace fs = std::filesystem;
    RestartedEngine engine;
    engine.start();
    ASSERT_TRUE(engine.sync());
    const auto articles = engine.stored(1);
    ASSERT_EQ(articles.size(), 40u);
    const std::string file = engine.storeFile(1);
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"cut off", [&] { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"deleted", [&] { fs::remove(file); }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        ASSERT_EQ(engine.stored(1), articles);  // open, and looked at just now
        damage.apply();
        ASSERT_TRUE(engine.sync());
        EXPECT_EQ(engine.stored(1), articles);
        EXPECT_TRUE(engine.manager->sync()->isDomainComplete(1));
    }
}

// Mended fault: a store of records fetched by address (the stock) was not opened by the sync before it read the
// domain's marks, so one damaged between runs was found after the request had gone, by the first load of a stock:
// that sync was an update, which sends no stock, the store stayed empty, and the mark it left made the next start's
// sync the full one. The sync looks at such a store first too: the start that finds it syncs in full, and the next
// start syncs an update.
TEST(ResourceManagerTest, AFetchedStoreDamagedBetweenRunsIsFilledByThatStartsSync) {
    namespace fs = std::filesystem;
    RestartedEngine engine;
    engine.addStock();
    engine.start();
    ASSERT_TRUE(engine.sync());
    const auto stocks = engine.stored(4);
    ASSERT_EQ(stocks.size(), 40u);
    const std::string file = engine.storeFile(4);
    engine.stop();
    ASSERT_TRUE(fs::exists(file));
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"cut off", [&] { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"header zeroed", [&] {
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.write(std::string(256, '\0').data(), 256);
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply();
        engine.start();
        ASSERT_TRUE(engine.sync());
        EXPECT_TRUE(engine.lastRequestWasFull());
        EXPECT_EQ(engine.stored(4), stocks);
        EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*engine.manager->config()->pathConfig(), 1));
        engine.stop();

        engine.start();
        ASSERT_TRUE(engine.sync());
        EXPECT_FALSE(engine.lastRequestWasFull());
        EXPECT_EQ(engine.stored(4), stocks);
        engine.stop();
    }
}

// Runs `beforeCommit` on the sync's thread once the answer is read, just before the domain commits.
class DataAvailableDelegate : public SyncEndDelegate {
public:
    void syncDataAvailable(const std::vector<uint32_t>&) override {
        if (beforeCommit) std::exchange(beforeCommit, nullptr)();
    }
    std::function<void()> beforeCommit;
};

// Mended fault: a shop's domain forgotten while its sync ran (the user chose another shop, the application made
// that one's domain current) had the sync commit by the domain's resources as the configuration then named them:
// none. Its stores' transaction stayed open under a state saying "committed", so the next start rolled the records
// back under that state, and its update sync brought nothing: the shop, chosen again, lacked what the sync had
// brought. The sync commits what it began, whatever is registered meanwhile.
TEST(ResourceManagerTest, ADomainForgottenWhileItsSyncRunsKeepsWhatTheSyncCommitted) {
    RestartedEngine engine;
    auto delegate = std::make_shared<DataAvailableDelegate>();
    engine.delegate = delegate;
    engine.start();
    ASSERT_TRUE(engine.sync());
    engine.server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(41), {{"", "Article 41|dept 101"}});
        c.putRecord(1, "price", ZDRIdent32::make(1), {{"", "2.50 EUR"}});
    });
    delegate->beforeCommit = [&] { engine.manager->unregisterDomain(1); };
    const bool finished = engine.sync();
    engine.manager->registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1, 2, 3}));  // chosen again
    engine.stop();

    engine.start();
    if (finished) {
        EXPECT_EQ(engine.stored(1).size(), 41u);
        EXPECT_EQ(engine.stored(2).at("1"), "2.50 EUR");
    }
    ASSERT_TRUE(engine.sync());
    EXPECT_EQ(engine.stored(1).size(), 41u);
    EXPECT_EQ(engine.stored(2).at("1"), "2.50 EUR");
}

TEST(ResourceManagerTest, ACommitCutOffBetweenStoresLeavesNoMixedCatalogue) {
    RestartedEngine engine;
    engine.start();
    ASSERT_TRUE(engine.sync());
    const auto articles = engine.stored(1);
    const auto prices = engine.stored(2);
    ASSERT_FALSE(prices.empty());
    // As a kill between two store commits leaves it: the article store at a newer sync, the price store at
    // the older one, the state saying "committing".
    ASSERT_TRUE(engine.manager->storageFacade()->storeInstanceSynchronously(1, 1, ZDRIdent32::make(1),
                                                                            ZDRDataObject(ZDRData::copyOf("newer"))));
    auto info = engine.manager->sync()->readSyncInfo(1);
    engine.manager->sync()->writeSyncInfo({info.syncStamp, ZDRSyncInfo::kCommitting, info.version}, 1);
    engine.stop();

    engine.start();  // the start repairs the domain before anything reads it
    EXPECT_TRUE(engine.stored(1).empty());
    EXPECT_TRUE(engine.stored(2).empty());
    EXPECT_EQ(engine.manager->sync()->readSyncInfo(1), ZDRSyncInfo{});
    // Marked, so that the start syncs at once (whatever the catalogue's expiry says) rather than showing an empty
    // catalogue until the next sync is due.
    EXPECT_TRUE(ZDRDomainRepair::fullSyncMark(*engine.manager->config()->pathConfig(), 1));
    EXPECT_FALSE(engine.manager->sync()->isDomainComplete(1));
    ASSERT_TRUE(engine.sync());
    EXPECT_EQ(engine.stored(1), articles);
    EXPECT_EQ(engine.stored(2), prices);
    EXPECT_TRUE(engine.manager->sync()->isDomainComplete(1));
}

TEST(ResourceManagerTest, TheSyncDelegateIsNotKeptAlive) {
    TempHome tmp;
    demo::DemoServer server(demo::DemoCatalogue::builtIn());
    ASSERT_GT(server.start(0), 0);
    auto delegate = std::make_shared<SyncEndDelegate>();
    std::weak_ptr<SyncEndDelegate> weak = delegate;
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
    ZDRResourceManager manager(0, 20, server.syncURL(), delegate, parts);
    manager.registerResource(makeResource(1, "article"));
    manager.registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1}));
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    // Reports go nowhere; shutting down while the exchange may still run cancels it and waits.
    EXPECT_TRUE(manager.sync()->syncDomains({1}));
    manager.shutdownNow();
}

// A storage whose stores cannot be deleted.
class UndeletableStorage : public ForwardingStorage {
public:
    using ForwardingStorage::ForwardingStorage;
    bool deleteResourcesSynchronously(const ResourceIds&, uint32_t, platform::ErrorPtr* error) override {
        if (error) *error = makeStorageError(kZDRStorageErrorFailure, "Cannot delete store");
        return false;
    }
};

TEST(ResourceManagerTest, AFailedDeletionOfStoresIsReportedAndLogged) {
    TempHome tmp;
    ZDRResourceManager::Parts parts;
    parts.pathConfig = std::make_shared<ZDRCorePathConfig>(tmp.path());
    parts.storage = [](const std::shared_ptr<ZDRCoreConfig>& config) {
        return std::make_shared<UndeletableStorage>(std::make_shared<ZDRKVSyncStorage>(config));
    };
    ZDRResourceManager manager(0, 20, "http://127.0.0.1:1/sync", nullptr, parts);
    manager.registerResource(makeResource(1, "article"));
    manager.registerDomain(std::make_shared<ZDRDomain>(1, std::vector<uint32_t>{1}));

    std::vector<std::string> logged;
    auto previous = platform::log::setSink([&](platform::LogLevel, const std::string& line) { logged.push_back(line); });
    platform::ErrorPtr error;
    EXPECT_FALSE(manager.deleteResourcesSynchronously(std::vector<uint32_t>{1}, 1, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kZDRStorageErrorFailure);
    EXPECT_FALSE(manager.deleteResourceSynchronously(1, 1));
    error = nullptr;
    EXPECT_FALSE(manager.deleteDomainSynchronously(1, &error));
    EXPECT_TRUE(error);
    platform::log::setSink(previous);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("ERR"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("Deleting resources of domain 1 failed: "), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("Cannot delete store"), std::string::npos) << logged[0];

    manager.shutdown();
    EXPECT_FALSE(manager.deleteDomainSynchronously(1));  // nothing is deleted after a shutdown
}

// Mended fault: a store file deleted from a synced domain was never noticed: the next syncs were updates, which
// bring only what changed, and the kind stayed empty for good. The sync opens its domain's stores before it reads
// their marks: the missing file is named in one line, the domain marked, and that sync is the full one.
TEST(ResourceManagerTest, AStoreDeletedFromASyncedDomainIsNamedAndBroughtBackByAFullSync) {
    RestartedEngine engine;
    engine.start();
    ASSERT_TRUE(engine.sync());
    const auto prices = engine.stored(2);
    ASSERT_FALSE(prices.empty());
    const std::string file = engine.storeFile(2);
    engine.stop();
    ASSERT_TRUE(std::filesystem::remove(file));

    auto missingLines = [](const std::vector<std::string>& lines) {
        std::vector<std::string> found;
        for (const auto& line : lines)
            if (line.find("Missing file ") != std::string::npos) found.push_back(line);
        return found;
    };
    engine.start();
    {
        testsupport::LogCapture log;
        ASSERT_TRUE(engine.sync());
        auto lines = missingLines(log.lines());
        ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(log.lines());
        EXPECT_NE(lines[0].find("/2/2.dat: the store of every "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("the domain's next sync is a full one"), std::string::npos) << lines[0];
    }
    EXPECT_EQ(engine.stored(2), prices);
    EXPECT_TRUE(engine.manager->sync()->isDomainComplete(1));
    EXPECT_FALSE(ZDRDomainRepair::fullSyncMark(*engine.manager->config()->pathConfig(), 1));
    engine.stop();

    // The store made anew is not missing at the next start: no line.
    engine.start();
    testsupport::LogCapture log;
    ASSERT_TRUE(engine.sync());
    EXPECT_TRUE(missingLines(log.lines()).empty()) << testing::PrintToString(log.lines());
}

// Mended fault: the library writes records through its mapping of the file after making the file longer, which
// reserves no block, so a full disk killed the process with SIGBUS in the middle of a sync. The space is reserved
// first (here a reservation refused as a full disk would refuse it): the sync fails plainly, naming the full
// disk, the stores keep what they held, and the next sync with space completes. The same on a first sync.
TEST(ResourceManagerTest, AFullDiskFailsTheSyncPlainlyAndKeepsTheOldData) {
    auto* hook = ZDRHashDatabase::reservationHook();
    struct Restore {
        std::function<int(int, int64_t, int64_t)>* hook;
        ~Restore() { *hook = nullptr; }
    } restore{hook};
    auto diskFull = [] { return ENOSPC; };
    auto failedForAFullDisk = [](const platform::ErrorPtr& error) {
        return error && error->description().find("disk full") != std::string::npos;
    };
    RestartedEngine engine;
    engine.start();
    *hook = [&](int, int64_t, int64_t) { return diskFull(); };
    ASSERT_TRUE(engine.manager->sync()->syncDomains({1}));
    ASSERT_TRUE(engine.delegate->wait());
    EXPECT_TRUE(failedForAFullDisk(engine.delegate->error))
        << (engine.delegate->error ? engine.delegate->error->description() : "finished");
    EXPECT_NE(engine.manager->sync()->readSyncInfo(1).state, ZDRSyncInfo::kCommitted);
    *hook = nullptr;
    ASSERT_TRUE(engine.sync());
    const auto articles = engine.stored(1);
    ASSERT_EQ(articles.size(), 40u);
    const auto synced = engine.manager->sync()->readSyncInfo(1);

    // An update that makes the store grow by some 2 MB.
    engine.server.withCatalogue([](demo::DemoCatalogue& c) {
        for (uint32_t id = 1000; id < 1500; ++id)
            c.putRecord(1, "article", ZDRIdent32::make(id), {{"", std::string(4096, char('a' + id % 26))}}, 1000000 + id);
    });
    *hook = [&](int, int64_t, int64_t) { return diskFull(); };
    ASSERT_TRUE(engine.manager->sync()->syncDomains({1}));
    ASSERT_TRUE(engine.delegate->wait());
    EXPECT_TRUE(failedForAFullDisk(engine.delegate->error))
        << (engine.delegate->error ? engine.delegate->error->description() : "finished");
    EXPECT_EQ(engine.stored(1), articles);  // the old data whole
    EXPECT_EQ(engine.manager->sync()->readSyncInfo(1), synced);
    *hook = nullptr;
    ASSERT_TRUE(engine.sync());
    EXPECT_EQ(engine.stored(1).size(), 540u);
}

// Mended fault: a search index that the disk had no room for failed the sync as "Unable to create index." with no
// cause, so the user read that the sync failed, not that the storage was full (the stores' own full disk is named).
// Now the full disk is the failure's cause; nothing is committed, and the next sync with room commits the update.
TEST(ResourceManagerTest, ASearchIndexTheDiskCannotHoldFailsTheSyncNamingTheFullDisk) {
    auto* hook = ZDRMMap::reservationHook();
    struct Restore {
        std::function<int(const std::string&, uint32_t)>* hook;
        ~Restore() { *hook = nullptr; }
    } restore{hook};
    RestartedEngine engine;
    engine.start(std::make_shared<searchtest::TextIndexer>());
    ASSERT_TRUE(engine.sync());
    const auto articles = engine.stored(1);
    const auto synced = engine.manager->sync()->readSyncInfo(1);
    engine.server.withCatalogue([](demo::DemoCatalogue& c) {
        c.putRecord(1, "article", ZDRIdent32::make(1000), {{"", "Lantern"}}, 1000000);
    });
    *hook = [](const std::string& path, uint32_t) { return path.find("idx") != std::string::npos ? ENOSPC : 0; };
    auto quiet = platform::log::setSink([](platform::LogLevel, const std::string&) {});
    ASSERT_TRUE(engine.manager->sync()->syncDomains({1}));
    ASSERT_TRUE(engine.delegate->wait());
    platform::log::setSink(quiet);
    ASSERT_TRUE(engine.delegate->error) << "finished";
    const std::string told = engine.delegate->error->description();
    EXPECT_NE(told.find("Unable to create index."), std::string::npos) << told;
    EXPECT_TRUE(isDiskFull(engine.delegate->error)) << told;  // what makes the user read "storage full"
    EXPECT_EQ(engine.stored(1), articles);
    EXPECT_EQ(engine.manager->sync()->readSyncInfo(1), synced);

    *hook = nullptr;
    ASSERT_TRUE(engine.sync());
    EXPECT_EQ(engine.stored(1).at("1000"), "Lantern");
}

}  // namespace
